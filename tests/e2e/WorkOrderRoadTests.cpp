// Work orders through the app's screens against the simulated store, opened from the list of the
// store's orders:
// - an order not yet confirmed: Edit, a product typed in is added and the whole order repriced
//   by the engine, Done saves it; the back office keeps the order with the new row at its price,
//   the totals the screen showed and a new modification time;
// - a ready order handed to its customer: its pair is selected and delivered, the advance it
//   holds comes as a ready payment row and the rest is paid in cash, the fiscal receipt comes out
//   of the store's printer and the delivery is saved; the store then has the sale for the pair's
//   price with the advance and the cash, numbered as the printer numbered the receipt, the
//   order's rows delivered and the order closed.
#include "StoreOnLoopback.h"
#include "WorkOrderList.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderScreenParts.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "records/WorkOrder.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace e2e_testing;

namespace {

QJsonObject storedWorkOrder(const sim::StoreData& data, const QString& orderId)
{
    for (const QJsonValue& value : data.workOrders()) {
        if (ofOrder(value.toObject(), orderId))
            return value.toObject();
    }
    return {};
}

qint64 roadCents(double amount)
{
    return std::llround(amount * 100);
}

}

class WorkOrderRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    // The app set up against `store`, signed in by its demo user.
    static void signInTo(StoreOnLoopback& store, AppWindow& app)
    {
        store.configure();
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aProductAddedToAnOrderIsSavedAtItsPrice()
    {
        StoreOnLoopback store;
        AppWindow app;
        signInTo(store, app);
        const sim::StoreData& data = store.office->data();

        // The newest order not yet confirmed.
        auto* detail = openWorkOrderFromList(app, [](const WorkOrder& order) { return order.SaleState == 1; });
        QVERIFY(detail);
        NavigationController* navigation = detail->navigationController();
        QCOMPARE(StateController::shared()._workOrders.size(), data.workOrders().size());
        auto* list = qobject_cast<WorkOrderViewContoller*>(navigation->viewControllers().first());
        QVERIFY(list);
        QCOMPARE(list->tableView->rowCount(), int(data.workOrders().size()));
        const QString orderId = StateController::shared()._workOrder->OrderId;
        const QJsonObject seeded = storedWorkOrder(data, orderId);
        const QString seededModifyTime = seeded.value(QLatin1String("ModifyTime")).toString();
        const auto order = StateController::shared()._workOrder;
        const qsizetype rows = order->OrderDetail.size();
        QCOMPARE(detail->tableView->rowCount(), int(rows) * 2);

        // Edit, then a lens solution typed in.
        detail->editButtonItem()->trigger();
        QVERIFY(testing_support::clickButton(detail, QStringLiteral("keyboardSearchButton")));
        auto* search = qobject_cast<SearchBarcodeViewController*>(navigation->topViewController());
        QVERIFY(search);
        const QJsonObject solution = data.productByCode(QStringLiteral("SOLU0001")).value();
        QTest::keyClicks(search->tfBarcode, solution.value(QLatin1String("Barcode")).toString());
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        settle();
        QCOMPARE(navigation->topViewController(), detail);
        const auto current = StateController::shared()._workOrder;
        QCOMPARE(current->OrderDetail.size(), rows + 1);
        const QJsonValue priceValue = solution.value(QLatin1String("SalePrice"));
        const double price = priceValue.isString() ? priceValue.toString().toDouble() : priceValue.toDouble();
        QCOMPARE(current->OrderDetail.last()->GrossUnitValueVatIncluded, price);
        const double net = current->NetValueVatIncluded;
        QVERIFY(std::fabs(net - (seeded.value(QLatin1String("NetValueVatIncluded")).toDouble() + price)) < 0.005);
        QCOMPARE(detail->totalValue->text(), localized("Total") + QStringLiteral(": ") + workorderscreen::amountText(net));

        // Done: checked against the server's modification time, saved, read back.
        detail->editButtonItem()->trigger();
        settle();
        QVERIFY(!detail->isEditing());
        QVERIFY(AlertRecorder::instance().alerts().isEmpty());
        QJsonObject kept;
        for (const QJsonValue& value : data.workOrders()) {
            if (ofOrder(value.toObject(), orderId))
                kept = value.toObject();
        }
        QVERIFY(std::fabs(kept.value(QLatin1String("NetValueVatIncluded")).toDouble() - net) < 0.005);
        QVERIFY(kept.value(QLatin1String("ModifyTime")).toString() != seededModifyTime);
        QCOMPARE(kept.value(QLatin1String("OrderNumber")), seeded.value(QLatin1String("OrderNumber")));
        QList<QJsonObject> keptRows;
        for (const QJsonValue& value : data.workOrderDetails()) {
            if (ofOrder(value.toObject(), orderId))
                keptRows << value.toObject();
        }
        QCOMPARE(keptRows.size(), rows + 1);
        QCOMPARE(keptRows.last().value(QLatin1String("ProductCode")).toString(), QStringLiteral("SOLU0001"));
        QCOMPARE(keptRows.last().value(QLatin1String("GrossUnitValueVatIncluded")).toDouble(), price);
        QCOMPARE(keptRows.last().value(QLatin1String("RowType")).toString(), QStringLiteral("OTH"));
        // The screen shows the order as the back office now has it.
        QCOMPARE(StateController::shared()._workOrder->ModifyTime->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                 kept.value(QLatin1String("ModifyTime")).toString());
        QCOMPARE(detail->tableView->rowCount(), int(rows + 1) * 2);
    }

    void aReadyPairIsPaidPrintedAndDelivered()
    {
        StoreOnLoopback store;
        AppWindow app;
        signInTo(store, app);
        const sim::StoreData& data = store.office->data();

        // A ready order, its advance taken when it was confirmed.
        auto* detail = openWorkOrderFromList(app, [](const WorkOrder& order) {
            return order.SaleState == 4 && order.AdvancePayedValue.value_or(0) > 0;
        });
        QVERIFY(detail);
        NavigationController* navigation = detail->navigationController();
        const QString orderId = StateController::shared()._workOrder->OrderId;
        const double advance = storedWorkOrder(data, orderId).value(QLatin1String("AdvancePayedValue")).toDouble();

        // The pair (its first row), delivered.
        QTest::mouseClick(detail->tableView->viewport(), Qt::LeftButton, {},
                          detail->tableView->visualRect(detail->tableView->model()->index(0, 0)).center());
        QVERIFY(detail->selectedOrderDetail);
        const QString pairId = detail->selectedOrderDetail->OrderDetailId;
        const double price = detail->selectedOrderDetail->NetRowValueVatIncluded;
        QVERIFY(detail->deliverButton->isEnabled());
        QTest::mouseClick(detail->deliverButton, Qt::LeftButton);
        // A customer with a fiscal code is asked about the health insurance: not sent.
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<NewPaymentViewController*>(navigation->topViewController())
                                             || AlertRecorder::instance().count() > 0; }, 15000));
        if (!qobject_cast<NewPaymentViewController*>(navigation->topViewController())) {
            const QString message = AlertRecorder::instance().last().message;
            QVERIFY2(AlertRecorder::instance().tap(localized(message.startsWith(localized("Do you want to send the receipt to Health Insurance?"))
                                                                 ? "No"
                                                                 : "Continue anyway")),
                     qPrintable(message));
        }
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(navigation->topViewController()), 10000);
        settle();
        auto* entry = qobject_cast<NewPaymentViewController*>(navigation->topViewController());
        QCOMPARE(roadCents(entry->property("remainingValueToPay").toDouble()), roadCents(price - advance));
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), price - advance));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(navigation->topViewController()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return navigation->topViewController() == detail && !detail->deliverySale()->isClosing(); }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the delivery did not end on the order");
        }
        settle();
        QVERIFY(PendingSalesJournal::entries().isEmpty());

        // The receipt: the pair's price, paid with the advance and the cash.
        const QList<FakeFiscalPrinter::Document> receipts = store.fiscalReceipts();
        QCOMPARE(receipts.size(), 1);
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(receipts.first(), data.printerDepartmentGroups());
        QCOMPARE(till.total, roadCents(price));
        QCOMPARE(till.paid, roadCents(price));
        QList<qint64> printedPayments;
        for (const auto& payment : receipts.first().elementsNamed(QStringLiteral("printRecTotal")))
            printedPayments << FakeFiscalPrinter::hundredths(payment.attribute(QStringLiteral("payment")));
        std::sort(printedPayments.begin(), printedPayments.end());
        QList<qint64> expectedPayments{roadCents(advance), roadCents(price - advance)};
        std::sort(expectedPayments.begin(), expectedPayments.end());
        QCOMPARE(printedPayments, expectedPayments);

        // The sale the store keeps: the pair's price, the advance and the cash as paid, the
        // receipt's number.
        QList<QJsonObject> deliveries;
        for (const QJsonValue& sale : store.office->savedSales()) {
            if (ofOrder(sale.toObject(), orderId))
                deliveries << sale.toObject();
        }
        QCOMPARE(deliveries.size(), 1);
        const QJsonObject sale = deliveries.first();
        QCOMPARE(sale.value("ActionType").toString(), QStringLiteral("RVS"));
        qint64 itemsCents = 0;
        for (const QJsonValue& item : sale.value("Items").toArray())
            itemsCents += roadCents(item.toObject().value("NetRowValueVatIncluded").toDouble());
        QCOMPARE(itemsCents, roadCents(price));
        QCOMPARE(sale.value("ReceiptFiscalNumber").toInteger(), receipts.first().receiptNumber);
        QCOMPARE(sale.value("ZReportNumber").toInteger(), receipts.first().zReportNumber);
        QMap<qint64, qint64> paid;
        for (const QJsonValue& payment : sale.value("Payments").toArray())
            paid[payment.toObject().value("PaymentTypeId").toInteger()] += roadCents(payment.toObject().value("Amount").toDouble());
        // 7 is the store's advance ("ADV"), 1 its cash.
        QCOMPARE(paid, (QMap<qint64, qint64>{{1, roadCents(price - advance)}, {7, roadCents(advance)}}));
        QStringList deliveredRows;
        for (const QJsonValue& id : sale.value("DeliveredRows").toArray())
            deliveredRows << id.toString().toUpper();
        QVERIFY(deliveredRows.contains(pairId.toUpper()));

        // The order: its rows handed over, closed, its advance used by the delivery.
        for (const QJsonValue& value : data.workOrderDetails()) {
            const QJsonObject kept = value.toObject();
            if (ofOrder(kept, orderId))
                QCOMPARE(kept.value("SaleState").toInteger(), 2);
        }
        const QJsonObject closed = storedWorkOrder(data, orderId);
        QCOMPARE(closed.value("SaleState").toInteger(), 5);
        QCOMPARE(closed.value("AdvancePayedValue").toDouble(), 0.0);
        bool actionFound = false;
        for (const QJsonValue& value : data.workOrderActions()) {
            const QJsonObject action = value.toObject();
            actionFound = actionFound
                          || (action.value("ActionType").toString() == "RVS"
                              && action.value("ReceiptId").toString() == sale.value("TransactionId").toString()
                              && roadCents(action.value("VoucherValue").toDouble()) == roadCents(advance));
        }
        QVERIFY(actionFound);
        // The screen shows the order as the store now has it.
        QTRY_COMPARE_WITH_TIMEOUT(StateController::shared()._workOrder->SaleState, qint64(5), 10000);
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-delivery"));
    }
};

BREVAN_TEST(WorkOrderRoadTests)
#include "WorkOrderRoadTests.moc"
