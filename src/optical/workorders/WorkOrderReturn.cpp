/*
 * Pops a navigation stack back to the first screen that isDetailScreen accepts, judged by a
 * matcher set beforehand or else by class name.
 */
#include "optical/workorders/WorkOrderReturn.h"

#include "platform/NavigationController.h"
#include "platform/ViewController.h"

namespace {

// A static inside a function is built at its first use, so the matcher exists whenever it is set.
std::function<bool(const ViewController*)>& detailMatcher()
{
    static std::function<bool(const ViewController*)> matches;
    return matches;
}

}

void workorderreturn::setDetailMatcher(std::function<bool(const ViewController*)> matches)
{
    detailMatcher() = std::move(matches);
}

bool workorderreturn::isDetailScreen(const ViewController* screen)
{
    if (!screen)
        return false;
    // An empty std::function tests false, so setting one brings the class name back.
    if (detailMatcher())
        return detailMatcher()(screen);
    return screen->inherits("WorkOrderDetailViewContoller");
}

bool workorderreturn::returnToWorkOrderDetail(ViewController* from)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation)
        return false;
    for (ViewController* screen : navigation->viewControllers()) {
        if (isDetailScreen(screen)) {
            navigation->popToViewController(screen, false);
            return true;
        }
    }
    return false;
}
