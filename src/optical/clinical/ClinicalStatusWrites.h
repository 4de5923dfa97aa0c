#pragma once
// The prescription editor's save on the write road (WriteRoad): a new prescription is created,
// a saved one updated, one write of a prescription at a time. A new prescription takes its
// number (the store's highest plus one) once, when it has none, and keeps it on the editor's
// record: a save sent again never asks for another. After a lost answer the prescription is
// looked up by its own id before anything is sent again: a create found filed goes on as an
// update of it, under its first number and with the values of the save sent now.

#include "backoffice/WriteRoad.h"

#include <memory>

class ClinicalStatus;
class ViewController;

namespace clinicalwrites {

// "ClinicalStatus/<ClinicalStatusId>".
QString key(const ClinicalStatus& status);
// `record` is the editor's prescription (it keeps the number taken); `sent` the values to send,
// a copy of it without its customer, prescriber and optician. `customerName` names it in the
// notice of a failure after the editor left.
WriteRoad::Write save(std::shared_ptr<ClinicalStatus> record, std::shared_ptr<ClinicalStatus> sent, bool isNew,
                      const QString& customerName, ViewController* screen);

}
