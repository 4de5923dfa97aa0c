// The work-order SMS screen and the preparation screen on the offscreen display, against the
// fake back office: the delivery date in the server's text and its refresh, the composer and the
// server's SMS service, every way out ending in smsFinished; the preparation's switches, its
// queue of steps (SMS, e-mail, WhatsApp, kit, declaration, label), the WhatsApp link, the photo
// and the label, whose code scans back to the order's.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderReturn.h"
#include "optical/workorders/WorkOrderSMSViewController.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/ImagePicker.h"
#include "platform/LWPrint.h"
#include "platform/Localization.h"
#include "platform/MachineCode.h"
#include "platform/MessageComposer.h"
#include "platform/NavigationController.h"
#include "platform/PrintInteraction.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/UrlOpener.h"
#include "platform/Window.h"
#include "printing/discovery/PrinterChoiceServices.h"
#include "printing/label/DiscoverTableViewController.h"
#include "printing/label/EpsonLabelPrinter.h"
#include "records/Contact.h"
#include "records/WorkOrderRequests.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace optical_testing;
using namespace testing_support;

namespace {

// Both ids are in upper case. The SMS, e-mail and kit tests compare the sent id letter for letter,
// while the declaration test upper-cases the id it receives first, so a lower-case constant here
// would break that comparison.
const QString readyOrderId = QStringLiteral("5A3C6F1E-2B4D-4E8F-9A1B-3C5D7E9F1A2B");
const QString readyRowId = QStringLiteral("7C2E4A6B-8D1F-4B3C-9E5A-1F3B5D7C9E01");

// Stands in for the device's SMS composer. Its state is static because setCurrent takes over the
// object, so the tests reach what was sent, and set the answer, through the class. init() puts all
// three members back.
struct RecordedMessages : MessageClient
{
    static inline QList<TextMessage> sent;
    static inline bool available = true;
    static inline Result answer = Result::Cancelled;
    bool canSendText() const override { return available; }
    Result send(const TextMessage& message) override
    {
        // The answer comes back within the call, so a test can look at sent straight after the tap
        // on Send, without waiting.
        sent.append(message);
        return answer;
    }
};

// Stands in for the system's opener of links. It is static for the same reason as the composer,
// and opened keeps the links in the order they were opened.
struct RecordedLinks : UrlOpener
{
    static inline QList<QUrl> opened;
    static inline bool whatsappInstalled = true;
    static inline bool messageLinksOpen = true; // false: WhatsApp is there, but refuses a message's link
    bool canOpenUrl(const QUrl& url) const override
    {
        return whatsappInstalled && url.scheme() == QLatin1String("whatsapp") && (messageLinksOpen || !url.hasQuery());
    }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// Both the screen the SMS one is opened from and its delegate. It counts instead of setting a
// flag, so that an exit reported twice fails the comparison with 1.
struct SmsOpener : ViewController, WorkOrderSMSViewControllerDelegate
{
    int finished = 0;
    void smsFinished() override { ++finished; }
};

// The order's screen the preparation returns to.
class ReadyOrderScreen : public ViewController
{
};

// A label printer that keeps the picture of a label instead of printing it, so that the test can
// read the bar code back from the pixels.
class ReadyLabelDevice : public LabelDevice
{
public:
    QList<QImage> labels;
    std::optional<QVariantMap> status(const QVariantMap&) override { return QVariantMap{{LWPrint::kStatusTapeWidth, 5}}; }
    Outcome print(const QVariantMap&, const QImage& label, const QVariantMap&) override
    {
        labels.append(label);
        return {};
    }
    Outcome resume() override { return {}; }
};

// An order with a contact and two rows. Passing std::nullopt leaves the mobile or the e-mail out,
// which is how the tests take away a way of telling the customer.
std::shared_ptr<WorkOrder> readyOrder(const std::optional<QString>& mobile, const std::optional<QString>& email)
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderId = readyOrderId;
    order->OrderNumber = 57;
    order->Barcode = QStringLiteral("WO000057");
    order->contact = std::make_shared<Contact>();
    order->contact->FirstName = QStringLiteral("Anna");
    order->contact->LastName = QStringLiteral("Rossi");
    order->contact->Mobile = mobile;
    order->contact->Email = email;
    // The two rows share one OrderDetailId, so a lookup by id has to choose: "Old name" costs 1.0
    // and "Aviator & Co", the later, 1234.5. Taking the first would show in both name and price.
    // The ampersand also checks that the name is escaped in the WhatsApp link.
    for (const QString& name : {QStringLiteral("Old name"), QStringLiteral("Aviator & Co")}) {
        auto row = std::make_shared<WorkOrderDetail>();
        row->OrderDetailId = readyRowId;
        row->ProductName = name;
        row->NetRowValueVatIncluded = name.startsWith(QLatin1Char('O')) ? 1.0 : 1234.5;
        order->OrderDetail.append(row);
    }
    return order;
}

// A body that is not a JSON object gives an empty object, so a malformed request fails the
// caller's comparison and does not crash the test.
QJsonObject readyBody(const FakeHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

}

// The hooks that outlive a test (composer, link opener, print presenter, clock) are set in
// initTestCase() and their recorded state is emptied in init(). Each test then sets the store and
// the server's answers before it opens a screen, since the screens work from them.
class OrderReadyTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    // A QPointer, so it reads as null once the controller is deleted, for instance with its
    // window, and does not dangle into the next test.
    QPointer<NavigationController> navigation_;
    // Shared with LWPrint: the test keeps its own hold on the device to read the labels that the
    // screen printed through it.
    std::shared_ptr<ReadyLabelDevice> labels_;
    QList<QString> printJobs_;

