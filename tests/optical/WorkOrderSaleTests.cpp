// The delivery of a work order from its detail screen against the fake back office and a scripted
// printer: the checks before payment, the payment screens with the advance as a row, the closing
// of a paid delivery with its faults (printer 0 then 1, an unanswered print, a printer held by
// another sale, no number, the order changed, saves refused, dropped after the body or never
// answered and the Retry that looks the sale up first, a kill between payment and save taken on
// after the login), assembly, the lottery rules and code, and the two reports.
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"
#include "PendingSaleOfferSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "backoffice/FiscalPrintGuard.h"
#include "backoffice/IPrinter.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/WriteRoad.h"
#include "optical/OpticalScreens.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "optical/workorders/WorkOrderReturn.h"
#include "optical/workorders/WorkOrderSMSViewController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Storyboard.h"
#include "platform/TextMessaging.h"
#include "platform/UserDefaults.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Formatting.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/WorkOrderDetailGlasses.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"
#include "ui/ScreenHelpers.h"

#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace workorder_testing;
using namespace testing_support;

namespace {

// One delivery uses these paths in this order: the number is asked for first, the receipts are
// read only when an earlier save may have been filed, and the save comes last. The tests count the
// requests on each path, so a number asked for twice or a save sent again shows as a wrong count.
const QByteArray deliveryNumberPath = odataPath + "GetNextTransactionNumber";
const QByteArray deliveryReceiptsPath = odataPath + "Receipts";
const QByteArray deliverySavePath = enginePath + "Transaction/SaveWorkOrder";
// The id the save reply gives the filed sale. The look-up test uses it again as the ReceiptId of
// the row it finds, so both answers speak of one record.
const QString deliverySavedId = QStringLiteral("D1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");

// A fiscal printer with takings counters, as the XML printer's driver reads them.
class DeliveryScriptedPrinter : public IPrinter, public ICounterReadPrinter
{
public:
    // One text for each receipt ordered, written on entry, so a receipt that was refused or left
    // unanswered counts too. The list is not emptied when a test takes the app down: its size is
    // the number of print orders over both runs.
    QStringList calls;
    // The outcomes of the next receipts, taken from the front. Once the list is empty each further
    // receipt is Printed, so a test that scripts a single NotPrinted gets a failure followed by a
    // good Retry.
    QList<PrintResult> results;
    // The counters by index. Index 1 starts at 500 and gains 100 for each receipt that comes out;
    // a test moves index 2 to stand for another sale. What matters to the sale is how far they
    // moved, not where they stand.
    QList<double> takings{0, 500, 0, 0, 0};
    // Set, a receipt without a reply still moves the takings, as paper that came out while its
    // answer was lost. Unset, the takings stay where they were and the sale cannot tell from them
    // that anything was printed.
    bool comesOutUnanswered = false;
    // Set, the completion of a receipt is not called at all, so the sale stays waiting until its
    // screen is closed. This differs from PrintResult::NoReply, where the sale is told that no
    // answer came.
    bool neverAnswers = false;
    // The printer's day, as each counter read's answer carries it; none: the answers carry none.
    std::optional<qint64> day;
    // What each receipt took of the shared state as it went.
    QList<optical_testing::ReceiptStanding> standings;

    // Records the order, then plays the script. The takings grow by a fixed 100 whatever the
    // order's amount, so the tests that rely on the counters pay a net 100, for example 105 taken
    // less 5 of change.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> order, std::optional<QString> parent, PrintCompletion done) override
    {
        // The row count tells whether the printer was given the whole order (9 rows) and the
        // second part which row was delivered, the order's own id standing for a whole delivery. A
        // null order gives -1 and a missing parent "-", so neither can pass for a real receipt.
        calls << QStringLiteral("receipt %1 rows, %2").arg(order ? order->OrderDetail.size() : -1).arg(parent.value_or("-"));
        // Taken on entry, while the sale being printed still has its own number and lottery code
        // in the shared state. After the print the run's own values are back, so a later reading
        // would show those of another sale.
        standings << optical_testing::ReceiptStanding::now(printtext::TicketLine::WorkOrder);
        // Looked at before the scripted results, so a silent receipt uses up none of them.
        if (neverAnswers) {
            // Its answer lost on the way back: it came out all the same.
            if (comesOutUnanswered)
                takings[1] += 100;
            return;
        }
        // Taking the result off the list makes a repeated print meet the next outcome: with one
        // NotPrinted scripted, the first call fails and the second finds the list empty and
        // prints.
        const PrintResult result = results.isEmpty() ? PrintResult::Printed : results.takeFirst();
        // Only a printed receipt leaves its numbers in the shared state. After NoReply they are
        // not set, which is why a delivery settled as "it came out" is saved with a
        // ReceiptFiscalNumber of 0 and a printed one with 77.
        if (result == PrintResult::Printed) {
            StateController::shared().receiptFiscalNumber = 77;
            StateController::shared().zReportNumber = 8;
        }
        // Moved before the completion runs, so a counter read made on hearing of the missing reply
        // already sees 600 where it was 500. A refused receipt leaves the takings alone.
        if (result == PrintResult::Printed || (result == PrintResult::NoReply && comesOutUnanswered))
            takings[1] += 100;
        // Answered from the event loop and not inside the call, so the sale has returned from its
        // print request before it hears the result. The completion and the result are captured by
        // value because the locals are gone by then.
        QTimer::singleShot(0, [done, result] { done(result); });
    }
    // Answers with the takings as they stand when the read is asked for. An index beyond the list
    // reads as 0, because QList::value gives a default there instead of failing.
    void readPrinterCounter(int index, CounterCompletion done) override
    {
        const double value = takings.value(index);
        QTimer::singleShot(0, [done, value] { done(value); });
    }
    // The same counter, with the printer's day added to the answer. The day is copied into the
    // callback when the read is asked for, so a test that changes it later does not alter a read
    // already under way.
    void readCounter(int index, CounterReadCompletion done) override
    {
        readPrinterCounter(index, [done, day = day](std::optional<double> value) {
            ICounterReadPrinter::CounterRead read{value, true};
            // Stays empty unless the test gave the printer a day. The kept takings can be compared
            // across a restart only within one day, so the tests of that check set it to 8 first.
            read.zReportNumber = day;
            done(read);
        });
    }
    // A work order's delivery uses none of the prints below. They answer NotPrinted straight away,
    // so a sale that took such a road by mistake would be seen to fail and would not wait for
    // ever.
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion done) override
    {
        done(PrintResult::NotPrinted);
    }
    void printZReport(PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printNonFiscalText(const QString&, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    // The same serial that the test of the kept takings puts in the shared state, so the printer
    // found after the restart is the one the takings were read from.
    void readPrinterSerialNumber(TextCompletion done) override { done(QStringLiteral("99MEY012345")); }
    void reprintReceipt(const QString&, const QString&, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void queryPrinterStatus(TextCompletion done) override { done(std::nullopt); }
};

// The payment screens' stand-ins keep what the detail screen hands them.
class DeliveryPaymentStub : public ViewController
{
};

// A type of its own, although it adds nothing, so that a dynamic_cast on the top screen tells the
// report viewer from a payment screen.
class DeliveryDocumentStub : public ViewController
{
};

// A payment whose type has a code and a category but no id and no name. Both matter to the sale:
// POS and DCOFF share the category EFT, yet only POS counts as a card payment the back office does
// not know of.
std::shared_ptr<Payment> deliveryPayment(double amount, const QString& code, const QString& category)
{
    auto type = std::make_shared<PaymentType>();
    type->Code = code;
    type->CategoryCode = category;
    return Payment::initWithPaymentType(type, amount);
}

// The answer to a save. The refusal texts are sent with each code, 0 included, so a sale that went
// by the texts and not by the code would show here. With code 3 the user sees "Refused".
QByteArray deliverySaveReply(int resultCode)
{
    return opticalJson({{"TransactionId", deliverySavedId}, {"TransactionNumber", 61}, {"ResultCode", resultCode},
                        {"ResultMessage", "Refused"}, {"ResultErrorDetails", "by rule 4"}});
}

// A ready pair (rows 0-3, glasses row 1), another pair and a product; the first pair is
// delivered.
QJsonArray deliveryRows()
{
    QJsonArray rows = twoGlassesAndAProduct(9);
    // A QJsonArray hands out copies of its rows, so each changed row has to be put back with
    // replace or the change is lost.
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        // Only the glasses rows have a filter category, and without one the delivery stops before
        // its payments. The components and the product go without it.
        if (row.value("RowType") == QStringLiteral("GL"))
            row["OrderDetailGlasses"] = QJsonObject{{"OrderDetailId", row.value("OrderDetailId")}, {"FilterCategory", "2"}};
        rows.replace(i, row);
    }
    return rows;
}

// The body of the last save sent, parsed. The last is the one that counts after a Retry. With no
// save sent it is an empty object, so a comparison on a field fails with a plain wrong value.
QJsonObject deliverySentBody(const FakeHttpServer& server)
{
    const auto sent = requestsTo(server, deliverySavePath);
    return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
}

// The text of a failed step after the payments whose Cancel keeps the delivery.
QString deliveryKeptText(const char* key)
{
    // The alert shows more than the bare fault: it also says that Cancel keeps the delivery. The
    // tests compare the whole text, so they use the function the screens' text comes from instead
    // of a copy of its words.
    return workorderpayments::keptOnCancel(localized(QString::fromLatin1(key)));
}

// The use spends the voucher and must reach the back office once; the look-up below only reads its
// state. Counting the two apart shows whether a lost use was looked up before it was sent again.
const QByteArray deliveryVoucherUsePath = enginePath + "Transaction/TryUseVoucher";
const QByteArray deliveryVoucherLookUpPath = enginePath + "Vouchers/ValidateVoucher/1";

// The back office's answer to a look-up of the order's voucher "VC1": used (3) or active (2).
QByteArray deliveryVoucherState(int status)
{
    // With 3 the sale goes on without using the voucher again, with 2 it sends the use now. The
    // code asked about is the one the tests put on the order.
    return opticalJson({{"VoucherInfo", QJsonObject{{"VoucherCode", "VC1"}, {"Status", status}}}, {"ResultCode", "0"}});
}

QByteArray deliveryVoucherRedeemed()
{
    return opticalJson({{"ShouldVoucherBeUnlocked", false}, {"IsVoucherRedeemed", true}});
}

// A redeemed answer cut off after its first bytes: the connection closes before the length it
// announced.
QByteArray deliveryCutReply()
{
    // The announced length is that of the full body while twelve bytes are sent, which ends inside
    // the first key's name. The client therefore has a good status line but no answer it can read,
    // and cannot know whether the voucher was spent.
    const QByteArray body = deliveryVoucherRedeemed();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body.left(12);
}

// An advance payment as the store's type 9 ("ADV") makes it.
std::shared_ptr<Payment> deliveryAdvancePayment(double amount)
{
    // The id 9 is the one the payment types served by init carry. The test of the older journal
    // entries strips everything but that id from the payment, so the type can be found again only
    // if the two agree.
    auto type = std::make_shared<PaymentType>();
    type->PosPaymentTypeId = 9;
    type->Code = QStringLiteral("ADV");
    type->Name = QStringLiteral("Acconto");
    type->CategoryCode = QStringLiteral("ADV");
    return Payment::initWithPaymentType(type, amount);
}

}

// Each test opens the order's detail screen on a fresh scripted back office, brings it to the
// payment screens and then calls paymentsCompleted itself, since those screens are stubs. What
// follows is read from four places: the requests the server kept, the printer's calls, the alerts
// and the journal. The shared state, the settings, the clock and the journal outlive a test, so
// init and cleanup set them back.
class WorkOrderSaleTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // The order as the server holds it. The tests change its fields both before the screen opens
    // and while it is open, and the next read by the screen answers with the change: that is how
    // an order altered meanwhile is played.
    OrderBackOffice office_;
    ScreenStage stage_;
    // Set to null by Qt when the screen is destroyed, for instance when the stage closes or the
    // navigation gets another set of screens, so it does not dangle between a kill and the next
    // run.
    QPointer<WorkOrderDetailViewContoller> screen_;
    // Shared with the factory registered in init, so the settings controller prints on the same
    // object the test scripts and reads.
    std::shared_ptr<DeliveryScriptedPrinter> printer_;
    QTemporaryDir journal_;
    // Goes up by one with each number asked for. A delivery saved under 61 after several Retries
    // has therefore kept its first number; a second request would have given it 62.
    qint64 nextNumber_ = 61;

    // Read from the shared state at each call. After a delivery the screen reads the order again,
    // so a pointer held from before could show the old rows.
    std::shared_ptr<WorkOrder> current() const { return StateController::shared()._workOrder; }

    // Gives the shared state an order with nothing but its id, shows the detail screen and waits
    // until it has loaded the rest. Returns null when the screen cannot be made or does not load
    // in time, so callers check it before they touch the screen. Any change to the served order
    // that the first load should see must be made before this call.
    WorkOrderDetailViewContoller* openLoaded()
    {
        auto order = std::make_shared<WorkOrder>();
        order->OrderId = orderUuid;
        StateController::shared()._workOrder = order;
        screen_ = Storyboard::instantiate<WorkOrderDetailViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        if (!screen_)
            return nullptr;
        stage_.show(screen_);
        // Each order row takes two table rows, so the 9 rows of the test order make 18. For the
        // same reason detail 4 is tapped at table row 8.
        const int rows = int(office_.rows.size()) * 2;
        bool loaded = false;
        // The QTRY macros leave their function with a plain return when they fail, which a
        // function that returns a pointer cannot do. Inside this lambda they only leave the
        // lambda, and the flag that stays false tells the failure.
        [&] {
            QTRY_COMPARE(screen_->tableView->rowCount(), rows);
            // The order's actions are the last thing the screen reads, and the advance comes from
            // them. Seeing the request go out does not mean its answer is in, so tests that need
            // the advance wait for its value as well.
            QTRY_VERIFY(requestsTo(server_, odataPath + "OrderActions").size() > 0);
            loaded = true;
        }();
        flushEvents();
        return loaded ? screen_.data() : nullptr;
    }

