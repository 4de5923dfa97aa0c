#pragma once
// The store's work orders as the main screen, one of them opened as a user opens it, and a
// delivery paid as the staff pay it.

#include "StoreOnLoopback.h"

#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "platform/Localization.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"

#include <QTableWidget>
#include <cmath>
#include <functional>

namespace e2e_testing {

// Whether a record of the store (an order, its row, action or sale) belongs to the order of that id.
inline bool ofOrder(const QJsonObject& record, const QString& orderId)
{
    return record.value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0;
}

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
    for (int i = 0; i < list->tableView->rowCount() && i < orders.size() && row < 0; ++i) {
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

// The order of that id opened from the list as a user opens it; null when the list has none.
inline WorkOrderDetailViewContoller* openWorkOrderById(AppWindow& app, const QString& orderId)
{
    return openWorkOrderFromList(
        app, [&orderId](const WorkOrder& order) { return order.OrderId.compare(orderId, Qt::CaseInsensitive) == 0; });
}

// A tap on a row of the order, as a finger gives it.
inline void tapTableRow(WorkOrderDetailViewContoller* detail, int tableRow)
{
    detail->tableView->scrollToItem(detail->tableView->item(tableRow, 0));
    QTest::mouseClick(detail->tableView->viewport(), Qt::LeftButton, {},
                      detail->tableView->visualRect(detail->tableView->model()->index(tableRow, 0)).center());
}

// Deliver pressed: the health-insurance question answered No, the rest of `total` paid in
// cash beside the advance row the screen offers, the receipt printed and the sale saved.
// The advance row's amount comes back; -1 when the delivery did not end on the order.
inline double deliverPayingTheRestInCash(WorkOrderDetailViewContoller* detail, double total)
{
    NavigationController* navigation = detail->navigationController();
    QTest::mouseClick(detail->deliverButton, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return qobject_cast<NewPaymentViewController*>(navigation->topViewController())
                                      || qobject_cast<PaymentViewController*>(navigation->topViewController())
                                      || AlertRecorder::instance().count() > 0; }, 15000))
        return -1;
    if (AlertRecorder::instance().count() > 0) {
        const QString message = AlertRecorder::instance().last().message;
        AlertRecorder::instance().tap(localized(message.startsWith(localized("Do you want to send the receipt to Health Insurance?"))
                                                    ? "No"
                                                    : "Continue anyway"));
        AlertRecorder::instance().clear();
    }
    if (!QTest::qWaitFor([&] { return qobject_cast<NewPaymentViewController*>(navigation->topViewController())
                                      || qobject_cast<PaymentViewController*>(navigation->topViewController()); }, 10000))
        return -1;
    settle();
    double advance = 0;
    if (auto* entry = qobject_cast<NewPaymentViewController*>(navigation->topViewController())) {
        auto* summary = qobject_cast<PaymentViewController*>(navigation->viewControllers().at(navigation->viewControllers().size() - 2));
        for (const auto& payment : summary ? summary->property("payments").value<QList<std::shared_ptr<Payment>>>()
                                           : QList<std::shared_ptr<Payment>>())
            advance += payment ? payment->amount.value_or(0) : 0;
        if (!AppWindow::pay(entry, QStringLiteral("CASH"), double(std::llround((total - advance) * 100)) / 100))
            return -1;
        settle();
    } else if (auto* summary = qobject_cast<PaymentViewController*>(navigation->topViewController())) {
        for (const auto& payment : summary->property("payments").value<QList<std::shared_ptr<Payment>>>())
            advance += payment ? payment->amount.value_or(0) : 0;
    }
    if (auto* payments = qobject_cast<PaymentViewController*>(navigation->topViewController()))
        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return navigation->topViewController() == detail && !detail->deliverySale()->isClosing(); }, 15000)) {
        for (const auto& alert : AlertRecorder::instance().alerts())
            qWarning().noquote() << "alert:" << alert.title << alert.message;
        return -1;
    }
    settle();
    return advance;
}

}
