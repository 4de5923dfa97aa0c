// A work order changed through the app's screens against the simulated store: the list of the
// store's orders opens an order not yet confirmed, Edit, a product typed in is added and the
// whole order repriced by the engine, Done saves it; the back office keeps the order with the
// new row at its price, the totals the screen showed and a new modification time.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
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
#include <cmath>

using namespace e2e_testing;

class WorkOrderRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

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
        store.configure();
        const sim::StoreData& data = store.office->data();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // The work orders as the main screen.
        auto* list = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"),
                                                                     QStringLiteral("workOrdersViewController"));
        QVERIFY(list);
        auto* navigation = SlideMenu::replaceMainScreen(app.mainNavigation()->topViewController(), list);
        QVERIFY(navigation);
        settle();
        QCOMPARE(list->tableView->rowCount(), int(data.workOrders().size()));

        // The newest order not yet confirmed.
        int row = -1;
        for (int i = 0; i < list->tableView->rowCount() && row < 0; ++i) {
            if (StateController::shared()._workOrders.at(i)->SaleState == 1)
                row = i;
        }
        QVERIFY(row >= 0);
        const QString orderId = StateController::shared()._workOrders.at(row)->OrderId;
        QJsonObject seeded;
        for (const QJsonValue& order : data.workOrders()) {
            if (order.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
                seeded = order.toObject();
        }
        const QString seededModifyTime = seeded.value(QLatin1String("ModifyTime")).toString();
        list->tableView->scrollToItem(list->tableView->item(row, 0));
        QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                          list->tableView->visualRect(list->tableView->model()->index(row, 0)).center());
        settle();
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(navigation->topViewController());
        QVERIFY(detail);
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
            if (value.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
                kept = value.toObject();
        }
        QVERIFY(std::fabs(kept.value(QLatin1String("NetValueVatIncluded")).toDouble() - net) < 0.005);
        QVERIFY(kept.value(QLatin1String("ModifyTime")).toString() != seededModifyTime);
        QCOMPARE(kept.value(QLatin1String("OrderNumber")), seeded.value(QLatin1String("OrderNumber")));
        QList<QJsonObject> keptRows;
        for (const QJsonValue& value : data.workOrderDetails()) {
            if (value.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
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
};

BREVAN_TEST(WorkOrderRoadTests)
#include "WorkOrderRoadTests.moc"
