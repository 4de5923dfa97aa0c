// The camera scanner: codes from frames drawn as real codes and read by the real reader, handed
// to a delegate or decoded by the fake back office and routed to the screens they identify.
#include "AlertRecorder.h"
#include "FakeCamera.h"
#include "GuiTestHelpers.h"
#include "LookupFaults.h"
#include "TestRegistry.h"
#include "../backoffice/BackOfficeTestSupport.h"

#include "platform/CapturePreviewView.h"
#include "platform/CaptureSession.h"
#include "platform/Localization.h"
#include "platform/MachineCode.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Vibration.h"
#include "platform/Window.h"
#include "records/Contact.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "ui/ProductPricing.h"
#include "ui/ScannerViewController.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace testing_support;
using namespace backoffice_testing;

namespace {
// The screens of later areas that the scanner opens, standing in by identifier; the fields the
// scanner sets arrive as properties.
class StubScreen : public ViewController
{
    Q_OBJECT
};
// Has a type of its own, apart from StubScreen, so that qobject_cast can tell which of the two
// dashboards the scanner opened. The cast needs the Q_OBJECT macro here.
class StubPersonDashboard : public ViewController
{
    Q_OBJECT
};
class StubCompanyDashboard : public ViewController
{
    Q_OBJECT
};

// The receiving end of a scanner with a delegate. It must be a QObject as well as the interface,
// because the scanner is given its delegate as a QObject* property and looks for the interface
// behind it. moc wants QObject first among the bases.
class RecordingReader : public QObject, public ScannerViewControllerDelegate
{
    Q_OBJECT
public:
    QStringList codes;
    // Empty until the first code arrives, and calling an empty std::function throws, so a test
    // waits for an entry in codes before it calls this.
    std::function<void()> restart;
    // Keeps the restart function and does not call it, so that the test decides when the capture
    // goes on and can look at the paused state first.
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override
    {
        codes.append(code);
        restart = restartCapture;
    }
};

// Draws the code in the middle of a 640 x 360 frame. A code drawn at the full 360 x 160 lands at
// (140, 100); the offsets come from the image's real size, so a smaller one is centred too.
QImage frameShowing(const QString& text, CodeType type = CodeType::EAN13)
{
    const QImage code = MachineCodes::draw(text, type, QSize(360, 160));
    QImage frame(640, 360, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the whole frame is filled before the code is drawn
    // over it.
    frame.fill(QColor(182, 176, 166));
    QPainter painter(&frame);
    painter.drawImage((frame.width() - code.width()) / 2, (frame.height() - code.height()) / 2, code);
    return frame;
}

// Builds the decoder's reply as text: decoded(0, {}, "OK") gives
// {"ResultType":0,"ResultMessage":"OK"}. An empty argument leaves its key out altogether, which is
// how the "without its record" rows are made. The object goes in as raw JSON and the message is
// not escaped, so a message must hold no quotes or backslashes.
QByteArray decoded(int type, const QByteArray& object = {}, const QByteArray& message = {})
{
    QByteArray body = "{\"ResultType\":" + QByteArray::number(type);
    if (!message.isEmpty())
        body += ",\"ResultMessage\":\"" + message + "\"";
    if (!object.isEmpty())
        body += ",\"ResultObject\":" + object;
    return body + "}";
}

// Shared by the _data functions that run in both languages. The column name must stay the same as
// the one the tests give to QFETCH.
void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Italian") << "it";
}

// This record and the next differ in IsLegalPerson, the flag by which the scanner picks the
// dashboard: false opens the person's, true the company's.
const QByteArray kPerson = R"({"ContactId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","FirstName":"Anna","LastName":"Neri","IsLegalPerson":false})";
const QByteArray kCompany = R"({"ContactId":"7A9619FF-8B86-D011-B42D-00C04FC964FF","FirstName":"Ottica Sole","IsLegalPerson":true})";
}

