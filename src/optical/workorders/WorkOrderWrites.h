#pragma once
// The detail screen's save of a work order (Done) on the write road (WriteRoad): one save of an
// order out at a time, and Edit not offered until it has its answer.
//
// The order is sent whole and kept by its id, so sending it again replaces it. What must not
// happen is a save over a change made elsewhere since the screen read the order:
// - the first send of an edit checks the order's modification time first: changed (or not
//   read), nothing is sent (Unsent, orderChanged());
// - once a send went out, the road looks the order up before it is sent again: its time still
//   the one the screen read, the send never arrived (sent as it is); changed, but filed as the
//   last send left it, that send arrived with its answer lost (sent again as an update of it);
//   changed otherwise, someone else changed it (refused, orderChanged()).

#include "backoffice/WriteRoad.h"

#include <memory>

class ViewController;
class WorkOrder;

namespace workorderwrites {

// "WorkOrder/<OrderId>".
QString key(const WorkOrder& order);
// The order as the screen holds it when Done is tapped; `isNew`: made on this device, never
// filed before this save.
WriteRoad::Write save(std::shared_ptr<WorkOrder> order, bool isNew, ViewController* screen);
// The save did not go, or was refused, because the order was changed elsewhere.
bool orderChanged(const WriteOutcome& outcome);

}
