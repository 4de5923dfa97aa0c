// The advance on a work order: the proposed amount and its clamping, then the road of a paid
// advance against the fake back office and a scripted printer, with its faults: no transaction
// number, the order changed, a slip not printed then printed, saves refused, dropped or never
// answered and the Retry that first looks the advance up, the multi-use voucher receipt whose
// print goes unanswered, a kill between payment and save (taken on after the next login, a
// multi-use advance then registered on its order).
#include "OpticalTestSupport.h"
#include "PendingSaleOfferSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "backoffice/FiscalPrintGuard.h"
#include "backoffice/IPrinter.h"
#include "backoffice/WriteRoad.h"
#include "backoffice/PrinterRegistry.h"
#include "optical/OpticalScreens.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "optical/workorders/WorkOrderReturn.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Notice.h"
#include "platform/AlertPresenter.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrderRequests.h"
#include "records/WorkOrderSupportRecords.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SaleServices.h"
#include "ui/ScreenHelpers.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QSlider>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <limits>

using namespace optical_testing;
using namespace testing_support;

namespace {

// Written in upper case on purpose: the tests compare the ids found in request bodies after
// toUpper(), and cleanup() builds its write key from the upper-cased id. A lower-case value here
// would make those comparisons fail although the advance had been sent rightly.
const QString advanceOrderId = QStringLiteral("3E2A1C4B-5D6F-4A8B-9C0D-1E2F3A4B5C6D");
// The id the fake back office gives to a saved advance. It comes back as TransactionId in the
// save's answer and as ReceiptId in the receipts served for a look-up, and a multi-use advance's
// action must then carry it as its own ReceiptId, which ties the three together.
const QString advanceSavedId = QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
// The paths here are compared whole with a request's path, by the server's rules and by
// requestsTo(). A query added to one of them would match nothing, and the counts of zero expected
// by some tests would then pass without proving anything.
const QByteArray advanceNumberPath = odataPath + "GetNextTransactionNumber";
const QByteArray advanceReceiptsPath = odataPath + "Receipts";
// Three saves with close names are told apart in these tests. This one takes a slip advance with
// its OrderSale; Transaction/SaveShoppingCart takes the receipt of a multi-use advance;
// WorkOrder/SaveWorkOrder takes the order itself once the multi-use advance's action is on it.
const QByteArray advanceSlipSavePath = enginePath + "Transaction/SaveWorkOrder";
// The change time both of the order opened on the screen and of the order as the back office
// answers it. Equal times let the advance go on after its payments; the test of a changed order
// answers one 60 seconds later and expects the advance to stop.
const QDateTime advanceModified(QDate(2026, 12, 10), QTime(9, 0));

// A fiscal printer with takings counters, as the XML printer's driver reads them.
class AdvanceScriptedPrinter : public IPrinter, public ICounterReadPrinter
{
public:
    // The jobs in the order they reached the printer, the ones never answered included. The list
    // is not emptied by a simulated restart, so after one it tells the prints of both runs
    // together unless the test clears it.
    QStringList calls;
    // Scripted answers, taken from the front, one for each job that is answered. Once the list is
    // empty a job is answered Printed, so {NotPrinted} means refused the first time and printed on
    // Retry.
    QList<PrintResult> results;
    // Counter values by index. A receipt that comes out adds 40 at index 1, so 500 becomes 540,
    // and that movement is what lets an unanswered receipt be recognised as printed. An index
    // outside the list reads as 0, as QList::value() gives a default value there.
    QList<double> takings{0, 500, 0, 0, 0};
    // Bears only on a fiscal receipt answered NoReply. When true the takings move as if the paper
    // had come out; when false they stay at 500, and the staff have to be asked whether it did.
    bool comesOutUnanswered = false;
    // Takes a job and never answers it.
    bool neverAnswers = false;
    // What each receipt took of the shared state as it went.
    QList<ReceiptStanding> standings;

    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion done) override
    {
        // Taken at the moment the job arrives, before any answer. The sale's own number, customer
        // and lottery code stand in the shared state just while its receipt prints, so a reading
        // made after the answer could find the run's values back in place.
        standings << ReceiptStanding::now(printtext::TicketLine::Sale);
        print("receipt", true, done);
    }
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    // The value is read at the call and handed over on the next turn of the event loop. A receipt
    // printed between the call and the answer therefore does not change the reading already taken.
    void readPrinterCounter(int index, CounterCompletion done) override
    {
        const double value = takings.value(index);
        QTimer::singleShot(0, [done, value] { done(value); });
    }
    void readCounter(int index, CounterReadCompletion done) override
    {
        readPrinterCounter(index, [done](std::optional<double> value) { done({value, true}); });
    }
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion done) override
    {
        print("work-order receipt", true, done);
    }
    // Not fiscal, so a slip neither fills the shared receipt numbers nor moves the takings. A slip
    // left unanswered thus leaves no trace in the counters, and the tests expect the staff to be
    // asked about it instead.
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion done) override { print("slip", false, done); }
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion done) override
    {
        done(PrintResult::NotPrinted);
    }
    void printZReport(PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void printNonFiscalText(const QString&, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void readPrinterSerialNumber(TextCompletion done) override { done(QStringLiteral("99MEY012345")); }
    void reprintReceipt(const QString&, const QString&, PrintCompletion done) override { done(PrintResult::NotPrinted); }
    void queryPrinterStatus(TextCompletion done) override { done(std::nullopt); }

private:
    // The one road of the scripted jobs: the job is noted, its answer is chosen, the traces of a
    // printed fiscal receipt are left in the shared state and in the takings, and the answer is
    // given later. The traces come before the answer, so the caller finds them when its completion
    // runs.
    void print(const QString& kind, bool fiscal, const PrintCompletion& done)
    {
        calls << kind;
        // Leaves before a scripted answer is taken, so a job swallowed here uses up nothing of
        // `results`. The job is already in `calls`, which is how a test knows that it was sent and
        // can stop the app at that point.
        if (neverAnswers)
            return;
        const PrintResult result = results.isEmpty() ? PrintResult::Printed : results.takeFirst();
        // The numbers are set only for an answered print. A saved receipt then carries 77 as its
        // ReceiptFiscalNumber, while one that the staff say came out after no answer is saved with
        // 0, because nothing ever reported its number.
        if (fiscal && result == PrintResult::Printed) {
            StateController::shared().receiptFiscalNumber = 77;
            StateController::shared().zReportNumber = 8;
        }
        // The step is always 40, the amount most receipts here are paid with; it is not worked out
        // from the cart. A refused receipt moves nothing, so the counter can tell an unanswered
        // receipt that came out from one that gave no sign of it.
        if (fiscal && (result == PrintResult::Printed || (result == PrintResult::NoReply && comesOutUnanswered)))
            takings[1] += 40;
        // Answered from the event loop and not inside the call, as a device would answer. The
        // completion is copied into the lambda because the caller's reference may be gone by the
        // time it runs.
        QTimer::singleShot(0, [done, result] { done(result); });
    }
};

// A printer that prints each copy of an advance slip as a job of its own: each copy gets the
// next scripted answer (Printed when none is left; none: never answered).
class AdvanceCopyPrinter : public AdvanceScriptedPrinter, public IAdvanceSlipPrinter
{
public:
    // An entry without a value and NoReply are two different things. Without a value the
    // completion never runs, which leaves the till waiting and suits a stop of the app; NoReply is
    // an answer that runs the completion and makes the till tell the staff that the copy may be
    // out.
    QList<std::optional<PrintResult>> copyResults;

    // Noted in the same list as the base printer's jobs but under a name for each copy. An
    // expected list of "customer copy" and "store copy" therefore also proves that the slip was
    // never sent whole, which would show as "slip".
    void printAdvanceSlipCopy(std::shared_ptr<WorkOrder>, AdvanceSlipCopy copy, PrintCompletion done) override
    {
        calls << (copy == AdvanceSlipCopy::Customer ? QStringLiteral("customer copy") : QStringLiteral("store copy"));
        const std::optional<PrintResult> result = copyResults.isEmpty() ? std::optional(PrintResult::Printed) : copyResults.takeFirst();
        if (result)
            QTimer::singleShot(0, [done, answer = *result] { done(answer); });
    }
};

// Stands for the payment screens under both of their storyboard names. It takes no payment itself:
// the tests wait until it is on top of the stack and then report the payments straight to the
// advance screen, as a payment screen would when it ends.
class AdvanceStubScreen : public ViewController
{
};

// The order's screen the advance returns to.
class AdvanceOrderScreen : public ViewController
{
};

// A row whose `net` is the price of the whole ordered quantity. With 100.00 for 2 ordered and 1
// delivered, half has gone out: an order of 300.00 then leaves 250.00 to pay, and 30 % of that is
// 75.00. A returned piece counts as not delivered, and a row with a parent is a component that
// takes nothing off.
std::shared_ptr<WorkOrderDetail> advanceRow(double net, double ordered, std::optional<double> delivered = std::nullopt,
                                            std::optional<double> returned = std::nullopt, bool withParent = false,
                                            std::optional<qint64> kitPercentage = std::nullopt)
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->NetRowValueVatIncluded = net;
    row->OrderedQuantity = ordered;
    row->DeliveredQuantity = delivered;
    row->ReturnedQuantity = returned;
    if (withParent)
        row->ParentOrderDetailId = glassesRowId;
    // The item template is made only when a percentage is asked for. Rows built without one thus
    // stand for articles that ask no advance of their own, and the store's percentage decides.
    if (kitPercentage) {
        row->itemTemplate = std::make_shared<ItemTemplate>();
        row->itemTemplate->minimumAdvanceRequired = *kitPercentage;
    }
    return row;
}

// A new order at each call, so a test can change its own without touching another's, and a later
// call gives the order as the back office would file it. The net is set apart from the rows and is
// not their sum.
std::shared_ptr<WorkOrder> advanceOrder(double net, QList<std::shared_ptr<WorkOrderDetail>> rows = {})
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderId = advanceOrderId;
    order->NetValueVatIncluded = net;
    order->OrderDetail = std::move(rows);
    // Must equal the time that init() has the server answer, or the advance would stop after its
    // payments because the order changed.
    order->ModifyTime = advanceModified;
    // State 2 is an order already confirmed, so a paid advance asks for no confirmation. The tests
    // that expect one set 1 themselves.
    order->SaleState = 2;
    order->contact = std::make_shared<Contact>();
    order->contact->ContactId = QStringLiteral("9D8C7B6A-5F4E-4D3C-2B1A-0F9E8D7C6B5A");
    // The customer's code that must reach the saved slip's ContactFiscalCode and stand in the
    // shared state while the receipt prints, even when the run holds another customer's code.
    order->contact->FiscalCode = QStringLiteral("RSSNNA80A41F205X");
    return order;
}

// The type gets a code and a category but no name, and the texts expected by the tests name the
// payment by its code, as in "POS 40.00". The tests use "CASH" with "CASH" for cash and "POS" with
// "EFT" for a card, which decides how the money is told to go back.
std::shared_ptr<Payment> advancePayment(double amount, const QString& code, const QString& category)
{
    auto type = std::make_shared<PaymentType>();
    type->Code = code;
    type->CategoryCode = category;
    return Payment::initWithPaymentType(type, amount);
}

// The text of a failed step after the payments whose Cancel keeps the advance.
QString advanceKeptText(const char* key)
{
    return workorderpayments::keptOnCancel(localized(QString::fromLatin1(key)));
}

// The id and the number are there even in a refusal; the result code alone tells the two apart, 0
// being accepted. The tests expect code 3 to be told by its message, "Refused", and code 2 by its
// message and details, "Refused. by rule 4".
QByteArray advanceSaveReply(int resultCode)
{
    return opticalJson({{"TransactionId", advanceSavedId}, {"TransactionNumber", 61}, {"ResultCode", resultCode},
                        {"ResultMessage", "Refused"}, {"ResultErrorDetails", "by rule 4"}});
}

}

// QTest keeps the columns of its data tables as meta types. The declarations stand outside the
// unnamed namespace and before the test class, where addColumn and QFETCH first use these types.
Q_DECLARE_METATYPE(std::shared_ptr<WorkOrder>)
Q_DECLARE_METATYPE(PrintResult)

class AdvancePaymentTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the screens of the current run. Resetting it takes them down, so a screen pointer
    // returned by openAdvance() must not be used afterwards.
    std::unique_ptr<Window> window_;
    // A QPointer, because the controller belongs to the window's tree and not to the test: it
    // turns null when the window takes it down instead of pointing at a dead object.
    QPointer<NavigationController> navigation_;
    // The very printer that is registered, so a test can still script its answers after the screen
    // is open. useCopyPrinter() replaces it with the copy printer, seen here through its base
    // class.
    std::shared_ptr<AdvanceScriptedPrinter> printer_;
    // A directory of its own for the pending sales, removed with the object. Without it the tests
    // would read, offer and delete the entries of the journal the app itself uses on the machine.
    QTemporaryDir journal_;
    // The number the next request gets. It goes up at each request, so an advance that asked twice
    // would be numbered 62, and the tests that expect 61 would show it.
    qint64 nextNumber_ = 61;

    // Builds the stack the app has at this point: a root screen, the order's screen, then the
    // advance. The order's screen must lie beneath, since the tests take the return to it as the
    // sign that the advance is closed. The screen belongs to the window and lives until that is
    // reset or the stack is popped.
    PayAdvenceViewController* openAdvance(std::shared_ptr<WorkOrder> order)
    {
        // Set before the screen is created, because the screen takes its order from the shared
        // state and not as an argument. The tests read the outcome from the same place afterwards.
        StateController::shared()._workOrder = std::move(order);
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(820, 1180);
        push(navigation_, new AdvanceOrderScreen);
        auto* screen = Storyboard::instantiate<PayAdvenceViewController>(QStringLiteral("Main"), QStringLiteral("PayAdvenceViewController"));
        push(navigation_, screen);
        return screen;
    }

    // Writes the time with the records' own mapper, so it has the form the app reads back. The
    // answer holds nothing but the time: a test in which the order itself is read again, such as
    // one after a restart, has to serve the whole order in its place.
    void answerModifyTime(const QDateTime& time)
    {
        WorkOrder stamp;
        stamp.ModifyTime = time;
        const QJsonValue wire = toJSONObject(stamp).value("ModifyTime");
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({QJsonObject{{"ModifyTime", wire}}})));
    }

    // Pay on the screen; the payment screens' stand-ins report `payments`.
    void pay(PayAdvenceViewController* screen, const QString& amount, QList<std::shared_ptr<Payment>> payments,
             double paid, double change = 0)
    {
        screen->tfAdvancedPaymentSliderValue->setText(amount);
        QVERIFY(clickButton(screen, QStringLiteral("payButton")));
        // When the payment screen does not come, the likely cause is an alert, so the last one's
        // text is put in the failure message. A failure here leaves only this helper; the calling
        // test goes on and fails at its next check.
        QTRY_VERIFY2(dynamic_cast<AdvanceStubScreen*>(navigation_->topViewController()),
                     qPrintable(AlertRecorder::instance().last().message));
        screen->paymentsCompleted(std::move(payments), paid, 0, paid, change);
    }

    // Counts by path whatever the method, so a look-up and a post to the same path make 2. The
    // count starts again after server_.clear(), which drops the requests recorded until then.
    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const auto& request : server_.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // The app goes down with an advance in the journal: its screens, its memory of the order and
    // of its writes go; the journal keeps the one entry.
    void appGoesDown()
    {
        // The order matters. The screens go first and their deferred deletions are run, so that
        // nothing of the old run still holds the order or answers a late request; the shared order
        // goes next, and the journal is read last, as the stop left it.
        window_.reset();
        flushEvents();
        StateController::shared()._workOrder.reset();
        // A failed check returns from this helper only. The callers therefore ask
        // QTest::currentTestFailed() afterwards and stop, since most of what follows needs the
        // entry in the journal.
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // The write road is shared by the whole process and survives the simulated stop. Left
        // alone it would still know the sale's write, which no real new run could.
        forgetTheRunsWrites();
    }

    // The app starts again: its main screen offers the journal's sales.
    void appStartsAgain()
    {
        // A bare screen stands for the main one and the journal's offer is made on it. Nothing of
        // the previous run is handed over: what the offer knows it reads from the journal and from
        // the back office.
        auto* main = new ViewController;
        window_ = showInWindow(main);
        offerPendingSales(main);
    }

    // A new run of the app (after a kill) knows nothing of the last one's writes.
    static void forgetTheRunsWrites()
    {
        // The keys are made from the entries' ids, so this has to run while the entries are still
        // in the journal.
        for (const auto& entry : PendingSalesJournal::entries())
            WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), entry.id));
    }

    // The store's printer prints an advance slip's copies one at a time.
    std::shared_ptr<AdvanceCopyPrinter> useCopyPrinter()
    {
        // To be called before the advance is opened. Registering alone is not enough:
        // setupPrinter() has to run again for the settings to take up the new printer in place of
        // the one set in init().
        auto copies = std::make_shared<AdvanceCopyPrinter>();
        printer_ = copies;
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [copies] { return copies; });
        SettingsController::shared().setupPrinter();
        return copies;
    }

    // The store sells advances as receipts of the advance product, and the back office answers
    // the receipt's road.
    void serveMultiUse()
    {
        // The type is written in small letters with blanks and a line end around it. The tests
        // then expect the receipt's road and not the slip's, so they also prove that the setting
        // is read without regard to case and to the space around it.
        opticalStore([](StoreSetup_Result& setup) {
            setup.advanceRequiredValue = 30;
            setup.posWorkOrderAdvanceType = QStringLiteral("  mlt\n");
        });
        // The advance is sold as an article, found by its code. Its price is 0.00 here, while the
        // receipt is for what the customer pays, so the amount cannot come from this answer.
        server_.on("GET", odataPath + "WSBarcodeInfo",
                   Reply::json(200, opticalList({QJsonObject{{"Code", "CPRMLT"}, {"ProductId", "P-ADV"}, {"StoreId", 12}, {"StyleId", 901},
                                                             {"SalePrice", "0.00"}, {"Name", "Acconto"}}})));
        // The generator's id must turn up on the registered action as its VoucherGeneratorId, 5.
        server_.on("GET", odataPath + "VoucherGenerators", Reply::json(200, opticalList({QJsonObject{{"VoucherGeneratorId", 5}}})));
        serveEchoEngine(server_);
        server_.on("POST", enginePath + "Transaction/SaveShoppingCart", Reply::json(200, advanceSaveReply(0)));
        // An empty list means that the action is not yet on file, so it is posted, and the 201
        // accepts it. The tests of a failed registration replace both answers with ones that
        // remember what was filed.
        server_.on("GET", odataPath + "OrderActions", Reply::json(200, opticalList({})));
        server_.on("POST", odataPath + "OrderActions", Reply::json(201, "{}"));
        server_.on("POST", enginePath + "WorkOrder/SaveWorkOrder", Reply::json(200, opticalJson({{"ResultCode", 0}})));
    }

