// How the work-order screens look, in English and Italian, grabbed offscreen: the list with an
// order made seconds ago, the detail of two pairs of glasses and a product viewed with a pair
// ticked and edited with an edit line open, a new order, and the read-only information screen.
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "platform/BarButtonItem.h"
#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/workorders/WorkOrderCustomCell.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderInfoViewController.h"
#include "optical/workorders/WorkOrderScreenParts.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace workorder_testing;
using namespace testing_support;

// One test runs through four screens in turn, once per language, closing the stage between them so
// that each grab shows a freshly opened screen. Besides saving pictures, it counts or samples
// pixels where colour carries the meaning. The server's answers are changed along the way, so the
// order of the sections matters.
class WorkOrderLookTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    OrderBackOffice office_;
    ScreenStage stage_;

    // The detail takes its order from the shared state, so that is set before the screen is
    // created, and isNew is set before it is shown. Returns null if the storyboard has no such
    // screen.
    WorkOrderDetailViewContoller* openDetail(std::shared_ptr<WorkOrder> order, bool isNew)
    {
        StateController::shared()._workOrder = order;
        auto* screen = Storyboard::instantiate<WorkOrderDetailViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        if (!screen)
            return nullptr;
        screen->isNew = isNew;
        stage_.show(screen);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore([](StoreSetup_Result& setup) { setup.isOpticalClient = true; });
        // A fresh back office undoes what the previous language run changed, since init() runs
        // before every data row.
        office_ = OrderBackOffice();
        // The product's three pieces are discounted by 3.00 in all.
        QJsonObject product = office_.rows.last().toObject();
        product["NetRowValueVatIncluded"] = "27.00";
        // toObject() returns a copy, so the changed product has to be put back into the array;
        // without this the rows would keep the old value.
        office_.rows.replace(office_.rows.size() - 1, product);
        // The lambda is called on the spot: it copies the first row, sets its sale state to 9 and
        // hands the result to replace(). That is the ready pair whose ticking enables the deliver
        // button later on.
        office_.rows.replace(0, [&] {
            QJsonObject ready = office_.rows.first().toObject();
            ready["SaleState"] = 9;
            return ready;
        }());
        // The rows are changed before the office is installed on the server, so its answers start
        // out with the discount and the ready pair.
        office_.install(server_);
        serveEchoEngine(server_);
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        stage_.close();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("it") << "it";
    }
    void screens()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);

        // The list, with an order made seconds ago.
        const QDateTime now = Clock::now().toLocalTime();
        // A fixed reply takes the place of the office's answer for the orders path: one order
        // eight seconds old, which must read "Just Now", and one three days old.
        server_.on("GET", odataPath + "Orders",
                   Reply::json(200, opticalList({QJsonObject{{"OrderId", orderUuid}, {"OrderNumber", 12},
                                                             {"CreateTime", now.addSecs(-8).toString("yyyy-MM-ddTHH:mm:ss")},
                                                             {"NetValueVatIncluded", "257.00"}, {"SaleState", 1},
                                                             {"Contacts", QJsonObject{{"FirstName", "Anna"}, {"LastName", "Rossi"}}}},
                                                 QJsonObject{{"OrderId", "0A000000-0000-4000-8000-000000000011"}, {"OrderNumber", 11},
                                                             {"CreateTime", now.addDays(-3).toString("yyyy-MM-ddTHH:mm:ss")},
                                                             {"NetValueVatIncluded", "89.90"}, {"SaleState", 9},
                                                             {"Contacts", QJsonObject{{"FirstName", "Marco"}, {"LastName", "Bianchi"}}}}})));
        auto* list = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrdersViewController"));
        QVERIFY(list);
        stage_.show(list);
        QTRY_COMPARE(list->tableView->rowCount(), 2);
        flushEvents();
        auto* first = qobject_cast<WorkOrderCustomCell*>(list->tableView->cellWidget(0, 0));
        QVERIFY(first);
        QCOMPARE(first->wODate->text(), localized("Just Now"));
        QVERIFY(list->tableView->rowHeight(0) >= 44);
        // The language is part of the file name, so the Italian run does not overwrite the English
        // pictures.
        grabToPng(stage_.window.get(), QStringLiteral("workorders-list-") + language);
        stage_.close();
        // The office's own answers are put back before the detail opens, because the two-order
        // list above would not serve it.
        office_.install(server_);

        // The detail, a ready pair ticked.
        auto order = std::make_shared<WorkOrder>();
        // Only the id is given; the 18 rows awaited below come from the back office.
        order->OrderId = orderUuid;
        auto* detail = openDetail(order, false);
        QVERIFY(detail);
        QTRY_COMPARE(detail->tableView->rowCount(), 18);
        // The button is awaited separately, since the rows being there does not by itself show
        // that it has been enabled.
        QTRY_VERIFY(detail->advanceButton->isEnabled());
        detail->selectRow(0);
        flushEvents();
        QVERIFY(detail->deliverButton->isEnabled());
        const QImage viewing = grabToImage(stage_.window.get(), QStringLiteral("workorder-detail-viewing-") + language);
        auto* productCell = qobject_cast<WorkOrderDetailCustomCell*>(detail->cellAt(16));
        QVERIFY(productCell);
        // The discounted product's price is expected in red. Smoothed text edges blend with the
        // background, so the check counts pixels within 60 of pure red and asks for more than 10
        // instead of an exact match.
        QVERIFY(countNear(viewing, areaIn(viewing, stage_.window.get(), productCell->wOHrowPrice), QColor(255, 0, 0), 60) > 10);
        QCOMPARE(detail->tableView->item(6, 1)->text(), QStringLiteral("\u2713"));
        QCOMPARE(detail->totalValue->text(), localized("Total") + QStringLiteral(": ") + workorderscreen::amountText(230));

        // Editing, the product's edit line open.
        detail->editButtonItem()->trigger();
        // Selecting the product in row 16 while editing opens its edit line in the row beneath,
        // which is why row 17 is the one measured at 40.
        detail->selectRow(16);
        flushEvents();
        QCOMPARE(detail->tableView->rowHeight(17), 40);
        const QImage editing = grabToImage(stage_.window.get(), QStringLiteral("workorder-detail-editing-") + language);
        auto* remove = detail->tableView->cellWidget(16, 1)->findChild<QPushButton*>(QStringLiteral("btRemoveRow"));
        QVERIFY(remove && remove->isVisible());
        QCOMPARE(remove->text(), localized("Remove"));
        // Finding the button visible does not prove it was painted in its red, so the grabbed
        // picture is checked too. The tolerance of 30 is tighter than for the price, and more than
        // 50 pixels must match.
        QVERIFY(countNear(editing, areaIn(editing, stage_.window.get(), remove), QColor(0xFF, 0x3B, 0x30), 30) > 50);
        stage_.close();

        // A new order.
        auto fresh = std::make_shared<WorkOrder>();
        fresh->contact->FirstName = QStringLiteral("Anna");
        fresh->contact->LastName = QStringLiteral("Rossi");
        auto* created = openDetail(fresh, true);
        QVERIFY(created);
        // The title puts the last name first, "Rossi Anna", although the contact is filled in the
        // other way round.
        QCOMPARE(created->title(), localized("New") + QStringLiteral(" - Rossi Anna"));
        // A new order can take items at once, but payment stays disabled while it is still empty.
        QVERIFY(created->addButton->isEnabled() && !created->buttonPayment->isEnabled());
        grabToPng(stage_.window.get(), QStringLiteral("workorder-new-") + language);
        stage_.close();

        // The information screen, read-only.
        auto informed = std::make_shared<WorkOrder>();
        informed->OrderNumber = 12;
        informed->Barcode = QStringLiteral("9800000012");
        informed->Notes = QStringLiteral("Thin titanium frame; call before 18:00.");
        informed->contact->FirstName = QStringLiteral("Anna");
        informed->contact->LastName = QStringLiteral("Rossi");
        auto advance = std::make_shared<WorkOrderAction>();
        advance->ActionType = QStringLiteral("RA1");
        advance->CreateTime = QDateTime(QDate(2026, 12, 3), QTime(9, 45));
        informed->OrderAction = {advance};
        auto* info = Storyboard::instantiate<WorkOrderInfoViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("WorkOrderInfoViewController"));
        QVERIFY(info);
        // The order is handed over before the screen is shown. isNotesEditable is left untouched,
        // so the read-only check below also covers its default.
        info->workOrder = informed;
        stage_.show(info);
        const QImage page = grabToImage(stage_.window.get(), QStringLiteral("workorder-info-") + language);
        QVERIFY(info->tvNotes->isReadOnly());
        // The sample is taken 12 pixels in from the bottom right corner, away from the short note
        // at the top left, so it hits the background and not a letter.
        const QColor ground = colourIn(page, stage_.window.get(), info->tvNotes, QPoint(info->tvNotes->width() - 12, info->tvNotes->height() - 12));
        // Any colour but pure white passes, which leaves room for how the half-transparent grey
        // blends. On failure the message gives the colour found.
        QVERIFY2(ground != QColor(Qt::white), qPrintable(ground.name()));
    }
};

BREVAN_TEST(WorkOrderLookTests)
#include "WorkOrderLookTests.moc"
