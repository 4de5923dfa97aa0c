#pragma once
// The store's work orders as the main screen, and one of them opened as a user opens it.

#include "StoreOnLoopback.h"

#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "records/WorkOrder.h"

#include <QTableWidget>
#include <functional>

namespace e2e_testing {

// The work orders as the main screen, then the first order `wanted` picks opened by a tap on
// its row; null when the list has none.
inline WorkOrderDetailViewContoller* openWorkOrderFromList(AppWindow& app, const std::function<bool(const WorkOrder&)>& wanted)
{
    auto* list = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"),
                                                                 QStringLiteral("workOrdersViewController"));
    auto* navigation = list ? SlideMenu::replaceMainScreen(app.mainNavigation()->topViewController(), list) : nullptr;
    if (!navigation)
        return nullptr;
    settle();
    const auto& orders = StateController::shared()._workOrders;
    int row = -1;
    for (int i = 0; i < list->tableView->rowCount() && row < 0; ++i) {
        if (orders.at(i) && wanted(*orders.at(i)))
            row = i;
    }
    if (row < 0)
        return nullptr;
    list->tableView->scrollToItem(list->tableView->item(row, 0));
    QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                      list->tableView->visualRect(list->tableView->model()->index(row, 0)).center());
    settle();
    return qobject_cast<WorkOrderDetailViewContoller*>(navigation->topViewController());
}

}
