#pragma once
#include <functional>

class ViewController;

// The way back to the work-order detail screen from the screens it opens (advance, preparation):
// the navigation stack is popped, without animation, to the lowest screen that is a detail
// screen; nothing happens when there is none.
namespace workorderreturn {

// Which screens count as the detail screen; by default those of the class
// "WorkOrderDetailViewContoller" (tests name their own).
void setDetailMatcher(std::function<bool(const ViewController*)> matches);
bool isDetailScreen(const ViewController* screen);
// True when it popped to one.
bool returnToWorkOrderDetail(ViewController* from);

}
