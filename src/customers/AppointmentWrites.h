#pragma once
// The appointments' writes on the write road (WriteRoad), one record per calendar event: an
// appointment is not changed while its create is out, nor created twice at once.
//
// The back office gives an appointment its number (UniqueID) when it files it, and keeps
// nothing of the device's event. A create whose answer was lost (or refused) is looked up
// among the store's appointments of its days by what was sent of it (customer, subject, start
// and end): found, it goes on as an update of that appointment, with the values of the save
// sent now, never as a second appointment. A delete whose appointment is gone is done.

#include "backoffice/WriteRoad.h"

#include <memory>

class Appointment;
class ViewController;

namespace appointmentwrites {

// "Appointment/<the event's identifier>".
QString key(const Appointment& appointment);
WriteRoad::Write create(std::shared_ptr<Appointment> appointment, ViewController* screen);
// An appointment the back office has (its UniqueID known).
WriteRoad::Write update(std::shared_ptr<Appointment> appointment, ViewController* screen);
WriteRoad::Write remove(std::shared_ptr<Appointment> appointment, ViewController* screen);

}