private Q_SLOTS:
    // Sets what the whole process shares and the tests need but do not change: the test seams, the
    // screens, the sale services, the matcher and the journal's directory. The directory must be
    // set here, before the first init(), because that one deletes the entries it finds.
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        installSaleServices();
        Storyboard::registerScreen<AdvanceStubScreen>(QStringLiteral("Main"), QStringLiteral("paymentViewController"));
        Storyboard::registerScreen<AdvanceStubScreen>(QStringLiteral("Main"), QStringLiteral("newPaymentViewController"));
        // Tells the return which screen on the stack is the order's. Without it the road back
        // would look for the app's own order screen, which is not on this stack.
        workorderreturn::setDetailMatcher([](const ViewController* screen) { return dynamic_cast<const AdvanceOrderScreen*>(screen); });
        QVERIFY(journal_.isValid());
        PendingSalesJournal::setDirectory(journal_.path());
    }
    void cleanupTestCase()
    {
        workorderreturn::setDetailMatcher({});
        PendingSalesJournal::setDirectory({});
    }
    void init()
    {
        // Store 12 and register 3 are the values the saved advance must carry, and the register
        // under which a receipt is looked up after a restart.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        opticalStore([](StoreSetup_Result& setup) { setup.advanceRequiredValue = 30; });
        AlertRecorder::instance().clear();
        nextNumber_ = 61;
        // The rule reads the member at each request and not when it is set, so resetting the
        // counter just above is enough to start every test at 61. A test that needs the number to
        // fail or to stay unanswered puts its own answer on the same path.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == advanceNumberPath; },
                          [this](const FakeHttpServer::Request&) {
                              return Reply::json(200, QByteArray(R"({"value":)") + QByteArray::number(nextNumber_++) + "}");
                          });
        // By default a look-up finds nothing on file, so an advance that is looked up gets sent.
        // The tests in which the first send did arrive serve the receipt instead.
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(0)));
        answerModifyTime(advanceModified);
        printer_ = std::make_shared<AdvanceScriptedPrinter>();
        // The lambda holds its own copy of the pointer. Assigning another printer to printer_
        // later does not change what the registry gives out, which is why useCopyPrinter()
        // registers again.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [p = printer_] { return p; });
        // The three settings are written before setupPrinter() reads them; written after it, they
        // would leave the printer as the previous test's cleanup() set it, switched off.
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
        UserDefaults::standard().setString(SettingsController::Keys::printerManufacturer, SettingsController::epsonIntelligent);
        SettingsController::shared().setupPrinter();
        // A fixed day, so that the date in the pending sale's text and the day under which a
        // given-up sale is noted are known beforehand, and a run around midnight cannot split
        // them.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 30)); });
        // A test that failed halfway can leave its entry behind. It would be offered at the next
        // simulated restart and break the check in appGoesDown() that the journal holds one entry.
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        // The notes of given-up sales are kept by day, and with the clock fixed all tests share
        // the same day. Left in place they would spoil the tests that expect a single one.
        QDir(givenupsales::directory()).removeRecursively();
    }
    void cleanup()
    {
        // The screens go before the state they read. The printer is switched off in the settings
        // and set up again before its registration is withdrawn, so the settings do not go on
        // holding this test's printer.
        window_.reset();
        StateController::shared().lotteryCode.reset();
        StateController::shared().contactFiscalCodeForTransaction.reset();
        // Some tests switch to Italian and may return early on a failure, so the language is put
        // back here and not at their end.
        Localization::setLanguage(QStringLiteral("en"));
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
        Clock::setSource({});
        StateController::shared()._workOrder.reset();
        flushEvents();
        // Each test's order starts with no confirmation sent.
        WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("OrderConfirmation"), advanceOrderId.toUpper()));
    }

    // An advance's card charge is noted with the order's number and customer, so that an advance
    // left while it was being paid is named by them after a restart.
    void anAdvancesCardChargeIsNotedWithItsOrderAndCustomer()
    {
        auto order = advanceOrder(100);
        order->OrderNumber = 27;
        order->contact->FirstName = QStringLiteral("Anna");
        order->contact->LastName = QStringLiteral("Neri");
        auto* screen = openAdvance(order);
        // Done before any payment is reported: the note alone must create the journal's entry,
        // marked as still being paid. The order's number and the customer's full name are then
        // read from the entry itself, since after a restart there is no order in memory to take
        // them from.
        QVERIFY(screen->noteCardCharge(CardChargeNote::sent(5000)));
        const QList<PendingSalesJournal::Entry> entries = PendingSalesJournal::entries();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().paying);
        QCOMPARE(entries.first().sale.value("orderNumber").toInteger(), 27);
        QCOMPARE(entries.first().sale.value("customer").toString(), "Anna Neri");
    }

    // ---- Amounts ----------------------------------------------------------------------------

    void proposalFromTheStoreAndTheKit_data()
    {
        // `store` is the percentage the store asks; the other columns are what the calculation
        // must give. The proposal is the percentage of what is left, in cents, raised to the next
        // multiple of 5: 30 % of 123.40 is 37.02, so 40.00. The minimum stays 0 unless a kit asks
        // for one.
        QTest::addColumn<std::shared_ptr<WorkOrder>>("order");
        QTest::addColumn<qint64>("store");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("recommended");
        QTest::addColumn<double>("minimum");
        QTest::newRow("30 % of 123.40, up to a multiple of 5") << advanceOrder(123.40) << qint64(30) << 123.40 << 40.0 << 0.0;
        QTest::newRow("30 % of 100") << advanceOrder(100) << qint64(30) << 100.0 << 30.0 << 0.0;
        // A request for all is kept to the cent: raised to a multiple of 5 it would be 125.00,
        // more than the order is worth.
        QTest::newRow("the whole, not rounded") << advanceOrder(123.41) << qint64(100) << 123.41 << 123.41 << 0.0;
        // A kit's percentage takes the place of the store's 30 % and also becomes the minimum, so
        // here nothing less than the whole can be paid.
        QTest::newRow("a kit asking all") << advanceOrder(123.41, {advanceRow(123.41, 1, {}, {}, false, 100)}) << qint64(30)
                                          << 123.41 << 123.41 << 123.41;
        // The last kit's 30 % wins over the first one's 50 % and the store's 20 %. It is taken of
        // the whole 100.00 left and not of the kit's own 50.00, which would give 15.00.
        QTest::newRow("the later kit counts") << advanceOrder(100, {advanceRow(50, 1, {}, {}, false, 50), advanceRow(50, 1, {}, {}, false, 30)})
                                              << qint64(20) << 100.0 << 30.0 << 30.0;
        QTest::newRow("nothing asked") << advanceOrder(80) << qint64(0) << 80.0 << 0.0 << 0.0;
        // Half of 3.00 is 1.50, raised to 5.00. The store's proposal is not held to what is left
        // at this point; the screen does that when it fills its field, which then shows 3.00.
        QTest::newRow("proposal above what is left") << advanceOrder(3) << qint64(50) << 3.0 << 5.0 << 0.0;
        // The same 5.00, but as a kit's minimum it is held to 3.00 already in the calculation.
        // Otherwise the customer would be asked for more than the order still costs, with no lower
        // amount allowed.
        QTest::newRow("a kit asking half of 3.00: held to what is left")
            << advanceOrder(3, {advanceRow(3, 1, {}, {}, false, 50)}) << qint64(30) << 3.0 << 3.0 << 3.0;
        // Half of 123.40 is 61.70, raised to 65.00. That is still below what is left, so it stands
        // both as the proposal and as the minimum.
        QTest::newRow("a kit asking half of 123.40: up to 65.00")
            << advanceOrder(123.40, {advanceRow(123.40, 1, {}, {}, false, 50)}) << qint64(30) << 123.40 << 65.0 << 65.0;
        // Half of the first row came, the others add nothing: a component, a row of nothing
        // ordered, a row with nothing delivered.
        QTest::newRow("delivered rows") << advanceOrder(300, {advanceRow(100, 2, 1), advanceRow(40, 1, 1, {}, true),
                                                              advanceRow(60, 0, 1), advanceRow(100, 1, 0)})
                                        << qint64(30) << 250.0 << 75.0 << 0.0;
        // Two delivered and one of them returned leaves one with the customer: half of 200.00 has
        // gone out and 100.00 is left to pay.
        QTest::newRow("returned half") << advanceOrder(200, {advanceRow(200, 2, 2, 1)}) << qint64(100) << 100.0 << 100.0 << 0.0;
        // In cents: one of three delivered leaves 66.67, never 66.666664.
        QTest::newRow("a third delivered") << advanceOrder(100, {advanceRow(100, 3, 1)}) << qint64(100) << 66.67 << 66.67 << 0.0;
        // 30 % of 66.67 is 20.001. It has to be brought to cents, 20.00, before it is raised to a
        // multiple of 5; raised as it stands it would jump to 25.00.
        QTest::newRow("a third delivered, 30 %") << advanceOrder(100, {advanceRow(100, 3, 1)}) << qint64(30) << 66.67 << 20.0
                                                 << 0.0;
        // The kit asks 100 %, so the proposal and the minimum are all that is left, 66.67, and the
        // store's 20 % has no say.
        QTest::newRow("a kit asking a third of 66.67") << advanceOrder(100, {advanceRow(100, 3, 1, {}, false, 100)}) << qint64(20)
                                                       << 66.67 << 66.67 << 66.67;
        // Half a cent goes up, to 10.01, and the proposal of the whole follows the rounded amount,
        // so the two cannot differ by a cent.
        QTest::newRow("10.005 left") << advanceOrder(10.005) << qint64(100) << 10.01 << 10.01 << 0.0;
        // A net that is not a number must end as 0 in all three values, so that it never reaches
        // the slider's range or the field.
        QTest::newRow("a net that is not a number") << advanceOrder(std::numeric_limits<double>::quiet_NaN()) << qint64(100)
                                                    << 0.0 << 0.0 << 0.0;
    }
    void proposalFromTheStoreAndTheKit()
    {
        QFETCH(std::shared_ptr<WorkOrder>, order);
        QFETCH(qint64, store);
        QFETCH(double, remaining);
        QFETCH(double, recommended);
        QFETCH(double, minimum);
        // The calculation is called without a screen, with the order and the store's percentage as
        // its only inputs. What the screen then makes of the values is checked in
        // theSliderAndTheFieldClamp().
        const auto values = PayAdvenceViewController::advanceValues(*order, store);
        QCOMPARE(values.remaining.amount(), remaining);
        QCOMPARE(values.recommended.amount(), recommended);
        QCOMPARE(values.minimum.amount(), minimum);
    }

    void theSliderAndTheFieldClamp()
    {
        // The store's 30 % from init() gives 37.02, so the screen must open on 40.00.
        auto* screen = openAdvance(advanceOrder(123.40));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("40.00"));
        grabToPng(window_.get(), QStringLiteral("advance-en"));
        // Typed above what is left: what is left; a third decimal is refused.
        screen->tfAdvancedPaymentSliderValue->setText(QStringLiteral("500"));
        // Called by hand because QLineEdit::setText() is a change made by the program and does not
        // send the signal of a user's edit, textEdited.
        screen->textFieldDidChange();
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("123.40"));
        QCOMPARE(screen->advancedPaymentSlider->value(), screen->advancedPaymentSlider->maximum());
        screen->tfAdvancedPaymentSliderValue->setText(QStringLiteral("12.5"));
        // The arguments are the place, the length replaced and the new text. A 5 put after "12.5"
        // gives "12.55", two decimals, and is let in; a 1 after "12.55" would make a third and is
        // refused.
        QVERIFY(screen->shouldChangeCharacters(4, 0, QStringLiteral("5")));
        screen->tfAdvancedPaymentSliderValue->setText(QStringLiteral("12.55"));
        QVERIFY(!screen->shouldChangeCharacters(5, 0, QStringLiteral("1")));
        // Typed or pasted, a third decimal or a blank does not get in.
        screen->tfAdvancedPaymentSliderValue->setFocus();
        screen->tfAdvancedPaymentSliderValue->selectAll();
        // Typed key by key, so the 9 alone is refused and 7.12 stays. The paste just below is
        // refused as a whole, although all the text was selected to be replaced.
        QTest::keyClicks(screen->tfAdvancedPaymentSliderValue, QStringLiteral("7.129"));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("7.12"));
        screen->tfAdvancedPaymentSliderValue->selectAll();
        screen->tfAdvancedPaymentSliderValue->insert(QStringLiteral(" 7"));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("7.12"));
        // The slider moved to a value in cents shows it; at its end, what is left exactly.
        screen->advancedPaymentSlider->setValue(3333);
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("33.33"));
        screen->advancedPaymentSlider->setValue(screen->advancedPaymentSlider->maximum());
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("123.40"));
        // The first order's screens must be gone before another advance is opened, as both would
        // share the one order in the state. `screen` points at nothing valid until it is assigned
        // again.
        window_.reset();
        flushEvents();

        // A kit's minimum holds the slider and the field.
        screen = openAdvance(advanceOrder(100, {advanceRow(100, 1, {}, {}, false, 50)}));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("50.00"));
        // 1000 is 10.00, below the kit's 50.00. The field must show the minimum and not the place
        // of the slider.
        screen->advancedPaymentSlider->setValue(1000);
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("50.00"));
        screen->tfAdvancedPaymentSliderValue->setText(QStringLiteral("20"));
        screen->textFieldDidChange();
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("50.00"));
        Localization::setLanguage(QStringLiteral("it"));
        window_.reset();
        flushEvents();
        screen = openAdvance(advanceOrder(3));
        // The proposal of 30 % of 3.00 comes to 5.00 and the field holds it to 3.00. The amount
        // keeps its decimal point in Italian too.
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("3.00"));
        grabToPng(window_.get(), QStringLiteral("advance-it"));
    }

    // A kit asking half: "1" typed, or the slider at its start, is raised to the minimum, never
    // past what is left; Pay asks that.
    void theKitMinimumIsHeldToWhatIsLeft_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("asked");
        // Half of 3.00 is raised to 5.00 and then held to 3.00; half of 123.40 is 61.70, raised to
        // 65.00. `shown` is the field's text after typing as well as after moving the slider, and
        // `asked` the amount Pay takes on.
        QTest::newRow("3.00 left") << 3.0 << "3.00" << 3.0;
        QTest::newRow("123.40 left") << 123.40 << "65.00" << 65.0;
    }
    void theKitMinimumIsHeldToWhatIsLeft()
    {
        QFETCH(double, left);
        QFETCH(QString, shown);
        QFETCH(double, asked);
        auto* screen = openAdvance(advanceOrder(left, {advanceRow(left, 1, {}, {}, false, 50)}));
        QLineEdit* field = screen->tfAdvancedPaymentSliderValue;
        field->setFocus();
        field->selectAll();
        // The amount is corrected while it is being typed, with no need to leave the field: one
        // key below the minimum already shows the minimum.
        QTest::keyClicks(field, QStringLiteral("1"));
        QCOMPARE(field->text(), shown);
        screen->advancedPaymentSlider->setValue(0);
        QCOMPARE(field->text(), shown);
        QVERIFY(clickButton(screen, QStringLiteral("payButton")));
        QTRY_VERIFY(dynamic_cast<AdvanceStubScreen*>(navigation_->topViewController()));
        const QList<ViewController*> stack = navigation_->viewControllers();
        QCOMPARE(stack.at(stack.size() - 2)->property("totalValueToPay").toDouble(), asked);
    }

    // One of three delivered on an order of 100.00: what is left, the slider's end, the field
    // and the amount the payment screens ask are 66.67.
    void aThirdDeliveredLeavesWholeCents()
    {
        // With the store asking 100 % the proposal is all that is left, so the field must open on
        // the same 66.67 as the slider's end.
        opticalStore([](StoreSetup_Result& setup) { setup.advanceRequiredValue = 100; });
        auto* screen = openAdvance(advanceOrder(100, {advanceRow(100, 3, 1)}));
        // Compared as whole cents. An amount kept as a fraction would show 66.67 in the field all
        // the same, and the difference would come out only in what is asked or saved.
        QCOMPARE(screen->remainingValueToPay.cents(), qint64(6667));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("66.67"));
        QCOMPARE(screen->advancedPaymentSlider->maximum(), 6667);
        screen->advancedPaymentSlider->setValue(2000);
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("20.00"));
        screen->advancedPaymentSlider->setValue(screen->advancedPaymentSlider->maximum());
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("66.67"));
        QVERIFY(clickButton(screen, QStringLiteral("payButton")));
        QTRY_VERIFY(dynamic_cast<AdvanceStubScreen*>(navigation_->topViewController()));
        // The amount is on the order as soon as Pay is tapped, before any payment is made. That is
        // why the roads that give the advance up have to put the earlier value back.
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(66.67));
        const QList<ViewController*> stack = navigation_->viewControllers();
        QCOMPARE(stack.last()->property("remainingValueToPay").toDouble(), 66.67);
        QCOMPARE(stack.at(stack.size() - 2)->property("totalValueToPay").toDouble(), 66.67);
    }

    // A confirmation whose answer was lost is told as maybe done; the next tap reads the order
    // first: found confirmed (SaleState 2) it is not sent again.
    void nothingToPayConfirmsTheOrder_data()
    {
        // `reply` is the answer to the first confirmation, empty for a connection closed without
        // one. `back` tells whether the first tap already returns to the order, and
        // `confirmations` counts the requests over both taps: 1 when the order is found confirmed,
        // 2 when it is found still new.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("filedState"); // the order as the back office then files it; 0: not read
        QTest::addColumn<int>("confirmations");
        const QString failed = localized("Could not save the transaction, check your connection and try again later.");
        QTest::newRow("confirmed") << QByteArray(R"({"value":true})") << true << QString() << 0 << 1;
        QTest::newRow("refused") << QByteArray(R"({"value":false})") << false << failed << 0 << 1;
        QTest::newRow("no answer, found confirmed") << QByteArray() << false << localized("OrderConfirmationOutcomeUnknown")
                                                    << 2 << 1;
        QTest::newRow("no answer, found still new") << QByteArray() << false << localized("OrderConfirmationOutcomeUnknown")
                                                    << 1 << 2;
    }
    void nothingToPayConfirmsTheOrder()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, back);
        QFETCH(QString, told);
        QFETCH(int, filedState);
        QFETCH(int, confirmations);
        const QByteArray confirmPath = odataPath + "ConfirmOrderAndDetails";
        server_.onRequest([confirmPath](const FakeHttpServer::Request& r) { return r.path == confirmPath; },
                          [this, confirmPath, reply](const FakeHttpServer::Request&) {
                              // The request being answered is already in the server's list, so the
                              // first one counts 1 and gets the scripted reply, while a second
                              // gets a plain success.
                              if (requestsTo(confirmPath) > 1)
                                  return Reply::json(200, R"({"value":true})");
                              return reply.isEmpty() ? Reply::closeWithoutAnswer() : Reply::json(200, reply);
                          });
        auto* screen = openAdvance(advanceOrder(100));
        // An empty field counts as nothing to pay. Pay then writes 0 in it and confirms the order
        // straight away, without opening the payment screens.
        screen->tfAdvancedPaymentSliderValue->clear();
        QVERIFY(clickButton(screen, QStringLiteral("payButton")));
        QCOMPARE(screen->tfAdvancedPaymentSliderValue->text(), QStringLiteral("0"));
        QVERIFY(server_.waitForRequestTo(confirmPath));
        if (back) {
            QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        } else {
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Warning"));
            QCOMPARE(AlertRecorder::instance().last().message, told);
            // On a failure the staff stay on the advance, where they can tap Pay again.
            QCOMPARE(navigation_->topViewController(), static_cast<ViewController*>(screen));
        }
        if (filedState) {
            // The second tap starts here. The alert is closed first, and the whole order is served
            // in place of the bare change time, because the app now reads the order's state before
            // it decides whether to confirm again.
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
            QJsonObject stored = toJSONObject(*advanceOrder(100));
            stored["SaleState"] = filedState;
            server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({stored})));
            QVERIFY(clickButton(screen, QStringLiteral("payButton")));
            QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        }
        QCOMPARE(requestsTo(confirmPath), confirmations);
    }

    // ---- The slip ---------------------------------------------------------------------------------

    void aSlipAdvanceIsJournalledPrintedOnceAndSaved()
    {
        auto* screen = openAdvance(advanceOrder(123.40));
        // The modification time is held back: by then the advance is in the journal.
        WorkOrder stamp;
        stamp.ModifyTime = advanceModified;
        // Held until released, which stops the road between the journal and the rest. With one
        // request held, the entry must already be there: a stop while the order is being checked
        // must not lose the payment.
        server_.on("GET", odataPath + "Orders",
                   Reply::json(200, opticalList({QJsonObject{{"ModifyTime", toJSONObject(stamp).value("ModifyTime")}}})).hold());
        // One refusal; the list is then empty and the Retry prints.
        printer_->results = {PrintResult::NotPrinted};
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(40));
        QTRY_COMPARE(server_.heldCount(), 1);
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QCOMPARE(PendingSalesJournal::entries().first().kind, PayAdvenceViewController::journalKind);
        QVERIFY(server_.releaseHeld());

        // Printer 0, then 1: the slip prints once.
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        // The slip comes before the save: as long as it is not printed nothing may be sent, and
        // after the Retry exactly one save goes out.
        QCOMPARE(requestsTo(advanceSlipSavePath), 0);
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(printer_->calls, (QStringList{"slip", "slip"}));
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(40));
        const auto saved = server_.waitForRequestTo(advanceSlipSavePath);
        const QJsonObject body = QJsonDocument::fromJson(saved->body).object();
        // The slip is saved as a sale on the order, without the order's rows. TotalAmount is the
        // order's 123.40, VoucherValue the advance of 40.00 and RestValue the change of 10.00, not
        // what is still owed.
        QVERIFY(body.value("OrderDetail").toArray().isEmpty());
        const QJsonObject sale = body.value("OrderSale").toObject();
        QCOMPARE(sale.value("ActionType").toString(), QStringLiteral("RA1"));
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(sale.value("TransactionSign").toInteger(), 1);
        QCOMPARE(sale.value("StoreId").toInteger(), 12);
        QCOMPARE(sale.value("CashRegister").toInteger(), 3);
        QCOMPARE(sale.value("ContactFiscalCode").toString(), QStringLiteral("RSSNNA80A41F205X"));
        QCOMPARE(sale.value("TotalAmount").toVariant().toDouble(), 123.40);
        QCOMPARE(sale.value("VoucherValue").toVariant().toDouble(), 40.0);
        QCOMPARE(sale.value("RestValue").toVariant().toDouble(), 10.0);
        // In Italy the sale carries no time of its own.
        QVERIFY(sale.value("TransactionTime").isNull() || sale.value("TransactionTime").isUndefined());
    }

    // Stopped after its payments for good (the order changed, its save refused and given up),
    // the advance names each payment with how its money goes back (a card reversed at the
    // terminal, cash less its change handed back from the drawer) and the slip (by the number it
    // is headed with) or receipt that came out; the day close's note keeps all of it, with the
    // order's number.
    void stopsAfterPaymentNameWhatWasPaid_data()
    {
        QTest::addColumn<QString>("fault");
        // The save's result code, and what the refusal tells.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("payment"); // its type's code and category
        QTest::addColumn<QString>("paid");    // the payment told, with how its money goes back
        QTest::addColumn<QString>("document"); // the document that came out, as told
        const QString card = QStringLiteral("POS 40.00 to reverse at the terminal");
        const QString slip = QStringLiteral("Its advance slip “ADVANCE NR. 61” was printed.");
        // A changed order stops the advance before it gets a number or a slip, so nothing is told
        // as printed and the give-up text has no number in it.
        QTest::newRow("order changed") << "changed" << 0 << "" << "POS EFT" << card << "";
        QTest::newRow("save refused, given up") << "refused" << 3 << "Refused" << "POS EFT" << card << slip;
        // The message and its details read as two sentences.
        QTest::newRow("save refused with its details, given up") << "refused" << 2 << "Refused. by rule 4" << "POS EFT" << card << slip;
        // 50.00 taken, 10.00 given back: the drawer holds 40.00.
        QTest::newRow("paid in cash with change, its save refused, given up")
            << "refused" << 3 << "Refused" << "CASH CASH" << "CASH 40.00 to hand back from the drawer" << slip;
        // A receipt is named by the fiscal number that the printer gave, 77, and not by the
        // transaction number 61 that names a slip.
        QTest::newRow("a multi-use advance's receipt out, its save refused, given up")
            << "receipt refused" << 3 << "Refused" << "POS EFT" << card << localized("GiveUpReceiptStays").arg(" 77");
    }
    void stopsAfterPaymentNameWhatWasPaid()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, told);
        QFETCH(QString, payment);
        QFETCH(QString, paid);
        QFETCH(QString, document);
        const bool receipt = fault == QLatin1String("receipt refused");
        if (receipt) {
            serveMultiUse();
            // Must follow serveMultiUse(), which puts an accepting answer on the same path.
            server_.on("POST", enginePath + "Transaction/SaveShoppingCart", Reply::json(200, advanceSaveReply(code)));
        }
        auto order = advanceOrder(123.40);
        // An advance paid earlier. Once the new one is given up, the order must show 15 again and
        // not the 40 that Pay wrote on it.
        order->AdvancePayedValue = 15;
        order->OrderNumber = 27;
        auto* screen = openAdvance(order);
        // Changed after the screen was opened, so the order in memory carries the old time and the
        // check after the payments finds the newer one.
        if (fault == QLatin1String("changed"))
            answerModifyTime(advanceModified.addSecs(60));
        if (fault == QLatin1String("refused"))
            server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(code)));
        const bool cash = payment.startsWith(QLatin1String("CASH"));
        // The payment column holds code and category with a blank between. The cash case hands
        // over 50 and takes 10 back, the card case is exact, so both have 40.00 to return.
        pay(screen, QStringLiteral("40"), {advancePayment(cash ? 50 : 40, payment.section(' ', 0, 0), payment.section(' ', 1))},
            cash ? 50 : 40, cash ? 10 : 0);
        // A changed order cannot be tried again, so it is told with OK alone. A refused save can,
        // and is given up only through two taps: the first asks, and until the second the journal
        // keeps the entry and the day's notes stay empty.
        if (fault == QLatin1String("changed")) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChanged"));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        } else {
            // Never a plain OK: given up only when confirmed, told what came out and what was paid.
            QTRY_COMPARE(AlertRecorder::instance().last().message, told);
            QCOMPARE(AlertRecorder::instance().last().actionTitles,
                     (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
            QCOMPARE(AlertRecorder::instance().last().message, QStringList({localized("PendingSaleGiveUpQuestion").arg(61), document,
                                                                            localized("GiveUpPaid").arg(paid)})
                                                                   .join("\n\n"));
            QVERIFY(!PendingSalesJournal::entries().isEmpty());
            QVERIFY(givenupsales::of(Clock::now().date()).isEmpty());
            QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
        }
        // Numbered or not, the sale given up names what it took, and what came out.
        QStringList givenUp{fault == QLatin1String("changed") ? localized("GivenUpPaidUnnumbered").arg(paid)
                                                              : localized("GivenUpPaid").arg("61", paid)};
        if (!document.isEmpty())
            givenUp << document;
        QTRY_COMPARE(AlertRecorder::instance().last().message, givenUp.join("\n\n"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(15));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        // The give-up must leave no further trace: what was printed and sent before it, one
        // document and one save, or nothing at all for a changed order, is not repeated.
        QCOMPARE(printer_->calls.size(), fault == QLatin1String("changed") ? 0 : 1);
        QCOMPARE(requestsTo(receipt ? enginePath + "Transaction/SaveShoppingCart" : advanceSlipSavePath),
                 fault == QLatin1String("changed") ? 0 : 1);
        // The day close names it: the order's advance, what came out, how each payment goes back.
        const QList<givenupsales::Sale> given = givenupsales::of(Clock::now().date());
        // The note is read back through the same functions that word it for the day close, so the
        // payments and the document must read there as they did in the alerts.
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().transactionNumber, fault == QLatin1String("changed") ? std::optional<qint64>() : std::optional<qint64>(61));
        QCOMPARE(givenupsales::told(given.first().payments, false), QStringList{paid});
        QCOMPARE(givenupsales::documentOutText(given.first().document, given.first().documentNumber), document);
        QCOMPARE(given.first().orderSale, givenupsales::OrderSale::Advance);
        QCOMPARE(given.first().orderNumber, qint64(27));
    }

    // "No network connection!" (its number), or a multi-use advance's receipt refused by the
    // printer: Cancel keeps the paid advance (its card payment too, which is no one's to record
    // by hand) for the next login, which closes it from its payments, or prints its receipt,
    // and saves it once.
    void cancelKeepsThePaidAdvanceForTheNextLogin_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("prints");
        // `prints` covers both runs. Without a number no slip was tried before Cancel, so there is
        // one; the refused receipt was tried once and is printed again after the login, so there
        // are two.
        QTest::newRow("no transaction number") << "number" << "Check your internet settings and try again" << "Close the sale"
                                               << QStringList{"slip"};
        QTest::newRow("receipt refused by the printer") << "print" << "Check printer is available" << "Print and send"
                                                        << QStringList{"receipt", "receipt"};
    }
    void cancelKeepsThePaidAdvanceForTheNextLogin()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, offered);
        QFETCH(QStringList, prints);
        const bool receipt = fault == QLatin1String("print");
        if (receipt) {
            serveMultiUse();
            printer_->results = {PrintResult::NotPrinted};
        } else {
            server_.on("GET", advanceNumberPath, Reply::withStatus(500, "down"));
        }
        auto order = advanceOrder(123.40);
        // The earlier advance again. Cancel puts it back on the order in memory although the new
        // one stays paid in the journal, so the two differ until the advance is finished.
        order->AdvancePayedValue = 15;
        auto* screen = openAdvance(order);
        pay(screen, QStringLiteral("40"), {advancePayment(40, "POS", "EFT")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().message, advanceKeptText(qPrintable(message)));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        // The count is taken before the tap, and after the return it must be the same: Cancel may
        // not raise a further alert, such as one asking to record a card payment by hand.
        const int told = AlertRecorder::instance().count();
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), told);
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(15));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        // The sum of both saves, so that one line holds for the slip and for the receipt.
        QCOMPARE(requestsTo(advanceSlipSavePath) + requestsTo(enginePath + "Transaction/SaveShoppingCart"), 0);
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        // Drops the requests of the first run so that the counts below tell the new run's alone.
        // The answers set earlier stay in force; here the save's answer from init() is still
        // relied on.
        server_.clear();
        server_.on("GET", advanceNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        server_.on("GET", odataPath + "OrderDetails", Reply::json(200, opticalList({})));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized(offered)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(printer_->calls, prints);
        const QByteArray savePath = receipt ? enginePath + "Transaction/SaveShoppingCart" : advanceSlipSavePath;
        QCOMPARE(requestsTo(savePath), 1);
        const QJsonObject saved = QJsonDocument::fromJson(server_.waitForRequestTo(savePath)->body).object();
        // The two bodies differ in shape: a receipt's cart has the number at the top, a slip has
        // it inside OrderSale.
        QCOMPARE((receipt ? saved : saved.value("OrderSale").toObject()).value("TransactionNumber").toInteger(), 61);
        if (receipt)
            QCOMPARE(saved.value("ReceiptFiscalNumber").toInteger(), 77);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The order's change time unread (a 500) says nothing of the order: the paid advance is
    // told with Retry, which goes on once it reads; Cancel keeps it for the next login.
    void anUnreadChangeTimeKeepsThePaidAdvance_data()
    {
        QTest::addColumn<bool>("retried");
        QTest::newRow("retried") << true;
        QTest::newRow("cancelled") << false;
    }
    void anUnreadChangeTimeKeepsThePaidAdvance()
    {
        QFETCH(bool, retried);
        auto order = advanceOrder(123.40);
        order->AdvancePayedValue = 15;
        auto* screen = openAdvance(order);
        // Set after the screen is open, so that the failure meets the check made after the
        // payments. The alert must offer Retry and not end the advance, as a time known to have
        // changed does.
        server_.on("GET", odataPath + "Orders", Reply::withStatus(500, "down"));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "POS", "EFT")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OrderChangeTimeNotRead"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        if (retried) {
            answerModifyTime(advanceModified);
            QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
            QTRY_COMPARE(requestsTo(advanceSlipSavePath), 1);
            QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        } else {
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
            // Nothing visible marks that a save was not sent, so the test leaves a little time in
            // which a wrong one could go out before it counts.
            QTest::qWait(50);
            QCOMPARE(requestsTo(advanceSlipSavePath), 0);
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
        }
    }

    // Cancel on a slip that did not print only closes the alert: the advance stays paid and
    // pending (in the journal, the new advance on the order), and a new confirmation of its
    // payments prints it and saves it once.
    void cancelOnAFailedSlipPrintKeepsTheAdvancePending()
    {
        auto order = advanceOrder(123.40);
        order->AdvancePayedValue = 15;
        auto* screen = openAdvance(order);
        printer_->results = {PrintResult::NotPrinted};
        pay(screen, QStringLiteral("40"), {advancePayment(40, "POS", "EFT")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        flushEvents();
        QVERIFY(!AlertRecorder::instance().openAlert());
        // The payment screen is still on top. Cancel after a slip that did not print does not lead
        // back to the order, unlike Cancel when the number could not be had, and the order keeps
        // 40 and not the earlier 15.
        QVERIFY(dynamic_cast<AdvanceStubScreen*>(navigation_->topViewController()));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(40));
        QCOMPARE(requestsTo(advanceSlipSavePath), 0);

        // Reporting the payments again takes up the same advance. The single request for a number
        // below proves it: a new advance would have asked for a second one, and the first payment
        // would be left in the journal on its own.
        screen->paymentsCompleted({advancePayment(40, "POS", "EFT")}, 40, 0, 40, 0);
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(printer_->calls, (QStringList{"slip", "slip"}));
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QCOMPARE(requestsTo(advanceNumberPath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QCOMPARE(StateController::shared()._workOrder->AdvancePayedValue, std::optional<double>(40));
    }

    void aRetriedSaveLooksTheAdvanceUpFirst_data()
    {
        // `receipts` is what the look-up finds, empty meaning that it fails. `saves` counts the
        // sends over both tries, so 1 with `done` means found and not sent again, and 1 without it
        // means that nothing was sent because the look-up could not tell.
        QTest::addColumn<QByteArray>("receipts");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("done");
        // Matches the advance in its number 61, its register 3, its amount of 40.00 and its sign.
        const QByteArray found = opticalJson({{"value", QJsonArray{QJsonObject{{"ReceiptId", advanceSavedId}, {"ReceiptNumber", 61},
                                                                              {"CashRegister", 3}, {"TotalAmount", "40.00"},
                                                                              {"TransactionSign", 1}}}}});
        QTest::addColumn<bool>("silent");
        QTest::newRow("the first send arrived") << found << 1 << true << false;
        QTest::newRow("not there: sent again") << QByteArray(R"({"value":[]})") << 2 << true << false;
        QTest::newRow("receipts unreadable: nothing sent") << QByteArray() << 1 << false << false;
        QTest::newRow("back office silent, not there: sent again") << QByteArray(R"({"value":[]})") << 2 << true << true;
    }
    void aRetriedSaveLooksTheAdvanceUpFirst()
    {
        QFETCH(QByteArray, receipts);
        QFETCH(int, saves);
        QFETCH(bool, done);
        QFETCH(bool, silent);
        // The back office drops the connection after the body of the first save, or never answers.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == advanceSlipSavePath && r.connection > 0; },
                          [this, silent](const FakeHttpServer::Request&) {
                              // The current request is already counted, so only the first save
                              // loses its answer and every later one is accepted.
                              if (requestsTo(advanceSlipSavePath) > 1)
                                  return Reply::json(200, advanceSaveReply(0));
                              return silent ? Reply::neverAnswer() : Reply::closeWithoutAnswer();
                          });
        server_.on("GET", advanceReceiptsPath, receipts.isEmpty() ? Reply::withStatus(500, "down") : Reply::json(200, receipts));
        auto* screen = openAdvance(advanceOrder(123.40));
        // Short enough to keep the test quick, long enough for a loaded machine's other answers.
        StateController::setTimeoutLimit(silent ? std::optional(std::chrono::milliseconds(1500)) : std::nullopt);
        const auto restore = qScopeGuard([] { StateController::setTimeoutLimit(std::nullopt); });
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("Could not save the transaction, check your connection and try again later."));
        const QByteArray firstBody = server_.waitForRequestTo(advanceSlipSavePath)->body;
        // Never a success: the user is told and the paid advance stays in the journal.
        QVERIFY(!dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        QVERIFY(server_.waitForRequestTo(advanceReceiptsPath));
        if (done) {
            QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
            QVERIFY(PendingSalesJournal::entries().isEmpty());
        } else {
            // The second failure has the same text as the first, so comparing the message alone
            // would pass on the old alert. The count shows that a new one was raised.
            QTRY_COMPARE(AlertRecorder::instance().count(), 2);
            QCOMPARE(AlertRecorder::instance().last().message,
                     localized("Could not save the transaction, check your connection and try again later."));
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
        }
        QCOMPARE(requestsTo(advanceSlipSavePath), saves);
        // The slip was out before the first save, so the Retry has only the save to repeat,
        // whatever the look-up found.
        QCOMPARE(printer_->calls, QStringList{"slip"});
        // A second send is the same record.
        if (saves == 2) {
            QList<QByteArray> bodies;
            for (const auto& request : server_.requests())
                if (request.path == advanceSlipSavePath)
                    bodies << request.body;
            // Compared byte by byte: a second send that differed in its id or its time could be
            // filed as another advance.
            QCOMPARE(bodies.last(), firstBody);
        }
    }

    // ---- The multi-use voucher receipt -------------------------------------------------------------

    void anUnansweredReceiptIsResolvedNotPrintedTwice()
    {
        serveMultiUse();
        // The receipt went out, its answer never came.
        printer_->results = {PrintResult::NoReply};
        printer_->comesOutUnanswered = true;
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        // Sent and never answered: told that it may have come out.
        QTRY_COMPARE(AlertRecorder::instance().last().title + AlertRecorder::instance().last().message,
                     localized("ReceiptMayBePrinted") + advanceKeptText("Check printer is available"));
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        // The counter moved: it came out, and is saved without printing it again.
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        // One job in the list, although Retry was tapped: the takings went from 500 to 540, which
        // settles the doubt without asking the staff.
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        const auto saved = server_.waitForRequestTo(enginePath + "Transaction/SaveShoppingCart");
        QVERIFY(saved);
        const QJsonObject body = QJsonDocument::fromJson(saved->body).object();
        QCOMPARE(body.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(body.value("OrderId").toString().toUpper(), advanceOrderId);
        const auto order = StateController::shared()._workOrder;
        QCOMPARE(order->OrderAction.size(), 1);
        // The order's first advance is registered as "RA1", with the id that the save answered,
        // the amount paid and the generator's id.
        QCOMPARE(order->OrderAction.first()->ActionType, std::optional<QString>(QStringLiteral("RA1")));
        QCOMPARE(order->OrderAction.first()->ReceiptId, std::optional<QString>(advanceSavedId));
        QCOMPARE(order->OrderAction.first()->VoucherValue, std::optional<double>(40));
        QCOMPARE(order->OrderAction.first()->VoucherGeneratorId, std::optional<qint64>(5));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A further advance on an order not yet confirmed: "RAN", numbered after the largest index;
    // the back office lacks the action, which is created; the order is saved, then confirmed.
    void aFurtherAdvanceIsRegisteredOnTheOrder()
    {
        serveMultiUse();
        server_.on("GET", odataPath + "ConfirmOrderAndDetails", Reply::json(200, R"({"value":true})"));
        auto order = advanceOrder(123.40);
        order->SaleState = 1;
        // The last index kept on the order, 2, is behind the action's own 4. The new action must
        // get 5, one more than the larger of the two, and the order's last index must follow it.
        order->LastActionIndex = 2;
        auto first = std::make_shared<WorkOrderAction>();
        first->ActionType = QStringLiteral("RA1");
        first->ActionState = 1;
        first->ActionIndex = 4;
        first->VoucherValue = 20;
        order->OrderAction.append(first);
        auto* screen = openAdvance(order);
        pay(screen, QStringLiteral("30"), {advancePayment(30, "CASH", "CASH")}, 30);
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        const auto shared = StateController::shared()._workOrder;
        QCOMPARE(shared->OrderAction.size(), 2);
        const auto added = shared->OrderAction.last();
        QCOMPARE(added->ActionType, std::optional<QString>(QStringLiteral("RAN")));
        QCOMPARE(added->ActionIndex, std::optional<qint64>(5));
        QCOMPARE(shared->LastActionIndex, std::optional<qint64>(5));
        // The action's Amount is the order's net, 123.40, and not the 30.00 paid.
        QCOMPARE(added->Amount, std::optional<double>(123.40));
        QCOMPARE(shared->SaleState, qint64(2));
        // Two requests on this path: the look-up that finds no such action, and the post that
        // creates it.
        QCOMPARE(requestsTo(odataPath + "OrderActions"), 2);
        QCOMPARE(requestsTo(enginePath + "WorkOrder/SaveWorkOrder"), 1);
        QCOMPARE(requestsTo(odataPath + "ConfirmOrderAndDetails"), 1);
        QCOMPARE(printer_->calls, QStringList{"receipt"});
    }

    // The receipt saved, its action's registration fails once: the user is told the refusal's
    // own reason (or the connection), and OK registers it again, the action looked up first:
    // one filed (refused save of the order, lost answer) is not posted a second time.
    void aFailedRegistrationIsToldAndNotPostedTwice_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("saves");
        // `posts` and `saves` count both tries. A refused action is posted twice and the order
        // saved once; with the order's save refused the action is already on file, so 1 and 2;
        // with the action's answer lost the second look-up finds it, so 1 and 1.
        QTest::newRow("action refused with its reason") << "action refused" << "Azione non valida" << 2 << 1;
        QTest::newRow("order save refused by its code") << "save refused" << "Ordine bloccato" << 1 << 2;
        QTest::newRow("action's answer lost")
            << "action lost" << "Could not save the transaction, check your connection and try again later." << 1 << 1;
    }
    void aFailedRegistrationIsToldAndNotPostedTwice()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(int, posts);
        QFETCH(int, saves);
        serveMultiUse();
        const QByteArray actionsPath = odataPath + "OrderActions";
        const QByteArray orderSavePath = enginePath + "WorkOrder/SaveWorkOrder";
        // The back office files an action it was given (a lost answer too) and lists it.
        auto filed = std::make_shared<bool>(false);
        auto actionPosts = std::make_shared<int>(0);
        auto orderSaves = std::make_shared<int>(0);
        server_.onRequest([actionsPath](const FakeHttpServer::Request& r) { return r.method == "GET" && r.path == actionsPath; },
                          [filed](const FakeHttpServer::Request&) {
                              return Reply::json(200, *filed ? opticalList({QJsonObject{{"OrderActionId", "x"}}}) : opticalList({}));
                          });
        server_.onRequest([actionsPath](const FakeHttpServer::Request& r) { return r.method == "POST" && r.path == actionsPath; },
                          [filed, fault, actionPosts](const FakeHttpServer::Request&) {
                              // The first post is refused before anything is filed, or filed and
                              // then left without an answer. That difference is what the look-up
                              // before the second try has to find out.
                              const bool first = ++*actionPosts == 1;
                              if (first && fault == QLatin1String("action refused"))
                                  return Reply::json(400, R"({"Message":"Azione non valida"})");
                              *filed = true;
                              return first && fault == QLatin1String("action lost") ? Reply::closeWithoutAnswer()
                                                                                   : Reply::json(201, "{}");
                          });
        server_.onRequest([orderSavePath](const FakeHttpServer::Request& r) { return r.path == orderSavePath; },
                          [fault, orderSaves](const FakeHttpServer::Request&) {
                              // The counter goes up only in the case that refuses the order's
                              // save; in the others the first condition is false and each save is
                              // accepted.
                              if (fault == QLatin1String("save refused") && ++*orderSaves == 1)
                                  return Reply::json(200, opticalJson({{"ResultCode", 1}, {"ResultMessage", "Ordine bloccato"}}));
                              return Reply::json(200, opticalJson({{"ResultCode", 0}}));
                          });
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized(told));
        QVERIFY(!dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        // OK is not the end here: it starts the registration again, and the screen returns to the
        // order only when that is done.
        QVERIFY(AlertRecorder::instance().tap(Util::kOkTitle));
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        // requestsTo() would count the look-ups on this path too, so the posts are picked out by
        // their method.
        int posted = 0;
        for (const auto& request : server_.requests())
            posted += request.method == "POST" && request.path == actionsPath ? 1 : 0;
        QCOMPARE(posted, posts);
        QCOMPARE(requestsTo(orderSavePath), saves);
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The order's save refused after the screen was left: told by a notice on the screen
    // showing then, with the back office's reason.
    void aRegistrationRefusedAfterLeavingIsToldByANotice()
    {
        serveMultiUse();
        // Held until the staff have left the screen. By then the receipt is printed and saved;
        // only the order's own save is waiting.
        server_.on("POST", enginePath + "WorkOrder/SaveWorkOrder",
                   Reply::json(200, opticalJson({{"ResultCode", 1}, {"ResultMessage", "Ordine bloccato"}})).hold());
        auto order = advanceOrder(123.40);
        auto* screen = openAdvance(order);
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QTRY_COMPARE(server_.heldCount(), 1);
        navigation_->popToRootViewController(false);
        flushEvents();
        // Emptied after leaving, so that the single alert counted below is the one caused by the
        // late answer.
        AlertRecorder::instance().clear();
        QVERIFY(server_.releaseHeld());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        const auto notice = AlertRecorder::instance().last();
        QVERIFY(notice.isNotice());
        QCOMPARE(notice.title, localized("AdvanceActionNotRegistered").arg(order->OrderNumber));
        QCOMPARE(notice.message, QStringLiteral("Ordine bloccato"));
    }

    // The order's confirmation (nothing to pay) answered once the staff had left the advance:
    // told by a notice naming the order over the screen showing then, with what came back.
    void aConfirmationAnsweredAfterLeavingIsToldByANotice_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << QByteArray(R"({"value":false})") << localized("WriteRefused");
        QTest::newRow("a cut answer") << QByteArray() << localized("WriteAnswerLost");
    }
    void aConfirmationAnsweredAfterLeavingIsToldByANotice()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, reason);
        const QByteArray confirmPath = odataPath + "ConfirmOrderAndDetails";
        server_.onRequest([confirmPath](const FakeHttpServer::Request& r) { return r.path == confirmPath; },
                          [answer](const FakeHttpServer::Request&) {
                              // The cut answer promises 20 bytes and ends after the first few, so
                              // the status has arrived but the outcome is unreadable. It must be
                              // told as lost and not as refused.
                              return answer.isEmpty() ? Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"va").hold()
                                                      : Reply::json(200, answer).hold();
                          });
        auto order = advanceOrder(100);
        order->OrderNumber = 27;
        auto* screen = openAdvance(order);
        screen->tfAdvancedPaymentSliderValue->clear();
        QVERIFY(clickButton(screen, QStringLiteral("payButton")));
        QTRY_COMPARE(server_.heldCount(), 1);
        navigation_->popToRootViewController(false);
        flushEvents();
        AlertRecorder::instance().clear();
        QVERIFY(server_.releaseHeld());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        // Another round of events, then the count again: the late answer may be told once and not
        // a second time.
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), 1);
        const auto notice = AlertRecorder::instance().last();
        QVERIFY(notice.isNotice());
        QCOMPARE(notice.title, localized("OrderNotConfirmed").arg(27));
        QCOMPARE(notice.message, reason);
    }

    void receiptFaultsPrintItAtMostOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("prints");
        QTest::addColumn<qint64>("receiptNumber");
        // The counter stays at 500 in these cases and proves nothing, so the staff are asked.
        // After No the receipt is printed again and brings the number 77; after Yes it is not, and
        // is saved with 0. With the printer held the first try never reaches it, so the Retry
        // makes the only print.
        QTest::newRow("unanswered, not out: No prints it again") << "unanswered" << "No" << 2 << qint64(77);
        QTest::newRow("unanswered, not out: Yes saves without numbers") << "unanswered" << "Yes" << 1 << qint64(0);
        QTest::newRow("a cart sale's print holds the printer") << "held" << "" << 1 << qint64(77);
    }
    void receiptFaultsPrintItAtMostOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QString, answer);
        QFETCH(int, prints);
        QFETCH(qint64, receiptNumber);
        serveMultiUse();
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        // Takes the printer as a cart's sale would while it prints. The advance must then not send
        // its receipt at all, and can tell it as not printed without doubt.
        if (fault == QLatin1String("held"))
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        else
            printer_->results = {PrintResult::NoReply};
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().title,
                     localized(fault == QLatin1String("held") ? "Receipt not printed!" : "ReceiptMayBePrinted"));
        QCOMPARE(printer_->calls.size(), fault == QLatin1String("held") ? 0 : 1);
        // The hold ends before the Retry is tapped. Resetting an empty pointer does nothing, so
        // the line serves the other cases too.
        cartHold.reset();
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        if (!answer.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("Did the receipt come out of the printer?"));
            QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        }
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(printer_->calls.size(), prints);
        const auto saved = server_.waitForRequestTo(enginePath + "Transaction/SaveShoppingCart");
        QVERIFY(saved);
        QCOMPARE(QJsonDocument::fromJson(saved->body).object().value("ReceiptFiscalNumber").toInteger(), receiptNumber);
        QCOMPARE(requestsTo(enginePath + "Transaction/SaveShoppingCart"), 1);
    }

    // The alerts of a paid order's sale left unfinished, drawn as the staff see them in both
    // languages (pictures to look at: every line whole, the buttons in the till's language):
    // a failed step whose Cancel keeps it, the payment types unread at the login, the give-up
    // question naming the voucher to restore, the voucher named after a give-up, the order's
    // confirmation not done after its screen left, the slip that may not have come out, and the
    // paid advance kept unfinished met by a new payment of its order.
    void theUnfinishedSaleAlertsShowWholeInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void theUnfinishedSaleAlertsShowWholeInBothLanguages()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // A slip advance whose slip may not have come out, as the journal keeps it.
        PendingSalesJournal::Entry entry;
        // Written by hand to get the state in doubt directly: `printSent` true with `printed`
        // false is a slip that went to the printer and whose outcome is unknown. A normal run
        // would need a printer that does not answer and a stop of the app.
        entry.id = PendingSalesJournal::newId();
        entry.kind = PayAdvenceViewController::journalKind;
        entry.paidAt = Clock::now();
        entry.record = toJSONObject(*PayAdvenceViewController::slipRecord(*advanceOrder(123.40), {}, 50, 0, 61));
        entry.sale = QJsonObject{{"advance", "slip"}, {"orderId", advanceOrderId}, {"amount", 50.0}, {"totalPayed", 50.0},
                                 {"change", 0.0}, {"payments", QJsonArray()}, {"printed", false}, {"printSent", true},
                                 {"transactionNumber", 61.0}};
        QVERIFY(PendingSalesJournal::write(entry));
        auto* screen = openAdvance(advanceOrder(123.40));
        // The recorder only keeps the alerts' texts, so the real presenter is put in for the
        // pictures. The scope guard brings the recorder back on every way out, as the other tests
        // depend on it.
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        const auto restore = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
        const auto nothing = [] {};
        // Checks that the alert is shown with just these buttons, takes its picture under a name
        // ending in the language, and closes it so that the next one stands alone. A failed check
        // leaves only the lambda, and the test goes on to the next picture.
        const auto look = [&](AlertController* shown, const QString& name, const QStringList& buttons) {
            flushEvents();
            QVERIFY(shown && shown->isShown());
            QStringList titles;
            for (const AlertAction* action : shown->actions())
                titles << action->title();
            QCOMPARE(titles, buttons);
            grabToPng(window_.get(), name + QLatin1Char('-') + language);
            shown->dismiss();
            flushEvents();
        };
        const QStringList retryCancel{localized("Retry"), localized("Cancel")};
        workorderpayments::askRetry(screen, screen, localized("No network connection!"),
                                    workorderpayments::keptOnCancel(localized("Check your internet settings and try again")),
                                    {localized("Cancel"), AlertAction::Style::Destructive, nothing}, nothing);
        look(screen->presentedAlert(), QStringLiteral("order-sale-kept-on-cancel"), retryCancel);
        workorderpayments::askRetry(screen, screen, localized("No network connection!"), localized("PaymentTypesNotRead"),
                                    {localized("Cancel"), AlertAction::Style::Cancel, nothing}, nothing);
        look(screen->presentedAlert(), QStringLiteral("order-sale-payment-types-unread"), retryCancel);
        // A delivery paid in cash (change given back) and by card, its receipt out, given up.
        const bool italian = language == QLatin1String("it");
        auto cash = advancePayment(250, "CASH", "CASH");
        cash->paymentType->Name = italian ? QStringLiteral("Contanti") : QStringLiteral("Cash");
        auto card = advancePayment(312.40, "POS", "EFT");
        card->paymentType->Name = italian ? QStringLiteral("Carta") : QStringLiteral("Card");
        card->STAN = QStringLiteral("000123");
        // 250.00 in cash less 12.60 of change leaves 237.40 to hand back, and the card goes back
        // for its full 312.40. The names are set by language, since here the payments are shown by
        // name.
        const workorderpayments::GivenUpSale sold{.journalId = PendingSalesJournal::newId(), .paidAt = Clock::now(),
                                                  .transactionNumber = 61, .orderSale = givenupsales::OrderSale::Delivery,
                                                  .orderNumber = 27, .payments = {cash, card}, .change = 12.60,
                                                  .document = givenupsales::Document::Receipt, .documentNumber = QStringLiteral("1233")};
        const QString voucher = localized("GiveUpVoucherToRestore").arg(QStringLiteral("BNS-2026-000123"));
        workorderpayments::askAfterSaveFailure(screen, screen, QStringLiteral("Acconto non valido"), 61, nothing, [](bool) {}, nothing,
                                               workorderpayments::giveUpNotes(sold) << voucher);
        AlertController* failure = screen->presentedAlert();
        QVERIFY(failure && failure->actions().size() == 3);
        // The second action is Give up. It does not end the sale but brings up the question whose
        // picture is wanted, so the failure's own alert needs no closing by `look`.
        failure->tap(failure->actions().at(1));
        look(screen->presentedAlert(), QStringLiteral("order-sale-give-up-question"), {localized("Give up"), localized("Cancel")});
        look(Util::showWarningAlert(screen, workorderpayments::noteGivenUp(sold) + QStringLiteral("\n\n") + voucher, nothing),
             QStringLiteral("order-sale-given-up-voucher"), {Util::kOkTitle});
        look(Notice::show(screen, localized("OrderNotConfirmed").arg(27), localized("WriteAnswerLost"), 60),
             QStringLiteral("order-not-confirmed-notice"), {});
        // Takes the entry up from the journal as the login does. It must still be there, and the
        // offer of the kept sale below finds the same entry by its order's id.
        advancerecovery::take(screen, entry.id, nothing);
        look(screen->presentedAlert(), QStringLiteral("advance-slip-maybe-printed"),
             {localized("Print and send"), localized("Send only"), localized("Give up"), localized("Cancel")});
        // The order's paid advance kept unfinished, met when staff start another payment of it.
        QVERIFY(advancerecovery::offerKeptSale(screen, advanceOrderId, nothing));
        look(screen->presentedAlert(), QStringLiteral("order-sale-kept-offered"), {localized("Finish it"), localized("Cancel")});
        // Nothing above finishes the advance, so the entry is removed here and not left to the
        // next test's init().
        PendingSalesJournal::remove(entry.id);
    }

    // ---- After a kill -------------------------------------------------------------------------------

    void aKilledAdvanceIsOfferedAfterTheLogin()
    {
        // Paid and numbered, the app went before the save: the journal holds it.
        server_.on("POST", advanceSlipSavePath, Reply::neverAnswer());
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QVERIFY(server_.waitForRequestTo(advanceSlipSavePath));
        // Copied before the stop, because server_.clear() drops the recorded requests.
        const QByteArray firstBody = server_.waitForRequestTo(advanceSlipSavePath)->body;
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        server_.clear();
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(0)));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().last().message.contains(QStringLiteral("61")));
        QVERIFY(AlertRecorder::instance().tap(localized("Send")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        // Its save had gone out in the run before, so the advance has to be looked up among the
        // receipts before it is sent again.
        QVERIFY(server_.waitForRequestTo(advanceReceiptsPath));
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        // The OrderSale alone is compared: it must be the one first sent, with the same number and
        // amounts, though it is now built from the journal.
        QCOMPARE(QJsonDocument::fromJson(server_.waitForRequestTo(advanceSlipSavePath)->body).object().value("OrderSale"),
                 QJsonDocument::fromJson(firstBody).object().value("OrderSale"));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // Killed at each step after the payments, the slip advance is taken on after the login as the
    // delivery is: never numbered, closed whole from its payments; its slip maybe out (even
    // refused: one copy of two may be), the staff asked whether it came out: printed and sent
    // when it did not, sent when it did; printed, sent, looked up first. Numbered and never
    // printed: aKilledMultiUseAdvanceIsPrintedFromItsCart. Given up there (from the offer, or
    // its send refused), it names what it took and the slip that came out, and the day close's
    // note keeps them with the order's number.
    void aKilledAdvanceIsTakenOnByHowFarItWent_data()
    {
        // `killed` names the step at which the app goes, `offered` the button tapped after the
        // login. `slips` counts the prints of both runs, as the printer's list is not cleared:
        // unanswered and then printed again makes 2, never numbered and then closed makes 1.
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("lookedUp");
        QTest::addColumn<int>("slips");
        QTest::addColumn<QString>("givenUp"); // what the give-up tells; none: sent
        QTest::newRow("slip unanswered, it came out") << "print" << "Send only" << false << 1 << "";
        // Never sent, so filed nowhere: printed again without a look-up.
        QTest::newRow("slip unanswered, it did not") << "print" << "Print and send" << false << 2 << "";
        QTest::newRow("slip refused, it did not") << "print refused" << "Print and send" << false << 2 << "";
        QTest::newRow("save unanswered") << "save" << "Send" << true << 1 << "";
        QTest::newRow("before the number") << "before number" << "Close the sale" << false << 1 << "";
        // 50.00 taken, 10.00 given back.
        const QString cash = QStringLiteral("CASH 40.00 to hand back from the drawer");
        QTest::newRow("before the number, given up")
            << "before number" << "Give up" << false << 0 << localized("GivenUpPaidUnnumbered").arg(cash);
        // The slip named as it is headed, for the staff to find the customer's copy.
        QTest::newRow("save unanswered, refused at the login, given up")
            << "save" << "Send" << true << 1
            << localized("GivenUpPaid").arg("61", cash) + "\n\nIts advance slip “ADVANCE NR. 61” was printed.";
    }
    void aKilledAdvanceIsTakenOnByHowFarItWent()
    {
        QFETCH(QString, killed);
        QFETCH(QString, offered);
        QFETCH(bool, lookedUp);
        QFETCH(int, slips);
        QFETCH(QString, givenUp);
        // The stop must find the advance at a known step, so each case blocks the one answer that
        // would carry it further: the printer's, the number's or the save's.
        printer_->neverAnswers = killed == QLatin1String("print");
        // The printer refuses the slip: the alert waits when the app goes.
        if (killed == QLatin1String("print refused"))
            printer_->results = {PrintResult::NotPrinted};
        if (killed == QLatin1String("before number"))
            server_.on("GET", advanceNumberPath, Reply::neverAnswer());
        if (killed == QLatin1String("save"))
            server_.on("POST", advanceSlipSavePath, Reply::neverAnswer());
        auto order = advanceOrder(123.40);
        order->OrderNumber = 27;
        auto* screen = openAdvance(order);
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        // Waits for the sign that the step was reached: the job at the printer, the alert of the
        // refusal, or the request at the server. A stop any earlier would test another case.
        if (killed == QLatin1String("print"))
            QTRY_COMPARE(printer_->calls.size(), 1);
        else if (killed == QLatin1String("print refused"))
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        else if (killed == QLatin1String("save"))
            QVERIFY(server_.waitForRequestTo(advanceSlipSavePath));
        else
            QVERIFY(server_.waitForRequestTo(advanceNumberPath));
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        server_.clear();
        printer_->neverAnswers = false;
        server_.on("GET", advanceNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        // An advance stopped before its number has no finished record to send, so the app reads
        // the order again to build one from the payments it kept.
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        // Code 3 is given only where a give-up is expected. The case given up straight from the
        // offer never sends, so the answer does not matter there.
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(givenUp.isEmpty() ? 0 : 3)));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        // The usual three ways. They are narrowed for an advance that only waits for its save and
        // widened where the slip may be out, because then the staff's answer decides between
        // printing again and sending alone.
        QStringList actions{localized(offered), localized("Give up"), localized("Cancel")};
        // Printed: only the save is left, never given up from here.
        if (offered == QLatin1String("Send"))
            actions.removeAt(1);
        if (offered == QLatin1String("Give up"))
            actions = QStringList{localized("Close the sale"), localized("Give up"), localized("Cancel")};
        // Its slip maybe out: the staff say whether it came out.
        if (killed.startsWith(QLatin1String("print"))) {
            actions = QStringList{localized("Print and send"), localized("Send only"), localized("Give up"), localized("Cancel")};
            QCOMPARE(AlertRecorder::instance().last().message,
                     localized("PendingAdvanceWithoutSlip")
                         .arg(formatAmount(40), QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat), QStringLiteral("61")));
        }
        QCOMPARE(AlertRecorder::instance().last().actionTitles, actions);
        if (killed != QLatin1String("before number"))
            QVERIFY(AlertRecorder::instance().last().message.contains(QStringLiteral("61")));
        QVERIFY(AlertRecorder::instance().tap(localized(offered)));
        if (!givenUp.isEmpty()) {
            // Its send refused: given up from the failure.
            if (offered == QLatin1String("Send")) {
                QTRY_COMPARE(AlertRecorder::instance().last().actionTitles,
                             (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
                QVERIFY(AlertRecorder::instance().tap(localized("Give up")));
            }
            QTRY_COMPARE(AlertRecorder::instance().last().message, givenUp);
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            // QStringList(slips, ...) is that many times "slip"; with 0 it is an empty list.
            QCOMPARE(printer_->calls, QStringList(slips, QStringLiteral("slip")));
            const QList<givenupsales::Sale> given = givenupsales::of(Clock::now().date());
            QCOMPARE(given.size(), 1);
            QCOMPARE(givenupsales::told(given.first().payments, false), QStringList{"CASH 40.00 to hand back from the drawer"});
            // The slip is noted only if it came out, under the number 61 it is headed with. An
            // advance given up before its number has no document and an empty number.
            QCOMPARE(given.first().document, slips ? givenupsales::Document::AdvanceSlip : givenupsales::Document::None);
            QCOMPARE(given.first().documentNumber, slips ? QStringLiteral("61") : QString());
            QCOMPARE(given.first().orderSale, givenupsales::OrderSale::Advance);
            QCOMPARE(given.first().orderNumber, qint64(27));
            return;
        }
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        // A look-up is expected only when a save had been sent before the stop. One that never
        // left cannot be on file, so it goes out without asking.
        QCOMPARE(requestsTo(advanceReceiptsPath) > 0, lookedUp);
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QCOMPARE(printer_->calls, QStringList(slips, QStringLiteral("slip")));
        const QJsonObject sale =
            QJsonDocument::fromJson(server_.waitForRequestTo(advanceSlipSavePath)->body).object().value("OrderSale").toObject();
        QCOMPARE(sale.value("ActionType").toString(), QStringLiteral("RA1"));
        QCOMPARE(sale.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(sale.value("VoucherValue").toVariant().toDouble(), 40.0);
        QCOMPARE(sale.value("RestValue").toVariant().toDouble(), 10.0);
        QCOMPARE(sale.value("Payments").toArray().size(), 1);
        // The payment keeps the 50.00 handed over, while the advance is 40.00 and the change
        // 10.00. The closed sale must show all three, whether it was built before or after the
        // stop.
        QCOMPARE(sale.value("Payments").toArray().first().toObject().value("Amount").toVariant().toDouble(), 50.0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // ---- The slip's copies, one at a time ------------------------------------------------------

    // A printer that prints the slip's copies one at a time: the customer's, then the store's,
    // each noted; a copy refused is printed again alone by Retry, never the one that came out.
    void theSlipsCopiesArePrintedOneAtATime_data()
    {
        QTest::addColumn<QList<PrintResult>>("answers");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("both printed") << QList<PrintResult>{} << QStringList{"customer copy", "store copy"};
        QTest::newRow("the store's copy refused: Retry prints it alone")
            << QList<PrintResult>{PrintResult::Printed, PrintResult::NotPrinted}
            << QStringList{"customer copy", "store copy", "store copy"};
        // A refused first copy stops the slip there, so the store's copy is tried only once the
        // customer's is out. That is why this row prints three jobs and not four.
        QTest::newRow("the customer's copy refused: Retry prints both")
            << QList<PrintResult>{PrintResult::NotPrinted} << QStringList{"customer copy", "customer copy", "store copy"};
    }
    void theSlipsCopiesArePrintedOneAtATime()
    {
        QFETCH(QList<PrintResult>, answers);
        QFETCH(QStringList, printed);
        auto copies = useCopyPrinter();
        for (const PrintResult answer : answers)
            copies->copyResults << answer;
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        if (answers.contains(PrintResult::NotPrinted)) {
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
            // The advance is not saved while one of its copies is still to be printed.
            QCOMPARE(requestsTo(advanceSlipSavePath), 0);
            QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        }
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(copies->calls, printed);
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A copy of the slip sent without an answer may be out: the staff are told so, and Retry (or a
    // new confirmation of the payments after Cancel) asks whether it came out before anything
    // prints. It came out: the other copy is printed when still missing, then the advance saved;
    // it did not: it is printed again, and a refusal of it then is told as not printed. A
    // question cancelled is asked again on the next confirmation.
    void anUnansweredSlipCopyIsAskedAboutBeforeItPrintsAgain_data()
    {
        QTest::addColumn<QList<std::optional<PrintResult>>>("answers"); // each copy's in turn; Printed after
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("way"); // on the alert: Retry, or Cancel and the payments confirmed again
        QTest::addColumn<QStringList>("said"); // the staff's answers, in turn
        QTest::addColumn<QStringList>("printed");
        const QString customer = QStringLiteral("AdvanceCustomerCopy");
        const QString store = QStringLiteral("AdvanceStoreCopy");
        const QList<std::optional<PrintResult>> customerLost{PrintResult::NoReply};
        // The first copy is answered as printed, so the doubt falls on the second.
        const QList<std::optional<PrintResult>> storeLost{PrintResult::Printed, PrintResult::NoReply};
        QTest::newRow("the customer's copy unanswered, Retry: it came out")
            << customerLost << customer << customer << "Retry" << QStringList{"Yes"} << QStringList{"customer copy", "store copy"};
        QTest::newRow("the customer's copy unanswered, Retry: it did not")
            << customerLost << customer << customer << "Retry" << QStringList{"No"}
            << QStringList{"customer copy", "customer copy", "store copy"};
        QTest::newRow("the customer's copy unanswered, paid again after Cancel: it came out")
            << customerLost << customer << customer << "Cancel" << QStringList{"Yes"} << QStringList{"customer copy", "store copy"};
        QTest::newRow("the customer's copy unanswered, paid again after Cancel: it did not")
            << customerLost << customer << customer << "Cancel" << QStringList{"No"}
            << QStringList{"customer copy", "customer copy", "store copy"};
        // After Retry the question is cancelled, which prints nothing and settles nothing. The
        // payments are reported again, the same question comes back, and Yes goes on to the
        // store's copy.
        QTest::newRow("the question cancelled, asked again when paid again")
            << customerLost << customer << customer << "Retry" << QStringList{"Cancel", "Yes"}
            << QStringList{"customer copy", "store copy"};
        QTest::newRow("the store's copy unanswered, Retry: it came out")
            << storeLost << store << store << "Retry" << QStringList{"Yes"} << QStringList{"customer copy", "store copy"};
        QTest::newRow("the store's copy unanswered, Retry: it did not")
            << storeLost << store << store << "Retry" << QStringList{"No"} << QStringList{"customer copy", "store copy", "store copy"};
        // Known not out, then refused: not printed.
        QTest::newRow("it did not come out, then refused")
            << QList<std::optional<PrintResult>>{PrintResult::NoReply, PrintResult::NotPrinted} << customer << customer << "Retry"
            << QStringList{"No", "Retry"} << QStringList{"customer copy", "customer copy", "customer copy", "store copy"};
    }
    void anUnansweredSlipCopyIsAskedAboutBeforeItPrintsAgain()
    {
        QFETCH(QList<std::optional<PrintResult>>, answers);
        QFETCH(QString, told);
        QFETCH(QString, question);
        QFETCH(QString, way);
        QFETCH(QStringList, said);
        QFETCH(QStringList, printed);
        auto copies = useCopyPrinter();
        copies->copyResults = answers;
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QTRY_VERIFY(AlertRecorder::instance().openAlert());
        QCOMPARE(AlertRecorder::instance().last().title, localized(told + QStringLiteral("MayBePrinted")));
        QCOMPARE(AlertRecorder::instance().last().message, localized("AdvanceCopyRetryAsks"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        // The jobs sent up to the alert. While the staff are being asked the count must not grow,
        // or a copy already in their hands would be printed twice.
        const qsizetype sent = copies->calls.size();
        // The other way on after Cancel: the alert must be closed, and the same payments are
        // reported again as if the staff had confirmed them once more.
        const auto confirmedAgain = [&] {
            flushEvents();
            QVERIFY(!AlertRecorder::instance().openAlert());
            screen->paymentsCompleted({advancePayment(50, "CASH", "CASH")}, 50, 0, 50, 10);
        };
        QVERIFY(AlertRecorder::instance().tap(localized(way)));
        if (way == QLatin1String("Cancel"))
            confirmedAgain();
        for (const QString& answer : std::as_const(said)) {
            QTRY_VERIFY(AlertRecorder::instance().openAlert());
            // A "Retry" among the answers stands for the alert of a copy refused after the staff
            // said No. It is told as plainly not printed, with no question, because the copy is
            // then known not to be out.
            if (answer == QLatin1String("Retry")) {
                QCOMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
                QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
                continue;
            }
            // Asked, nothing printed meanwhile.
            QCOMPARE(AlertRecorder::instance().last().message, localized(question + QStringLiteral("Question")));
            QCOMPARE(AlertRecorder::instance().last().actionTitles,
                     (QStringList{localized("Yes"), localized("No"), localized("Cancel")}));
            QCOMPARE(copies->calls.size(), sent);
            QCOMPARE(requestsTo(advanceSlipSavePath), 0);
            QVERIFY(AlertRecorder::instance().tap(localized(answer)));
            if (answer == QLatin1String("Cancel"))
                confirmedAgain();
        }
        QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        QCOMPARE(copies->calls, printed);
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        // However often the payments were confirmed, the number was asked for once: it is the same
        // advance throughout.
        QCOMPARE(requestsTo(advanceNumberPath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The copy that may be out and the question before it prints again, as the staff read them in
    // each language: the copy named, every line and button whole.
    void theCopyInDoubtShowsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("copy");
        // Four rows, each copy in each language; addRow is used because the row's name is made
        // from both.
        for (const char* language : {"en", "it"}) {
            for (const char* copy : {"customer", "store"})
                QTest::addRow("%s, the %s's copy", language, copy) << QString::fromLatin1(language) << QString::fromLatin1(copy);
        }
    }
    void theCopyInDoubtShowsWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, copy);
        Localization::setLanguage(language);
        auto copies = useCopyPrinter();
        copies->copyResults = copy == QLatin1String("customer")
                                  ? QList<std::optional<PrintResult>>{PrintResult::NoReply}
                                  : QList<std::optional<PrintResult>>{PrintResult::Printed, PrintResult::NoReply};
        // The recorder cannot show whether a text is cut, so this test runs with the real
        // presenter and has to find the buttons in the window itself.
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        const auto recorded = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
        auto* screen = openAdvance(advanceOrder(123.40));
        // Looks for a button by its text on the alert cards that are visible, and gives null when
        // there is none, so that the waits can use it as a condition. Invisible cards are passed
        // over, because one that is closing could still hold a button with the same text.
        const auto button = [this](const QString& title) -> QPushButton* {
            for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
                for (QPushButton* shown : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
                    if (card->isVisible() && shown->isVisible() && shown->text() == title)
                        return shown;
            }
            return nullptr;
        };
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QTRY_VERIFY(button(localized("Retry")));
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("advance-copy-maybe-printed-%1-%2").arg(copy, language));
        button(localized("Retry"))->click();
        QTRY_VERIFY(button(localized("Yes")));
        QVERIFY(button(localized("No")));
        QVERIFY(button(localized("Cancel")));
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("advance-copy-asked-%1-%2").arg(copy, language));
        // Retry has asked and not printed: still one job for the customer's copy in doubt, two for
        // the store's.
        QCOMPARE(copies->calls.size(), copy == QLatin1String("customer") ? 1 : 2);
    }

    // The till stopped during or between the slip's copies: after the restart the staff are asked
    // about the copy that may be missing, by name; only the copies missing are printed, and the
    // advance is sent once. An entry that kept no copies (written by an older version) is asked
    // about as one slip, and printed whole when it did not come out.
    void aStopBetweenTheSlipsCopiesAsksAboutTheOneMissing_data()
    {
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("printedAfter");
        const QString customerCopy = QStringLiteral("PendingAdvanceWithoutCustomerCopy");
        const QString storeCopy = QStringLiteral("PendingAdvanceWithoutStoreCopy");
        // After "Send only" the customer's copy counts as out, but the store's was never tried and
        // is still printed. The button answers for the copy in doubt and does not skip the rest of
        // the slip.
        QTest::newRow("the customer's copy unanswered, it came out")
            << "customer" << customerCopy << "Send only" << QStringList{"store copy"};
        QTest::newRow("the customer's copy unanswered, it did not")
            << "customer" << customerCopy << "Print and send" << QStringList{"customer copy", "store copy"};
        QTest::newRow("the store's copy unanswered, it came out") << "store" << storeCopy << "Send only" << QStringList{};
        QTest::newRow("the store's copy unanswered, it did not")
            << "store" << storeCopy << "Print and send" << QStringList{"store copy"};
        QTest::newRow("the store's copy refused") << "store refused" << "PendingAdvanceStoreCopyNotPrinted" << "Print and send"
                                                  << QStringList{"store copy"};
        QTest::newRow("an entry without its copies, it did not")
            << "older" << "PendingAdvanceWithoutSlip" << "Print and send" << QStringList{"customer copy", "store copy"};
    }
    void aStopBetweenTheSlipsCopiesAsksAboutTheOneMissing()
    {
        QFETCH(QString, stopped);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QStringList, printedAfter);
        auto copies = useCopyPrinter();
        if (stopped == QLatin1String("customer") || stopped == QLatin1String("older"))
            copies->copyResults = {std::nullopt};
        else if (stopped == QLatin1String("store"))
            copies->copyResults = {PrintResult::Printed, std::nullopt};
        else
            copies->copyResults = {PrintResult::Printed, PrintResult::NotPrinted};
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        if (stopped == QLatin1String("store refused"))
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        else
            QTRY_COMPARE(copies->calls.size(), stopped == QLatin1String("store") ? 2 : 1);
        appGoesDown();
        if (QTest::currentTestFailed())
            return;
        // Takes the list of copies out of the saved entry and writes it back under the same id.
        // The check just before keeps the case honest: if entries stopped having that key,
        // removing it would change nothing.
        if (stopped == QLatin1String("older")) {
            PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
            QVERIFY(entry.sale.contains("slipCopies"));
            entry.sale.remove("slipCopies");
            QVERIFY(PendingSalesJournal::write(entry));
        }

        server_.clear();
        // The list is emptied here, so `printedAfter` holds the copies printed after the restart
        // and not those of the first run.
        copies->calls.clear();
        copies->copyResults.clear();
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(0)));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized(question).arg(formatAmount(40), QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat),
                                         QStringLiteral("61")));
        // "Send only" would mean that the copy is out, so it is not offered for a copy the printer
        // refused.
        const QStringList actions = stopped == QLatin1String("store refused")
                                        ? QStringList{localized("Print and send"), localized("Give up"), localized("Cancel")}
                                        : QStringList{localized("Print and send"), localized("Send only"), localized("Give up"),
                                                      localized("Cancel")};
        QCOMPARE(AlertRecorder::instance().last().actionTitles, actions);
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(copies->calls, printedAfter);
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // After the restart the copy in doubt is printed on the staff's word, and its answer is lost
    // again: told that it may have been printed, Retry offers the advance again with the same
    // question instead of printing it unasked; the staff's answer then prints only what is
    // missing, and the advance is sent once.
    void anUnansweredCopyAfterTheLoginIsAskedAboutAgain_data()
    {
        QTest::addColumn<QString>("stopped"); // the copy left in doubt by the stop
        QTest::addColumn<QString>("answer");  // the staff's answer to the second question
        QTest::addColumn<QStringList>("printedAfter");
        // The first "customer copy" is the one printed after the login and left unanswered. "Send
        // only" says that it did come out, so the store's copy alone follows; with "Print and
        // send" the customer's is printed once more before it.
        QTest::newRow("the customer's copy, it came out") << "customer" << "Send only" << QStringList{"customer copy", "store copy"};
        QTest::newRow("the customer's copy, it did not")
            << "customer" << "Print and send" << QStringList{"customer copy", "customer copy", "store copy"};
        QTest::newRow("the store's copy, it came out") << "store" << "Send only" << QStringList{"store copy"};
    }
    void anUnansweredCopyAfterTheLoginIsAskedAboutAgain()
    {
        QFETCH(QString, stopped);
        QFETCH(QString, answer);
        QFETCH(QStringList, printedAfter);
        const bool customer = stopped == QLatin1String("customer");
        auto copies = useCopyPrinter();
        copies->copyResults = customer ? QList<std::optional<PrintResult>>{std::nullopt}
                                       : QList<std::optional<PrintResult>>{PrintResult::Printed, std::nullopt};
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QTRY_COMPARE(copies->calls.size(), customer ? 1 : 2);
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        server_.clear();
        copies->calls.clear();
        // One lost answer for the copy printed after the login; the jobs that follow find the list
        // empty and are answered as printed.
        copies->copyResults = {PrintResult::NoReply};
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(0)));
        appStartsAgain();
        const QString question = customer ? QStringLiteral("PendingAdvanceWithoutCustomerCopy")
                                          : QStringLiteral("PendingAdvanceWithoutStoreCopy");
        const QString offered = localized(question).arg(formatAmount(40), QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat),
                                                        QStringLiteral("61"));
        // Waits on the message and not on the title, because the question names the copy in doubt,
        // with the amount, the day and the number.
        QTRY_COMPARE(AlertRecorder::instance().last().message, offered);
        QVERIFY(AlertRecorder::instance().tap(localized("Print and send")));
        QTRY_COMPARE(AlertRecorder::instance().last().title,
                     localized(customer ? "AdvanceCustomerCopyMayBePrinted" : "AdvanceStoreCopyMayBePrinted"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("AdvanceCopyRetryAsks"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        // Asked again, nothing printed meanwhile.
        QTRY_COMPARE(AlertRecorder::instance().last().message, offered);
        // Still the one job from after the login: asking again has not printed anything.
        QCOMPARE(copies->calls.size(), 1);
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(copies->calls, printedAfter);
        QCOMPARE(requestsTo(advanceSlipSavePath), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The question after a stop between the slip's copies, as the staff read it in each language:
    // the copy named, every way on shown whole.
    void theCopyQuestionIsShownWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stopped");
        for (const char* language : {"en", "it"}) {
            for (const char* stopped : {"customer", "store"})
                QTest::addRow("%s, the %s's copy", language, stopped) << QString::fromLatin1(language) << QString::fromLatin1(stopped);
        }
    }
    void theCopyQuestionIsShownWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, stopped);
        auto copies = useCopyPrinter();
        copies->copyResults = stopped == QLatin1String("customer") ? QList<std::optional<PrintResult>>{std::nullopt}
                                                                   : QList<std::optional<PrintResult>>{PrintResult::Printed, std::nullopt};
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QTRY_COMPARE(copies->calls.size(), stopped == QLatin1String("customer") ? 1 : 2);
        appGoesDown();
        if (QTest::currentTestFailed())
            return;
        // The language and the presenter change after the stop, so the first run is still watched
        // through the recorder and the offer is drawn for real in the language wanted.
        Localization::setLanguage(language);
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        const auto recorded = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
        appStartsAgain();
        window_->resize(820, 1180);
        // Tells whether a visible alert card has a button with this text. The recorder is out of
        // use here, so the window is the only place to look.
        const auto shown = [this](const QString& title) {
            for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
                for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
                    if (card->isVisible() && button->text() == title)
                        return true;
            }
            return false;
        };
        QTRY_VERIFY(shown(localized("Print and send")));
        QVERIFY(shown(localized("Send only")));
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("advance-copy-question-%1-%2").arg(stopped, language));
    }

    // A multi-use advance killed before its receipt went to the printer, or before its number,
    // is printed after the login from the cart it was paid with, once, then saved and registered.
    void aKilledMultiUseAdvanceIsPrintedFromItsCart_data()
    {
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QString>("offered");
        QTest::newRow("before the receipt") << "before print" << "Print and send";
        QTest::newRow("before the number") << "before number" << "Close the sale";
    }
    void aKilledMultiUseAdvanceIsPrintedFromItsCart()
    {
        QFETCH(QString, killed);
        QFETCH(QString, offered);
        serveMultiUse();
        // A cart sale's print holds the printer: the receipt never goes to it.
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        // The two ways to stop before the receipt is printed: with the printer held the advance is
        // numbered but its receipt never goes out; without an answer to the number it has neither.
        if (killed == QLatin1String("before print"))
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        else
            server_.on("GET", advanceNumberPath, Reply::neverAnswer());
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        if (cartHold)
            QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        else
            QVERIFY(server_.waitForRequestTo(advanceNumberPath));
        appGoesDown();
        // Released before the early return, so that a failed stop does not leave the printer held
        // for the tests that follow.
        cartHold.reset();
        if (QTest::currentTestFailed())
            return;
        // Neither way may have reached the printer, or the single receipt expected after the login
        // would not be the first.
        QVERIFY(printer_->calls.isEmpty());

        server_.clear();
        serveMultiUse();
        server_.on("GET", advanceNumberPath, Reply::json(200, R"({"value":61})"));
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        server_.on("GET", odataPath + "OrderDetails", Reply::json(200, opticalList({})));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized(offered)));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        const QByteArray cartSavePath = enginePath + "Transaction/SaveShoppingCart";
        QCOMPARE(requestsTo(cartSavePath), 1);
        const QJsonObject saved = QJsonDocument::fromJson(server_.waitForRequestTo(cartSavePath)->body).object();
        QCOMPARE(saved.value("TransactionNumber").toInteger(), 61);
        QCOMPARE(saved.value("ReceiptFiscalNumber").toInteger(), 77);
        QCOMPARE(saved.value("OrderId").toString().toUpper(), advanceOrderId);
        // The look-up uses the same path, so the body is taken from the post. If there were none
        // the object would stay empty and the checks below would fail.
        QJsonObject action;
        for (const auto& request : server_.requests()) {
            if (request.method == "POST" && request.path == odataPath + "OrderActions")
                action = QJsonDocument::fromJson(request.body).object();
        }
        QCOMPARE(action.value("ActionType").toString(), QStringLiteral("RA1"));
        QCOMPARE(action.value("VoucherValue").toVariant().toDouble(), 40.0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A multi-use advance's receipt numbered 61 names its own sale whatever the run holds: printed
    // as it is paid (a cart's customer left in the shared state), or later from the journal when
    // the run holds another number, customer and lottery code (a new run's, or another sale's).
    // Each receipt, a Retry's too, names 61 in its trailer and its barcode, its order's customer
    // and the lottery code it was paid with; the run's own are back once it printed.
    void aMultiUseAdvanceReceiptCarriesItsOwnNumber_data()
    {
        // `road` is where the receipt prints, `runNumber` the number the shared state holds at
        // that time, and `refused` how often the printer turns the receipt down before it comes
        // out. A run number of 62 must not show on the receipt or in the save.
        QTest::addColumn<QString>("road");
        QTest::addColumn<qint64>("runNumber");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("lottery"); // the code it was paid with; empty: none
        QTest::newRow("as it is paid, printed by Retry") << "live" << qint64(61) << 1 << "ADVANCE";
        QTest::newRow("at the next login, a new run") << "login" << qint64(1) << 0 << "";
        QTest::newRow("at the next login, another sale numbered") << "login" << qint64(62) << 0 << "ADVANCE";
        QTest::newRow("refused at the login, printed by Retry") << "login" << qint64(62) << 1 << "";
        QTest::newRow("finished from its order, another sale numbered") << "finish" << qint64(62) << 0 << "ADVANCE";
    }
    void aMultiUseAdvanceReceiptCarriesItsOwnNumber()
    {
        QFETCH(QString, road);
        QFETCH(qint64, runNumber);
        QFETCH(int, refused);
        QFETCH(QString, lottery);
        const std::optional<QString> paidLottery = lottery.isEmpty() ? std::nullopt : std::optional<QString>(lottery);
        const QString cartCustomer = QStringLiteral("VRDLGU70B01H501Z");
        StateController& state = StateController::shared();
        serveMultiUse();
        const bool live = road == QLatin1String("live");
        // A cart sale's print holds the printer: the receipt does not go while it is paid.
        std::shared_ptr<FiscalPrintGuard::Hold> cartHold;
        // Away from the live road the receipt must not go while the advance is paid, so the hold
        // turns it away. Such a try does not reach the printer and leaves no standing to count.
        if (!live)
            cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        printer_->results = QList<PrintResult>(live ? refused : 0, PrintResult::NotPrinted);
        // Another customer's code, as a cart's sale would leave it. The receipt must carry the
        // order's customer instead and this one must be back afterwards, while the lottery code
        // set next is the one the advance is paid with.
        state.contactFiscalCodeForTransaction = cartCustomer;
        state.lotteryCode = paidLottery;
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "POS", "EFT")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        if (live) {
            QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
            QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
        } else {
            if (road == QLatin1String("login")) {
                appGoesDown();
                server_.clear();
                serveMultiUse();
                server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
            } else {
                // The other way to a kept advance: Cancel leaves it in the journal and the app
                // stays up, so it is finished later from its order and not from the login's offer.
                QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
                QTRY_VERIFY(dynamic_cast<AdvanceOrderScreen*>(navigation_->topViewController()));
            }
            cartHold.reset();
            server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
            server_.on("GET", odataPath + "OrderDetails", Reply::json(200, opticalList({})));
            printer_->results = QList<PrintResult>(refused, PrintResult::NotPrinted);
            // The number, customer and lottery code of whatever sale the run closed last.
            state.newTransactionNumber = runNumber;
            state.contactFiscalCodeForTransaction = cartCustomer;
            state.lotteryCode = QStringLiteral("ANOTHER");
            if (road == QLatin1String("login")) {
                appStartsAgain();
            } else {
                // Gives true when the journal holds an advance of this order that is not finished;
                // "Finish it" then leads to the same offer as a login.
                QVERIFY(advancerecovery::offerKeptSale(navigation_->topViewController(), advanceOrderId, [] {}));
                QVERIFY(AlertRecorder::instance().tap(localized("Finish it")));
            }
            QTRY_VERIFY(AlertRecorder::instance().last().actionTitles.contains(localized("Print and send")));
            QVERIFY(AlertRecorder::instance().tap(localized("Print and send")));
            if (refused) {
                QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
                QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
            }
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        }
        // One standing for each job that reached the printer: the one that came out and the ones
        // refused before it. The refused ones must be right too, as a Retry prepares the shared
        // state again.
        QCOMPARE(printer_->standings.size(), 1 + refused);
        for (const ReceiptStanding& receipt : std::as_const(printer_->standings)) {
            QCOMPARE(receipt.ticketLine, QStringLiteral("Tk. 61 / ZOV Izirov 3"));
            QCOMPARE(receipt.barcodeTransaction, qint64(61));
            QCOMPARE(receipt.fiscalCode, std::optional<QString>(QStringLiteral("RSSNNA80A41F205X")));
            // The code the advance was paid with, or none at all. "ANOTHER", put into the run
            // later, may not appear even where the advance was paid without a code.
            QCOMPARE(receipt.lotteryCode, paidLottery);
        }
        const QJsonObject saved =
            QJsonDocument::fromJson(server_.waitForRequestTo(enginePath + "Transaction/SaveShoppingCart")->body).object();
        QCOMPARE(saved.value("TransactionNumber").toInteger(), 61);
        // The advance borrows the shared state for its receipt and gives it back. If its 61 or its
        // customer stayed there, the sale that the run had in hand would go on under them.
        QCOMPARE(state.newTransactionNumber, runNumber);
        QCOMPARE(state.contactFiscalCodeForTransaction, std::optional<QString>(cartCustomer));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // "Print and send" looks the advance up first; the staff open another screen before the
    // answer comes. Nothing is printed or sent from a screen no one sees: the staff are told
    // over the screen showing now, and the journal keeps the advance for the next login.
    void aRecoveredAdvanceWhoseScreenLeftBeforeItsLookUpIsToldAndKept()
    {
        serveMultiUse();
        auto cartHold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        auto* screen = openAdvance(advanceOrder(123.40));
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Receipt not printed!"));
        appGoesDown();
        cartHold.reset();
        if (QTest::currentTestFailed())
            return;
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
        // Its save went out in the run before: it is looked up before it prints.
        entry.sendDays = {entry.paidDay()};
        QVERIFY(PendingSalesJournal::write(entry));

        server_.clear();
        serveMultiUse();
        // Held, so that the staff can leave between the request and its answer.
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})").hold());
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({toJSONObject(*advanceOrder(123.40))})));
        server_.on("GET", odataPath + "OrderDetails", Reply::json(200, opticalList({})));
        // A navigation controller is needed here, unlike in appStartsAgain(), because another
        // screen has to be opened over the one that made the offer.
        auto* main = new ViewController;
        auto* navigation = new NavigationController(main);
        window_ = showInWindow(navigation);
        offerPendingSales(main);
        printAndSendThenLeave(navigation, server_, advanceReceiptsPath);
        if (QTest::currentTestFailed())
            return;

        // The receipts show nothing on file, which would normally lead straight to the print. With
        // the screen gone neither the printer nor the save may be reached.
        QVERIFY(printer_->calls.isEmpty());
        QCOMPARE(requestsTo(enginePath + "Transaction/SaveShoppingCart"), 0);
        toldNotClosedAndKept(entry);
    }

    // Saved with its answer lost, the app gone, the device moved to another register: the
    // advance is looked up under its own register, found, and not sent again.
    void aKilledAdvanceIsLookedUpUnderItsOwnRegister()
    {
        server_.on("POST", advanceSlipSavePath, Reply::neverAnswer());
        auto* screen = openAdvance(advanceOrder(123.40));
        // 50.00 with 10.00 given back, so the money taken is 40.00, and that is the total under
        // which the receipt is found below.
        pay(screen, QStringLiteral("50"), {advancePayment(50, "CASH", "CASH")}, 50, 10);
        QVERIFY(server_.waitForRequestTo(advanceSlipSavePath));
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        server_.clear();
        // The device now says register 4 while the journal's advance was made on 3. Looked up
        // under the device's register it would not be found and would be filed a second time.
        UserDefaults::standard().setString(SettingsController::Keys::cashRegister, QStringLiteral("4"));
        // Filed under register 3, for the money taken (50 less 10 given back).
        server_.on("GET", advanceReceiptsPath,
                   Reply::json(200, opticalJson({{"value", QJsonArray{QJsonObject{{"ReceiptId", advanceSavedId}, {"ReceiptNumber", 61},
                                                                                  {"CashRegister", 3}, {"TotalAmount", "40.00"},
                                                                                  {"TransactionSign", 1}}}}})));
        server_.on("POST", advanceSlipSavePath, Reply::json(200, advanceSaveReply(0)));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized("Send")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        // Found on file, so nothing is sent, and the sale is still told as sent and leaves the
        // journal.
        QCOMPARE(requestsTo(advanceSlipSavePath), 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A multi-use advance whose receipt was printed and sent, the app gone before the answer:
    // taken on after the login, its receipt is sent and its action registered on the order (not
    // yet confirmed: confirmed too), as the live road does; the entry goes only then.
    void aKilledMultiUseAdvanceIsRegisteredAfterTheLogin()
    {
        serveMultiUse();
        const QByteArray cartSavePath = enginePath + "Transaction/SaveShoppingCart";
        server_.on("POST", cartSavePath, Reply::neverAnswer());
        auto order = advanceOrder(123.40);
        // Not yet confirmed. The stop leaves the confirmation to the run after the login, which
        // learns the state from the order it reads again, served below with the same state.
        order->SaleState = 1;
        auto* screen = openAdvance(order);
        pay(screen, QStringLiteral("40"), {advancePayment(40, "CASH", "CASH")}, 40);
        QVERIFY(server_.waitForRequestTo(cartSavePath));
        appGoesDown();
        if (QTest::currentTestFailed())
            return;

        server_.clear();
        server_.on("GET", advanceReceiptsPath, Reply::json(200, R"({"value":[]})"));
        server_.on("POST", cartSavePath, Reply::json(200, advanceSaveReply(0)));
        QJsonObject stored = toJSONObject(*advanceOrder(123.40));
        // The order served must say 1 as well: advanceOrder() makes a confirmed one, and the app
        // would then have no reason to confirm it.
        stored["SaleState"] = 1;
        server_.on("GET", odataPath + "Orders", Reply::json(200, opticalList({stored})));
        server_.on("GET", odataPath + "OrderDetails", Reply::json(200, opticalList({})));
        server_.on("GET", odataPath + "OrderActions", Reply::json(200, opticalList({})));
        server_.on("POST", odataPath + "OrderActions", Reply::json(201, "{}"));
        server_.on("POST", enginePath + "WorkOrder/SaveWorkOrder", Reply::json(200, opticalJson({{"ResultCode", 0}})));
        server_.on("GET", odataPath + "ConfirmOrderAndDetails", Reply::json(200, R"({"value":true})"));
        appStartsAgain();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY(AlertRecorder::instance().tap(localized("Send")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("PendingSaleSent"));
        QCOMPARE(requestsTo(cartSavePath), 1);
        QJsonObject action;
        for (const auto& request : server_.requests()) {
            if (request.method == "POST" && request.path == odataPath + "OrderActions")
                action = QJsonDocument::fromJson(request.body).object();
        }
        QCOMPARE(action.value("ActionType").toString(), QStringLiteral("RA1"));
        QCOMPARE(action.value("ReceiptId").toString().toUpper(), advanceSavedId);
        QCOMPARE(action.value("OrderId").toString().toUpper(), advanceOrderId);
        QCOMPARE(action.value("VoucherValue").toVariant().toDouble(), 40.0);
        QCOMPARE(action.value("VoucherGeneratorId").toInteger(), 5);
        const auto saved = server_.waitForRequestTo(enginePath + "WorkOrder/SaveWorkOrder");
        QVERIFY(saved);
        // The action was posted on its own and must also be among the actions of the order that is
        // saved after it, once and not twice.
        QCOMPARE(QJsonDocument::fromJson(saved->body).object().value("OrderActions").toArray().size(), 1);
        // The confirmation comes with the registration, as on the live road, and is sent once.
        QCOMPARE(requestsTo(odataPath + "ConfirmOrderAndDetails"), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }
};

// Enters the class in the list of tests. The moc file has to be included after it because the
// class with Q_OBJECT is defined in this source file and not in a header.
BREVAN_TEST(AdvancePaymentTests)
#include "AdvancePaymentTests.moc"
