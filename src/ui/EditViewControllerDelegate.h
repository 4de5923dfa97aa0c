#pragma once
#include <memory>

class Contact;

// Told by the customer editors when a customer has been saved (the cart, the scanner).
class EditViewControllerDelegate
{
public:
    virtual ~EditViewControllerDelegate() = default;
    virtual void contactSaved(std::shared_ptr<Contact> contact) = 0;
};