// A routing test follows one path: decoderAnswers() sets the reply, ignoreMessage() announces the
// console lines, openScanner() shows the screen, and scan() feeds a frame and waits for its
// vibration. The reply arrives later still, so the outcome is awaited with QTRY_COMPARE on the
// alerts or on the navigation stack. Tests with a delegate feed the camera themselves and check
// that no request was made.
class ScannerViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Reset by cleanup(), which leaves the raw pointers below as they are: they are good only
    // within a test, once it has opened its scanner.
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;
    ScannerViewController* scanner_ = nullptr;
    // Counted by the handler that init() installs. scan() waits for the value 1, so a test that
    // scans twice sets it back to 0 in between.
    int vibrations_ = 0;

    // Shows the scanner either as the root of the stack or, when a screen is given as below,
    // pushed over that screen so that there is something to go back to. The properties are set
    // before the scanner is shown, so they are in place when it appears.
    ScannerViewController* openScanner(QObject* delegate = nullptr, ViewController* below = nullptr)
    {
        scanner_ = Storyboard::instantiate<ScannerViewController>(QStringLiteral("Main"), QStringLiteral("scannerViewController"));
        if (delegate) {
            // The value travels as a plain QObject*, whatever the real class, so the scanner
            // itself must find out whether the object takes codes.
            // aDelegateThatIsNoReaderIsRefused() depends on this.
            scanner_->setProperty("delegate", QVariant::fromValue(delegate));
            scanner_->setProperty("isSlideButtonVisible", false);
        }
        navigation_ = new NavigationController(below ? below : scanner_);
        window_ = showInWindow(navigation_);
        window_->resize(768, 1024);
        if (below)
            push(navigation_, scanner_);
        // Runs the events that showing and pushing have queued, so that the capture has started
        // and an alert due on opening is there when the test looks.
        flushEvents();
        return scanner_;
    }
    // Can be null, which scan() checks before it feeds a frame.
    FakeCamera* camera() const { return FakeCamera::made(); }
    // Feeds one frame and waits until the scanner has vibrated for it. The count must be 0
    // beforehand: if it were still 1 from an earlier scan, the wait would end at once, before the
    // new code was read. A failed check in here leaves only this helper, and the test that called
    // it runs on.
    void scan(const QString& text, CodeType type = CodeType::EAN13)
    {
        QVERIFY(camera() && camera()->active);
        camera()->feed(frameShowing(text, type));
        QTRY_COMPARE(vibrations_, 1);
    }
    // Can be called again within a test to give the next scan another answer.
    void decoderAnswers(const Reply& reply) { server_.on("POST", enginePath + "DecodeBarcode/DecodeBarcode", reply); }
    ViewController* top() const { return navigation_->topViewController(); }
    // Reads a record that the scanner handed to a screen. A property that is not set, or that
    // holds another type, gives a null pointer, so the T must be exactly the type the scanner
    // stored.
    template <class T>
    static std::shared_ptr<T> field(const QObject* screen, const char* name)
    {
        return screen->property(name).value<std::shared_ptr<T>>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerScannerScreens();
        // These four share one stub class, so a test tells them apart by storyboardIdentifier()
        // and not by type.
        for (const char* identifier : {"productDetailViewController", "receiptDetailViewController", "workOrderDetail", "editViewController"})
            Storyboard::registerScreen<StubScreen>(QStringLiteral("Main"), QString::fromLatin1(identifier));
        Storyboard::registerScreen<StubPersonDashboard>(QStringLiteral("Main"), QStringLiteral("detailViewController"));
        Storyboard::registerScreen<StubCompanyDashboard>(QStringLiteral("Main"), QStringLiteral("LegalPersonDetailViewController"));
    }
    // Runs before each test and each data row, so what one row changes, such as the language, does
    // not reach the next.
    void init()
    {
        // The store and the register set here are the ones notFoundAlerts() finds in the request
        // as StoreId 12 and CashRegister 3.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        AlertRecorder::install();
        Localization::setLanguage(QStringLiteral("en"));
        FakeCamera::install();
        vibrations_ = 0;
        // The handler captures this test object, so cleanup() puts an empty one in its place.
        Vibration::setHandler([this] { ++vibrations_; });
    }
    void cleanup()
    {
        // The screens go first, and the events this queues are run while the fake camera and the
        // counting handler are still installed.
        window_.reset();
        flushEvents();
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        Vibration::setHandler([] {});
        // Waits for the progress overlays to close, so that a request still under way does not run
        // into the next test.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // The menu loads its scanner at each start without showing it: nothing is said until the
    // scanner opens, and then once.
    void withoutACameraALoadedScannerSaysNothingUntilItOpens()
    {
        // Takes the place of the fake camera that init() installed, and must come before the
        // scanners are made.
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        auto* unseen = Storyboard::instantiate<ScannerViewController>(QStringLiteral("Main"), QStringLiteral("scannerViewController"));
        auto* other = Storyboard::instantiate<ScannerViewController>(QStringLiteral("Main"), QStringLiteral("scannerViewController"));
        // Loads the views without showing them, as the menu does. Two scanners are loaded so that
        // an alert tied to loading would show up in the count.
        unseen->loadViewIfNeeded();
        other->loadViewIfNeeded();
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // This one was never put in a navigation controller, so the test deletes it itself.
        delete unseen;
        navigation_ = new NavigationController(other);
        scanner_ = other;
        window_ = showInWindow(navigation_);
        flushEvents();
        // One alert for two loaded scanners: it comes from the one that was shown.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Scanning not supported"));
    }

    void withoutACameraTheScreenSaysSoOnceAndStaysUsable_data() { addLanguageRows(); }
    void withoutACameraTheScreenSaysSoOnceAndStaysUsable()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        openScanner();
        AlertRecorder& alerts = AlertRecorder::instance();
        QCOMPARE(alerts.count(), 1);
        // The title and message are expected in the same words in both language rows, while the
        // hint below is compared through localized().
        QCOMPARE(alerts.last().title, QStringLiteral("Scanning not supported"));
        QCOMPARE(alerts.last().message, QStringLiteral("Your device does not support scanning a code from an item. Please "
                                                       "use a device with a camera."));
        QCOMPARE(alerts.last().actionTitles, QStringList{QStringLiteral("OK")});
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        // Without a camera there is no session at all, not merely a stopped one.
        QVERIFY(!scanner_->captureSession());
        auto* hint = findWidget<QLabel>(scanner_, QStringLiteral("lfHint"));
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->text(), localized(QStringLiteral("No camera: codes cannot be scanned on this device.")));
        // The button is there when the scanner is opened without a delegate. openScanner() turns
        // isSlideButtonVisible off along with setting a delegate, and the delegate test finds no
        // button.
        QVERIFY(scanner_->navigationItem()->leftBarButtonItem());
        grabToPng(window_.get(), QStringLiteral("scanner_no_camera_") + language);

        // Shown again: no second alert, nothing to start.
        push(navigation_, new StubScreen);
        // The scanner was covered by another screen and now appears a second time, which must not
        // repeat the alert.
        pop(navigation_);
        QCOMPARE(alerts.count(), 1);
    }

    void withADelegateACodeGoesToItWithThePausedCapture_data() { addLanguageRows(); }
    void withADelegateACodeGoesToItWithThePausedCapture()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        RecordingReader reader;
        openScanner(&reader, new StubScreen);
        QCOMPARE(scanner_->delegate(), &reader);
        QVERIFY(!scanner_->navigationItem()->leftBarButtonItem());
        QVERIFY(camera()->active);
        QCOMPARE(AlertRecorder::instance().count(), 0);

        // Kept in a variable because it is fed twice and is also compared with what the preview
        // shows.
        const QImage frame = frameShowing(QStringLiteral("8001234567897"));
        camera()->feed(frame);
        QTRY_COMPARE(reader.codes, QStringList{QStringLiteral("8001234567897")});
        QCOMPARE(vibrations_, 1);
        // By the time the code is with the reader the capture has stopped, so a code still held in
        // front of the camera is not reported again.
        QVERIFY(!camera()->active);
        QVERIFY(!scanner_->captureSession()->isRunning());
        // The preview stays on the very frame that was read.
        QCOMPARE(scanner_->previewLayer()->shownFrame(), frame);
        // With a delegate the code is only handed over, and the decoder is never asked.
        QCOMPARE(server_.requests().size(), 0);
        grabToPng(window_.get(), QStringLiteral("scanner_with_frame_") + language);

        // Nothing more is read until the receiver restarts the capture.
        camera()->feed(frame);
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
        // wrong second reading time to show up.
        QTest::qWait(50);
        QCOMPARE(reader.codes.size(), 1);
        reader.restart();
        QVERIFY(camera()->active);
        // A code of another type and with other text, so the second entry cannot be a late repeat
        // of the first.
        camera()->feed(frameShowing(QStringLiteral("CARD-77"), CodeType::Code128));
        QTRY_COMPARE(reader.codes.size(), 2);
        QCOMPARE(reader.codes.last(), QStringLiteral("CARD-77"));
        QCOMPARE(server_.requests().size(), 0);
    }

    // Follows the camera through open, covered and shown again. It is started twice in all: once
    // on opening and once when the covering screen is popped. The resumeScanning() call in between
    // adds no start.
    void theCaptureRunsOnlyWhileTheScreenIsShown()
    {
        RecordingReader reader;
        openScanner(&reader, new StubScreen);
        QVERIFY(camera()->active);
        push(navigation_, new StubScreen);
        QVERIFY(!camera()->active);
        // A receiver restarting the capture while the screen is hidden starts nothing.
        camera()->feed(frameShowing(QStringLiteral("8001234567897")));
        scanner_->resumeScanning();
        QVERIFY(!camera()->active);
        pop(navigation_);
        QVERIFY(camera()->active);
        QCOMPARE(camera()->starts, 2);
        // The frame fed while the screen was covered was not read, neither then nor after the
        // return.
        QVERIFY(reader.codes.isEmpty());
    }

    // A code is found and the scanner vibrates, but there is no text to report, so neither the
    // delegate nor the decoder hears of it and the capture restarts without anyone asking for it.
    void aCodeWithoutTextResumesTheCaptureAtOnce()
    {
        RecordingReader reader;
        openScanner(&reader);
        QByteArray bytes;
        // The 24 bytes run from 128 up to 128 + 23 * 5 = 243, so none of them is ASCII, and the
        // first, 0x80, cannot begin a UTF-8 character.
        for (int i = 0; i < 24; ++i)
            bytes.append(char(0x80 + i * 5));
        camera()->feed([&] {
            QImage frame(480, 360, QImage::Format_RGB32);
            frame.fill(Qt::white);
            // The temporary painter ends with this statement, so drawing is complete before the
            // frame is returned. The offsets centre the code: (480 - 240) / 2 = 120 and (360 -
            // 240) / 2 = 60.
            QPainter(&frame).drawImage(120, 60, MachineCodes::drawBytes(bytes, QSize(240, 240)));
            return frame;
        }());
        QTRY_COMPARE(vibrations_, 1);
        QVERIFY(camera()->active);
        // The single stop shows that the capture was paused for this code and started again, and
        // did not simply run on.
        QCOMPARE(camera()->stops, 1);
        QVERIFY(reader.codes.isEmpty());
        QCOMPARE(server_.requests().size(), 0);
    }

    void aDelegateThatIsNoReaderIsRefused()
    {
        QObject stranger;
        // Announced before the scanner is opened, since the warning comes while the delegate is
        // being set. It is also a check: Qt Test fails a test whose announced message never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, "Scanner: QObject does not take scanned codes");
        openScanner(&stranger);
        QVERIFY(!scanner_->delegateObject());
    }

    // Each row gives the decoder's reply, the line the scanner writes to the console and the text
    // the alert must show. The rows fall into two groups: the decoder answered but nothing can be
    // opened, or it could not be asked.
    void notFoundAlerts_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("consoleLine"); // empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing found") << Reply::json(200, decoded(0)) << "" << "Barcode not found!";
        QTest::newRow("the server's OK is no message") << Reply::json(200, decoded(0, {}, "OK")) << "" << "Barcode not found!";
        QTest::newRow("the server's own message") << Reply::json(200, decoded(0, {}, "Codice sconosciuto")) << ""
                                                  << "Codice sconosciuto";
        // Vouchers and loyalty cards come with a record, yet the scanner has no screen for them
        // and ends with the general text.
        QTest::newRow("a voucher") << Reply::json(200, decoded(2, R"({"VoucherCode":"V1"})")) << "Voucher not implemented here"
                                   << "Barcode not found!";
        QTest::newRow("a loyalty card") << Reply::json(200, decoded(4, R"({"CardNumber":"F1"})"))
                                        << "FidelityCard not implemented here" << "Barcode not found!";
        // From here the kind is one the scanner can open but ResultObject is missing, so the alert
        // names the kind that was not found.
        QTest::newRow("a product without its record") << Reply::json(200, decoded(1)) << "Product" << "Product not found!";
        QTest::newRow("a customer without its record") << Reply::json(200, decoded(3)) << "Contact" << "Contact not found!";
        QTest::newRow("a receipt without its record") << Reply::json(200, decoded(5)) << "Receipt" << "Receipt not found!";
        QTest::newRow("a work order without its record") << Reply::json(200, decoded(6)) << "WorkOrder" << "Work order not found!";
        // A message from the server takes the place of the built-in text for this kind too.
        QTest::newRow("a fiscal code without its record, with a message")
            << Reply::json(200, decoded(7, {}, "Codice fiscale errato")) << "FiscalCode" << "Codice fiscale errato";
        // The record is a complete customer, but the number decides: a kind the scanner does not
        // know opens nothing, whatever comes with it.
        QTest::newRow("a kind beyond the known ones") << Reply::json(200, decoded(9, kPerson)) << "" << "Barcode not found!";
        // A 404 with this body counts as an answer about the code, unlike the failures below.
        QTest::newRow("an unknown code refused under 404") << Reply::json(404, R"({"ResultCode":"NOTFOUND"})") << ""
                                                           << "Barcode not found!";
        // The decoder could not be asked: never "not found".
        QTest::newRow("a server error") << Reply::withStatus(500) << "" << kNotLookedUp;
        // The JSON breaks off after the colon, so the reply has status 200 but cannot be parsed.
        QTest::newRow("an unreadable reply") << Reply::json(200, "{\"ResultType\":") << "" << kNotLookedUp;
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply << "" << kNotLookedUp;
    }
    void notFoundAlerts()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, consoleLine);
        QFETCH(QString, message);
        decoderAnswers(reply);
        // Announced only for rows that expect a line, because an announced message that never
        // appears fails the test.
        if (!consoleLine.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(consoleLine));
        openScanner();
        scan(QStringLiteral("5901234123457"));
        AlertRecorder& alerts = AlertRecorder::instance();
        QTRY_COMPARE(alerts.count(), 1);
        // The code titles what the decoder said of it; a code not looked up is the connection's alert.
        const bool notLookedUp = message == kNotLookedUp;
        // The two alerts spell their button differently, and tap() below is given the exact title.
        const QString button = notLookedUp ? QStringLiteral("Ok") : QStringLiteral("OK");
        QCOMPARE(alerts.last().title, notLookedUp ? kNotLookedUpTitle : QStringLiteral("5901234123457"));
        QCOMPARE(alerts.last().message, message);
        QCOMPARE(alerts.last().actionTitles, QStringList{button});
        QVERIFY(!camera()->active);

        const QJsonObject body = QJsonDocument::fromJson(server_.requests().first().body).object();
        QCOMPARE(body["Barcode"].toString(), QStringLiteral("5901234123457"));
        // The settings were given to init() as strings, but they must be sent as JSON numbers:
        // toInteger() gives 0 for a string, and the comparison would fail.
        QCOMPARE(body["StoreId"].toInteger(), 12);
        QCOMPARE(body["CashRegister"].toInteger(), 3);
        const QJsonObject filter = body["Filter"].toObject();
        // Compares the whole object, so an extra key fails as well as a missing one. The outer
        // parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(filter, (QJsonObject{{"AllowDownloadContactOnProcessFidelity", true},
                                      {"AllowProcessFidelityAfterContact", true},
                                      {"AllowProcessContactAfterFidelity", true}}));

        // The button closes the alert and restarts the capture, with no screen opened on the way.
        QVERIFY(alerts.tap(button));
        QVERIFY(camera()->active);
        QVERIFY(!scanner_->presentedAlert());
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    void theNotFoundTextIsLocalized()
    {
        Localization::setLanguage(QStringLiteral("it"));
        decoderAnswers(Reply::json(200, decoded(6)));
        QTest::ignoreMessage(QtInfoMsg, "WorkOrder");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        // The Italian words are written out and not fetched with localized(), so the translation
        // itself is tested.
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Busta di lavoro non trovata!"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{QStringLiteral("OK")});
    }

    void aProductThatCannotBePricedSaysSoAndScanningGoesOn()
    {
        // No pricer is installed here: the product comes back unpriced.
        ProductPricing::setPricer({});
        decoderAnswers(Reply::json(200, decoded(1, R"({"Barcode":"5901234123457","Name":"Occhiale"})")));
        // Both lines are expected: the kind is reported first, as for each known kind, and the
        // failed pricing after it.
        QTest::ignoreMessage(QtInfoMsg, "Product");
        QTest::ignoreMessage(QtInfoMsg, "Scanner: the product could not be priced");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        AlertRecorder& alerts = AlertRecorder::instance();
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, QStringLiteral("5901234123457"));
        QCOMPARE(alerts.last().message, QStringLiteral("The product's price could not be read. Please try again."));
        QCOMPARE(alerts.last().actionTitles, QStringList{QStringLiteral("OK")});
        QVERIFY(!camera()->active);
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        QVERIFY(camera()->active);
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    // Scans a company and then a person with the same scanner, going back in between, so it also
    // shows that the scanner works again after it has opened a screen.
    void aCustomerOpensTheDashboardOfItsKind()
    {
        decoderAnswers(Reply::json(200, decoded(3, kCompany)));
        QTest::ignoreMessage(QtInfoMsg, "Contact");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        QTRY_COMPARE(navigation_->viewControllers().size(), 2);
        QVERIFY(qobject_cast<StubCompanyDashboard*>(top()));
        QCOMPARE(field<Contact>(top(), "contact")->FirstName, QStringLiteral("Ottica Sole"));
        // Keeps the back button beside the dashboard's own left-hand buttons, so the user can
        // return to the scanner.
        QVERIFY(top()->navigationItem()->leftItemsSupplementBackButton());
        QVERIFY(!camera()->active);
        pop(navigation_);
        QVERIFY(camera()->active);

        // Without this reset scan() would find the count already at 1 and not wait for the second
        // code.
        vibrations_ = 0;
        decoderAnswers(Reply::json(200, decoded(3, kPerson)));
        QTest::ignoreMessage(QtInfoMsg, "Contact");
        scan(QStringLiteral("5901234123457"));
        QTRY_COMPARE(navigation_->viewControllers().size(), 2);
        QVERIFY(qobject_cast<StubPersonDashboard*>(top()));
        QCOMPARE(field<Contact>(top(), "contact")->LastName, QStringLiteral("Neri"));
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    // The dashboard lies under the scanner here. Instead of pushing a second one, the scanner goes
    // back to it, so the stack shrinks from two screens to one.
    void aCustomerWhoseDashboardIsOpenGoesBackToIt()
    {
        decoderAnswers(Reply::json(200, decoded(3, kPerson)));
        QTest::ignoreMessage(QtInfoMsg, "Contact");
        auto* dashboard = new StubPersonDashboard;
        openScanner(nullptr, dashboard);
        scan(QStringLiteral("5901234123457"));
        QTRY_COMPARE(navigation_->viewControllers().size(), 1);
        QCOMPARE(top(), dashboard);
        // The dashboard was made without a contact; the scanned one is set on it as it would be on
        // a new screen.
        QCOMPARE(field<Contact>(dashboard, "contact")->FirstName, QStringLiteral("Anna"));
        QVERIFY(dashboard->navigationItem()->leftItemsSupplementBackButton());
    }

    void aCustomerNeitherPersonNorCompanyOpensNothing()
    {
        // IsLegalPerson is left out, which is not the same as false: kPerson, with false, opens
        // the person's dashboard.
        decoderAnswers(Reply::json(200, decoded(3, R"({"ContactId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","FirstName":"X"})")));
        QTest::ignoreMessage(QtInfoMsg, "Contact");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        AlertRecorder& alerts = AlertRecorder::instance();
        QTRY_COMPARE(alerts.count(), 1);
        // The title is the application's and not the code, because the code was found and only
        // opening it failed.
        QCOMPARE(alerts.last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts.last().message, QStringLiteral("Could not open the details of the selected contact"));
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        // The capture stays paused until the screen shows again.
        QVERIFY(!camera()->active);
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    // Takes two requests, one to the decoder and then one for the movements. The screen opens
    // after the second, and an empty list of movements is enough.
    void aReceiptOpensItsRowsOnceItsMovementsAreLoaded()
    {
        decoderAnswers(Reply::json(200, decoded(5, R"({"ReceiptId":"0A0B0C0D-0000-4000-8000-000000000005","ReceiptNumber":42})")));
        server_.on("GET", odataPath + "WSMovementsView", Reply::json(200, R"({"value":[]})"));
        QTest::ignoreMessage(QtInfoMsg, "Receipt");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        QTRY_COMPARE(navigation_->viewControllers().size(), 2);
        const auto receipt = field<Receipt>(top(), "receipt");
        QVERIFY(receipt);
        QCOMPARE(receipt->receiptNumber, std::optional<qint64>(42));
        // The target is sent percent-encoded, so it is decoded to compare it in readable form. It
        // must ask for the movements of the decoded receipt only.
        QCOMPARE(QUrl::fromPercentEncoding(server_.requests().last().target),
                 QString::fromLatin1(odataPath) + QStringLiteral("WSMovementsView?$expand=WSStyleInfo&$filter=ReceiptId eq "
                                                                 "(guid'0A0B0C0D-0000-4000-8000-000000000005')"));
    }

    void aReceiptWhoseMovementsFailOpensNothing()
    {
        decoderAnswers(Reply::json(200, decoded(5, R"({"ReceiptId":"0A0B0C0D-0000-4000-8000-000000000005"})")));
        server_.on("GET", odataPath + "WSMovementsView", Reply::withStatus(500));
        QTest::ignoreMessage(QtInfoMsg, "Receipt");
        openScanner();
        scan(QStringLiteral("5901234123457"));
        // The decoder and the movements have both been asked; the waits that follow let the failed
        // reply be handled, so that a screen or an alert opened by mistake would be seen.
        QTRY_COMPARE(server_.requests().size(), 2);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QTest::qWait(20);
        QCOMPARE(navigation_->viewControllers().size(), 1);
        QCOMPARE(AlertRecorder::instance().count(), 0);
        QVERIFY(!camera()->active);
    }

    void aWorkOrderBecomesTheCurrentOneAndOpens()
    {
        decoderAnswers(Reply::json(200, decoded(6, R"({"OrderId":"0A0B0C0D-0000-4000-8000-000000000006","OrderNumber":17})")));
        QTest::ignoreMessage(QtInfoMsg, "WorkOrder");
        openScanner();
        // The text has letters in it and EAN-13 carries digits only, hence another type of code.
        scan(QStringLiteral("WO17"), CodeType::Code39);
        QTRY_COMPARE(navigation_->viewControllers().size(), 2);
        QCOMPARE(top()->storyboardIdentifier(), QStringLiteral("workOrderDetail"));
        // The order is looked for in the shared state, and not as a property of the opened screen
        // as with contacts and receipts.
        QVERIFY(StateController::shared()._workOrder);
        QCOMPARE(StateController::shared()._workOrder->OrderNumber, qint64(17));
    }

    void aFiscalCodeOffersANewCustomer_data() { addLanguageRows(); }
    // Goes through both answers in one run: "No" resumes scanning, then the same code is scanned
    // again and "Yes" leads to the editor and, after saving, to the dashboard.
    void aFiscalCodeOffersANewCustomer()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const QString code = QStringLiteral("RSSMRA80A01H501U");
        // The record has no fiscal code in it, so the one found later in the new contact must come
        // from the scanned text.
        decoderAnswers(Reply::json(
            200, decoded(7, R"({"BirthDate":"1980-01-01T00:00:00","BirthCity":"Roma","Region":"RM","Gender":"M"})")));
        QTest::ignoreMessage(QtInfoMsg, "FiscalCode");
        openScanner();
        scan(code, CodeType::Code39);
        AlertRecorder& alerts = AlertRecorder::instance();
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts.last().message,
                 language == QLatin1String("en")
                     ? QStringLiteral("No customer has the fiscal code RSSMRA80A01H501U. Do you want to add a new customer?")
                     : QStringLiteral("Nessun cliente ha il codice fiscale RSSMRA80A01H501U. Vuoi aggiungere un nuovo cliente?"));
        QCOMPARE(alerts.last().actionTitles, (QStringList{localized(QStringLiteral("Yes")), localized(QStringLiteral("No"))}));
        QCOMPARE(navigation_->viewControllers().size(), 1);

        // "No": scanning goes on at once.
        QVERIFY(alerts.tap(localized(QStringLiteral("No"))));
        QVERIFY(camera()->active);
        QCOMPARE(navigation_->viewControllers().size(), 1);

        vibrations_ = 0;
        // Each announcement covers one message, so the second scan needs its own.
        QTest::ignoreMessage(QtInfoMsg, "FiscalCode");
        scan(code, CodeType::Code39);
        QTRY_COMPARE(alerts.count(), 2);
        QVERIFY(alerts.tap(localized(QStringLiteral("Yes"))));
        // Checked without waiting: the editor is on the stack as soon as the tap returns.
        QCOMPARE(navigation_->viewControllers().size(), 2);
        ViewController* editor = top();
        QCOMPARE(editor->storyboardIdentifier(), QStringLiteral("editViewController"));
        const auto contact = field<Contact>(editor, "contact");
        QVERIFY(contact);
        QCOMPARE(contact->FiscalCode, std::optional<QString>(code));
        QCOMPARE(contact->BirthCity, std::optional<QString>(QStringLiteral("Roma")));
        QCOMPARE(contact->RegionCode, std::optional<QString>(QStringLiteral("RM")));
        QCOMPARE(contact->Gender, std::optional<QString>(QStringLiteral("M")));
        QCOMPARE(contact->BirthDate->date(), QDate(1980, 1, 1));
        // The new contact already has an identifier before it is saved.
        QVERIFY(!contact->ContactId.isEmpty());
        QCOMPARE(editor->property("isNew").toBool(), true);
        // The property holds a QObject*, and dynamic_cast crosses from there to the interface,
        // which is a separate base of the same object.
        auto* saved = dynamic_cast<EditViewControllerDelegate*>(editor->property("delegate").value<QObject*>());
        // The scanner is cast to the same interface, so that two pointers of one type are
        // compared.
        QCOMPARE(saved, static_cast<EditViewControllerDelegate*>(scanner_));

        // Saved there: the editor goes and the new customer's dashboard opens.
        contact->IsLegalPerson = false;
        saved->contactSaved(contact);
        flushEvents();
        // Still two screens: the dashboard has taken the editor's place and was not put on top of
        // it.
        QCOMPARE(navigation_->viewControllers().size(), 2);
        QVERIFY(qobject_cast<StubPersonDashboard*>(top()));
        // Compares the pointers, so the dashboard must show the very contact that was saved and
        // not a copy.
        QCOMPARE(field<Contact>(top(), "contact"), contact);
    }
};

// The .moc file is included below because classes with Q_OBJECT are defined in this .cpp; without
// it their meta-object code would be missing at link time.
BREVAN_TEST(ScannerViewControllerTests)
#include "ScannerViewControllerTests.moc"
