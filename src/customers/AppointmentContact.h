#pragma once
#include <memory>

class Contact;

// The customer for whom a new appointment is made: set by a dashboard when it opens the
// appointments and by a customer picked on the appointments screen; never cleared.
inline std::shared_ptr<Contact> appointmentContact;