    // A resultCode other than 0 stands for a server that has no text to give, as the "notext" way
    // out uses it.
    void serveSmsText(const QString& text, int resultCode = 0)
    {
        server_.on("POST", enginePath + "WorkOrder/GetSMSMessage",
                   Reply::json(200, opticalJson({{"Message", text}, {"ResultCode", resultCode}, {"ResultMessage", ""}})));
    }

    WorkOrderSMSViewController* openSms(SmsOpener* opener)
    {
        navigation_ = new NavigationController(opener);
        window_ = showInWindow(navigation_);
        window_->resize(820, 1180);
        // The opener is passed twice, as the screen to open from and as the delegate told of the
        // end. The order is a temporary released at the end of this statement, so a reference to
        // it must not be kept beyond the call.
        auto* screen = workordersms::open(opener, *readyOrder(QStringLiteral("+39 333 1234567"), std::nullopt), readyRowId, opener);
        flushEvents();
        return screen;
    }

    // Builds the stack root, order's screen, preparation. The middle one is what the matcher set
    // in initTestCase() recognises, so a finished preparation has a screen to return to. The order
    // and the row id are set before the push, to be in place when the screen is shown.
    PrepareViewController* openPrepare(std::shared_ptr<WorkOrder> order)
    {
        auto* detail = new ReadyOrderScreen;
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(820, 1180);
        push(navigation_, detail);
        auto* screen = Storyboard::instantiate<PrepareViewController>(QStringLiteral("Main"), QStringLiteral("prepareViewController"));
        screen->workOrder = std::move(order);
        screen->parentDetailId = readyRowId;
        push(navigation_, screen);
        return screen;
    }