    // Takes a table row, which is twice the index of the order row. A tap on a selected row
    // unselects it, so a test that taps again has to look at the buttons first.
    void tapRow(int tableRow)
    {
        // An index's rectangle is in the coordinates of the viewport, so the click goes to the
        // viewport and not to the table itself.
        const QRect cell = screen_->tableView->visualRect(screen_->tableView->model()->index(tableRow, 0));
        QTest::mouseClick(screen_->tableView->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The order carries the voucher "VC1" of 10.00: it is delivered whole, up to the payment
    // screens.
    ViewController* deliverVoucherOrder()
    {
        // Put on the served order before the screen opens, because the screen takes the voucher
        // from its first read.
        office_.order["VoucherCode"] = "VC1";
        office_.order["VoucherValue"] = "10.00";
        if (!openLoaded())
            return nullptr;
        // An order with a voucher is refused unless it is delivered whole, so the ticks are set on
        // all the rows here and not by tapping. The selected row and its id, which a tap would
        // have set, are then filled in by hand.
        for (auto& row : current()->OrderDetail)
            row->isChecked = true;
        screen_->selectedOrderDetail = current()->OrderDetail.first();
        screen_->parentDetailId = screen_->selectedOrderDetail->OrderDetailId;
        // Asks the server first whether the order has changed, so the payment screens come up
        // later and have to be waited for. When they do not come, the result is null.
        screen_->checkDelivery();
        ViewController* top = nullptr;
        [&] { QTRY_VERIFY(top = dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController())); }();
        return top;
    }

    // The app goes down with the delivery in the journal; a new run knows nothing of the last
    // one's writes, and the back office answers as the test scripts it from here.
    void appGoesDown()
    {
        stage_.close();
        // The write road remembers by entry which writes went out, in memory that a real restart
        // would lose. The tests stay in one process, so both the sale's key and the voucher's are
        // forgotten here; otherwise the new run would act on what the old one knew. It needs the
        // entries still in the journal to find the keys.
        for (const auto& entry : PendingSalesJournal::entries()) {
            WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), entry.id));
            WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("OrderVoucher"), entry.id));
        }
        // Drops the scripted answers together with the recorded requests. Whatever the next run
        // will ask for has to be scripted again after this call, and request counts taken later
        // are those of the new run alone.
        server_.clear();
        printer_->results.clear();
        printer_->neverAnswers = false;
    }

    // The app starts again: its main screen offers the journal's sales.
    void appStartsAgain()
    {
        // A bare screen stands for the main one: the offer only needs something to show its alerts
        // over. The kept deliveries are found through the journal, not through a work order
        // screen.
        auto* main = new ViewController;
        stage_.window = showInWindow(main);
        offerPendingSales(main);
    }

    // Opens the order, selects the first pair and delivers it up to the payment screens.
    ViewController* deliverFirstPair()
    {
        // The common start of a delivery of 100.00. Each step that fails gives null: the screen
        // not loaded, Deliver disabled after the tap, or no payment screen in time. The last is
        // waited for because the order is first checked on the server.
        if (!openLoaded())
            return nullptr;
        tapRow(0);
        if (!screen_->deliverButton->isEnabled())
            return nullptr;
        screen_->deliverButton->click();
        ViewController* top = nullptr;
        [&] { QTRY_VERIFY(top = dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController())); }();
        return top;
    }

    // True once the payment screens are gone and the detail is on top again, which happens after a
    // save, a Cancel or a delivery given up. The navigation is null after the stage closed, and
    // that gives false.
    bool backOnTheDetail() const { return stage_.navigation && stage_.navigation->topViewController() == screen_.data(); }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        // Both identifiers lead to the same stub, so the top screen is recognised whichever of the
        // two payment screens the detail screen opens. Values handed over are read back as Qt
        // properties of the stub.
        Storyboard::registerScreen<DeliveryPaymentStub>(QStringLiteral("Main"), QStringLiteral("paymentViewController"));
        Storyboard::registerScreen<DeliveryPaymentStub>(QStringLiteral("Main"), QStringLiteral("newPaymentViewController"));
        Storyboard::registerScreen<DeliveryDocumentStub>(QStringLiteral("Main"), QStringLiteral("documentDetailViewController"));
        QVERIFY(journal_.isValid());
        // The journal writes real files. In a directory made for this run they cannot mix with the
        // entries of another program or run, and the directory goes away with the fixture.
        PendingSalesJournal::setDirectory(journal_.path());
    }
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }
    // Sets up one store, order, printer and time for each test. Several steps depend on their
    // order: the order is made anew before it is installed on the server, and the printer is
    // registered and the settings written before setupPrinter reads them.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        opticalStore([](StoreSetup_Result& setup) { setup.isOpticalClient = true; });
        // Replaced before it is installed, so rows, actions, voucher or change time altered by the
        // test before do not carry over.
        office_ = OrderBackOffice();
        office_.rows = deliveryRows();
        office_.install(server_);
        server_.on("GET", odataPath + "PosPaymentTypes",
                   Reply::json(200, opticalList({QJsonObject{{"PosPaymentTypeId", 9}, {"Code", "ADV"}, {"Name", "Acconto"},
                                                             {"CategoryCode", "ADV"}}})));
        AlertRecorder::instance().clear();
        nextNumber_ = 61;
        // Answered by a function and not by a fixed reply, because each answer has to be a new
        // number. The increment happens after the number is read, so the first answer is 61.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryNumberPath; },
                          [this](const FakeHttpServer::Request&) {
                              return Reply::json(200, QByteArray(R"({"value":)") + QByteArray::number(nextNumber_++) + "}");
                          });
        // By default the back office has no filed receipt, so a look-up finds nothing and the sale
        // is sent again. Tests in which the first send did arrive put their own row here.
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        // A receipt is not printed before the VAT rates are known. With a rate already in the
        // shared state the ordinary tests need no request for them; the tests of unread rates take
        // it away.
        auto vat = std::make_shared<CountryVat>();
        vat->code = QStringLiteral("22");
        StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
        StateController::shared().lotteryCode.reset();
        printer_ = std::make_shared<DeliveryScriptedPrinter>();
        // The factory hands out the printer made above, not a new one for each call. It keeps its
        // own copy of the pointer, so it stays valid until cleanup removes the factory.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [p = printer_] { return p; });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
        UserDefaults::standard().setString(SettingsController::Keys::printerManufacturer, SettingsController::epsonIntelligent);
        SettingsController::shared().setupPrinter();
        // A fixed time makes the results that depend on it exact: the day under which a given-up
        // sale is noted, the day named in an offer, and a transaction time of 20261215103000.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 30)); });
        // An entry left by a test that stopped half way would be offered to the next one and would
        // spoil its counts. The notes of given-up sales are removed after it for the same reason.
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        QDir(givenupsales::directory()).removeRecursively();
    }
    void cleanup()
    {
        // The screens go first, while the printer, the order and the clock they may still use are
        // in place. The events flushed at the end let objects waiting for deletion go before the
        // next test starts.
        stage_.close();
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
        Clock::setSource({});
        StateController::shared()._workOrder.reset();
        StateController::shared().setCountryVats(std::nullopt);
        flushEvents();
    }

    // ---- The road of a paid delivery ---------------------------------------------------------------

    // A delivery's card charge is noted with the order's number and customer, so that a sale left
    // while it was being paid is named by them after a restart.
    void aDeliverysCardChargeIsNotedWithItsOrderAndCustomer()
    {
        QVERIFY(deliverFirstPair());
        // Written while the customer is still paying and before paymentsCompleted, so the entry
        // exists but is marked as paying. It already needs the order's number and customer, since
        // after a restart there is no open order to read them from.
        QVERIFY(screen_->noteCardCharge(CardChargeNote::sent(10000)));
        const QList<PendingSalesJournal::Entry> entries = PendingSalesJournal::entries();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().paying);
        QCOMPARE(entries.first().sale.value("orderNumber").toInteger(), 12);
        QCOMPARE(entries.first().sale.value("customer").toString(), "Anna Rossi");
    }


    void aPaidDeliveryIsJournalledPrintedOnceAndSavedOnce()
    {
        ViewController* payment = deliverFirstPair();
        QVERIFY(payment);
        const QList<ViewController*> stack = stage_.navigation->viewControllers();
        // Two screens were pushed: the summary with the total lies under the entry screen with
        // what is left to pay. The total is that of the selected pair, 100, and not the order's
        // 230.
        QCOMPARE(stack.at(stack.size() - 2)->property("totalValueToPay").toDouble(), 100.0);
        QCOMPARE(payment->property("remainingValueToPay").toDouble(), 100.0);
        // Printer 0, then 1.
        printer_->results = {PrintResult::NotPrinted};
        // The payment screens report here: 120 in cash for 100, with 20 of change. The call writes
        // the journal entry before it returns, so the entry can be checked without turning the
        // event loop.
        screen_->paymentsCompleted({deliveryPayment(120, "CASH", "CASH")}, 100, 0, 120, 20);
        // Written before any request went out.
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QCOMPARE(PendingSalesJournal::entries().first().kind, WorkOrderDeliverySale::journalKind);
        QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
        // The save waits for the receipt: with the print refused, nothing has gone to the back
        // office yet.
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 0);
        // A second report of the same payments adds nothing.
        screen_->paymentsCompleted({deliveryPayment(120, "CASH", "CASH")}, 100, 0, 120, 20);
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(printer_->calls.size(), 2);
        // The printer gets the order with its 9 rows and the id of the delivered row, while the
        // saved record further down holds only that row and its three components. The cut is made
        // for the save, not for the print.
        QCOMPARE(printer_->calls.last(), QStringLiteral("receipt 9 rows, %1").arg(rowUuid(1)));
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        // One number request for two prints: Retry goes on from the step that failed and keeps the
        // number the delivery already has.
        QCOMPARE(requestsTo(server_, deliveryNumberPath).size(), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());

        const QJsonObject body = deliverySentBody(server_);
        QStringList kept;
        // The ids are compared in upper case, since their case in the sent body does not matter to
        // the test.
        for (const QJsonValue& row : body.value("OrderDetails").toArray())
            kept << row.toObject().value("OrderDetailId").toString().toUpper();
        QCOMPARE(kept, (QStringList{rowUuid(1), rowUuid(2), rowUuid(3), rowUuid(4)}));
        const QJsonObject sale = body.value("OrderSale").toObject();
        QCOMPARE(sale.value("ActionType").toString(), QStringLiteral("RVS"));
        QCOMPARE(sale.value("ParentOrderDetailId").toString().toUpper(), rowUuid(1));
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(sale.value("TransactionSign").toInteger(), 1);
        QCOMPARE(sale.value("ReceiptFiscalNumber").toInteger(), 77);
        QCOMPARE(sale.value("StoreId").toInteger(), 12);
        QCOMPARE(sale.value("CashRegister").toInteger(), 3);
        // The amount recorded is the order's total of 230, although this delivery was paid with
        // 100. What came in and went back is told by the payments and by the rest value of 20.
        QCOMPARE(sale.value("TotalAmount").toVariant().toDouble(), 230.0);
        QCOMPARE(sale.value("RestValue").toVariant().toDouble(), 20.0);
        QVERIFY(sale.value("TransactionTime").isNull() || sale.value("TransactionTime").isUndefined());
        QCOMPARE(body.value("Payments").toArray().size(), 1);
    }

    // Advance 30.00 and two pairs of 100.00 delivered one after the other on the same screen:
    // the first uses the advance, the second (nothing left of it) records none.
    void twoDeliveriesOnOneScreenEachRecordTheirOwnAdvance()
    {
        office_.rows = deliveryRows();
        // Puts the second pair in the same state as the first, so that both can be delivered in
        // turn. Here only the four rows of that pair change; the product stays as it is.
        for (int i = 4; i < 8; ++i) {
            QJsonObject row = office_.rows.at(i).toObject();
            row["SaleState"] = 9;
            office_.rows.replace(i, row);
        }
        // An advance is an order action of type RA1 with its amount as text. The actions of type
        // RVS added below use it up, so what is left is 30.00 less 30.00, which is 0.
        const QJsonObject advance{{"OrderActionId", "AC000000-0000-4000-8000-000000000001"}, {"OrderId", orderUuid},
                                  {"ActionType", "RA1"}, {"ActionState", 1}, {"ActionIndex", 1}, {"VoucherValue", "30.00"}};
        office_.actions = QJsonArray{advance};
        QVERIFY(deliverFirstPair());
        // Reads the ready payments from the summary screen under the entry screen. The test later
        // hands back this very payment, as the real screens would, together with 70 in cash to
        // make up 100.
        const auto offered = stage_.navigation->viewControllers().at(stage_.navigation->viewControllers().size() - 2)
                                 ->property("payments")
                                 .value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first()->amount, std::optional<double>(30));
        // Once saved, the store has the first pair delivered and the advance used by it: the
        // screen reads the order again.
        for (int i = 0; i < 4; ++i) {
            // Scripted before the payments are reported, because the screen reads the order again
            // as soon as the save is done and must already find the first pair delivered.
            QJsonObject row = office_.rows.at(i).toObject();
            row["SaleState"] = 2;
            office_.rows.replace(i, row);
        }
        office_.actions = QJsonArray{advance, QJsonObject{{"OrderActionId", "AC000000-0000-4000-8000-000000000002"},
                                                          {"OrderId", orderUuid}, {"ActionType", "RVS"}, {"ActionState", 1},
                                                          {"ActionIndex", 2}, {"VoucherValue", "30.00"}}};
        screen_->paymentsCompleted({offered.first(), deliveryPayment(70, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(deliverySentBody(server_).value("OrderSale").toObject().value("VoucherValue").toVariant().toDouble(), 30.0);
        // Waits for the reload and not only for the screen to be back: the state of the first pair
        // and the spent advance both come from the second read. Tapping earlier would select a row
        // of the old order.
        QTRY_VERIFY(current()->OrderDetail.size() == 9 && current()->OrderDetail.first()->SaleState == 2
                    && current()->advancePaidTotal() == 0.0);
        QTRY_COMPARE(screen_->tableView->rowCount(), 18);
        flushEvents();
        // Table row 8 is order row 4, the glasses row of the second pair; its id is rowUuid(5),
        // which the saved record must name as its parent.
        tapRow(8);
        QVERIFY(screen_->deliverButton->isEnabled());
        screen_->deliverButton->click();
        QTRY_VERIFY(dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController()));
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 2);
        const QJsonObject second = deliverySentBody(server_);
        QCOMPARE(second.value("OrderSale").toObject().value("VoucherValue").toVariant().toDouble(), 0.0);
        QCOMPARE(second.value("OrderSale").toObject().value("ParentOrderDetailId").toString().toUpper(), rowUuid(5));
        QCOMPARE(second.value("OrderDetails").toArray().size(), 4);
    }

    // Every row ticked: the order's total is asked, and the sale records, prints and looks up
    // every top-level row with its components, not the last one tapped.
    void aWholeOrderDeliveryRecordsEveryRow()
    {
        office_.rows = deliveryRows();
        // From row 4 to the last, so the product is made ready as well as the second pair. Then
        // the three top-level rows can all be ticked.
        for (int i = 4; i < office_.rows.size(); ++i) {
            QJsonObject row = office_.rows.at(i).toObject();
            row["SaleState"] = 9;
            office_.rows.replace(i, row);
        }
        QVERIFY(openLoaded());
        // Table rows 0, 8 and 16 are order rows 0, 4 and 8: the two pairs and the product. Their
        // amounts make the total, 100 and 100 and 30, which is 230.
        for (int tableRow : {0, 8, 16})
            tapRow(tableRow);
        QVERIFY(screen_->deliverButton->isEnabled());
        screen_->deliverButton->click();
        QTRY_VERIFY(dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController()));
        const QList<ViewController*> stack = stage_.navigation->viewControllers();
        QCOMPARE(stack.at(stack.size() - 2)->property("totalValueToPay").toDouble(), 230.0);
        // The first send is lost: the Retry looks the sale up at the order's total.
        server_.on("POST", deliverySavePath, Reply::closeWithoutAnswer());
        screen_->paymentsCompleted({deliveryPayment(230, "CASH", "CASH")}, 230, 0, 230, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Warning"));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // The look-up compares a filed receipt with this amount, so it has to be the order's
        // total. With the amount of one row a sale that did arrive would not be recognised and
        // would be sent twice.
        QCOMPARE(PendingSalesJournal::entries().first().sale.value("amount").toDouble(), 230.0);
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QTRY_VERIFY(backOnTheDetail());

        // Printed once although the save went out twice. For a whole delivery the parent handed to
        // the printer is the order's id and not that of a row.
        QCOMPARE(printer_->calls, QStringList{QStringLiteral("receipt 9 rows, %1").arg(orderUuid)});
        const QJsonObject body = deliverySentBody(server_);
        QStringList kept;
        for (const QJsonValue& row : body.value("OrderDetails").toArray())
            kept << row.toObject().value("OrderDetailId").toString().toUpper();
        QStringList every;
        for (int number = 1; number <= 9; ++number)
            every << rowUuid(number);
        QCOMPARE(kept, every);
        QCOMPARE(body.value("OrderSale").toObject().value("VoucherValue").toVariant().toDouble(), 0.0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // Stopped after its payments for good (the order changed, its save refused and given up, the
    // order's voucher not redeemed), the delivery names each payment with how its money goes
    // back and the receipt that came out; the day close's note keeps all of it, with the order's
    // number.
    void stopsAfterPaymentNameWhatWasPaid_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("prints");
        QTest::addColumn<int>("saves");
        // Tells whether the delivery had its number when it stopped. A changed order is found
        // before a number is asked for, so its text and its note for the day close have none; the
        // other two faults come later, with 61 taken.
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QString>("document"); // the receipt that came out, as told
        QTest::newRow("order changed") << "changed" << 0 << 0 << false << "";
        QTest::newRow("save refused with a code not known, given up")
            << "refused" << 1 << 1 << true << localized("GiveUpReceiptStays").arg(" 77");
        QTest::newRow("voucher not redeemed") << "voucher" << 0 << 0 << true << "";
    }
    void stopsAfterPaymentNameWhatWasPaid()
    {
        QFETCH(QString, fault);
        QFETCH(int, prints);
        QFETCH(int, saves);
        QFETCH(bool, numbered);
        QFETCH(QString, document);
        // Each a card's, reversed at the terminal; no cash to take the change off.
        const QString paid = QStringLiteral("POS 100.00 to reverse at the terminal\nDCOFF 1.00 to reverse at the terminal");
        if (fault == QLatin1String("voucher")) {
            office_.order["VoucherCode"] = "VC1";
            office_.order["VoucherValue"] = "10.00";
            server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == enginePath + "Transaction/TryUseVoucher"; },
                              [](const FakeHttpServer::Request&) {
                                  return Reply::json(200, opticalJson({{"ShouldVoucherBeUnlocked", false}, {"IsVoucherRedeemed", false}}));
                              });
        }
        ViewController* payment = nullptr;
        if (fault == QLatin1String("voucher")) {
            // An order with a voucher is delivered whole.
            QVERIFY(openLoaded());
            for (auto& row : current()->OrderDetail)
                row->isChecked = true;
            screen_->selectedOrderDetail = current()->OrderDetail.first();
            screen_->parentDetailId = screen_->selectedOrderDetail->OrderDetailId;
            screen_->checkDelivery();
            QTRY_VERIFY(payment = dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController()));
        } else {
            payment = deliverFirstPair();
        }
        QVERIFY(payment);
        // Changed only now, with the payment screens already open. The check made at Deliver has
        // passed, so it is the second check, after the payments, that stops the sale.
        if (fault == QLatin1String("changed"))
            office_.serverModifyTime = QStringLiteral("2026-12-14T11:00:00");
        if (fault == QLatin1String("refused"))
            server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(3)));
        // The change of 1 stays out of the amounts named, since neither payment is cash: the whole
        // 100.00 and the whole 1.00 go back at the terminal.
        screen_->paymentsCompleted({deliveryPayment(100, "POS", "EFT"), deliveryPayment(1, "DCOFF", "EFT")}, 100, 0, 101, 1);
        if (fault == QLatin1String("changed")) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        } else if (fault == QLatin1String("voucher")) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ErrorRedeemVoucher"));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        } else {
            // Only 0 is a save: 3 keeps its warning and offers Retry; never a plain OK, given
            // up only when confirmed.
            QTRY_COMPARE(AlertRecorder::instance().last().message, QStringLiteral("Refused"));
            // A save refused after the receipt came out has these three ways and no simple OK,
            // because closing the alert must not lose a paid delivery without a decision.
            QCOMPARE(AlertRecorder::instance().last().actionTitles,
                     (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
            // The first tap only asks. The entry is still in the journal after it, and goes when
            // the second tap confirms; a fault between the two would leave the delivery kept.
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
            // Asked with what came out and what was paid.
            QCOMPARE(AlertRecorder::instance().last().message, QStringList({localized("PendingSaleGiveUpQuestion").arg(61), document,
                                                                            localized("GiveUpPaid").arg(paid)})
                                                                   .join("\n\n"));
            QVERIFY(!PendingSalesJournal::entries().isEmpty());
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
        }
        // Rebuilds the text in the order the screen puts it: first the payments, with the sale's
        // number if it has one, then the receipt that came out, if any.
        QStringList givenUp{numbered ? localized("GivenUpPaid").arg("61", paid) : localized("GivenUpPaidUnnumbered").arg(paid)};
        if (!document.isEmpty())
            givenUp << document;
        QTRY_COMPARE(AlertRecorder::instance().last().message, givenUp.join("\n\n"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_VERIFY(backOnTheDetail());
        // The card payment the back office does not know of; DCOFF is not one.
        QCOMPARE(screen_->deliverySale()->electronicPayments().size(), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QCOMPARE(printer_->calls.size(), prints);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), saves);
        // The order is read again whole.
        QTRY_COMPARE(current()->OrderDetail.size(), 9);
        // The day close names it: the order's delivery, what came out, how each payment goes back.
        const QList<givenupsales::Sale> given = givenupsales::of(QDate(2026, 12, 15));
        QCOMPARE(given.size(), 1);
        // The note for the day close must not invent a number: it is empty for a delivery stopped
        // before it had one.
        QCOMPARE(given.first().transactionNumber, numbered ? std::optional<qint64>(61) : std::optional<qint64>());
        QCOMPARE(givenupsales::told(given.first().payments, false).join('\n'), paid);
        QCOMPARE(givenupsales::documentOutText(given.first().document, given.first().documentNumber), document);
        QCOMPARE(given.first().orderSale, givenupsales::OrderSale::Delivery);
        QCOMPARE(given.first().orderNumber, qint64(12));
    }

    // "No network connection!" (its number), "Receipt not printed!" (the VAT rates unread, the
    // printer refusing the receipt), the order's voucher use not sent: Cancel keeps the paid
    // delivery (its card payment too, which is no one's to record by hand) for the next login,
    // which takes it on from where it stopped (a receipt the printer refused is printed there)
    // and saves it once.
    void cancelKeepsThePaidDeliveryForTheNextLogin_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("offered");
        // Counts the print orders of both runs, since the printer's list survives the restart. A
        // refused receipt gives 2, one refused and one printed after the login; a receipt left
        // unanswered and then sent only gives 1.
        QTest::addColumn<int>("prints");
        QTest::newRow("no transaction number")
            << "number" << "No network connection!" << "Check your internet settings and try again" << "Close the sale" << 1;
        QTest::newRow("VAT rates not read") << "vats" << "Something went wrong" << "Receipt not printed!" << "Print and send" << 1;
        QTest::newRow("receipt refused by the printer")
            << "print" << "Something went wrong" << "Receipt not printed!" << "Print and send" << 2;
        // Sent and never answered: it may have come out, and is asked about after the login.
        QTest::newRow("receipt not answered by the printer")
            << "print silent" << "Something went wrong" << "ReceiptMayBePrinted" << "Send only" << 1;
        QTest::newRow("the order's voucher use not sent")
            << "voucher" << "No network connection!" << "Check your internet settings and try again" << "Print and send" << 1;
    }
    void cancelKeepsThePaidDeliveryForTheNextLogin()
    {
        QFETCH(QString, fault);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, offered);
        QFETCH(int, prints);
        const bool voucher = fault == QLatin1String("voucher");
        QVERIFY(voucher ? deliverVoucherOrder() : deliverFirstPair());
        if (fault == QLatin1String("number"))
            server_.on("GET", deliveryNumberPath, Reply::withStatus(500, "down"));
        if (fault == QLatin1String("vats")) {
            // Taken out of the shared state after the payment screens opened, and the request for
            // them fails too. The sale finds no rates just before printing and cannot load any.
            StateController::shared().setCountryVats(std::nullopt);
            server_.on("GET", odataPath + "CountryVats", Reply::withStatus(500, "down"));
        }
        if (fault == QLatin1String("print"))
            printer_->results = {PrintResult::NotPrinted};
        if (fault == QLatin1String("print silent")) {
            printer_->results = {PrintResult::NoReply};
            printer_->comesOutUnanswered = true;
        }
        const double amount = voucher ? 230 : 100;
        // With the voucher the whole order is paid, 230, otherwise the pair, 100. A single card
        // payment is used so that a payment wrongly listed for recording by hand would show.
        screen_->paymentsCompleted({deliveryPayment(amount, "POS", "EFT")}, amount, 0, amount, 0);
        // A read of the voucher failed just before its use: the use is not sent.
        if (voucher)
            WriteRoad::shared().beginRead(WriteRoad::key(QStringLiteral("OrderVoucher"), PendingSalesJournal::entries().first().id))(false);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized(title));
        QCOMPARE(AlertRecorder::instance().last().message, deliveryKeptText(qPrintable(message)));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        // The number of alerts so far. After Cancel it must not grow: a kept delivery raises no
        // further message about money to hand back.
        const int told = AlertRecorder::instance().count();
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        QTRY_VERIFY(backOnTheDetail());
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), told);
        // Empty, because the card payment still belongs to a sale that will be saved. Listing it
        // for recording by hand as well would count it twice.
        QVERIFY(screen_->deliverySale()->electronicPayments().isEmpty());
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QVERIFY(requestsTo(server_, deliverySavePath).isEmpty());
        QCOMPARE(requestsTo(server_, deliveryVoucherUsePath).size(), 0);

        appGoesDown();
        // The restart dropped all the scripted answers. From here on each fault is gone, so the
        // second run can take the delivery to its end from the step it had reached.
        server_.on("GET", deliveryNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        server_.on("POST", deliveryVoucherLookUpPath, Reply::json(200, deliveryVoucherState(2)));
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryVoucherUsePath; },
                          [](const FakeHttpServer::Request&) { return Reply::json(200, deliveryVoucherRedeemed()); });
        auto vat = std::make_shared<CountryVat>();
        vat->code = QStringLiteral("22");
        StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        // The button depends on how far the delivery had come: without a number the sale is closed
        // whole, with a number but no receipt it is printed and sent, and with a receipt that may
        // be out it can be sent without printing.
        QVERIFY(AlertRecorder::instance().tap(localized(offered)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        // The printer's list spans the two runs, the request counts around it only the second.
        QCOMPARE(printer_->calls.size(), prints);
        const QJsonObject sale = deliverySentBody(server_).value("OrderSale").toObject();
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        // Sent as printed: its number never came back.
        QCOMPARE(sale.value("ReceiptFiscalNumber").toInteger(), fault == QLatin1String("print silent") ? 0 : 77);
        QCOMPARE(sale.value("Payments").toArray().size(), 1);
        QCOMPARE(requestsTo(server_, deliveryVoucherUsePath).size(), voucher ? 1 : 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A delivery whose order's voucher was used, its save then refused for good: the confirmed
    // Give up does what it says, whether on the delivery's screen, from the offer after a kill
    // (before its receipt), or after a kill when its send is refused at the login: it leaves the
    // journal, what it took (and the receipt that came out) is named and noted for the day
    // close, and the voucher it used is named, to be restored at the back office.
    void aGivenUpDeliveryLeavesTheJournalWithItsVoucherNamed_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("printed");
        QTest::newRow("on the delivery's screen") << "live" << true;
        QTest::newRow("from the offer after a kill before its receipt") << "offer" << false;
        QTest::newRow("its send refused after a kill") << "send" << true;
    }
    void aGivenUpDeliveryLeavesTheJournalWithItsVoucherNamed()
    {
        QFETCH(QString, road);
        QFETCH(bool, printed);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryVoucherUsePath; },
                          [](const FakeHttpServer::Request&) { return Reply::json(200, deliveryVoucherRedeemed()); });
        server_.on("POST", deliveryVoucherLookUpPath, Reply::json(200, deliveryVoucherState(3)));
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(road == QLatin1String("live") ? 3 : 0)));
        // Holding the printer as another sale would keeps the receipt from being sent, so the
        // delivery stops after its voucher was used and before its print. The hold lasts as long
        // as this pointer.
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        if (road == QLatin1String("offer"))
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        if (road == QLatin1String("send"))
            server_.on("POST", deliverySavePath, Reply::neverAnswer());
        QVERIFY(deliverVoucherOrder());
        screen_->paymentsCompleted({deliveryPayment(230, "CASH", "CASH")}, 230, 0, 230, 0);
        if (road != QLatin1String("live")) {
            if (cartHold)
                QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
            else
                QVERIFY(server_.waitForRequestTo(deliverySavePath));
            // The voucher is spent before the receipt is tried, so both killed roads already have
            // one use. Those requests are forgotten by the restart, which is why the count at the
            // end is 0 for them.
            QCOMPARE(requestsTo(server_, deliveryVoucherUsePath).size(), 1);
            appGoesDown();
            // Released before the new run, which must be free to use the printer again.
            cartHold.reset();
            server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
            server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(3)));
            appStartsAgain();
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        }
        const QString paid = QStringLiteral("CASH 230.00 to hand back from the drawer");
        const QString receipt = printed ? localized("GiveUpReceiptStays").arg(" 77") : QString();
        const QString voucher = localized("GiveUpVoucherToRestore").arg("VC1");
        // From the offer a single tap gives the delivery up. On the other two roads the refusal
        // comes first and then a question that names the sale, the receipt, the payments and the
        // voucher.
        if (road == QLatin1String("offer")) {
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
        } else {
            if (road == QLatin1String("send"))
                QVERIFY(AlertRecorder::instance().tap(localized("Send")));
            QTRY_COMPARE(AlertRecorder::instance().last().message, QStringLiteral("Refused"));
            QCOMPARE(AlertRecorder::instance().last().actionTitles,
                     (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
            QCOMPARE(AlertRecorder::instance().last().message,
                     QStringList({localized("PendingSaleGiveUpQuestion").arg(61), receipt, localized("GiveUpPaid").arg(paid), voucher})
                         .join("\n\n"));
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
        }
        // Told once it is given up; after a kill, the voucher too.
        QStringList givenUp{localized("GivenUpPaid").arg("61", paid)};
        if (printed)
            givenUp << receipt;
        // Only the road through the offer has the voucher in its last message: there no question
        // came before that could have named it.
        if (road == QLatin1String("offer"))
            givenUp << voucher;
        QTRY_COMPARE(AlertRecorder::instance().last().message, givenUp.join("\n\n"));
        QVERIFY(AlertRecorder::instance().tap(Util::kOkTitle));
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        // Lets anything still waiting run, so that a second alert raised late would be found open
        // by the next check.
        flushEvents();
        QVERIFY(!AlertRecorder::instance().openAlert());
        const QList<givenupsales::Sale> given = givenupsales::of(QDate(2026, 12, 15));
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().transactionNumber, std::optional<qint64>(61));
        QCOMPARE(givenupsales::told(given.first().payments, false), QStringList{paid});
        QCOMPARE(given.first().document, printed ? givenupsales::Document::Receipt : givenupsales::Document::None);
        QCOMPARE(given.first().orderSale, givenupsales::OrderSale::Delivery);
        QCOMPARE(given.first().orderNumber, qint64(12));
        if (road == QLatin1String("live"))
            QVERIFY(backOnTheDetail());
        QCOMPARE(requestsTo(server_, deliveryVoucherUsePath).size(), road == QLatin1String("live") ? 1 : 0);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), road == QLatin1String("offer") ? 0 : 1);
    }

    // The order's voucher is used before the receipt prints, once. A use whose answer was lost (none
    // came, it was cut, or a server's or gateway's error came instead of the service's word) is
    // told as maybe done, never as refused, and the paid delivery stays in
    // the journal; Retry reads the voucher first: used, it is not used again and the delivery goes
    // on; still active, it is used now.
    void aLostVoucherUseIsLookedUpBeforeItGoesAgain_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<int>("uses");
        QTest::addColumn<int>("saves");
        QTest::newRow("Cancel keeps the paid delivery") << "cancel" << "none" << 1 << 0;
        QTest::newRow("Retry finds it used") << "used" << "none" << 1 << 1;
        QTest::newRow("Retry finds it still active") << "active" << "none" << 2 << 1;
        QTest::newRow("a cut reply, Retry finds it used") << "used" << "cut" << 1 << 1;
        QTest::newRow("a server error, Retry finds it used") << "used" << "500" << 1 << 1;
        QTest::newRow("a gateway's page, Retry finds it still active") << "active" << "502 page" << 2 << 1;
        QTest::newRow("a gateway's time-out, Cancel keeps the paid delivery") << "cancel" << "504" << 1 << 0;
    }
    void aLostVoucherUseIsLookedUpBeforeItGoesAgain()
    {
        QFETCH(QString, then);
        QFETCH(QString, lost);
        QFETCH(int, uses);
        QFETCH(int, saves);
        const QByteArray usePath = enginePath + "Transaction/TryUseVoucher";
        office_.order["VoucherCode"] = "VC1";
        office_.order["VoucherValue"] = "10.00";
        // The current request is already among the recorded ones when the handler runs, so a size
        // of 1 means the first use. That one loses its answer in the way the row names; any later
        // use is redeemed.
        server_.onRequest([usePath](const FakeHttpServer::Request& r) { return r.path == usePath; },
                          [this, usePath, lost](const FakeHttpServer::Request&) {
                              if (requestsTo(server_, usePath).size() > 1)
                                  return Reply::json(200, deliveryVoucherRedeemed());
                              if (lost == QLatin1String("cut"))
                                  return Reply::raw(deliveryCutReply());
                              if (lost == QLatin1String("500"))
                                  return Reply::json(500, R"({"Message":"An error has occurred."})");
                              if (lost == QLatin1String("502 page"))
                                  return Reply::withStatus(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
                              if (lost == QLatin1String("504"))
                                  return Reply::withStatus(504);
                              return Reply::closeWithoutAnswer();
                          });
        // Decides what Retry finds: 3 for a voucher that was spent by the lost use, 2 for one that
        // was not. In the second case the use goes out again and the test counts 2.
        server_.on("POST", enginePath + "Vouchers/ValidateVoucher/1",
                   Reply::json(200, opticalJson({{"VoucherInfo", QJsonObject{{"VoucherCode", "VC1"}, {"Status", then == "used" ? 3 : 2}}},
                                                 {"ResultCode", "0"}})));
        QVERIFY(openLoaded());
        for (auto& row : current()->OrderDetail)
            row->isChecked = true;
        screen_->selectedOrderDetail = current()->OrderDetail.first();
        screen_->parentDetailId = screen_->selectedOrderDetail->OrderDetailId;
        screen_->checkDelivery();
        QTRY_VERIFY(dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController()));
        screen_->paymentsCompleted({deliveryPayment(120, "CASH", "CASH")}, 100, 0, 120, 20);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("VoucherUseOutcomeUnknown"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        // The receipt waits for the voucher's outcome. Printed earlier, it could stand for a sale
        // whose voucher then turns out not to be usable.
        QVERIFY(printer_->calls.isEmpty());
        const auto kept = PendingSalesJournal::entries();
        QCOMPARE(kept.size(), 1);
        // Kept in the entry so that a run after a restart also knows that the use may have been
        // done, and looks the voucher up before sending it.
        QVERIFY(kept.first().sale.value("voucherUseSent").toBool());
        QVERIFY(AlertRecorder::instance().tap(localized(then == "cancel" ? "Cancel" : "Retry")));
        QTRY_VERIFY(backOnTheDetail());
        QTRY_COMPARE(requestsTo(server_, deliverySavePath).size(), saves);
        QCOMPARE(requestsTo(server_, usePath).size(), uses);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), saves);
        // One print for each save: Cancel leaves both at 0, Retry brings both to 1.
        QCOMPARE(printer_->calls.size(), saves);
        // Cancelled, the delivery whose voucher may be spent waits for the next login.
        QCOMPARE(PendingSalesJournal::entries().size(), then == "cancel" ? 1 : 0);
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
    }

    // The order's voucher use got no answer and the app went: after the login the delivery, never
    // printed, looks the voucher up before anything goes on, whether it is printed and sent or,
    // with no printer set up now, sent only: found used, it is not used again; still unused, it
    // is used once. The sale is saved once.
    void aKilledDeliveryLooksItsLostVoucherUseUp_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("uses");
        QTest::newRow("printed and sent, found used") << true << 3 << 0;
        QTest::newRow("sent only, found used") << false << 3 << 0;
        QTest::newRow("sent only, still unused") << false << 2 << 1;
    }
    void aKilledDeliveryLooksItsLostVoucherUseUp()
    {
        QFETCH(bool, printer);
        QFETCH(int, status);
        QFETCH(int, uses);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryVoucherUsePath; },
                          [](const FakeHttpServer::Request&) { return Reply::closeWithoutAnswer(); });
        QVERIFY(deliverVoucherOrder());
        screen_->paymentsCompleted({deliveryPayment(230, "CASH", "CASH")}, 230, 0, 230, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("VoucherUseOutcomeUnknown"));
        appGoesDown();
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
        // The state the new run will find. The use itself is scripted to succeed below, so a use
        // sent when the voucher is already spent would pass unnoticed but for the count.
        server_.on("POST", deliveryVoucherLookUpPath, Reply::json(200, deliveryVoucherState(status)));
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryVoucherUsePath; },
                          [](const FakeHttpServer::Request&) { return Reply::json(200, deliveryVoucherRedeemed()); });
        // Taken away only after the restart, so the offer is made by a run that has no printer.
        // The voucher must be looked up on that road too, although no receipt is printed on it.
        if (!printer) {
            UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
            SettingsController::shared().setupPrinter();
        }
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized(printer ? "Print and send" : "Send only")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QVERIFY(!requestsTo(server_, deliveryVoucherLookUpPath).isEmpty());
        QCOMPARE(requestsTo(server_, deliveryVoucherUsePath).size(), uses);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        QCOMPARE(printer_->calls.size(), printer ? 1 : 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The order's voucher use answered once the staff had opened another screen from the menu:
    // the delivery is not closed, and that is told by a notice over the screen showing then (with
    // the answer's reason); the journal keeps it, its use to be looked up after the next login.
    void aVoucherUseAnsweredAfterItsScreenLeftIsTold_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a cut answer") << deliveryCutReply() << localized("WriteAnswerLost");
        QTest::newRow("not redeemed") << QByteArray() << localized("ErrorRedeemVoucher");
    }
    void aVoucherUseAnsweredAfterItsScreenLeftIsTold()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, reason);
        // Both answers are held back until the test releases them, so that the screen can be left
        // while the use is under way. An empty answer in the data stands for the plain reply that
        // the voucher was not redeemed.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliveryVoucherUsePath; },
                          [answer](const FakeHttpServer::Request&) {
                              return answer.isEmpty()
                                  ? Reply::json(200, opticalJson({{"ShouldVoucherBeUnlocked", false}, {"IsVoucherRedeemed", false}})).hold()
                                  : Reply::raw(answer).hold();
                          });
        QVERIFY(deliverVoucherOrder());
        screen_->paymentsCompleted({deliveryPayment(230, "CASH", "CASH")}, 230, 0, 230, 0);
        QTRY_COMPARE(server_.heldCount(), 1);
        // Replaces the whole stack, as the menu does: the detail and payment screens are gone, not
        // just covered. The answer then arrives with no delivery screen to show it on.
        stage_.navigation->setViewControllers({new ViewController});
        flushEvents();
        // Cleared before the answer is let go, so the single alert counted afterwards can only
        // come from it.
        AlertRecorder::instance().clear();
        QVERIFY(server_.releaseHeld());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        flushEvents();
        const auto notice = AlertRecorder::instance().last();
        // A notice asks nothing. The staff are busy on another screen, and the delivery waits in
        // the journal, so there is no choice to make here.
        QVERIFY(notice.isNotice());
        QCOMPARE(notice.title, localized("PendingSaleNotClosed").arg(61));
        QCOMPARE(notice.message, reason);
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QVERIFY(PendingSalesJournal::entries().first().sale.value("voucherUseSent").toBool());
        QVERIFY(printer_->calls.isEmpty());
        QVERIFY(requestsTo(server_, deliverySavePath).isEmpty());
    }

    // After a save without an answer, Retry reads the filed receipts before it sends anything. If
    // it finds the sale it ends there, if it finds none it sends the same record, and if the
    // receipts cannot be read it sends nothing, since it cannot tell whether a second record would
    // double the sale.
    void aRetriedSaveLooksTheSaleUpFirst_data()
    {
        QTest::addColumn<QByteArray>("receipts");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("done");
        // A row that agrees with the delivery in number, register, amount and sign: 61, 3, 100.00
        // and 1. That is what makes the filed receipt this sale and not another one.
        const QByteArray found = opticalJson({{"value", QJsonArray{QJsonObject{{"ReceiptId", deliverySavedId}, {"ReceiptNumber", 61},
                                                                              {"CashRegister", 3}, {"TotalAmount", "100.00"},
                                                                              {"TransactionSign", 1}}}}});
        QTest::newRow("the first send arrived") << found << 1 << true;
        QTest::newRow("not there: the same record again") << QByteArray(R"({"value":[]})") << 2 << true;
        QTest::newRow("receipts unreadable: nothing sent") << QByteArray() << 1 << false;
    }
    void aRetriedSaveLooksTheSaleUpFirst()
    {
        QFETCH(QByteArray, receipts);
        QFETCH(int, saves);
        QFETCH(bool, done);
        // The back office drops the connection after the body of the first save.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == deliverySavePath && r.connection > 0; },
                          [this](const FakeHttpServer::Request&) {
                              // Counts the saves received so far, the current one included: the
                              // first loses its connection, the second is taken.
                              return requestsTo(server_, deliverySavePath).size() <= 1 ? Reply::closeWithoutAnswer()
                                                                                       : Reply::json(200, deliverySaveReply(0));
                          });
        server_.on("GET", deliveryReceiptsPath, receipts.isEmpty() ? Reply::withStatus(500, "down") : Reply::json(200, receipts));
        QVERIFY(deliverFirstPair());
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("Could not save the transaction, check your connection and try again later."));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // The receipt's numbers are in the journal before the save is tried, so a Retry or a later
        // run can send them without printing again.
        QVERIFY(PendingSalesJournal::entries().first().receiptNumbersRecorded);
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QVERIFY(server_.waitForRequestTo(deliveryReceiptsPath));
        if (done) {
            QTRY_VERIFY(backOnTheDetail());
            QVERIFY(PendingSalesJournal::entries().isEmpty());
        } else {
            QTRY_COMPARE(AlertRecorder::instance().count(), 2);
            QCOMPARE(AlertRecorder::instance().last().message,
                     localized("Could not save the transaction, check your connection and try again later."));
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
        }
        const auto sent = requestsTo(server_, deliverySavePath);
        QCOMPARE(sent.size(), saves);
        // The record sent again must equal the first, byte for byte. Where only one was sent the
        // two are the same request and the count above does the checking.
        QCOMPARE(sent.first().body, sent.last().body);
        QCOMPARE(printer_->calls.size(), 1);
    }

    // The back office takes the save and never answers: the user is told, the paid delivery stays
    // in the journal, nothing is printed again; Retry finds it was not filed and sends it once.
    void aSilentBackOfficeNeverMakesASuccess()
    {
        server_.on("POST", deliverySavePath, Reply::neverAnswer());
        QVERIFY(deliverFirstPair());
        // Short enough to keep the test quick, long enough for a loaded machine's other answers.
        StateController::setTimeoutLimit(std::chrono::milliseconds(1500));
        const auto restore = qScopeGuard([] { StateController::setTimeoutLimit(std::nullopt); });
        bool saved = false;
        // The signal that the delivery is filed. It must stay silent while there is no answer; the
        // alert alone would not show whether the sale had been reported as saved.
        connect(screen_->deliverySale(), &WorkOrderDeliverySale::saved, this, [&saved] { saved = true; });
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("Could not save the transaction, check your connection and try again later."));
        QVERIFY(AlertRecorder::instance().last().actionTitles.contains(localized("Retry")));
        QVERIFY(!saved);
        QVERIFY(!backOnTheDetail());
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QVERIFY(PendingSalesJournal::entries().first().receiptNumbersRecorded);
        QCOMPARE(printer_->calls.size(), 1);

        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QTRY_VERIFY(backOnTheDetail());
        QVERIFY(saved);
        // The receipts were read before the second send, which is what allows it: the first may
        // have been filed although nobody said so.
        QVERIFY(requestsTo(server_, deliveryReceiptsPath).size() > 0);
        const auto sent = requestsTo(server_, deliverySavePath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.first().body, sent.last().body);
        QCOMPARE(printer_->calls.size(), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // What Retry does after a print without an answer. The takings are compared first: 500 before
    // and 600 after is the 100 of this delivery, so the receipt is out and the sale is saved
    // without its numbers. Unmoved, the user is asked, and No prints it again while Yes saves as
    // it is. A receipt held back by another sale did not reach the printer, so it is simply
    // printed.
    void anUnansweredPrintIsSettledNotPrintedTwice_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("prints");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::newRow("unanswered, counter moved: saved without numbers") << "out" << "" << 1 << qint64(0);
        QTest::newRow("unanswered, not out: No prints it again") << "unanswered" << "No" << 2 << qint64(77);
        QTest::newRow("unanswered, not out: Yes saves without numbers") << "unanswered" << "Yes" << 1 << qint64(0);
        QTest::newRow("a cart sale's print holds the printer") << "held" << "" << 1 << qint64(77);
    }
    void anUnansweredPrintIsSettledNotPrintedTwice()
    {
        QFETCH(QString, fault);
        QFETCH(QString, answer);
        QFETCH(int, prints);
        QFETCH(qint64, receiptNumber);
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        if (fault == QLatin1String("held")) {
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        } else {
            printer_->results = {PrintResult::NoReply};
            printer_->comesOutUnanswered = fault == QLatin1String("out");
        }
        QVERIFY(deliverFirstPair());
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        // Sent and never answered, it may have come out; held back by another sale's print, it did not.
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     deliveryKeptText(fault == QLatin1String("held") ? "Receipt not printed!" : "ReceiptMayBePrinted"));
        QCOMPARE(printer_->calls.size(), fault == QLatin1String("held") ? 0 : 1);
        // The other sale lets the printer go before Retry. Held any longer, the receipt would be
        // kept back again.
        cartHold.reset();
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        if (!answer.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("Did the receipt come out of the printer?"));
            QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        }
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(printer_->calls.size(), prints);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        // The receipt's number is sent only when the printer reported it: 77 after an answered
        // print, 0 for a receipt that came out without an answer.
        QCOMPARE(deliverySentBody(server_).value("OrderSale").toObject().value("ReceiptFiscalNumber").toInteger(), receiptNumber);
    }

    // The record changes with the store's country and the customer's card. In Italy it goes
    // without a transaction time; elsewhere the time is the clock's, 2026-12-15 10:30:00 written
    // as 20261215103000. A card adds its owner and number, and is asked about once at the back
    // office.
    void theSaleRecordCarriesTheCustomerAndTheStore_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("card");
        QTest::newRow("Italy, no card") << "ITA" << false;
        QTest::newRow("elsewhere, with a loyalty card") << "FRA" << true;
    }
    void theSaleRecordCarriesTheCustomerAndTheStore()
    {
        QFETCH(QString, country);
        QFETCH(bool, card);
        // Written straight into the store's setup and the user's settings before the delivery
        // starts, so the whole sale runs under that country.
        opticalStore()->clientName = QString();
        SettingsController::shared().userSettings()->countryCode = country;
        QVERIFY(deliverFirstPair());
        // The card is put on the loaded order after the payment screens opened, so it is the
        // closing of the sale that has to take it into account.
        if (card) {
            current()->contact->FidelityCard = std::make_shared<FidelityCard>();
            current()->contact->FidelityCard->cardBarcode = QStringLiteral("2900000123456");
            current()->contact->FidelityCard->contactId = customerUuid;
        }
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_VERIFY(backOnTheDetail());
        const QJsonObject sale = deliverySentBody(server_).value("OrderSale").toObject();
        if (country == QLatin1String("ITA"))
            QVERIFY(sale.value("TransactionTime").isNull() || sale.value("TransactionTime").isUndefined());
        else
            QCOMPARE(sale.value("TransactionTime").toString(), QStringLiteral("20261215103000"));
        QCOMPARE(requestsTo(server_, enginePath + "Fidelity/GetCardInfo").size(), card ? 1 : 0);
        if (card) {
            QCOMPARE(sale.value("FidelityCardId").toString().toUpper(), customerUuid);
            QCOMPARE(sale.value("PaybackCard").toObject().value("CardNumber").toString(), QStringLiteral("2900000123456"));
        }
        QCOMPARE(sale.value("ContactId").toString().toUpper(), customerUuid);
    }

    // The question asked at Deliver when the customer has a fiscal code and a row counts as a
    // medical expense. A valid code gives Yes or No, sent as true or false. An invalid one lets
    // the sale go on with no answer in the record, or stops it. In the last column Undefined means
    // that no sale is made, Null that the field stays empty.
    void theHealthInsuranceQuestion_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("valid, Yes") << true << "Yes" << QJsonValue(true);
        QTest::newRow("valid, No") << true << "No" << QJsonValue(false);
        QTest::newRow("invalid, Continue anyway") << false << "Continue anyway" << QJsonValue(QJsonValue::Null);
        QTest::newRow("invalid, Cancel") << false << "Cancel" << QJsonValue(QJsonValue::Undefined);
    }
    void theHealthInsuranceQuestion()
    {
        QFETCH(bool, valid);
        QFETCH(QString, answer);
        QFETCH(QJsonValue, sent);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == odataPath + "ValidateFiscalCodeCheckDigit"; },
                          [valid](const FakeHttpServer::Request&) {
                              return Reply::json(200, valid ? R"({"value":true})" : R"({"value":false})");
                          });
        QVERIFY(openLoaded());
        // Both parts of the condition are set on the loaded order: the code on the customer, and
        // the expense type on a component of the first pair rather than on the glasses row itself.
        current()->contact->FiscalCode = QStringLiteral("RSSNNA80A41F205X");
        current()->OrderDetail[2]->FiscalExpenseTypeId = 3;
        tapRow(0);
        screen_->deliverButton->click();
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     valid ? localized("Do you want to send the receipt to Health Insurance?")
                           : localized("Fiscal code is invalid.\nThe receipt will not be sent to Health Insurance"));
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        if (sent.isUndefined()) {
            QVERIFY(backOnTheDetail());
            return;
        }
        QTRY_VERIFY(dynamic_cast<DeliveryPaymentStub*>(stage_.navigation->topViewController()));
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_VERIFY(backOnTheDetail());
        const QJsonValue allowed = deliverySentBody(server_).value("OrderSale").toObject().value("AllowSendToHealthInsurance");
        // An empty field may be left out of the record or sent as null, and both mean that the
        // question was not answered.
        if (sent.isNull())
            QVERIFY(allowed.isNull() || allowed.isUndefined());
        else
            QCOMPARE(allowed, sent);
    }

    // The filter category is checked at Deliver, before any payment, so the customer is not asked
    // for money for a pair that cannot be sold. The served rows have one; it is emptied on the
    // loaded order here.
    void aGlassesRowWithoutFilterCategoryIsNotSold()
    {
        QVERIFY(openLoaded());
        current()->OrderDetail.first()->orderDetailGlasses->FilterCategory = QStringLiteral("");
        tapRow(0);
        screen_->deliverButton->click();
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("FilterCategoryIsMandatory"));
        QVERIFY(backOnTheDetail());
    }

    // Two ways a receipt can be missing. With a printer but no VAT rates the sale must wait,
    // because the receipt would lack its rates. With no printer set up there is nothing to wait
    // for, and the sale is saved with a receipt number of 0. The test goes from the first to the
    // second between the fault and its Retry.
    void withoutPrinterOrVatsTheReceiptWaits()
    {
        // The VAT rates do not load: nothing is printed; Retry loads them again.
        StateController::shared().setCountryVats(std::nullopt);
        server_.on("GET", odataPath + "CountryVats", Reply::withStatus(500, "down"));
        QVERIFY(deliverFirstPair());
        screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
        QCOMPARE(printer_->calls.size(), 0);
        auto vat = std::make_shared<CountryVat>();
        StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
        // Without a printer driver the sale is saved without a receipt.
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(printer_->calls.size(), 0);
        QCOMPARE(deliverySentBody(server_).value("OrderSale").toObject().value("ReceiptFiscalNumber").toInteger(), 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // ---- After a kill ---------------------------------------------------------------------------------

    // Killed at each step after the payments, the delivery is taken on after the login as the
    // cart's sale is: never numbered, closed whole; numbered and never printed, printed and sent
    // once the look-up found it not filed; its receipt maybe out, printed and sent or sent
    // without printing, as the user finds at the printer; printed, sent. Looked up first only where a save was sent. The advance it was paid with stays the
    // one it uses (the store's payment types are not read yet after a restart).
    void aKilledDeliveryIsOfferedAfterTheLogin_data()
    {
        // The step at which the run is ended. The third column says whether the new run reads the
        // filed receipts first, which it needs only where a save had gone out.
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("lookedUp");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::newRow("printed, save unanswered") << "save" << "Send" << true << qint64(77);
        QTest::newRow("print unanswered, it came out") << "print" << "Send only" << false << qint64(0);
        // Never sent, so filed nowhere: printed without a look-up.
        QTest::newRow("print unanswered, it did not") << "print" << "Print and send" << false << qint64(77);
        QTest::newRow("before the print") << "before print" << "Print and send" << false << qint64(77);
        QTest::newRow("before the number") << "before number" << "Close the sale" << false << qint64(77);
    }
    void aKilledDeliveryIsOfferedAfterTheLogin()
    {
        QFETCH(QString, killed);
        QFETCH(QString, offered);
        QFETCH(bool, lookedUp);
        QFETCH(qint64, receiptNumber);
        // The save has no answer in this first run, so a delivery that gets that far stays in the
        // journal. The other rows stop earlier, through the printer, the held printer or the
        // number.
        server_.on("POST", deliverySavePath, Reply::neverAnswer());
        printer_->neverAnswers = killed == QLatin1String("print");
        // Another sale holds the printer: the receipt never goes to it.
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        if (killed == QLatin1String("before print"))
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        if (killed == QLatin1String("before number"))
            server_.on("GET", deliveryNumberPath, Reply::neverAnswer());
        QVERIFY(deliverFirstPair());
        screen_->paymentsCompleted({deliveryPayment(30, "ADV", "ADV"), deliveryPayment(70, "CASH", "CASH")}, 100, 0, 100, 0);
        // Each row waits for a sign that its step was reached and not passed: the save request,
        // the print order, the alert of the held printer or the number request. Closing earlier
        // would test an earlier step.
        if (killed == QLatin1String("save"))
            QVERIFY(server_.waitForRequestTo(deliverySavePath));
        else if (killed == QLatin1String("print"))
            QTRY_COMPARE(printer_->calls.size(), 1);
        else if (killed == QLatin1String("before print"))
            QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
        else
            QVERIFY(server_.waitForRequestTo(deliveryNumberPath));
        stage_.close();
        cartHold.reset();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // A new run of the app knows nothing of the last one's writes.
        WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), PendingSalesJournal::entries().first().id));

        server_.clear();
        printer_->neverAnswers = false;
        server_.on("GET", deliveryNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        auto* main = new ViewController;
        stage_.window = showInWindow(main);
        offerPendingSales(main);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        // A delivery that had no number yet cannot be named by it, so the text is checked for 61
        // only in the other rows.
        if (killed != QLatin1String("before number"))
            QVERIFY(AlertRecorder::instance().last().message.contains(QStringLiteral("61")));
        // A receipt not printed, or maybe not, can be printed; the user says which.
        QCOMPARE(AlertRecorder::instance().last().actionTitles.contains(localized("Print and send")),
                 killed == QLatin1String("print") || killed == QLatin1String("before print"));
        QVERIFY(AlertRecorder::instance().tap(localized(offered)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(!requestsTo(server_, deliveryReceiptsPath).isEmpty(), lookedUp);
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        const QJsonObject sale = deliverySentBody(server_).value("OrderSale").toObject();
        QCOMPARE(sale.value("ActionType").toString(), QStringLiteral("RVS"));
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(sale.value("ReceiptFiscalNumber").toInteger(), receiptNumber);
        // Sent without its receipt's number: told so, the sale and its register named.
        const QString withoutNumber = localized("SavedWithoutReceiptNumber")
                                          .arg(QStringLiteral("61"), QString::number(sale.value("CashRegister").toInteger()));
        const auto& told = AlertRecorder::instance().alerts();
        // Searched among all the alerts and not in the last one, because the notice about the
        // missing number is followed by the one that the sale was sent.
        QCOMPARE(std::any_of(told.cbegin(), told.cend(), [&](const auto& alert) { return alert.message == withoutNumber; }),
                 receiptNumber == 0);
        // The advance among its payments is the one it uses, however far it had come.
        QCOMPARE(sale.value("VoucherValue").toVariant().toDouble(), 30.0);
        QCOMPARE(deliverySentBody(server_).value("OrderDetails").toArray().size(), 4);
        // The restart does not empty the printer's list. Printed again after a lost answer it
        // holds 2. In the other rows it holds 1: the receipt went either before the kill or after
        // it.
        QCOMPARE(printer_->calls.size(), killed == QLatin1String("print") && offered == QLatin1String("Print and send") ? 2 : 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A delivery whose receipt went without an answer, the till gone before anyone said whether
    // it came out: its journal entry kept the printer's takings read just before it went. At the
    // next login "Print and send" finds it out when they moved by exactly its amount (what was
    // taken less the change) and prints nothing; "Send only" with them unmoved is told the
    // printer counted none and offered to print it. Anything else leaves the staff's word.
    void aDeliveryLeftInDoubtIsCheckedOnItsKeptTakings_data()
    {
        QTest::addColumn<bool>("cameOut");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("came out, print and send") << true << "" << "Print and send" << "counted";
        QTest::newRow("came out, send only") << true << "" << "Send only" << "sent";
        QTest::newRow("came out and another sale of other goods, print and send") << true << "other amount" << "Print and send"
                                                                                  << "printed";
        QTest::newRow("came out, a day closed since, print and send") << true << "day closed" << "Print and send" << "printed";
        QTest::newRow("came out, another printer now, print and send") << true << "another printer" << "Print and send"
                                                                       << "printed";
        QTest::newRow("did not, another printer now, send only") << false << "another printer" << "Send only" << "sent";
        QTest::newRow("did not, send only") << false << "" << "Send only" << "not counted";
        QTest::newRow("did not, print and send") << false << "" << "Print and send" << "printed";
        QTest::newRow("did not, a day closed since, send only") << false << "day closed" << "Send only" << "sent";
    }
    void aDeliveryLeftInDoubtIsCheckedOnItsKeptTakings()
    {
        QFETCH(bool, cameOut);
        QFETCH(QString, since);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        // The takings are kept together with the printer they were read from, so its serial has to
        // be known before the print. The guard takes it away again even if a check fails on the
        // way.
        StateController::shared().fiscalPrinterSN = QStringLiteral("99MEY012345");
        const auto serial = qScopeGuard([] { StateController::shared().fiscalPrinterSN.reset(); });
        printer_->day = 8;
        printer_->neverAnswers = true;
        printer_->comesOutUnanswered = cameOut;
        server_.on("POST", deliverySavePath, Reply::neverAnswer());
        QVERIFY(deliverFirstPair());
        // Pays 30 and 75, which is 105, with 5 of change: the receipt stands for 100. That is just
        // what the scripted printer adds, so the takings go from 500 to 600 when it came out.
        screen_->paymentsCompleted({deliveryPayment(30, "ADV", "ADV"), deliveryPayment(75, "CASH", "CASH")}, 105, 5, 105, 5);
        QTRY_COMPARE(printer_->calls.size(), 1);
        stage_.close();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // Read and stored before the receipt was sent. Taken afterwards, the figures could already
        // contain the receipt and would prove nothing.
        QVERIFY(PendingSalesJournal::entries().first().sale.value("takingsBefore").isObject());

        // The next run.
        server_.clear();
        printer_->neverAnswers = false;
        printer_->comesOutUnanswered = false;
        // Each of these spoils the comparison. Another 12.5 makes the takings move by 112.5
        // instead of 100, a new day means the counters started again, and another serial means
        // they belong to a different printer. In each case the staff's choice is followed.
        if (since == "other amount")
            printer_->takings[2] += 12.5;
        else if (since == "day closed")
            printer_->day = 9;
        else if (since == "another printer")
            StateController::shared().fiscalPrinterSN = QStringLiteral("99MEY054321");
        server_.on("GET", deliveryNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        auto* main = new ViewController;
        stage_.window = showInWindow(main);
        offerPendingSales(main);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        // Takings that did not move show that no receipt was counted, so a sale about to be sent
        // without printing is stopped first. Nothing has been saved at this point, and the print
        // is offered.
        if (outcome == "not counted") {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("SaleHeldNotCountedByPrinter").arg("61"));
            QCOMPARE(requestsTo(server_, deliverySavePath).size(), 0);
            QVERIFY(AlertRecorder::instance().tap(localized("Print the receipt")));
        }
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        // A second receipt goes out in two cases: when the staff's "Print and send" cannot be
        // settled by the takings, and when the print offered after "not counted" is taken.
        const bool printedNow = outcome == "printed" || outcome == "not counted";
        QCOMPARE(printer_->calls.size(), printedNow ? 2 : 1);
        const QJsonObject sale = deliverySentBody(server_).value("OrderSale").toObject();
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(sale.value("ReceiptFiscalNumber").toInteger(), printedNow ? 77 : 0);
        const auto& told = AlertRecorder::instance().alerts();
        QCOMPARE(std::any_of(told.cbegin(), told.cend(),
                             [](const auto& alert) { return alert.message == localized("SaleHeldCountedByPrinter").arg("61"); }),
                 outcome == "counted");
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A delivery numbered 61 whose receipt did not go while it was paid (its VAT rates unread,
    // Cancel) is printed later from the journal, when the run holds another number: a new run's,
    // or the one another sale took meanwhile with its own customer and lottery code. Each receipt,
    // a Retry's too, names 61 in its trailer and its barcode and carries the delivery's lottery
    // code; the run's own are back once it printed.
    void aDeliveryPrintedLaterCarriesItsOwnNumber_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<qint64>("runNumber");
        QTest::addColumn<int>("refused");
        QTest::newRow("at the next login, a new run") << "login" << qint64(1) << 0;
        QTest::newRow("at the next login, another sale numbered") << "login" << qint64(62) << 0;
        QTest::newRow("refused at the login, printed by Retry") << "login" << qint64(62) << 1;
        QTest::newRow("finished from its order, another sale numbered") << "finish" << qint64(62) << 0;
    }
    void aDeliveryPrintedLaterCarriesItsOwnNumber()
    {
        QFETCH(QString, road);
        QFETCH(qint64, runNumber);
        QFETCH(int, refused);
        StateController& state = StateController::shared();
        const auto restore = qScopeGuard([&state] {
            state.lotteryCode.reset();
            state.contactFiscalCodeForTransaction.reset();
        });
        state.setCountryVats(std::nullopt);
        server_.on("GET", odataPath + "CountryVats", Reply::withStatus(500, "down"));
        QVERIFY(deliverFirstPair());
        // Given to the delivery before its payments are reported, which is when the entry is
        // written. From there it has to reach a receipt printed much later.
        state.lotteryCode = QStringLiteral("DELIVERY");
        screen_->paymentsCompleted({deliveryPayment(100, "POS", "EFT")}, 100, 0, 100, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        QTRY_VERIFY(backOnTheDetail());
        QVERIFY(printer_->calls.isEmpty());
        auto vat = std::make_shared<CountryVat>();
        vat->code = QStringLiteral("22");
        state.setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
        if (road == QLatin1String("login")) {
            appGoesDown();
            server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})"));
            server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        }
        // A list of that many refusals. With 0 it is empty and the first receipt prints; with 1
        // the first is refused and its Retry prints.
        printer_->results = QList<PrintResult>(refused, PrintResult::NotPrinted);
        // The number, customer and lottery code of whatever sale the run closed last.
        state.newTransactionNumber = runNumber;
        state.contactFiscalCodeForTransaction = QStringLiteral("VRDLGU70B01H501Z");
        state.lotteryCode = QStringLiteral("ANOTHER");
        if (road == QLatin1String("login")) {
            appStartsAgain();
        } else {
            // The other road to the kept delivery: from its order, in the same run. The offer that
            // follows is the same as after a login.
            QVERIFY(advancerecovery::offerKeptSale(screen_, orderUuid, [] {}));
            QVERIFY(AlertRecorder::instance().tap(localized("Finish it")));
        }
        QTRY_VERIFY(AlertRecorder::instance().last().actionTitles.contains(localized("Print and send")));
        QCOMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized("Print and send")));
        if (refused) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
            QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        }
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        // One reading for each time the printer was asked, so the refused receipt is checked as
        // well as the one printed by Retry.
        QCOMPARE(printer_->standings.size(), 1 + refused);
        for (const optical_testing::ReceiptStanding& receipt : std::as_const(printer_->standings)) {
            QCOMPARE(receipt.ticketLine, QStringLiteral("TK. 61 / ZOV Izirov 3"));
            QCOMPARE(receipt.barcodeTransaction, qint64(61));
            QCOMPARE(receipt.lotteryCode, std::optional<QString>(QStringLiteral("DELIVERY")));
        }
        QCOMPARE(deliverySentBody(server_).value("OrderSale").toObject().value("TransactionNumber").toInteger(), 61);
        QCOMPARE(state.newTransactionNumber, runNumber);
        QCOMPARE(state.contactFiscalCodeForTransaction, std::optional<QString>(QStringLiteral("VRDLGU70B01H501Z")));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A paid delivery whose number request failed, cancelled, is kept for the next login while
    // the order still shows it undelivered; or the order has an advance kept so. Deliver or
    // Advance tapped again tells the staff what was paid and that it was kept, and offers to
    // finish that one: no payment screen opens and nothing else is journalled. Cancel leaves it
    // kept; "Finish it" takes it on as the next login would (the delivery then saved once, with
    // the payment already taken).
    void aKeptSaleOfTheOrderIsFinishedNotPaidAgain_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("button");
        QTest::newRow("a delivery kept, Deliver tapped") << "delivery" << "deliverButton";
        QTest::newRow("a delivery kept, Advance tapped") << "delivery" << "advanceButton";
        QTest::newRow("an advance kept, Deliver tapped") << "advance" << "deliverButton";
        QTest::newRow("an advance kept, Advance tapped") << "advance" << "advanceButton";
    }
    void aKeptSaleOfTheOrderIsFinishedNotPaidAgain()
    {
        QFETCH(QString, kept);
        QFETCH(QString, button);
        const bool delivery = kept == QLatin1String("delivery");
        if (delivery) {
            server_.on("GET", deliveryNumberPath, Reply::withStatus(500, "down"));
            QVERIFY(deliverFirstPair());
            screen_->paymentsCompleted({deliveryPayment(100, "CASH", "CASH")}, 100, 0, 100, 0);
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
            // Counted before Cancel, so the wait below sees the reading that Cancel starts and not
            // the one from when the screen opened.
            const qsizetype actionsRead = requestsTo(server_, odataPath + "OrderActions").size();
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
            QTRY_VERIFY(backOnTheDetail());
            // The order is read again, its actions last.
            QTRY_VERIFY(requestsTo(server_, odataPath + "OrderActions").size() > actionsRead);
            server_.on("GET", deliveryNumberPath, Reply::json(200, R"({"value":61})"));
        } else {
            // As a cancelled advance leaves it: paid 40.00, never numbered.
            PendingSalesJournal::Entry entry;
            entry.id = PendingSalesJournal::newId();
            entry.kind = PayAdvenceViewController::journalKind;
            entry.paidAt = Clock::now();
            // The order's id is in lower case here while the order may hold it otherwise, so the
            // entry must be matched to its order without regard to case. There is no number in it,
            // which makes it an advance still to be closed.
            entry.sale = QJsonObject{{"advance", "slip"}, {"orderId", orderUuid.toLower()}, {"amount", 40.0},
                                     {"totalPayed", 40.0}, {"change", 0.0}, {"payments", QJsonArray()}};
            QVERIFY(PendingSalesJournal::write(entry));
            QVERIFY(openLoaded());
        }
        flushEvents();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        const QString keptId = PendingSalesJournal::entries().first().id;
        const int numbers = int(requestsTo(server_, deliveryNumberPath).size());
        const QString told = localized(delivery ? "KeptOrderDelivery" : "KeptOrderAdvance")
                                 .arg(formatAmount(delivery ? 100 : 40), QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat));
        QPushButton* tapped = button == QLatin1String("deliverButton") ? screen_->deliverButton.data() : screen_->advanceButton.data();
        QVERIFY(tapped);
        // Taps the button and checks the offer. A check that fails inside a lambda only leaves the
        // lambda, so the callers look at currentTestFailed before they go on.
        const auto tap = [&] {
            // The first pair selected (a second tap on its row would unselect it).
            if (!tapped->isEnabled())
                tapRow(0);
            QTRY_VERIFY(tapped->isEnabled());
            AlertRecorder::instance().clear();
            tapped->click();
            QTRY_COMPARE(AlertRecorder::instance().count(), 1);
            QCOMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
            QCOMPARE(AlertRecorder::instance().last().message, told);
            QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Finish it"), localized("Cancel")}));
        };
        // What must hold after an offer that was not taken up: the same single entry, no further
        // number asked for and no save. A new entry with another id would mean that the order was
        // paid for again.
        const auto nothingPaidAgain = [&] {
            QVERIFY(backOnTheDetail());
            const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
            QCOMPARE(left.size(), 1);
            QCOMPARE(left.first().id, keptId);
            QCOMPARE(int(requestsTo(server_, deliveryNumberPath).size()), numbers);
            QVERIFY(requestsTo(server_, deliverySavePath).isEmpty());
        };
        tap();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        // Nothing is expected to happen, so there is no event to wait for. The short wait gives a
        // payment screen or an alert that should not come the time to appear.
        QTest::qWait(50);
        QCOMPARE(AlertRecorder::instance().count(), 1);
        nothingPaidAgain();
        if (QTest::currentTestFailed())
            return;

        // Finished as after a login: the same offer, and its ways.
        tap();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(AlertRecorder::instance().tap(localized("Finish it")));
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized(delivery ? "PendingDeliveryNotNumbered" : "PendingAdvanceToClose")
                     .arg(formatAmount(delivery ? 100 : 40), QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat)));
        QCOMPARE(AlertRecorder::instance().last().actionTitles,
                 (QStringList{localized("Close the sale"), localized("Give up"), localized("Cancel")}));
        if (!delivery) {
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
            QTest::qWait(50);
            nothingPaidAgain();
            return;
        }
        // The kept delivery had no number, so closing it goes through all the remaining steps:
        // number, receipt and save, each once, with the payment of 100 from the journal.
        QVERIFY(AlertRecorder::instance().tap(localized("Close the sale")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QVERIFY(AlertRecorder::instance().tap(Util::kOkTitle));
        QTRY_VERIFY(backOnTheDetail());
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 1);
        QCOMPARE(printer_->calls.size(), 1);
        const QJsonObject body = deliverySentBody(server_);
        QCOMPARE(body.value("OrderSale").toObject().value("TransactionNumber").toInteger(), 61);
        const QJsonArray payments = body.value("Payments").toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().toObject().value("Amount").toVariant().toDouble(), 100.0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        // The order is read again whole.
        QTRY_COMPARE(current()->OrderDetail.size(), 9);
    }

    // "Print and send" looks the delivery up first; the staff open another screen before the
    // answer comes. Nothing is printed or sent from a screen no one sees: the staff are told
    // over the screen showing now, and the journal keeps the delivery for the next login.
    void aRecoveredDeliveryWhoseScreenLeftBeforeItsLookUpIsToldAndKept()
    {
        // Keeps the receipt from printing, so the delivery is left in the journal with its number
        // and with no receipt out.
        auto cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        QVERIFY(deliverFirstPair());
        screen_->paymentsCompleted({deliveryPayment(30, "ADV", "ADV"), deliveryPayment(70, "CASH", "CASH")}, 100, 0, 100, 0);
        QTRY_COMPARE(AlertRecorder::instance().last().message, deliveryKeptText("Receipt not printed!"));
        stage_.close();
        cartHold.reset();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
        WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), entry.id));
        // Its save went out in the run before: it is looked up before it prints.
        entry.sendDays = {entry.paidDay()};
        QVERIFY(PendingSalesJournal::write(entry));

        server_.clear();
        // Held back, so that the screen can be left between the question and its answer. Released
        // later, it says that nothing was filed, which on a screen still showing would lead on to
        // the print.
        server_.on("GET", deliveryReceiptsPath, Reply::json(200, R"({"value":[]})").hold());
        server_.on("POST", deliverySavePath, Reply::json(200, deliverySaveReply(0)));
        auto* main = new ViewController;
        auto* navigation = new NavigationController(main);
        stage_.window = showInWindow(navigation);
        offerPendingSales(main);
        printAndSendThenLeave(navigation, server_, deliveryReceiptsPath);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(printer_->calls.isEmpty());
        QVERIFY(requestsTo(server_, deliverySavePath).isEmpty());
        toldNotClosedAndKept(entry);
    }

    // A delivery entry of the previous version kept its payments with only their type's id, and
    // the login takes it on before anything has read the store's payment types: they are read
    // first, so that its advance is one (the sale saved with the advance it used, not refused
    // for its advance once printed); unread, the staff are told, and Cancel leaves it for the
    // next login.
    void anOlderDeliveryEntryReadsThePaymentTypesFirst_data()
    {
        QTest::addColumn<bool>("typesRead");
        QTest::newRow("the payment types read") << true;
        QTest::newRow("the payment types unread: left for the next login") << false;
    }
    void anOlderDeliveryEntryReadsThePaymentTypesFirst()
    {
        QFETCH(bool, typesRead);
        // Stops the delivery at its first step, so the entry has the payments but no number yet.
        server_.on("GET", deliveryNumberPath, Reply::neverAnswer());
        QVERIFY(deliverFirstPair());
        // The cash type needs an id here, unlike in the other tests: the entry is about to lose
        // its types, and the id is then all that leads back to them.
        auto cashType = std::make_shared<PaymentType>();
        cashType->PosPaymentTypeId = 1;
        cashType->Code = QStringLiteral("CASH");
        cashType->CategoryCode = QStringLiteral("CASH");
        screen_->paymentsCompleted({deliveryAdvancePayment(30), Payment::initWithPaymentType(cashType, 70)}, 100, 0, 100, 0);
        QVERIFY(server_.waitForRequestTo(deliveryNumberPath));
        appGoesDown();
        // As the previous version wrote it: each payment without its type, its type's id only.
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
        QJsonArray payments = entry.sale.value("payments").toArray();
        for (qsizetype i = 0; i < payments.size(); ++i) {
            QJsonObject payment = payments.at(i).toObject();
            QVERIFY(payment.contains("paymentType"));
            payment.remove(QStringLiteral("paymentType"));
            payments.replace(i, payment);
        }
        entry.sale.insert(QStringLiteral("payments"), payments);
        QVERIFY(PendingSalesJournal::write(entry));
        // After a restart the store's payment types are not loaded. Left in the shared state, they
        // would let the entry find its types without the request this test is about.
        StateController::shared()._paymentType.clear();
        const QByteArray types = opticalList({QJsonObject{{"PosPaymentTypeId", 9}, {"Code", "ADV"}, {"Name", "Acconto"}, {"CategoryCode", "ADV"}},
                                              QJsonObject{{"PosPaymentTypeId", 1}, {"Code", "CASH"}, {"Name", "Contanti"}, {"CategoryCode", "CASH"}}});
        server_.on("GET", odataPath + "PosPaymentTypes", typesRead ? Reply::json(200, types) : Reply::withStatus(500, "down"));
        server_.on("GET", deliveryNumberPath, Reply::json(200, R"({"value":61})"));
        appStartsAgain();
        if (!typesRead) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PaymentTypesNotRead"));
            QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
            // Cancel must bring no further question. The wait gives one the time to come before
            // the journal, the number requests and the printer are checked.
            QTest::qWait(50);
            QVERIFY(!AlertRecorder::instance().openAlert());
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            QVERIFY(requestsTo(server_, deliveryNumberPath).isEmpty());
            QVERIFY(printer_->calls.isEmpty());
            return;
        }
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized("Close the sale")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        const QJsonObject sale = deliverySentBody(server_).value("OrderSale").toObject();
        // The 30 can be here only if the payment was recognised as an advance, which takes the
        // category read with the type. By its id alone it would be just another payment.
        QCOMPARE(sale.value("VoucherValue").toVariant().toDouble(), 30.0);
        QCOMPARE(sale.value("Payments").toArray().size(), 2);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // ---- Before the payments ----------------------------------------------------------------------------

    void theAdvanceIsAReadyPaymentRow_data()
    {
        QTest::addColumn<double>("advance");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("total");
        // The amount expected in the ready payment row, with -1 for no row at all. An advance of
        // 150 on a pair of 100 gives 100, one of 30 gives 30: the smaller of the advance and the
        // total.
        QTest::addColumn<double>("row");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("entryPushed");
        QTest::newRow("no advance") << 0.0 << false << 100.0 << -1.0 << 100.0 << true;
        QTest::newRow("advance above the row") << 150.0 << false << 100.0 << 100.0 << -50.0 << false;
        QTest::newRow("advance below the row") << 30.0 << false << 100.0 << 30.0 << 70.0 << true;
        QTest::newRow("every row ticked: the order's total") << 50.0 << true << 230.0 << 50.0 << 180.0 << true;
    }
    void theAdvanceIsAReadyPaymentRow()
    {
        QFETCH(double, advance);
        QFETCH(bool, whole);
        QFETCH(double, total);
        QFETCH(double, row);
        QFETCH(double, remaining);
        QFETCH(bool, entryPushed);
        if (advance > 0)
            office_.actions = QJsonArray{QJsonObject{{"OrderActionId", "AC000000-0000-4000-8000-000000000001"}, {"OrderId", orderUuid},
                                                     {"ActionType", "RA1"}, {"ActionState", 1}, {"ActionIndex", 1},
                                                     {"VoucherValue", QString::number(advance, 'f', 2)}}};
        QVERIFY(openLoaded());
        QTRY_COMPARE(current()->advancePaidTotal(), advance);
        tapRow(0);
        if (whole)
            for (auto& detail : current()->OrderDetail)
                detail->isChecked = true;
        // The screens before the payments open, so that those added can be counted whatever lies
        // below them.
        const int before = int(stage_.navigation->viewControllers().size());
        screen_->openDeliveryPayment();
        const QList<ViewController*> stack = stage_.navigation->viewControllers();
        if (!entryPushed && row > 0 && total - row < 0) {
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("You can not have the receipt with the negative value"));
            QCOMPARE(int(stack.size()), before);
            return;
        }
        // Advance 150 on a row of 100: the row is 100 and nothing is left to pay: the summary only.
        QCOMPARE(int(stack.size()), before + (total - std::max(row, 0.0) > 0 ? 2 : 1));
        ViewController* summary = stack.at(before);
        QCOMPARE(summary->property("totalValueToPay").toDouble(), total);
        const auto payments = summary->property("payments").value<QList<std::shared_ptr<Payment>>>();
        if (row < 0) {
            QVERIFY(payments.isEmpty());
        } else {
            QCOMPARE(payments.size(), 1);
            QCOMPARE(payments.first()->amount, std::optional<double>(row));
            QCOMPARE(payments.first()->paymentType->Code, std::optional<QString>(QStringLiteral("ADV")));
            QCOMPARE(payments.first()->paymentTypeId, std::optional<qint64>(9));
        }
        if (stack.size() == before + 2)
            QCOMPARE(stack.at(before + 1)->property("remainingValueToPay").toDouble(), remaining);
    }

    // An advance is held but the store has no "ADV" payment type: Deliver opens no payment,
    // tells why, and nothing is journalled, printed or saved.
    void anAdvanceWithoutItsPaymentTypeOpensNoPayment()
    {
        server_.on("GET", odataPath + "PosPaymentTypes",
                   Reply::json(200, opticalList({QJsonObject{{"PosPaymentTypeId", 1}, {"Code", "CASH"}, {"Name", "Contanti"},
                                                             {"CategoryCode", "CASH"}}})));
        // The types are shared by all the screens of the run. They are emptied so that this test
        // reads the list above, which has cash only.
        StateController::shared()._paymentType.clear();
        office_.actions = QJsonArray{QJsonObject{{"OrderActionId", "AC000000-0000-4000-8000-000000000001"}, {"OrderId", orderUuid},
                                                 {"ActionType", "RA1"}, {"ActionState", 1}, {"ActionIndex", 1},
                                                 {"VoucherValue", "30.00"}}};
        QVERIFY(openLoaded());
        QTRY_COMPARE(current()->advancePaidTotal(), 30.0);
        // Waits for the list to be in. Without this the missing type could simply be one not
        // loaded yet, and the test would prove less than it says.
        QTRY_VERIFY(!StateController::shared()._paymentType.isEmpty());
        tapRow(0);
        const int before = int(stage_.navigation->viewControllers().size());
        screen_->openDeliveryPayment();
        QCOMPARE(AlertRecorder::instance().last().message,
                 QStringLiteral("The advance paid on this work order cannot be used until the store has the advance "
                                "payment type (ADV)."));
        QCOMPARE(int(stage_.navigation->viewControllers().size()), before);
        flushEvents();
        QVERIFY(printer_->calls.isEmpty());
        QCOMPARE(requestsTo(server_, deliverySavePath).size(), 0);
        QCOMPARE(requestsTo(server_, deliveryNumberPath).size(), 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // Three things keep a sale out of the lottery: a total below 1.00, a legal person as customer
    // and a receipt that goes to the health insurance. The limit itself is allowed: 1.00 passes
    // and 0.99 does not. An empty text means that there is no objection.
    void lotteryRules_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<bool>("health");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("1.00 passes") << 1.0 << false << false << "";
        QTest::newRow("0.99") << 0.99 << false << false
                              << "Valore totale scontrino deve essere maggiore di 1 EUR per participare alla lotteria! ";
        QTest::newRow("legal person") << 50.0 << true << false << "Il contatto associato alla vendita deve essere una persona individuale! ";
        QTest::newRow("health insurance") << 50.0 << false << true
                                          << "Non e possibile partecipare alla lotteria se lo scontrino viene inviato alla sistema Tessera Sanitaria! ";
    }
    void lotteryRules()
    {
        QFETCH(double, total);
        QFETCH(bool, legal);
        QFETCH(bool, health);
        QFETCH(QString, refusal);
        // The rule is worked out from the order alone, so it is tested without a screen or a
        // server.
        WorkOrder order;
        order.NetValueVatIncluded = total;
        order.contact = std::make_shared<Contact>();
        order.contact->IsLegalPerson = legal;
        order.AllowSendToHealthInsurance = health;
        QCOMPARE(WorkOrderDetailViewContoller::lotteryRefusal(order), refusal);
    }

    // A typed code is trimmed and put in upper case before its length is checked, so " ab12cd34
    // \n" becomes the eight characters AB12CD34. One of only spaces becomes empty and clears the
    // code. Any other length is refused, and the code from before stays.
    void lotteryCodeDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("refused");
        QTest::newRow("trimmed, upper-cased") << " ab12cd34 \n" << "AB12CD34" << false;
        QTest::newRow("only spaces clear it") << "   " << "" << false;
        QTest::newRow("seven") << "AB12CD3" << "OLDCODE1" << true;
    }
    void lotteryCodeDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        QVERIFY(openLoaded());
        screen_->setLotteryCode(QStringLiteral("OLDCODE1"));
        screen_->askLotteryCode();
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Codice Lotteria"));
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Inserisci il codice lotteria"));
        // Called with the text as the dialog would hand it over, since the recorded alert has no
        // field to type into.
        screen_->takeLotteryCode(typed);
        QCOMPARE(StateController::shared().lotteryCode.value_or(QString()), kept);
        if (refused)
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
    }

    // The saved record holds the delivered row and the rows that name it as their parent, one
    // level down. From A, with B and E under it, C under B and D on its own, A, B and E are left
    // in their old order.
    void theOrderIsCutToTheSelectedRow()
    {
        WorkOrder order;
        const auto row = [](const QString& id, const QString& parent) {
            auto detail = std::make_shared<WorkOrderDetail>();
            detail->OrderDetailId = id;
            if (!parent.isEmpty())
                detail->ParentOrderDetailId = parent;
            return detail;
        };
        order.OrderDetail = {row("A", ""), row("B", "A"), row("C", "B"), row("D", ""), row("E", "A")};
        WorkOrderDeliverySale::cutOrderToSelectedRow(order, QStringLiteral("A"));
        QStringList kept;
        for (const auto& detail : order.OrderDetail)
            kept << detail->OrderDetailId;
        // The grandchild C is not kept.
        QCOMPARE(kept, (QStringList{"A", "B", "E"}));
    }

    // ---- Delivery and assembly --------------------------------------------------------------------------

    void aVoucherOrderIsDeliveredWhole()
    {
        // A code alone is enough for the rule; the voucher's value plays no part here.
        office_.order["VoucherCode"] = "VC1";
        QVERIFY(openLoaded());
        tapRow(0);
        screen_->deliverButton->click();
        QCOMPARE(AlertRecorder::instance().last().message, localized("WorkOrderDetailViewControllerDeliverButtonMessage"));
        // The order was read once, when the screen opened. The refusal comes before the check for
        // changes on the server, so no second read is made.
        QCOMPARE(requestsTo(server_, odataPath + "Orders").size(), 1);
    }

    // Whether the assembly screen opens depends on the store's client name and on the states of
    // the two lenses. For the name ending in "!", whatever its case, a lens in 9 stops it, while 7
    // and 6 let it through. For another name the lenses are not looked at.
    void preparationLensRule_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("opens");
        QTest::newRow("lenses in 7 and 6") << "VINTOR!" << 7 << 6 << true;
        QTest::newRow("left lens in 9") << "VINTOR!" << 7 << 9 << false;
        QTest::newRow("lower case is the chain") << "vintor!" << 7 << 9 << false;
        QTest::newRow("without the ! is not") << "VINTOR" << 7 << 9 << true;
    }
    void preparationLensRule()
    {
        QFETCH(QString, client);
        QFETCH(int, right);
        QFETCH(int, left);
        QFETCH(bool, opens);
        opticalStore([&client](StoreSetup_Result& setup) { setup.clientName = client; });
        QVERIFY(openLoaded());
        tapRow(0);
        current()->OrderDetail[1]->SaleState = 1; // the frame never blocks
        // Order rows 2 and 3 are the right and the left lens of the first pair, under the glasses
        // row 0 and beside the frame in row 1.
        current()->OrderDetail[2]->SaleState = right;
        current()->OrderDetail[3]->SaleState = left;
        screen_->checkAssembly();
        if (opens) {
            PrepareViewController* preparation = nullptr;
            QTRY_VERIFY(preparation = dynamic_cast<PrepareViewController*>(stage_.navigation->topViewController()));
            QCOMPARE(preparation->parentDetailId, std::optional<QString>(rowUuid(1)));
            // The very same order object, not a copy, so what the assembly screen changes is seen
            // by the detail screen.
            QCOMPARE(preparation->workOrder, current());
        } else {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("WorkOrderDetailDeliveryValidationMessage"));
            QVERIFY(backOnTheDetail());
        }
    }

    // Both actions compare the order's change time with the server's before they open anything. An
    // order for which the server gives no time counts as changed, just like one with a later time,
    // so neither case goes on.
    void aChangedOrderIsNeitherDeliveredNorAssembled()
    {
        QVERIFY(openLoaded());
        tapRow(0);
        office_.serverModifyTime.clear();
        screen_->checkAssembly();
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
        office_.serverModifyTime = QStringLiteral("2026-12-14T11:00:00");
        screen_->checkDelivery();
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
        QCOMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
        QVERIFY(backOnTheDetail());
    }

    // The lottery field is shown once the store's starting date has passed: 1 January 2026 against
    // the test's clock in December. It has a label of its own in place of a placeholder, and
    // showing it again must not add a second one.
    void theLotteryControlsShowTheirLabel()
    {
        opticalStore([](StoreSetup_Result& setup) { setup.lotteryStartingDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0)); });
        QVERIFY(StateController::shared().isLotteryEnabled());
        QVERIFY(openLoaded());
        QVERIFY(screen_->tfLotteryCode->isVisible());
        auto* label = screen_->tfLotteryCode->findChild<QLabel*>(QStringLiteral("lotteryLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral(" Codice Lotteria"));
        QVERIFY(screen_->tfLotteryCode->placeholderText().isEmpty());
        QVERIFY(screen_->btLotteryCode->graphicsEffect());
        // Shown again, it keeps one label.
        screen_->showLotteryLabel();
        QCOMPARE(screen_->tfLotteryCode->findChildren<QLabel*>(QStringLiteral("lotteryLabel")).size(), 1);
        screen_->setLotteryCode(QStringLiteral("AB12CD34"));
        grabToPng(stage_.window.get(), QStringLiteral("workorder-lottery-en"));
        // A code on a sale below 1.00 stops it before the payment screens.
        current()->NetValueVatIncluded = 0.5;
        tapRow(0);
        screen_->openDeliveryPayment();
        QVERIFY(AlertRecorder::instance().last().message.endsWith(
            QStringLiteral("Cancella il codice della lotteria prima di effettuare la vendita.")));
        QVERIFY(backOnTheDetail());
    }

    // The message screen opens from the selected row and hands back through smsFinished. The
    // advance is first checked against the server: with a later change time it is refused, and
    // with the time that was loaded it opens.
    void theAdvanceAndSmsButtonsOpenTheirScreens()
    {
        TextMessaging::setCanSendTextForTesting(true);
        QVERIFY(openLoaded());
        tapRow(0);
        QVERIFY(screen_->btSendSMS->isEnabled());
        screen_->btSendSMS->click();
        QTRY_VERIFY(dynamic_cast<WorkOrderSMSViewController*>(stage_.navigation->topViewController()));
        screen_->smsFinished();
        QTRY_VERIFY(backOnTheDetail());
        // The advance opens only on an order unchanged on the server.
        office_.serverModifyTime = QStringLiteral("2026-12-14T11:00:00");
        screen_->advanceButton_Click();
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
        QVERIFY(backOnTheDetail());
        office_.serverModifyTime = loadedModifyTime;
        screen_->advanceButton_Click();
        QTRY_VERIFY(dynamic_cast<PayAdvenceViewController*>(stage_.navigation->topViewController()));
        TextMessaging::setCanSendTextForTesting(false);
    }

    // ---- Reports ----------------------------------------------------------------------------------------

    void reportsOpenTheViewerOnlyWithADocument_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("order report") << "Work Order" << opticalJson({{"ResultCode", 0}, {"Document", "JVBERi0="}}) << "WorkOrderReport.pdf";
        QTest::newRow("conformity") << "Conformity" << opticalJson({{"ResultCode", 0}, {"Document", "JVBERi0="}}) << "Conformity.pdf";
        QTest::newRow("refused with its message") << "Work Order" << opticalJson({{"ResultCode", 1}, {"ErrorMessage", "No template"}})
                                                  << "No template";
        QTest::newRow("no document") << "Conformity" << opticalJson({{"ResultCode", 0}})
                                     << localized("An error has occured.\nPlease try again!");
    }
    void reportsOpenTheViewerOnlyWithADocument()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        // Both reports are answered here, by any path with "Report" in it, so a row of the test
        // decides the reply whichever of the two is asked for.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path.contains("Report"); },
                          [reply](const FakeHttpServer::Request&) { return Reply::json(200, reply); });
        QVERIFY(openLoaded());
        tapRow(0);
        screen_->buttonPayment->click();
        QCOMPARE(AlertRecorder::instance().last().message, localized("PrintQuestion"));
        QVERIFY(AlertRecorder::instance().tap(localized(which)));
        // The expected text serves both outcomes: one ending in .pdf is the viewer's title, any
        // other is the message shown while the detail screen stays on top.
        if (shown.endsWith(QLatin1String(".pdf"))) {
            ViewController* viewer = nullptr;
            QTRY_VERIFY(viewer = dynamic_cast<DeliveryDocumentStub*>(stage_.navigation->topViewController()));
            QCOMPARE(viewer->property("viewTitle").toString(), shown);
            // The document is handed to the viewer as the text that came from the back office,
            // without being decoded on the way.
            QCOMPARE(viewer->property("binaryData").toString(), QStringLiteral("JVBERi0="));
        } else {
            QTRY_COMPARE(AlertRecorder::instance().last().message, shown);
            QVERIFY(backOnTheDetail());
        }
    }

    // The conformity report is about a pair of glasses. With the product selected the screen says
    // so and does not open the viewer.
    void conformityNeedsAGlassesRow()
    {
        QVERIFY(openLoaded());
        tapRow(16); // the product
        screen_->openConformityReport();
        QCOMPARE(AlertRecorder::instance().last().message, localized("GlassesNotSelected"));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output for it has to be included at the
// end, after the class is complete.
BREVAN_TEST(WorkOrderSaleTests)
#include "WorkOrderSaleTests.moc"
