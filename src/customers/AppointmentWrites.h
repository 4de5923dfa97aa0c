#pragma once
// The appointments' writes on the write road (WriteRoad).
//
// The back office gives an appointment its number (UniqueID) when it files it, and keeps
// nothing of the device's event: the calendar is made again from the back office at every
// load, so a create is tried again as a new event. A new appointment is therefore the record
// of its customer, subject, start and end: one create of it at a time, and a create whose
// answer was lost (or refused) is looked up among the customer's appointments of its days
// before it is sent again; found, it goes on as an update of that appointment (its place and
// notes as given now), never as a second one. An appointment the back office has is the
// record of its number; a delete whose appointment is gone is done.

#include "backoffice/WriteRoad.h"

#include <memory>

class Appointment;
class ViewController;

namespace appointmentwrites {

// "Appointment/<UniqueID>", or for a new one "Appointment/new:" and its customer, start, end
// and subject.
QString key(const Appointment& appointment);
WriteRoad::Write create(std::shared_ptr<Appointment> appointment, ViewController* screen);
// An appointment the back office has (its UniqueID known).
WriteRoad::Write update(std::shared_ptr<Appointment> appointment, ViewController* screen);
WriteRoad::Write remove(std::shared_ptr<Appointment> appointment, ViewController* screen);

}
