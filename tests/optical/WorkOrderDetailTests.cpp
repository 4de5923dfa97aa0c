// The work-order detail screen against a fake back office: the load chain and the blocked
// screen, the table of two rows per order row, the buttons a selection enables, Done with its
// order-change check and save, Cancel, a new order, row actions and the edit line, the add
// menu and the glasses road, codes from the decoder, the voucher and the lottery code.
#include "LookupFaults.h"
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderInfoViewController.h"
#include "optical/workorders/WorkOrderScreenParts.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/TextMessaging.h"
#include "platform/Window.h"
#include "sale/CartItemEditCustomCell.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/StrikeLabel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace workorder_testing;
using namespace testing_support;

namespace {
const QByteArray detailSavePath = enginePath + "WorkOrder/SaveWorkOrder";
const QByteArray detailDecodePath = enginePath + "DecodeBarcode/DecodeBarcode";

// Builds the decoder's answer. The record and the message are left out when empty rather than sent
// as empty values, so a test can have a product answer that carries no product at all, which the
// screen has to tell apart from a found one.
QByteArray decodedReply(int type, const QJsonObject& object = {}, const QString& message = {})
{
    QJsonObject reply{{"ResultType", type}};
    if (!object.isEmpty())
        reply["ResultObject"] = object;
    if (!message.isEmpty())
        reply["ResultMessage"] = message;
    return opticalJson(reply);
}

// The eight buttons whose enabling the screen rules, in a fixed order.
QList<bool> enabledButtons(const WorkOrderDetailViewContoller& screen)
{
    // The first three are the ways to add something and go on in editing; the last five act on a
    // stored order and follow the ticked rows. Tests that care only about the last five take
    // mid(3), so a button put in at another place shifts every expected list.
    return {screen.addButton->isEnabled(),      screen.searchButton->isEnabled(), screen.keyboardSearchButton->isEnabled(),
            screen.buttonPayment->isEnabled(),  screen.advanceButton->isEnabled(), screen.assembleButton->isEnabled(),
            screen.deliverButton->isEnabled(),  screen.btSendSMS->isEnabled()};
}

// Takes the catalogue screen's place in the storyboard, so tapping Product in the add menu can be
// followed without the real catalogue. It keeps what the opening screen sets on it, for the test
// to read back.
class StubProductFamilies : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
    Q_PROPERTY(QObject* delegate MEMBER delegate)
public:
    // Starts as true, the opposite of what the add-menu test expects, so a false found there can
    // only have been set by the screen that opened it.
    bool isSlideButtonEnabled = true;
    QObject* delegate = nullptr;
};
}

// Each test shapes the back office's data, opens the screen with open() or openLoaded(), drives it
// by its buttons or slots, and then reads three places: the requests the server got, the recorded
// alerts and the shared order. The changes to office_ have to come before the screen opens,
// because the load chain reads them; replies registered later reach only later requests.
class WorkOrderDetailTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Its fields are changed by the tests after init() has installed it on the server, so the
    // tests count on its answers following the fields as they stand when a request comes in.
    // init() assigns a fresh value to this same object before installing it.
    OrderBackOffice office_;
    ScreenStage stage_;
    // A guarded pointer: it turns null by itself when the screen is destroyed, for instance when
    // the stage is closed or the test leaves the screen.
    QPointer<WorkOrderDetailViewContoller> screen_;

    // Puts the order into the shared state first, then makes the screen and shows it. isNew is set
    // between making and showing, so the screen already knows which kind of order it has when it
    // appears. It returns without waiting for any answer, which is what the failing-load tests
    // need.
    WorkOrderDetailViewContoller* open(bool isNew = false, std::shared_ptr<WorkOrder> order = nullptr)
    {
        // An existing order is given by its id alone; number, customer, rows and actions have to
        // come from the load chain, so a test that finds them has seen them loaded.
        if (!order) {
            order = std::make_shared<WorkOrder>();
            order->OrderId = orderUuid;
        }
        StateController::shared()._workOrder = order;
        screen_ = Storyboard::instantiate<WorkOrderDetailViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        // Null when the storyboard gives no screen of this type; callers check it with QVERIFY
        // before using the result.
        if (!screen_)
            return nullptr;
        screen_->isNew = isNew;
        stage_.show(screen_);
        return screen_;
    }

    // An existing order opened and read with its rows and actions.
    WorkOrderDetailViewContoller* openLoaded()
    {
        // Waits until the actions, the last step of the chain, have been asked for and the table
        // has its rows. Returns null when that does not happen in time, so callers verify the
        // result first.
        auto* screen = open();
        if (!screen)
            return nullptr;
        // Two table rows for each order row: order row n is at table row 2n and its edit line at
        // 2n + 1. The nine standard rows give 18 table rows, and the product, order row 8, is at
        // 16 with its line at 17.
        const int rows = int(office_.rows.size()) * 2;
        bool loaded = false;
        // On a timeout the QTRY macros leave the enclosing function by a plain return, which a
        // function returning a pointer does not allow. Inside the lambda that return ends only the
        // lambda, and loaded stays false.
        [&] {
            QTRY_VERIFY(requestsTo(server_, odataPath + "OrderActions").size() > 0);
            QTRY_COMPARE(screen->tableView->rowCount(), rows);
            loaded = true;
        }();
        // A request seen by the server is not yet an answer handled by the screen; this gives the
        // pending events their turn before the test goes on.
        flushEvents();
        return loaded ? screen : nullptr;
    }

    // Reads the shared state at each call instead of keeping the order passed to open(), so tests
    // look at whatever order the state holds at that moment.
    std::shared_ptr<WorkOrder> current() const { return StateController::shared()._workOrder; }

