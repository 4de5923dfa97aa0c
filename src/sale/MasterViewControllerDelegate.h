#pragma once
#include <memory>

class Contact;

// Receives the customer chosen on the customer list used as a picker ("contactsViewController"
// with its slide button off). The list stays on screen; the receiver closes it.
class MasterViewControllerDelegate
{
public:
    virtual ~MasterViewControllerDelegate() = default;
    virtual void contactSelected(std::shared_ptr<Contact> contact) = 0;
};
