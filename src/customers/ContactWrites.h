#pragma once
// The customer editors' write on the write road (WriteRoad): a new customer is created, an
// existing one updated, one write of a customer at a time. A new customer takes its number
// (the store's next customer number) once, when it has none, and keeps it on the record: a
// save sent again never asks for another. After a lost answer the customer is looked up by its
// own id before anything is sent again: a create found filed goes on as an update of it, with
// the values typed since.

#include "backoffice/WriteRoad.h"

#include <memory>

class Contact;
class ViewController;

namespace contactwrites {

// "Contact/<ContactId>".
QString key(const Contact& contact);
// Whether a create of the customer has gone out and may be filed under its own id (the answer
// was lost or refused): from then on the duplicate search names the customer's own id, or it
// would find the customer itself.
bool mayBeFiled(const Contact& contact);
// The customer as the editor holds it when the save is sent; `isNew` for a customer never
// saved. A number refused with a reason by the store ends the write unsent, with that reason.
WriteRoad::Write save(std::shared_ptr<Contact> contact, bool isNew, ViewController* screen);

}