private Q_SLOTS:
    // Runs once, before the first test. The screens have to be registered by then, because open()
    // gets its screen from the storyboard by name.
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        registerPopupSelectorScreens();
        Storyboard::registerScreen<StubProductFamilies>(QStringLiteral("Main"), QStringLiteral("productViewFamilyUserControl"));
    }
    // Runs before every test and every data row, so what one row changes in the store, the office
    // or the shared state does not reach the next.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        // The limit of two equals the number of pairs in the standard order, so adding a third
        // pair is refused unless a test raises it.
        opticalStore([](StoreSetup_Result& setup) {
            setup.isOpticalClient = true;
            setup.workOrderGlassesMaxCount = 2;
        });
        office_ = OrderBackOffice();
        office_.install(server_);
        serveEchoEngine(server_);
        // The alerts start from none here, so a test that finds a count above zero knows the alert
        // is its own.
        AlertRecorder::instance().clear();
        TextMessaging::setCanSendTextForTesting(false);
        // The state is shared by the whole process; a code kept by an earlier lottery row would
        // otherwise still be there for the rows that expect none.
        StateController::shared().lotteryCode.reset();
    }
    // Runs after each test, a failed one included, so a test that returns early at a check still
    // has its screen closed and the language set back. The tests compare English texts such as
    // "Total: ", so a language left behind would break them.
    void cleanup()
    {
        stage_.close();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    void theLoadChainFillsTheTable()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        // Order, then rows, then actions.
        QStringList order;
        // Only the three paths of the chain are picked out, by their last part. As the whole list
        // is compared, it checks the order of the steps and also that none of them was asked
        // twice.
        for (const auto& request : server_.requests()) {
            if (request.path.endsWith("Orders") || request.path.endsWith("OrderDetails") || request.path.endsWith("OrderActions"))
                order << QString::fromLatin1(request.path.mid(request.path.lastIndexOf('/') + 1));
        }
        QCOMPARE(order, QStringList({"Orders", "OrderDetails", "OrderActions"}));
        QCOMPARE(screen->title(), QStringLiteral("12 - Rossi Anna"));
        QCOMPARE(screen->tableView->rowCount(), 18);
        // Odd rows are edit lines, closed at height 0. The heads of the two pairs at 0 and 8 and
        // the product at 16 are 64 high; the components between them, such as 2, 4 and 6, are 50.
        for (int row = 0; row < 18; ++row)
            QCOMPARE(screen->tableView->rowHeight(row), row % 2 == 1 ? 0 : (row % 8 == 0 || row == 16 ? 64 : 50));
        // One quantity for each order row, not for each table row: eight rows of glasses at 1 and
        // the product at 3.
        QCOMPARE(screen->quantity, QList<double>({1, 1, 1, 1, 1, 1, 1, 1, 3}));
        // Two pairs at 100.00 and three units of the product at 10.00: 100 + 100 + 30 = 230.
        QCOMPARE(screen->totalValue->text(), QStringLiteral("Total: ") + workorderscreen::amountText(230));
        QCOMPARE(screen->paidValue->text(), QStringLiteral("Advance: ") + workorderscreen::amountText(0));
        QVERIFY(screen->lfVoucherCode->isHidden());
        // Viewing an open order: Edit, printing and the advance.
        QCOMPARE(screen->navigationItem()->rightBarButtonItem(), screen->editButtonItem());
        // Nothing is ticked yet, so payment and advance stand for the order as a whole, while
        // assembling, delivering and texting wait for a selection.
        QCOMPARE(enabledButtons(*screen), QList<bool>({false, false, false, true, true, false, false, false}));
    }

    void aFailedLoadBlocksTheScreen_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("the order") << 0;
        QTest::newRow("the rows") << 1;
        QTest::newRow("the actions") << 2;
    }
    // Each data row breaks one step and leaves the earlier ones working, so the chain is stopped
    // at its start, middle and end. open() is used because openLoaded() would wait for a load that
    // does not finish.
    void aFailedLoadBlocksTheScreen()
    {
        QFETCH(int, failing);
        office_.orderFails = failing == 0;
        office_.rowsFail = failing == 1;
        office_.actionsFail = failing == 2;
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        flushEvents();
        QCOMPARE(enabledButtons(*screen), QList<bool>(8, false));
        // Without a right button there is no way into editing, so an order that was read only in
        // part cannot be changed and saved over the stored one.
        QVERIFY(!screen->navigationItem()->rightBarButtonItem());
    }

    void selectionEnablesTheButtons_data()
    {
        // Sale states used below: 9 is a pair ready for delivery, 4 one in preparation, 1 one not
        // yet confirmed.
        QTest::addColumn<int>("firstState");
        QTest::addColumn<int>("othersState"); // the second pair's and the product's
        QTest::addColumn<QList<int>>("tapped");
        QTest::addColumn<bool>("canText");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QList<bool>>("expected"); // payment, advance, assemble, deliver, SMS
        // How many order rows end up ticked. A tap on a pair's head ticks its three components
        // too, so table row 0 gives 4, rows 0 and 8 give 8, and row 16 adds the single product for
        // 9.
        QTest::addColumn<int>("checked");
        QTest::newRow("ready pair, device texts") << 9 << 1 << QList<int>{0} << true << "" << QList<bool>{true, false, false, true, true} << 4;
        // The same selection and a device that can text, but with a provider set the text goes
        // through the store's service, which needs the customer's mobile number. Without one the
        // SMS button stays off.
        QTest::newRow("ready pair, store service, no mobile") << 9 << 1 << QList<int>{0} << true << "SMSGW"
                                                             << QList<bool>{true, false, false, true, false} << 4;
        QTest::newRow("preparing pair") << 4 << 1 << QList<int>{0} << true << "" << QList<bool>{true, false, true, false, false} << 4;
        QTest::newRow("pair not confirmed") << 1 << 1 << QList<int>{0} << true << "" << QList<bool>{true, false, false, false, false} << 4;
        // Two trees short of the whole order: no one sale records them.
        QTest::newRow("two rows") << 9 << 1 << QList<int>{0, 8} << true << "" << QList<bool>{false, false, false, false, false} << 8;
        // With the whole order ticked and all of it ready, delivery is the one action offered; the
        // payment of a single part is not.
        QTest::newRow("every row of a ready order") << 9 << 9 << QList<int>{0, 8, 16} << true << ""
                                                    << QList<bool>{false, false, false, true, false} << 9;
        // One pair in state 1 is enough to hold back the delivery of the whole order, though the
        // other pair and the product are in state 9.
        QTest::newRow("every row, one pair not ready") << 1 << 9 << QList<int>{0, 8, 16} << true << ""
                                                       << QList<bool>{false, false, false, false, false} << 9;
        // The second tap takes the ticks off again, so the buttons are back to those of an order
        // with nothing selected: payment and advance.
        QTest::newRow("tapped twice") << 9 << 1 << QList<int>{0, 0} << true << "" << QList<bool>{true, true, false, false, false} << 0;
    }
    void selectionEnablesTheButtons()
    {
        QFETCH(int, firstState);
        QFETCH(int, othersState);
        QFETCH(QList<int>, tapped);
        QFETCH(bool, canText);
        QFETCH(QString, provider);
        QFETCH(QList<bool>, expected);
        QFETCH(int, checked);
        office_.rows = twoGlassesAndAProduct(firstState, othersState);
        // The JSON array hands out a copy of its element, so the product is changed outside and
        // put back with replace(). Changing the copy alone would leave the served row as it was.
        QJsonObject product = office_.rows.last().toObject();
        product["SaleState"] = othersState;
        office_.rows.replace(office_.rows.size() - 1, product);
        opticalStore([&provider](StoreSetup_Result& setup) { setup.SMSProvider = provider; });
        TextMessaging::setCanSendTextForTesting(canText);
        auto* screen = openLoaded();
        QVERIFY(screen);
        for (int row : tapped) {
            // The click goes to the viewport, where an item view takes its mouse events, at the
            // middle of the row's first column. The row therefore has to be laid out and visible
            // for its rectangle to be valid.
            const QRect cell = screen->tableView->visualRect(screen->tableView->model()->index(row, 0));
            QTest::mouseClick(screen->tableView->viewport(), Qt::LeftButton, {}, cell.center());
        }
        const QList<bool> enabled = enabledButtons(*screen);
        // Drops the three adding buttons, which belong to editing and say nothing about the
        // selection.
        QCOMPARE(enabled.mid(3), expected);
        int ticks = 0;
        for (const auto& row : current()->OrderDetail)
            ticks += row->isChecked ? 1 : 0;
        QCOMPARE(ticks, checked);
        // Table row 2 is order row 1, the first component of the tapped pair. Its mark shows that
        // the tick spread down the pair on the screen and not just in the order.
        if (checked == 4)
            QCOMPARE(screen->tableView->item(2, 1)->text(), QStringLiteral("\u2713"));
    }

    void aClosedOrderHasNoEditButton()
    {
        // 5 is the state of a closed order. The load itself succeeds here, unlike in the
        // failing-load test, so it is the state alone that takes the Edit button away.
        office_.order["SaleState"] = 5;
        auto* screen = openLoaded();
        QVERIFY(screen);
        QVERIFY(!screen->navigationItem()->rightBarButtonItem());
    }

    void doneSavesOnlyAnUnchangedOrder_data()
    {
        QTest::addColumn<QString>("serverTime");
        // The result code of the save: 0 is accepted, 1 refused, and an empty optional stands for
        // a save that got no usable answer.
        QTest::addColumn<std::optional<int>>("saveResult");
        QTest::addColumn<QString>("alert"); // empty: saved
        QTest::newRow("unchanged, saved") << loadedModifyTime << std::optional<int>(0) << "";
        // The server's time differs from the one loaded with the order, which means another till
        // or office saved it in between. Saving now would overwrite that change.
        QTest::newRow("changed elsewhere") << "2026-12-14T11:00:00" << std::optional<int>(0) << "OrderChanged";
        // An empty time cannot prove that the order is unchanged, so it counts as changed.
        QTest::newRow("no time came") << "" << std::optional<int>(0) << "OrderChanged";
        // The refusal's own reason; no answer: the connection.
        QTest::newRow("refused") << loadedModifyTime << std::optional<int>(1) << "x";
        QTest::newRow("no answer") << loadedModifyTime << std::optional<int>() << "Check your internet settings and try again";
    }
    void doneSavesOnlyAnUnchangedOrder()
    {
        QFETCH(QString, serverTime);
        QFETCH(std::optional<int>, saveResult);
        QFETCH(QString, alert);
        office_.serverModifyTime = serverTime;
        office_.saveResult = saveResult;
        auto* screen = openLoaded();
        QVERIFY(screen);
        // The same button works both ways: the first trigger enters editing and the next one,
        // further down, is Done.
        screen->editButtonItem()->trigger();
        QVERIFY(screen->isEditing());
        QCOMPARE(enabledButtons(*screen), QList<bool>({true, true, true, false, false, false, false, false}));
        QVERIFY(screen->navigationItem()->hidesBackButton());
        // The load chain has already asked for the rows once, so a reload can only be told by this
        // number growing.
        const int loads = int(requestsTo(server_, odataPath + "OrderDetails").size());
        screen->editButtonItem()->trigger();
        QVERIFY(!screen->isEditing());
        if (alert == QLatin1String("OrderChanged")) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
            QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
            // The check comes before the save, so a changed order must not send anything that
            // could replace the newer one.
            QVERIFY(requestsTo(server_, detailSavePath).isEmpty());
            // Back in editing with what was made, for Cancel; nothing more to add.
            QVERIFY(screen->isEditing());
            // Unlike after a refused save, where the adding buttons come back, all eight stay off:
            // this copy is out of date and further changes to it could not be saved.
            QCOMPARE(enabledButtons(*screen), QList<bool>(8, false));
            return;
        }
        QTRY_COMPARE(requestsTo(server_, detailSavePath).size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(requestsTo(server_, detailSavePath).first().body).object();
        QCOMPARE(body["OrderId"].toString(), orderUuid);
        // The components are sent as rows of their own: 4 + 4 + 1 = 9, not just the three top
        // rows.
        QCOMPARE(body["OrderDetails"].toArray().size(), 9);
        QCOMPARE(body["OrderSale"].toObject()["StoreId"].toInteger(), 12);
        if (!alert.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized(alert));
            // Not saved: back in editing with what was made, for another Done or Cancel.
            QVERIFY(screen->isEditing());
            QVERIFY(screen->editButtonItem()->isEnabled());
            QCOMPARE(enabledButtons(*screen), QList<bool>({true, true, true, false, false, false, false, false}));
            return;
        }
        // Saved: the order is read back from the server.
        QTRY_VERIFY(requestsTo(server_, odataPath + "OrderDetails").size() > loads);
    }

    // While Done's save is out, Edit is not offered: a product added meanwhile would look saved
    // and the answer would leave editing without it. It comes back with the answer.
    void editWaitsForTheSavesAnswer_data()
    {
        QTest::addColumn<std::optional<int>>("saveResult");
        QTest::addColumn<bool>("editingAfter");
        QTest::newRow("saved") << std::optional<int>(0) << false;
        QTest::newRow("refused") << std::optional<int>(1) << true;
    }
    // Holds the save's answer back, so the time between Done and the answer can be looked at, and
    // then lets it go to see what the screen makes of it.
    void editWaitsForTheSavesAnswer()
    {
        QFETCH(std::optional<int>, saveResult);
        QFETCH(bool, editingAfter);
        auto* screen = openLoaded();
        QVERIFY(screen);
        // Replaces the office's own save reply once the screen is loaded. Dereferencing saveResult
        // is fine because both data rows hold a value.
        server_.on("POST", detailSavePath,
                   Reply::json(200, opticalJson({{"ResultCode", *saveResult}, {"ResultMessage", "x"}})).hold());
        screen->editButtonItem()->trigger();
        screen->editButtonItem()->trigger();
        // One held reply means that the order-change check has passed and the save itself is out.
        QTRY_COMPARE(server_.heldCount(), 1);
        QVERIFY(!screen->isEditing());
        QVERIFY(!screen->editButtonItem()->isEnabled());
        // A tap on Edit in this state must change nothing; the final count of one save shows that
        // it did not start a second one either.
        screen->editButtonItem()->trigger();
        QVERIFY(!screen->isEditing());
        QVERIFY(server_.releaseHeld());
        QTRY_VERIFY(screen->editButtonItem()->isEnabled());
        QCOMPARE(screen->isEditing(), editingAfter);
        QCOMPARE(requestsTo(server_, detailSavePath).size(), 1);
    }

    void doneBelowTheAdvanceReloads()
    {
        // The rows come to 230.00, less than the 300.00 already paid in advance, so accepting the
        // order would leave the customer paid up beyond its value.
        office_.order["AdvancePayedValue"] = "300.00";
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        const int loads = int(requestsTo(server_, odataPath + "OrderDetails").size());
        screen->editButtonItem()->trigger();
        // Compared without waiting: the screen finds this from its own figures and speaks up
        // before asking the server anything. The rows are then read again, which throws the edits
        // away.
        QCOMPARE(AlertRecorder::instance().last().title, localized("InvalidOperation"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("PaidValueIsHigherMessage"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{"OK"});
        QTRY_VERIFY(requestsTo(server_, odataPath + "OrderDetails").size() > loads);
        QVERIFY(requestsTo(server_, detailSavePath).isEmpty());
    }

    void cancelAsksInEditingMode()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        screen->navigationItem()->leftBarButtonItem()->trigger();
        QCOMPARE(AlertRecorder::instance().last().message, localized("Are you sure you want to cancel? All changes will be lost!"));
        QVERIFY(AlertRecorder::instance().tap(localized("No")));
        QCOMPARE(stage_.navigation->topViewController(), screen);
        // The first alert was answered with No, so cancelling again has to raise a new one.
        screen->navigationItem()->leftBarButtonItem()->trigger();
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        flushEvents();
        // The pointer is only compared, not followed, because the screen may already be gone once
        // it has left the stack.
        QVERIFY(stage_.navigation->topViewController() != screen);
    }

    void aNewOrderIsSavedAtOnce()
    {
        auto order = std::make_shared<WorkOrder>();
        auto customer = std::make_shared<Contact>();
        customer->ContactId = customerUuid;
        customer->FirstName = QStringLiteral("Anna");
        customer->LastName = QStringLiteral("Rossi");
        // The order has a customer but no number and no rows, which is why the title says New
        // where a stored order shows its number.
        order->contact = customer;
        order->CreateContactId = customerUuid;
        auto* screen = open(true, order);
        QVERIFY(screen);
        QVERIFY(screen->isEditing());
        QCOMPARE(screen->title(), QStringLiteral("New - Rossi Anna"));
        // The state and the store were not set by the test; opening the screen as new fills them
        // in on the order it was given.
        QCOMPARE(order->SaleState, 1);
        QCOMPARE(order->CreateStoreId, std::optional<qint64>(12));
        QCOMPARE(screen->tableView->rowCount(), 0);
        QCOMPARE(enabledButtons(*screen), QList<bool>({true, true, true, false, false, false, false, false}));
        // A new order opens in editing, so this first trigger is already Done.
        screen->editButtonItem()->trigger();
        QTRY_COMPARE(requestsTo(server_, detailSavePath).size(), 1);
        // A new order has no stored version to compare with, so no modify time is asked for. The
        // order may still be requested after the save, to read it back; the first such request
        // must then not be the time check.
        QVERIFY(requestsTo(server_, odataPath + "Orders").isEmpty() || !QUrl::fromPercentEncoding(requestsTo(server_, odataPath + "Orders").first().target).contains("ModifyTime"));
        const QJsonObject body = QJsonDocument::fromJson(requestsTo(server_, detailSavePath).first().body).object();
        QCOMPARE(body["SaleState"].toInteger(), 1);
        QCOMPARE(body["LastActionIndex"].toInteger(), 0);
        QCOMPARE(body["CreateContactId"].toString(), customerUuid);
        // Once saved, the order is an existing one, so the next Done has to go through the change
        // check like any other.
        QTRY_VERIFY(!screen->isNew);
    }

    void rowActionsInEditingMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("glasses") << "GL" << false << QStringList{"Remove", "Edit"};
        QTest::newRow("paid glasses") << "GL" << true << QStringList{"Edit"};
        QTest::newRow("contact lenses") << "CL" << false << QStringList{"Remove", "Edit"};
        QTest::newRow("product") << "OTH" << false << QStringList{"Remove"};
        QTest::newRow("paid product") << "OTH" << true << QStringList{};
        QTest::newRow("other kind, paid") << "XYZ" << true << QStringList{"Remove"};
    }
    // Calls the rule directly with an order and a row made here, so no screen or server is
    // involved. An advance paid on the order takes Remove away from glasses and products, while
    // glasses can still be edited; a row of another kind keeps Remove.
    void rowActionsInEditingMode()
    {
        QFETCH(QString, type);
        QFETCH(bool, paid);
        QFETCH(QStringList, actions);
        WorkOrder order;
        order.AdvancePayedValue = paid ? 10 : 0;
        WorkOrderDetail row;
        row.RowType = type;
        QCOMPARE(WorkOrderDetailViewContoller::rowEditActionTitles(order, row), actions);
    }

    void removingAProductReprices()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        // Takes table row numbers: 16 is the product, 2 the first component of the first pair, 17
        // the product's own edit line. A component offers nothing, because it goes with its pair.
        QCOMPARE(screen->rowEditActions(16), QStringList{"Remove"});
        QVERIFY(screen->rowEditActions(2).isEmpty());   // a component
        QVERIFY(screen->rowEditActions(17).isEmpty());  // an edit line
        // The buttons sit in the widget of column 1 and are found by object name, so renaming them
        // breaks this lookup and not the build.
        auto* remove = screen->tableView->cellWidget(16, 1)->findChild<QPushButton*>(QStringLiteral("btRemoveRow"));
        QVERIFY(remove);
        remove->click();
        QCOMPARE(current()->OrderDetail.size(), 8);
        QCOMPARE(screen->tableView->rowCount(), 16);
        QTRY_VERIFY(!requestsTo(server_, enginePath + "ShoppingCartV2").isEmpty());
        const QJsonObject cart = QJsonDocument::fromJson(requestsTo(server_, enginePath + "ShoppingCartV2").last().body).object();
        // Eight order rows are left but only two items go to the pricing engine, one for each
        // pair; components are not priced on their own.
        QCOMPARE(cart["Items"].toArray().size(), 2);
        // 100 + 100 without the product. The new value comes with the engine's answer, so it has
        // to be waited for, while the row itself was gone at once.
        QTRY_COMPARE(current()->NetValueVatIncluded, 200.0);
    }

    void theEditLineOpensAndItsButtonsAct()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        screen->selectRow(16);
        QCOMPARE(screen->tableView->rowHeight(17), 40);
        // The screen remembers the table row that was selected, not the order row: 16 for order
        // row 8.
        QCOMPARE(screen->index, std::optional<int>(16));
        // A pair of glasses in editing mode opens no edit line.
        screen->selectRow(0);
        QCOMPARE(screen->tableView->rowHeight(1), 0);

        auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(screen->cellAt(16));
        QVERIFY(cell);
        // The slots are given the number of the edit line, 17, one below the row it belongs to.
        // The product's line still works here although the pair was selected after it.
        screen->rowQuantityIncreased(17);
        QCOMPARE(cell->wOHquantity->text(), QStringLiteral("4.0 x "));
        QCOMPARE(current()->OrderDetail.last()->OrderedQuantity, 4.0);
        // From another line nothing happens.
        screen->rowQuantityIncreased(3);
        QCOMPARE(current()->OrderDetail.last()->OrderedQuantity, 4.0);
        // 100 + 100 + 4 x 10 = 240, once the engine has answered for the new quantity.
        QTRY_COMPARE(current()->NetValueVatIncluded, 240.0);
    }

    // "OTH" 10.00 x 3 with an "MC" of 15.00 under cause 21, then "-" and "+" as the staff tap
    // them: a fixed cause's discount follows the units; one given by hand stays while it fits
    // the value and the cause's share, is cut otherwise and the row says so.
    void aRowsDiscountFollowsItsQuantity_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("maxDiscount");
        // One character for each tap; discountCents and notes hold one value for each of them, so
        // the three must have the same length.
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QList<qint64>>("discountCents"); // after each tap
        QTest::addColumn<QStringList>("notes");           // the cut note after each tap
        const QString cut = QStringLiteral("Discount cut, was ") + workorderscreen::amountText(15);
        // Half of the row's value at every step: two units are 20.00 and give 10.00, one unit
        // gives 5.00, and back at two it is 10.00 again. The discount is worked out anew each
        // time, so nothing is cut and no note appears.
        QTest::newRow("fixed 50 %: -, -, +") << true << 0.5 << "--+" << QList<qint64>{1000, 500, 1000}
                                             << QStringList{"", "", ""};
        // At two units the row is worth 20.00 and the 15.00 still fits. At one unit it is worth
        // 10.00, so the discount is cut to that and the note names the former 15.00.
        QTest::newRow("by hand: fits, then cut") << false << 1.0 << "--" << QList<qint64>{1500, 1000} << QStringList{"", cut};
        // The value would allow 15.00 at two units, but the cause allows half of 20.00, so the cut
        // to 10.00 comes with the first tap.
        QTest::newRow("by hand under a cause of 50 %: cut at once")
            << false << 0.5 << "-" << QList<qint64>{1000} << QStringList{cut};
    }
    void aRowsDiscountFollowsItsQuantity()
    {
        QFETCH(bool, fixed);
        QFETCH(double, maxDiscount);
        QFETCH(QString, taps);
        QFETCH(QList<qint64>, discountCents);
        QFETCH(QStringList, notes);
        // Three units at 10.00 make 30.00; less the 15.00 discount this leaves the 15.00 net set
        // below. The three figures have to agree, or the row would start from a state no pricing
        // round produces.
        QJsonObject product = rowJson(rowUuid(1), 1, "OTH", 10, 3);
        product["OrderDetailDiscounts"] = QJsonArray{QJsonObject{{"OrderDiscountId", "D0000000-0000-4000-8000-000000000001"},
                                                                 {"OrderDetailId", rowUuid(1)},
                                                                 {"DiscountType", "MC"},
                                                                 {"DiscountCauseId", 21},
                                                                 {"DiscountValue", "15.00"}}};
        product["DiscountValue"] = "15.00";
        product["NetRowValueVatIncluded"] = "15.00";
        office_.rows = QJsonArray{product};
        server_.on("GET", odataPath + "DiscountCauses",
                   Reply::json(200, opticalList({QJsonObject{{"DiscountCauseId", 21}, {"Name", "Promo"}, {"IsEnabled", true},
                                                             {"MaxDiscount", QString::number(maxDiscount)}, {"IsFixedDiscount", fixed},
                                                             {"Code", "P50"}}})));
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        const auto row = current()->OrderDetail.first();
        for (qsizetype i = 0; i < taps.size(); ++i) {
            // Both numbers are taken before the tap, because each tap must cost exactly one
            // look-up of the cause and one pricing round.
            const int causeLookups = int(requestsTo(server_, odataPath + "DiscountCauses").size());
            const int rounds = int(requestsTo(server_, enginePath + "ShoppingCartV2").size());
            // The quantity buttons act on the selected row's line, so the row is selected again
            // before each tap.
            screen->selectRow(0);
            if (taps.at(i) == QLatin1Char('-'))
                screen->rowQuantityDecreased(1);
            else
                screen->rowQuantityIncreased(1);
            QTRY_COMPARE(int(requestsTo(server_, odataPath + "DiscountCauses").size()), causeLookups + 1);
            QTRY_COMPARE(int(requestsTo(server_, enginePath + "ShoppingCartV2").size()), rounds + 1);
            // The engine's answer redraws the row: wait for it, not only for its request.
            const auto note = [screen] {
                // The cell is fetched anew at each try, since redrawing may have replaced it. A
                // hidden note counts as none, even if its label still holds an old text.
                auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(screen->cellAt(0));
                return cell && cell->wOHdiscountCut->isVisible() ? cell->wOHdiscountCut->text() : QString();
            };
            // Where no note is expected this can pass before the answer is in, which is why the
            // events are flushed and the note compared once more afterwards.
            QTRY_COMPARE(note(), notes.at(i));
            flushEvents();
            // Compared in whole cents, so that rounding in the last binary digits does not matter.
            // A missing discount becomes -100, which no data row expects.
            QCOMPARE(std::llround(row->DiscountValue.value_or(-1) * 100), discountCents.at(i));
            QCOMPARE(note(), notes.at(i));
        }
    }

    void productPricesOnTheRow_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("net");
        QTest::addColumn<bool>("struck");
        QTest::addColumn<double>("rowPrice"); // 0: none
        // 3 x 10.00 would be 30.00 but the row nets 27.00, so the unit price is struck through and
        // the row's price stands beside it.
        QTest::newRow("discounted") << 3.0 << 27.0 << true << 27.0;
        QTest::newRow("three at full price") << 3.0 << 30.0 << false << 30.0;
        // For a single unit at full price the row's price would repeat the unit price, so that
        // label stays empty.
        QTest::newRow("one at full price") << 1.0 << 10.0 << false << 0.0;
    }
    void productPricesOnTheRow()
    {
        QFETCH(double, quantity);
        QFETCH(double, net);
        QFETCH(bool, struck);
        QFETCH(double, rowPrice);
        QJsonObject product = rowJson(rowUuid(1), 1, "OTH", 10, quantity);
        product["NetRowValueVatIncluded"] = QString::number(net, 'f', 2);
        office_.rows = QJsonArray{product};
        auto* screen = openLoaded();
        QVERIFY(screen);
        auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(screen->cellAt(0));
        QVERIFY(cell);
        QCOMPARE(cell->wOHprice->text(), workorderscreen::amountText(10));
        QCOMPARE(cell->wOHprice->struckThickness() > 0, struck);
        QCOMPARE(cell->wOHrowPrice->text(), rowPrice > 0 ? workorderscreen::amountText(rowPrice) : QString());
    }

    void addMenuOffersGlassesToOpticalStores_data()
    {
        QTest::addColumn<bool>("optical");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("optical") << true << QStringList{"Product", "Glasses", "Cancel"};
        QTest::newRow("not optical") << false << QStringList{"Product", "Cancel"};
    }
    void addMenuOffersGlassesToOpticalStores()
    {
        QFETCH(bool, optical);
        QFETCH(QStringList, entries);
        // Overrides the optical store that init() has set up; it has to be done before the screen
        // opens and its menu is built.
        opticalStore([optical](StoreSetup_Result& setup) { setup.isOpticalClient = optical; });
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        screen->addButton->click();
        QStringList titles;
        for (const QString& title : AlertRecorder::instance().last().actionTitles)
            titles << title;
        QStringList expected;
        for (const QString& entry : entries)
            expected << localized(entry);
        QCOMPARE(titles, expected);
        QCOMPARE(AlertRecorder::instance().last().actionImageSizes.first(), QSize(25, 25));
        QVERIFY(AlertRecorder::instance().tap(localized("Product")));
        auto* families = qobject_cast<StubProductFamilies*>(stage_.navigation->topViewController());
        QVERIFY(families);
        // The catalogue hands its choice to its delegate, so the product picked there comes back
        // to this screen through productSelected().
        QCOMPARE(families->delegate, screen);
        QVERIFY(!families->isSlideButtonEnabled);
    }

    void catalogueProductsAreChecked_data()
    {
        QTest::addColumn<int>("enabled");      // -1 unset
        QTest::addColumn<bool>("withVat");
        QTest::addColumn<int>("allowAdd");     // -1 unset
        QTest::addColumn<bool>("added");
        QTest::newRow("sellable") << 1 << true << -1 << true;
        QTest::newRow("not for work orders") << 0 << true << -1 << false;
        QTest::newRow("flag unset") << -1 << true << -1 << false;
        QTest::newRow("no VAT rate") << 1 << false << -1 << false;
        QTest::newRow("order takes no products") << 1 << true << 0 << false;
    }
    void catalogueProductsAreChecked()
    {
        QFETCH(int, enabled);
        QFETCH(bool, withVat);
        // With -1 the order is served as the office has it; 0 and 1 write the flag explicitly.
        QFETCH(int, allowAdd);
        QFETCH(bool, added);
        if (allowAdd >= 0)
            office_.order["PosAllowAddProducts"] = allowAdd == 1;
        auto* screen = openLoaded();
        QVERIFY(screen);
        auto info = std::make_shared<WSBarcodeInfo>(product(QStringLiteral("SOLU1"), 12));
        info->VatRate = withVat ? std::optional<double>(0.22) : std::nullopt;
        // An unset flag is kept apart from a false one on the way in, but both are refused: only
        // an explicit yes lets a catalogue product into a work order.
        info->IsWorkOrderSaleEnabled = enabled < 0 ? std::nullopt : std::optional<bool>(enabled == 1);
        screen->productSelected(info, nullptr);
        QCOMPARE(current()->OrderDetail.size(), added ? 10 : 9);
        // The product was handed over without Edit being tapped first; the screen is in editing
        // afterwards whether it was taken or refused.
        QVERIFY(screen->isEditing());
        if (added) {
            QCOMPARE(current()->OrderDetail.last()->RowType, std::optional<QString>(QStringLiteral("OTH")));
            // 230 + 12 = 242 after the pricing round. The row itself is there at once, which is
            // why the size above is compared without waiting.
            QTRY_COMPARE(current()->NetValueVatIncluded, 242.0);
        } else {
            QVERIFY(AlertRecorder::instance().count() > 0);
        }
    }

    void glassesRoad_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("prescriptionType"); // empty: none
        QTest::addColumn<QString>("alert");            // empty: the kit list
        // The standard order already holds two pairs, so a maximum of 2 is reached and 3 leaves
        // room for one more.
        QTest::newRow("maximum reached") << 2 << "GL" << "A work order can hold at most 2 glasses.";
        QTest::newRow("no prescription") << 3 << "" << "This contact has no prescription";
        // The customer does have a prescription here, but one for contact lenses does not serve
        // for glasses, so the answer is the same as with none.
        QTest::newRow("contact-lens prescription") << 3 << "CL" << "This contact has no prescription";
        QTest::newRow("kits offered") << 3 << "GL" << "";
    }
    void glassesRoad()
    {
        QFETCH(int, maximum);
        QFETCH(QString, prescriptionType);
        QFETCH(QString, alert);
        opticalStore([maximum](StoreSetup_Result& setup) {
            setup.isOpticalClient = true;
            setup.workOrderGlassesMaxCount = maximum;
        });
        QJsonArray prescriptions;
        if (!prescriptionType.isEmpty())
            prescriptions.append(QJsonObject{{"ClinicalStatusId", "D0000000-0000-4000-8000-000000000001"},
                                             {"PrescriptionType", prescriptionType}});
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList(prescriptions)));
        server_.on("GET", odataPath + "ItemTemplates",
                   Reply::json(200, opticalList({QJsonObject{{"ItemTemplateId", 7}, {"Code", "PRG"}, {"Name", "Progressive"}}})));
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->addGlasses();
        if (!alert.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, alert);
            // Each refusal comes before the kits are asked for, so no list is loaded that could
            // not be used.
            QVERIFY(requestsTo(server_, odataPath + "ItemTemplates").isEmpty());
            return;
        }
        // The kit list is presented over the screen inside a navigation controller of its own, so
        // it is reached through that and not through the stage's stack.
        QTRY_VERIFY(qobject_cast<NavigationController*>(screen->presentedViewController()));
        auto* picker = qobject_cast<PopupSelectorViewController*>(
            qobject_cast<NavigationController*>(screen->presentedViewController())->topViewController());
        QVERIFY(picker);
        QCOMPARE(picker->title(), QStringLiteral("KIT"));
        QCOMPARE(picker->dataSourceType, QStringLiteral("ItemTemplate"));
        QCOMPARE(picker->dataSource->first()->displayName(), QStringLiteral("Progressive - PRG"));
        // The prescription found on the way is kept on the screen, where the steps after the kit
        // choice can take it from.
        QVERIFY(screen->clinicalStatus);
    }

    void decodedCodes_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("consoleLine");
        QTest::addColumn<QString>("message"); // empty: no alert, a row added
        const auto answer = [](const QByteArray& decoded) { return Reply::json(200, decoded); };
        QTest::newRow("nothing") << answer(decodedReply(0)) << "" << "Barcode not found!";
        // A message from the server is shown in place of the standard text, but a bare OK beside
        // an empty result would tell the staff nothing.
        QTest::newRow("the server's OK is no message") << answer(decodedReply(0, {}, "OK")) << "" << "Barcode not found!";
        QTest::newRow("a customer") << answer(decodedReply(3, {{"ContactId", customerUuid}})) << "Contact" << "Barcode not found!";
        QTest::newRow("a loyalty card") << answer(decodedReply(4, {{"CardBarcode", "F1"}})) << "FidelityCard" << "Barcode not found!";
        QTest::newRow("a receipt") << answer(decodedReply(5, {}, "Scontrino")) << "Receipt not implemented here" << "Scontrino";
        QTest::newRow("a work order") << answer(decodedReply(6)) << "WorkOrder not implemented here" << "Barcode not found!";
        QTest::newRow("a fiscal code") << answer(decodedReply(7)) << "FiscalCode" << "Barcode not found!";
        // The type says product but no record came with it, so there is nothing to add and the
        // text differs from that of an unknown code.
        QTest::newRow("a product without its record") << answer(decodedReply(1)) << "Product" << "Product not found!";
        QTest::newRow("a product") << answer(decodedReply(1, {{"ProductId", "P-9"}, {"Code", "LS1"}, {"Name", "Lens spray"}, {"StyleId", 77},
                                                              {"SalePrice", "10.00"}, {"VatId", 4}, {"VatRate", "22"},
                                                              {"IsWorkOrderSaleEnabled", false}}))
                                   << "Product" << "";
        // Refused although no work-order flag is involved: without a StyleId the product cannot
        // become a row.
        QTest::newRow("a product without a style") << answer(decodedReply(1, {{"ProductId", "P-8"}, {"Code", "LS2"}, {"Name", "Cloth"},
                                                                              {"SalePrice", "3.00"}, {"VatId", 4}, {"VatRate", "22"}}))
                                                   << "Product" << "Article cannot be sold in work order.";
        // Not looked up: the connection is named, never "not found".
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply << "" << kNotLookedUp;
    }
    void decodedCodes()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, consoleLine);
        QFETCH(QString, message);
        server_.on("POST", detailDecodePath, reply);
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        // Stands for the screen where the code is typed, lying over the order. Whether it is still
        // on top afterwards is part of what is checked.
        auto* typed = new ViewController;
        push(stage_.navigation, typed);
        // The screen logs the kind of code it got. QTest fails the test if an announced message
        // does not arrive, so this also proves that the right branch was taken.
        if (!consoleLine.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(consoleLine));
        const int alerts = AlertRecorder::instance().count();
        screen->barcodeEntered(QStringLiteral("8001"));
        QTRY_COMPARE(requestsTo(server_, detailDecodePath).size(), 1);
        const QJsonObject filter = QJsonDocument::fromJson(requestsTo(server_, detailDecodePath).first().body).object()["Filter"].toObject();
        // The whole filter object is compared, so an extra or missing key fails as well as a wrong
        // value.
        QCOMPARE(filter, (QJsonObject{{"AllowDownloadContactOnProcessFidelity", true},
                                      {"AllowProcessFidelityAfterContact", true},
                                      {"AllowProcessContactAfterFidelity", true}}));
        if (message.isEmpty()) {
            // A scanned product goes in whatever its work-order flag says.
            QTRY_COMPARE(current()->OrderDetail.size(), 10);
            QTRY_COMPARE(stage_.navigation->topViewController(), screen);
            QCOMPARE(AlertRecorder::instance().count(), alerts);
            return;
        }
        // Exactly one more than before the code was entered, so a second alert for the same code
        // would fail here.
        QTRY_COMPARE(AlertRecorder::instance().count(), alerts + 1);
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QCOMPARE(AlertRecorder::instance().last().title,
                 message == kNotLookedUp ? kNotLookedUpTitle : QStringLiteral("Brevan"));
        // After these two refusals the entry screen stays, ready for another code; after the
        // others the order is back on top. The comparison below checks both directions.
        const bool staysOpen = message == QLatin1String("Product not found!")
            || message == QLatin1String("Article cannot be sold in work order.");
        QCOMPARE(stage_.navigation->topViewController() == typed, staysOpen);
        QCOMPARE(current()->OrderDetail.size(), 9);
    }

    void lotteryCodes_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("kept"); // empty: none
        QTest::addColumn<bool>("refused");
        // The blanks are trimmed before the length is checked and the letters are made capitals:
        // eight characters are left and kept as AB12CD34.
        QTest::newRow("eight characters, blanks around") << "  ab12cd34\n" << "AB12CD34" << false;
        QTest::newRow("seven") << "AB12CD3" << "" << true;
        QTest::newRow("nine") << "AB12CD345" << "" << true;
        // Blanks alone trim down to nothing, which takes the code away without an alert instead of
        // counting as a wrong length.
        QTest::newRow("empty clears") << "   " << "" << false;
    }
    void lotteryCodes()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        auto* screen = openLoaded();
        QVERIFY(screen);
        // Tells the screen that the next scan is a lottery code. Without it the text would go to
        // the decoder like any other barcode.
        screen->isLotteryCodeScanned = true;
        auto* scanner = new ViewController;
        push(stage_.navigation, scanner);
        screen->codeScanned(scanned, {});
        flushEvents();
        QCOMPARE(stage_.navigation->topViewController(), screen);
        // The mark is dropped after one scan, a refused one included, so the next scan is taken as
        // an ordinary code again.
        QVERIFY(!screen->isLotteryCodeScanned);
        QCOMPARE(StateController::shared().lotteryCode.value_or(QString()), kept);
        QCOMPARE(screen->tfLotteryCode->text(), kept);
        if (refused)
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
        QVERIFY(requestsTo(server_, detailDecodePath).isEmpty());
    }

    void aDiscountVoucherGoesOnAndOff()
    {
        const QJsonObject voucher{{"VoucherCode", "DSC-10"}, {"Amount", 10}, {"Status", 2},
                                  {"Generator", QJsonObject{{"VoucherType", 2}, {"Cumulative", true}, {"VoucherGeneratorName", "Ten"}}}};
        server_.on("POST", detailDecodePath, Reply::json(200, decodedReply(2, voucher)));
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        QTest::ignoreMessage(QtInfoMsg, "Voucher");
        screen->barcodeEntered(QStringLiteral("DSC-10"));
        QTRY_COMPARE(current()->VoucherCode, std::optional<QString>(QStringLiteral("DSC-10")));
        QTRY_VERIFY(!requestsTo(server_, enginePath + "ShoppingCartV2").isEmpty());
        const QJsonObject cart = QJsonDocument::fromJson(requestsTo(server_, enginePath + "ShoppingCartV2").last().body).object();
        // The voucher has to travel with the cart, because the engine is what turns it into
        // prices; keeping it in the order alone would change no total.
        QCOMPARE(cart["CartVouchers"].toArray().first().toObject()["VoucherCode"].toString(), QStringLiteral("DSC-10"));
        QTRY_VERIFY(screen->lfVoucherCode->isVisible());
        QCOMPARE(screen->lfVoucherCode->text(), localized("VoucherCode") + QStringLiteral(": DSC-10"));
        // The clearing action lives inside the text field and is found by its object name.
        auto* clear = screen->lfVoucherCode->findChild<QAction*>(QStringLiteral("clearVoucher"));
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(AlertRecorder::instance().last().message, localized("RemoveVoucher"));
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        // Gone from the order as soon as the question is answered; the field may take a moment
        // longer to hide and is waited for.
        QVERIFY(!current()->VoucherCode);
        QTRY_VERIFY(screen->lfVoucherCode->isHidden());
    }

    // A failed round puts the discounts back; the totals follow the rows as they now are, never
    // the rows as they were before the change (which Done would save and the delivery ask).
    void aFailedRepricingPutsTheDiscountsBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("one more of the product: 100 + 100 + 4 x 10 - 2") << "more" << 9 << "238.00";
        // The pair goes with its three components, so 9 - 4 = 5 rows are left.
        QTest::newRow("the first pair removed: 100 + 3 x 10 - 2") << "remove" << 5 << "128.00";
    }
    void aFailedRepricingPutsTheDiscountsBack()
    {
        QFETCH(QString, change);
        QFETCH(int, rows);
        QFETCH(QString, total);
        // The product holds a promotion of 2.00, which the round takes off before it asks.
        QJsonObject product = office_.rows.last().toObject();
        product["OrderDetailDiscounts"] = QJsonArray{QJsonObject{{"OrderDiscountId", "D0000000-0000-4000-8000-000000000001"},
                                                                 {"OrderDetailId", product["OrderDetailId"]},
                                                                 {"DiscountType", "PR"},
                                                                 {"DiscountValue", "2.00"}}};
        // Keeps the row consistent with its promotion: 30.00 - 2.00 = 28.00.
        product["DiscountValue"] = "2.00";
        product["NetRowValueVatIncluded"] = "28.00";
        office_.rows.replace(office_.rows.size() - 1, product);
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        // Set after the load, and for the pricing path alone, so the screen opens normally and
        // only the round that follows the change fails.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == enginePath + "ShoppingCartV2"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(500); });
        if (change == QLatin1String("more")) {
            screen->selectRow(16);
            screen->rowQuantityIncreased(17);
        } else {
            screen->removeRow(0);
        }
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QCOMPARE(current()->OrderDetail.size(), rows);
        // Type, value and cause of the discount, with 0 where there is no cause. It shows the
        // promotion back on the row after the round that took it off has failed.
        QCOMPARE(discountTexts(*current()->OrderDetail.last()), QStringList{"PR 2.00 0"});
        // Adds up only the rows without a parent, in cents; the components belong to a pair that
        // is already counted. This sum, the order's total and the label on the screen must all
        // agree.
        qint64 topRows = 0;
        for (const auto& row : current()->OrderDetail) {
            if (!row->ParentOrderDetailId)
                topRows += std::llround(row->NetRowValueVatIncluded * 100);
        }
        // Puts the cents back into text with two digits after the point: 23800 gives 238 and 00,
        // so 238.00.
        QCOMPARE(QString::number(topRows / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(topRows % 100, 2, 10, QLatin1Char('0')),
                 total);
        QCOMPARE(QString::number(current()->NetValueVatIncluded, 'f', 2), total);
        QCOMPARE(screen->totalValue->text(), QStringLiteral("Total: ") + workorderscreen::amountText(total.toDouble()));
    }

    void aPriceChangeOnARowAddedSince()
    {
        auto order = std::make_shared<WorkOrder>();
        order->contact->LastName = QStringLiteral("Rossi");
        auto* screen = open(true, order);
        QVERIFY(screen);
        WSBarcodeInfo added = product(QStringLiteral("SOLU1"), 19.99);
        added.VatRate = 0.22;
        added.quantity = 3;
        // The product goes straight into the order, past the screen, so the screen's list of
        // quantities knows nothing of the row. The price change has to cope with a row that has no
        // entry there.
        order->addProduct(added);
        QVERIFY(screen->quantity.isEmpty());
        auto result = std::make_shared<PriceChangeResult>();
        // Counted from one: row 1 is the first row of the order, the one checked below.
        result->rowNumber = 1;
        result->discountValue = 6;
        result->discountCause->discountCauseId = 21;
        screen->applyRowPriceChange(result);
        QCOMPARE(discountTexts(*order->OrderDetail.first()), QStringList({"MC 6.00 21"}));
        QVERIFY(screen->quantity.isEmpty());
        // 3 x 19.99 = 59.97, less the 6.00 given by hand, is 53.97.
        QTRY_COMPARE(order->NetValueVatIncluded, 53.97);
    }

    void editingGlassesWithoutAKitOpensNothing()
    {
        // No kit fits the glasses, so there is nothing to open the editor with and the tap has to
        // end quietly on the same screen.
        server_.on("GET", odataPath + "ItemTemplates", Reply::json(200, opticalList({})));
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        auto* edit = screen->tableView->cellWidget(0, 1)->findChild<QPushButton*>(QStringLiteral("btEditRow"));
        QVERIFY(edit);
        edit->click();
        QTRY_COMPARE(requestsTo(server_, odataPath + "ItemTemplates").size(), 1);
        flushEvents();
        QCOMPARE(stage_.navigation->topViewController(), screen);
        // The query arrives percent-encoded, so it is decoded before the filter for enabled kits
        // is looked for.
        QVERIFY(QUrl::fromPercentEncoding(requestsTo(server_, odataPath + "ItemTemplates").first().target).contains("IsEnabled eq true"));
    }

    void anOrderThatTakesNoPriceChangesHasNoDiscountButton()
    {
        office_.order["PosAllowChangePrices"] = false;
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->editButtonItem()->trigger();
        screen->selectRow(16);
        auto* line = qobject_cast<CartItemEditCustomCell*>(screen->cellAt(17));
        QVERIFY(line);
        // isHidden() tells that the button itself was hidden; isVisible() would also be false if
        // merely one of its parents were not shown.
        QVERIFY(line->btDiscount->isHidden());
        // Called directly although the button is hidden, to show that the handler refuses too and
        // does not look up any causes.
        screen->rowDiscountTapped(17);
        flushEvents();
        QVERIFY(requestsTo(server_, odataPath + "DiscountCauses").isEmpty());
    }

    void theInfoScreenGetsTheSharedOrder()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        screen->moreInfoButton->click();
        auto* info = qobject_cast<WorkOrderInfoViewController*>(stage_.navigation->topViewController());
        QVERIFY(info);
        // Compares the pointers: the info screen must work on the very same order, so that what it
        // changes is seen here, and not on a copy.
        QCOMPARE(info->workOrder, current());
        // The order was opened for viewing and Edit was not tapped, so its notes are read-only.
        QVERIFY(!info->isNotesEditable);
    }

    void returnsToTheFirstDetailScreen()
    {
        auto* screen = openLoaded();
        QVERIFY(screen);
        auto* first = new ViewController;
        push(stage_.navigation, first);
        auto* second = new ViewController;
        push(stage_.navigation, second);
        // Called with the topmost screen, from which it finds the stack; both screens above the
        // order have to go in one step.
        WorkOrderDetailViewContoller::returnToWorkOrderDetail(second);
        flushEvents();
        QCOMPARE(stage_.navigation->topViewController(), screen);
        // Without a detail screen in the stack nothing moves.
        auto* outside = new NavigationController(new ViewController);
        auto* lone = new ViewController;
        outside->pushViewController(lone, false);
        WorkOrderDetailViewContoller::returnToWorkOrderDetail(lone);
        QCOMPARE(outside->topViewController(), lone);
        delete outside;
    }
};

// Adds the class to the tests to be run. The .moc include after it has to stay, since the Q_OBJECT
// classes are declared in this .cpp and their meta-object code would otherwise be missing when
// linking.
BREVAN_TEST(WorkOrderDetailTests)
#include "WorkOrderDetailTests.moc"