    // With 200 the preparation goes on to the declaration; with 500 it stops with an alert. Tests
    // not concerned with what follows the kit answer 500 to end the queue there.
    void answerKit(int status)
    {
        server_.on("GET", odataPath + "WSOrdersAssembleKit", Reply::withStatus(status, "{}", "application/json"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        installPrinterChoiceServices();
        MessageClient::setCurrent(std::make_unique<RecordedMessages>());
        UrlOpener::setCurrent(std::make_unique<RecordedLinks>());
        // The cast is dynamic_cast because ReadyOrderScreen has no Q_OBJECT of its own, which
        // qobject_cast needs to tell it from a plain ViewController.
        workorderreturn::setDetailMatcher([](const ViewController* screen) { return dynamic_cast<const ReadyOrderScreen*>(screen); });
        // Takes the place of the print dialog: it notes the job's name and reports it printed at
        // once, so that no window waits for a tap. It captures this, so it has to be removed
        // before the fixture goes.
        PrintInteraction::setPresenter([this](const PrintInteraction::Job& job, std::function<void(bool)> done) {
            printJobs_.append(job.jobName);
            done(true);
        });
        // Every expected date hangs on this day, 15/12/2026: the proposed delivery on 17/12, the
        // picker's range up to 15/1/2027 and "Today".
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
    }
    void cleanupTestCase()
    {
        MessageClient::setCurrent(nullptr);
        UrlOpener::setCurrent(nullptr);
        workorderreturn::setDetailMatcher({});
        PrintInteraction::setPresenter({});
        Clock::setSource({});
    }
    // Runs before each row of a data-driven test too, so every row starts with nothing recorded,
    // WhatsApp installed, a composer present and a working camera. A test that needs otherwise
    // changes it before opening its screen.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        // The store's default set-up. A test that calls opticalStore() again with a function
        // changes the set-up for itself alone, as this line runs again before the next.
        opticalStore();
        AlertRecorder::instance().clear();
        RecordedMessages::sent.clear();
        RecordedMessages::available = true;
        RecordedMessages::answer = MessageClient::Result::Cancelled;
        RecordedLinks::opened.clear();
        RecordedLinks::whatsappInstalled = true;
        RecordedLinks::messageLinksOpen = true;
        printJobs_.clear();
        // A new device for each test, so that the number of labels counts from 0.
        labels_ = std::make_shared<ReadyLabelDevice>();
        LWPrint::setDevice(labels_);
        ImagePicker::setAvailability([](ImagePicker::SourceType) { return true; });
        // The photo is handed over inside the call, so screen->image can be checked right after
        // tap(), with no waiting.
        ImagePicker::setPresenter([](ViewController*, ImagePicker::SourceType, bool, ImagePicker::Completion done) {
            QImage photo(320, 240, QImage::Format_RGB32);
            photo.fill(QColor(200, 120, 40));
            done(photo);
        });
    }
    void cleanup()
    {
        // The window goes first, so that its screens are closed while the camera, the label device
        // and the language they use are still set. The rest undoes what a test may have left in
        // shared state, such as the Italian that the camera test ends in.
        window_.reset();
        Localization::setLanguage(QStringLiteral("en"));
        StateController::shared().epsonLabelPrinter.reset();
        ImagePicker::setAvailability({});
        ImagePicker::setPresenter({});
        LWPrint::setDevice(nullptr);
        flushEvents();
    }

    // ---- SMS --------------------------------------------------------------------------------

    void theDeliveryDateFillsTheServerText_data()
    {
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("dateShown");
        QTest::newRow("no placeholder") << "Your glasses are ready." << "Your glasses are ready." << false;
        // The date is two days after the clock's: 15/12 gives 17/12/2026. The placeholder stands
        // twice because replacing just the first would still look right with a single one.
        QTest::newRow("twice") << "Ready on @DeliveryDate (from @DeliveryDate)" << "Ready on 17/12/2026 (from 17/12/2026)" << true;
    }
    void theDeliveryDateFillsTheServerText()
    {
        QFETCH(QString, serverText);
        QFETCH(QString, shown);
        QFETCH(bool, dateShown);
        serveSmsText(serverText);
        auto* opener = new SmsOpener;
        auto* screen = openSms(opener);
        QVERIFY(screen);
        // The text arrives with the server's answer, hence the wait. The date field is checked
        // after it, since whether it shows depends on that text having a placeholder.
        QTRY_COMPARE(screen->tvMessage->toPlainText(), shown);
        QCOMPARE(screen->tfDeliveryDate->isVisible(), dateShown);
        QCOMPARE(screen->lfDeliveryDate->isVisible(), dateShown);
        QCOMPARE(screen->title(), QStringLiteral("Send SMS"));
        const auto request = server_.waitForRequestTo(enginePath + "WorkOrder/GetSMSMessage");
        QVERIFY(request);
        // The whole body is compared, so an added or missing field fails as well. The store and
        // till, given to the fake back office as the texts "12" and "1", are sent as numbers.
        QCOMPARE(readyBody(*request), (QJsonObject{{"StoreId", 12}, {"CashRegister", 1}, {"OrderId", readyOrderId},
                                                    {"OrderDetailId", readyRowId}}));
        if (dateShown)
            grabToPng(window_.get(), QStringLiteral("work-order-sms-en"));
    }

    // Turning the picker's wheels gives a run of dates. The date field follows each at once, but
    // the message is rewritten after a pause, counted anew from the last change.
    void dateChangesRefreshOnceAfterTheLast()
    {
        serveSmsText(QStringLiteral("Ready on @DeliveryDate"));
        auto* opener = new SmsOpener;
        auto* screen = openSms(opener);
        QTRY_COMPARE(screen->tvMessage->toPlainText(), QStringLiteral("Ready on 17/12/2026"));
        // The picker offers today up to a month ahead.
        screen->tfDeliveryDate->setFocus();
        flushEvents();
        QCOMPARE(screen->deliveryDatePicker->minimumDate(), std::optional<QDate>(QDate(2026, 12, 15)));
        QCOMPARE(screen->deliveryDatePicker->maximumDate(), std::optional<QDate>(QDate(2027, 1, 15)));
        // A marker: any refresh during the turns would overwrite it. It also shows that the
        // refresh, when it comes, replaces what the user typed.
        screen->tvMessage->setPlainText(QStringLiteral("typed by hand"));
        // Three changes 100 ms apart. The marker is still there 100 ms after the last, so the
        // pause is longer than that; a refresh per change with a shorter delay would already have
        // shown the 18th or the 19th.
        for (int day : {18, 19, 20}) {
            // As a turn of the wheels does.
            screen->deliveryDatePicker->setDate(QDate(2026, 12, day));
            emit screen->deliveryDatePicker->dateChanged(QDate(2026, 12, day));
            QTest::qWait(100);
        }
        QCOMPARE(screen->tfDeliveryDate->text(), QStringLiteral("20/12/2026"));
        QCOMPARE(screen->tvMessage->toPlainText(), QStringLiteral("typed by hand"));
        QVERIFY(screen->isRefreshPending());
        QTRY_COMPARE_WITH_TIMEOUT(screen->tvMessage->toPlainText(), QStringLiteral("Ready on 20/12/2026"), 2000);
        // "Today" refreshes at once.
        screen->todayButton();
        // Compared without waiting: the Today button has to rewrite the text within the call and
        // leave no delayed refresh behind, or a later one could overwrite what the user types
        // next.
        QCOMPARE(screen->tvMessage->toPlainText(), QStringLiteral("Ready on 15/12/2026"));
        QVERIFY(!screen->isRefreshPending());
        grabToPng(window_.get(), QStringLiteral("work-order-sms-picker-en"));
    }

    // An empty provider sends through the device's composer, a named one through the server. The
    // second column chooses the branch the test takes.
    void everyWayOutFinishes_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("way");
        QTest::newRow("composer cancelled") << "" << "composer";
        QTest::newRow("server sent, OK") << "smsgateway" << "sent";
        QTest::newRow("server refused, Cancel") << "smsgateway" << "refused";
        QTest::newRow("no text, Cancel") << "" << "notext";
        QTest::newRow("cancel button") << "" << "cancel";
    }
    // Whoever opened the SMS screen waits for smsFinished() to go on, as the preparation's queue
    // does. A way out that did not call it would leave the caller stuck, and one that called it
    // twice would run the next step twice, so each branch expects exactly 1.
    void everyWayOutFinishes()
    {
        QFETCH(QString, provider);
        QFETCH(QString, way);
        opticalStore([provider](StoreSetup_Result& setup) { setup.SMSProvider = provider; });
        // Result code 3 makes the request for the text fail, and it goes on failing after Retry,
        // so the same alert has to come a second time before Cancel ends the screen.
        serveSmsText(QStringLiteral("Ready"), way == QLatin1String("notext") ? 3 : 0);
        server_.on("POST", enginePath + "WorkOrder/SendSMSNotification",
                   Reply::json(200, way == QLatin1String("refused")
                                        ? opticalJson({{"ResultCode", 1}, {"ResultMessage", "Numero non valido"}})
                                        : opticalJson({{"ResultCode", 0}})));
        auto* opener = new SmsOpener;
        auto* screen = openSms(opener);
        if (way == QLatin1String("notext")) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("CannotGetSMSMessage"));
            QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
            QTRY_COMPARE(AlertRecorder::instance().count(), 2);
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
            QCOMPARE(opener->finished, 1);
            return;
        }
        QTRY_COMPARE(screen->tvMessage->toPlainText(), QStringLiteral("Ready"));
        // Differs from the server's text, so that the checks below prove that what goes out is the
        // edited message and not the one first received.
        screen->tvMessage->setPlainText(QStringLiteral("Ready, as typed"));
        if (way == QLatin1String("cancel")) {
            QVERIFY(clickButton(screen, QStringLiteral("btCancel")));
            QCOMPARE(opener->finished, 1);
            return;
        }
        QVERIFY(clickButton(screen, QStringLiteral("btSend")));
        if (way == QLatin1String("composer")) {
            // Checked without waiting, as the composer is called during the tap. The end is waited
            // for, because it may be reported later.
            QCOMPARE(RecordedMessages::sent.size(), 1);
            QCOMPARE(RecordedMessages::sent.first().body, QStringLiteral("Ready, as typed"));
            QCOMPARE(RecordedMessages::sent.first().recipients, QStringList{QStringLiteral("+39 333 1234567")});
            QTRY_COMPARE(opener->finished, 1);
            return;
        }
        QTRY_VERIFY(AlertRecorder::instance().openAlert());
        const auto sent = server_.waitForRequestTo(enginePath + "WorkOrder/SendSMSNotification");
        QVERIFY(sent);
        // The request to send names the order and the message but neither the row nor the phone
        // number, unlike the one that fetches the text, which names the row.
        QCOMPARE(readyBody(*sent), (QJsonObject{{"StoreId", 12}, {"CashRegister", 1}, {"OrderId", readyOrderId},
                                                 {"Message", "Ready, as typed"}}));
        // With a provider set, the device's composer must stay unused, or the customer could get
        // the message twice.
        QVERIFY(RecordedMessages::sent.isEmpty());
        if (way == QLatin1String("sent")) {
            QCOMPARE(AlertRecorder::instance().last().message, localized("SMSSentSuccessfully"));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        } else {
            // The store's reason under the screen's own words.
            QCOMPARE(AlertRecorder::instance().last().message, localized("CannotSendSMS") + "\nNumero non valido");
            QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        }
        QCOMPARE(opener->finished, 1);
    }

    // An SMS among the order's actions brings up a question before the screen opens. No leaves the
    // opener alone on the stack, Yes goes on. The order has no mobile and no row is named, so this
    // also shows that the screen opens with both empty.
    void anSmsAlreadySentAsksFirst()
    {
        auto* opener = new SmsOpener;
        navigation_ = new NavigationController(opener);
        window_ = showInWindow(navigation_);
        auto order = readyOrder(std::nullopt, std::nullopt);
        auto action = std::make_shared<WorkOrderAction>();
        action->ActionType = QStringLiteral("SMS");
        order->OrderAction.append(action);
        serveSmsText(QStringLiteral("Ready"));
        workordersms::askThenOpen(opener, *order, QString(), opener);
        QCOMPARE(AlertRecorder::instance().last().message, localized("AnSMSIsAlreadySent"));
        QVERIFY(AlertRecorder::instance().tap(localized("No")));
        QCOMPARE(navigation_->viewControllers().size(), 1);
        workordersms::askThenOpen(opener, *order, QString(), opener);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        auto* screen = qobject_cast<WorkOrderSMSViewController*>(navigation_->topViewController());
        QVERIFY(screen);
        QCOMPARE(screen->orderDetailId, QString());
        QCOMPARE(screen->phoneNumber, QString());
        const auto request = server_.waitForRequestTo(enginePath + "WorkOrder/GetSMSMessage");
        QVERIFY(request);
        // A missing field also reads as an empty string, so this accepts an empty id as well as
        // none.
        QCOMPARE(readyBody(*request).value("OrderDetailId").toString(), QString());
    }

    // ---- Preparation --------------------------------------------------------------------------

    void switchesShowWhatCanBeUsed_data()
    {
        // The last column lists the switches expected, in the order sms, email, whatsapp, since
        // the test joins the ones it finds in that order.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("deviceTexts");
        QTest::addColumn<bool>("whatsapp");
        QTest::addColumn<bool>("withMobile");
        QTest::addColumn<bool>("withEmail");
        QTest::addColumn<QString>("shown");
        // The device's composer can be opened without a number, so SMS is offered though the
        // contact has no mobile. WhatsApp is installed but needs the number for its link.
        QTest::newRow("device composer, no mobile") << "" << true << true << false << true << "sms email";
        QTest::newRow("no composer, no provider") << "" << false << true << true << false << "whatsapp";
        // Sending through the server needs a mobile, unlike the composer, so nothing at all is
        // offered here.
        QTest::newRow("provider, no mobile") << "gw" << false << true << false << false << "";
        QTest::newRow("provider, mobile, no WhatsApp") << "gw" << false << false << true << true << "sms email";
    }
    void switchesShowWhatCanBeUsed()
    {
        QFETCH(QString, provider);
        QFETCH(bool, deviceTexts);
        QFETCH(bool, whatsapp);
        QFETCH(bool, withMobile);
        QFETCH(bool, withEmail);
        QFETCH(QString, shown);
        opticalStore([provider](StoreSetup_Result& setup) { setup.SMSProvider = provider; });
        RecordedMessages::available = deviceTexts;
        RecordedLinks::whatsappInstalled = whatsapp;
        // The store, the composer and WhatsApp are set above, before this call, because the screen
        // decides on its switches when it opens.
        auto* screen = openPrepare(readyOrder(withMobile ? std::optional<QString>(QStringLiteral("3331234567")) : std::nullopt,
                                              withEmail ? std::optional<QString>(QStringLiteral("anna@example.it")) : std::nullopt));
        // A switch counts when it is both enabled and not hidden. isHidden() asks about the widget
        // itself, so the result does not depend on its parents being on the display.
        QStringList visible;
        if (screen->smsSwitch->isEnabled() && !screen->smsSwitch->isHidden())
            visible << QStringLiteral("sms");
        if (screen->emailSwitch->isEnabled() && !screen->emailSwitch->isHidden())
            visible << QStringLiteral("email");
        if (screen->whatsappSwitch->isEnabled() && !screen->whatsappSwitch->isHidden())
            visible << QStringLiteral("whatsapp");
        QCOMPARE(visible.join(QLatin1Char(' ')), shown);
        QCOMPARE(screen->imageSms->isHidden(), !shown.contains(QLatin1String("sms")));
        QCOMPARE(screen->imageWhatsApp->isHidden(), !shown.contains(QLatin1String("whatsapp")));
        // The later of two rows with the parent's id gives the name and price.
        QCOMPARE(screen->productName, std::optional<QString>(QStringLiteral("Aviator & Co")));
    }

    // Follows one confirm through SMS, e-mail, WhatsApp and kit. The queue goes on when a step
    // reports its end: the SMS screen by smsFinished(), the e-mail after its notice, WhatsApp when
    // the user comes back to the till.
    void theQueueRunsEachChosenStepInTurn()
    {
        opticalStore([](StoreSetup_Result& setup) { setup.SMSProvider = QStringLiteral("gw"); });
        server_.on("POST", enginePath + "SendWorkOrderEmail", Reply::json(200, opticalJson({{"ResultCode", 0}})));
        serveSmsText(QStringLiteral("Ready"));
        server_.on("POST", enginePath + "WorkOrder/SendSMSNotification", Reply::json(200, opticalJson({{"ResultCode", 0}})));
        // The kit is made to fail so that the end of the test can see the queue filled again.
        answerKit(500);
        auto* screen = openPrepare(readyOrder(QStringLiteral("+39 333 1234567"), QStringLiteral("anna@example.it")));
        screen->smsSwitch->setChecked(true);
        screen->emailSwitch->setChecked(true);
        screen->whatsappSwitch->setChecked(true);
        // A photo on the first tap, gone on the second.
        screen->tap();
        QVERIFY(screen->image);
        grabToPng(window_.get(), QStringLiteral("prepare-photo-en"));
        screen->tap();
        QVERIFY(!screen->image);

        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));
        auto* sms = qobject_cast<WorkOrderSMSViewController*>(navigation_->topViewController());
        QVERIFY(sms);
        // The SMS is about the row being prepared, not the whole order, so its id has to reach the
        // SMS screen.
        QCOMPARE(sms->orderDetailId, readyRowId);
        QTRY_COMPARE(sms->tvMessage->toPlainText(), QStringLiteral("Ready"));
        QVERIFY(clickButton(sms, QStringLiteral("btSend")));
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("SMSSentSuccessfully"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_COMPARE(navigation_->topViewController(), static_cast<ViewController*>(screen));

        // The e-mail's notice stays 1.5 s, then the WhatsApp link opens.
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("The email was sent successfully!"));
        QVERIFY(AlertRecorder::instance().last().isNotice());
        const auto mail = server_.waitForRequestTo(enginePath + "SendWorkOrderEmail");
        QVERIFY(mail);
        QCOMPARE(readyBody(*mail), (QJsonObject{{"StoreId", 12}, {"CashRegister", 1}, {"OrderId", readyOrderId},
                                                {"OrderDetailId", readyRowId}}));
        // One second falls inside the notice's 1.5, so no link may be open yet. Opening it at once
        // would take the user to WhatsApp before the notice could be read.
        QTest::qWait(1000);
        QVERIFY(RecordedLinks::opened.isEmpty());
        QTRY_COMPARE(RecordedLinks::opened.size(), 1);
        // Compared in encoded form. "+39 333 1234567" loses its blanks and keeps the plus; the
        // name is surname first; the price 1234.5 reads 1,234.50 with its comma as %2C; line
        // breaks become %0A. The ampersand must be %26, or the text would end at "Aviator".
        QCOMPARE(RecordedLinks::opened.first().toEncoded(),
                 QByteArray("whatsapp://send?phone=+393331234567&text=Hello%20Rossi%20Anna%2C%0AYour%20product%20Aviator%20%26%20Co"
                            "%20with%20price%201%2C234.50%20is%20ready%20to%20be%20picked%20up.%0AThank%20you%21"));
        // A step leaves the queue when it starts, so while the user is in WhatsApp the kit alone
        // remains.
        QCOMPARE(screen->jobs, QStringList{QStringLiteral("callWS")});

        // Back from WhatsApp: the kit, which fails and refills the queue.
        screen->isReturnedFromWhatsapp();
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("The kit has not been assembled!"));
        const auto kit = server_.waitForRequestTo(odataPath + "WSOrdersAssembleKit");
        QVERIFY(kit);
        QCOMPARE(kit->target, odataPath + "WSOrdersAssembleKit?StoreId=12&CashRegister=1&ParentOrderDetailId=guid'" + readyRowId.toLatin1() + "'");
        // After a failed kit the full list is back, so that the next confirm starts from the first
        // step again.
        QCOMPARE(screen->jobs, PrepareViewController::allJobs);
        // A second return does nothing more.
        server_.clear();
        // The till may come to the front for other reasons. With no WhatsApp step waiting, the
        // call must not ask for the kit again, which the emptied list of requests shows.
        screen->isReturnedFromWhatsapp();
        QTest::qWait(50);
        QCOMPARE(server_.requests().size(), 0);
    }

    void aMobileWithSeparatorsFormsTheLink_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("phone"); // in the link; empty: no link, no WhatsApp switch
        QTest::newRow("blanks and a dash") << "+39 333-1234567" << "+393331234567";
        // A leading 00 is kept as typed and not turned into a plus: only the brackets and blanks
        // go.
        QTest::newRow("a prefix in brackets") << "(0039) 333 1234567" << "00393331234567";
        QTest::newRow("points") << "333.123.4567" << "3331234567";
        QTest::newRow("slashes") << "+39/333/1234567" << "+393331234567";
        QTest::newRow("tabs and blanks around") << " 333\t1234567 " << "3331234567";
        QTest::newRow("words") << "333 1234567 (Anna)" << "";
        // A plus is accepted at the front alone; a second one makes the number unusable instead of
        // being dropped.
        QTest::newRow("a plus inside") << "+39 +333 1234567" << "";
        QTest::newRow("separators only") << "- . /" << "";
        // Three Arabic-Indic digits. Unicode counts them as digits, so a check by QChar::isDigit()
        // would let them through; the link takes just 0 to 9.
        QTest::newRow("digits of another script") << QString(3, QChar(0x0663)) << "";
    }
    void aMobileWithSeparatorsFormsTheLink()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, phone);
        auto* screen = openPrepare(readyOrder(mobile, std::nullopt));
        const std::optional<QUrl> link = screen->whatsAppLink();
        // QUrlQuery leaves a plus as it is and does not read it as a blank, so a leading plus can
        // be compared directly.
        QCOMPARE(link ? QUrlQuery(*link).queryItemValue(QStringLiteral("phone")) : QString(), phone);
        // The switch and its picture have to agree with the link: a mobile that forms none must
        // not offer WhatsApp, or the step would have nothing to open.
        QCOMPARE(!screen->whatsappSwitch->isHidden() && screen->whatsappSwitch->isEnabled(), !phone.isEmpty());
        QCOMPARE(screen->imageWhatsApp->isHidden(), phone.isEmpty());
    }

    void aWhatsAppLinkThatCannotOpenIsTold()
    {
        answerKit(500);
        // WhatsApp still counts as installed, so the switch shows, and the refusal comes when the
        // message's own link is tried.
        RecordedLinks::messageLinksOpen = false;
        auto* screen = openPrepare(readyOrder(QStringLiteral("+39 333-1234567"), std::nullopt));
        QVERIFY(!screen->whatsappSwitch->isHidden());
        screen->whatsappSwitch->setChecked(true);
        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        // The message carries the confirm button's own text, so it tells the user which button
        // goes on.
        QCOMPARE(AlertRecorder::instance().last().message,
                 localizedFormat(QStringLiteral("WhatsAppCannotOpen"), screen->btAssemble->text()));
        QVERIFY(RecordedLinks::opened.isEmpty());
        // The WhatsApp step is already off the queue and the kit is next. The 100 ms wait then
        // shows that the kit does not start by itself; it needs the next confirm.
        QCOMPARE(screen->jobs, QStringList{QStringLiteral("callWS")});
        QVERIFY(!server_.waitForRequestTo(odataPath + "WSOrdersAssembleKit", 100));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        // The next confirm goes on with the kit, as the message says.
        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));
        QVERIFY(server_.waitForRequestTo(odataPath + "WSOrdersAssembleKit"));
    }

    void theDeclarationAndTheLabel_data()
    {
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("label");
        QTest::newRow("printed, label") << 0 << QString::fromLatin1(QByteArray("%PDF-1.4 x").toBase64()) << "" << "" << true;
        // A reason from the server is shown in place of the general message, which serves the
        // refusals without one and the unusable documents.
        QTest::newRow("refused with a reason") << 2 << "" << "No conformity for this row" << "No conformity for this row" << false;
        QTest::newRow("refused, no reason") << 1 << "" << "" << "An error has occured.\nPlease try again!" << false;
        QTest::newRow("no document") << 0 << "" << "" << "An error has occured.\nPlease try again!" << false;
        QTest::newRow("not Base64") << 0 << "%%%" << "" << "An error has occured.\nPlease try again!" << false;
        // The 11 bytes make 16 characters of Base64; cut by 3, 13 remain, a length Base64 cannot
        // have. A lenient decoder would still give the 9 bytes "%PDF-1.4 ", which look like the
        // start of a document, so the check has to be on the encoding and not just on the
        // beginning.
        QTest::newRow("Base64 cut in transit") << 0 << QString::fromLatin1(QByteArray("%PDF-1.4 xy").toBase64().chopped(3))
                                               << "" << "An error has occured.\nPlease try again!" << false;
    }
    void theDeclarationAndTheLabel()
    {
        QFETCH(int, resultCode);
        QFETCH(QString, document);
        QFETCH(QString, errorMessage);
        QFETCH(QString, alert);
        QFETCH(bool, label);
        answerKit(200);
        server_.on("POST", enginePath + "GetConformityReport",
                   Reply::json(200, opticalJson({{"ResultCode", resultCode}, {"ErrorMessage", errorMessage}, {"Document", document}})));
        auto* screen = openPrepare(readyOrder(std::nullopt, std::nullopt));
        // Every switch off: straight to the kit.
        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));
        const auto asked = server_.waitForRequestTo(enginePath + "GetConformityReport");
        QVERIFY(asked);
        // The case of the letters is ignored here, unlike in the other requests' checks.
        QCOMPARE(readyBody(*asked).value("OrderDetailId").toString().toUpper(), readyRowId);
        if (!alert.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized(alert));
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        }
        // A failed declaration prints nothing, stays on the preparation and leaves the queue
        // empty. It does not refill it as a failed kit does.
        if (!label) {
            QTest::qWait(50);
            QVERIFY(printJobs_.isEmpty());
            QCOMPARE(navigation_->topViewController(), static_cast<ViewController*>(screen));
            QVERIFY(screen->jobs.isEmpty());
            return;
        }
        QTRY_COMPARE(printJobs_, QList<QString>{QStringLiteral("Conformity")});
        QTRY_VERIFY(qobject_cast<DiscoverTableViewController*>(navigation_->topViewController()));
        auto* discovery = qobject_cast<DiscoverTableViewController*>(navigation_->topViewController());
        // Stands for the user's choice of a printer in the list, whose result comes back to the
        // preparation through this call.
        screen->discoverView(discovery, QVariantMap{{QStringLiteral("BonjourName"), QStringLiteral("LW-600P Banco")},
                                                    {QStringLiteral("type"), QStringLiteral("LW-600P")}});
        QTRY_COMPARE(labels_->labels.size(), 1);
        // The label is read as a scanner would: its picture has to hold one Code 128 symbol with
        // the order's own bar code, so that scanning it finds the order.
        QStringList found;
        for (const MachineReadableCode& scanned : MachineCodes::read(labels_->labels.first(), {CodeType::Code128}))
            found << scanned.text.value_or(QString());
        QCOMPARE(found, QStringList{QStringLiteral("WO000057")});
    }

    // With labels switched off for the store, the declaration is the last step and the order's
    // screen comes back without the choice of a printer. The camera is available here, so it is
    // the store's setting alone that makes tap() take no photo.
    void withoutLabelsItEndsOnTheOrder()
    {
        opticalStore([](StoreSetup_Result& setup) {
            setup.printWorkOrderLabel = false;
            setup.assembleCanTakePhoto = false;
        });
        answerKit(200);
        server_.on("POST", enginePath + "GetConformityReport",
                   Reply::json(200, opticalJson({{"ResultCode", 0}, {"Document", QString::fromLatin1(QByteArray("%PDF").toBase64())}})));
        auto* screen = openPrepare(readyOrder(std::nullopt, std::nullopt));
        screen->tap();
        QVERIFY(!screen->image);
        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));
        // Reaching the order's screen also shows that the declaration went through, since a failed
        // one stays on the preparation.
        QTRY_VERIFY(dynamic_cast<ReadyOrderScreen*>(navigation_->topViewController()));
    }

    void withoutACameraItSaysSo()
    {
        ImagePicker::setAvailability([](ImagePicker::SourceType) { return false; });
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("it")}) {
            Localization::setLanguage(language);
            auto* screen = openPrepare(readyOrder(QStringLiteral("3331234567"), QStringLiteral("anna@example.it")));
            QCOMPARE(screen->cameraView->text(), localized("Can't open camera"));
            screen->tap();
            QVERIFY(!screen->image);
            const QImage picture = grabToImage(window_.get(), QStringLiteral("prepare-") + language);
            // More than three colours means that the screen was really drawn, not left as a blank
            // window.
            QVERIFY(colourCount(picture) > 3);
            // Both languages run inside one test, so cleanup() does not come between them: the
            // first window is closed here, before the language changes under it.
            window_.reset();
            flushEvents();
        }
    }
};

BREVAN_TEST(OrderReadyTests)
#include "OrderReadyTests.moc"
