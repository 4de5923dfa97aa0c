// The work-order label: the texts the kit is given, the status read and the print with its
// parameters, the kit's phases, abort and suspend (Retry and Cancel), and where the alerts go.
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "PrintingTestSupport.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "platform/LWPrint.h"
#include "platform/MachineCode.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "printing/label/EpsonLabelPrinter.h"
#include "printing/label/LWWorkOrderDataProvider.h"
#include "records/Contact.h"
#include "records/WorkOrder.h"

#include <QDir>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using testing_support::AlertRecorder;
using LabelOutcome = LabelDevice::Outcome;

namespace {

// The console lines of the label printer, as written.
struct LabelConsole
{
    // Guards lines, since Qt calls a message handler on whichever thread writes the message.
    static inline QMutex mutex;
    // Static because qInstallMessageHandler() takes a plain function and no object. All instances
    // share the list, and each new one empties it.
    static inline QStringList lines;
    // The handler found at construction, put back by the destructor; instances must therefore end
    // in the reverse order of their creation.
    QtMessageHandler previous;
    LabelConsole() : previous(qInstallMessageHandler(&capture))
    {
        QMutexLocker lock(&mutex);
        lines.clear();
    }
    ~LabelConsole() { qInstallMessageHandler(previous); }
    // Keeps messages whose category starts with brevan.printing and drops the others without
    // passing them to the previous handler, so nothing reaches the usual output while an instance
    // lives. A message without a category counts as no match.
    static void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QByteArray(context.category ? context.category : "").startsWith("brevan.printing")) {
            QMutexLocker lock(&mutex);
            lines << message;
        }
    }
    // Returns a copy and leaves the list as it is, so a test can call it repeatedly and see the
    // lines so far each time.
    static QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
};

// A label printer that answers as the test says.
class ScriptedLabelDevice : public LabelDevice
{
public:
    // std::nullopt makes the status read fail, as in noStatusIsReportedAndNothingPrinted().
    std::optional<QVariantMap> statusAnswer;
    // Answers in the order they are used up, shared by print() and resume(): a print that is
    // suspended and then resumed takes two of them.
    QList<LabelOutcome> outcomes;
    QList<QImage> labels;

    std::optional<QVariantMap> status(const QVariantMap&) override { return statusAnswer; }
    // The label is recorded before the outcome is taken, so labels counts the attempts, aborted
    // and suspended ones included. resume() adds none.
    LabelOutcome print(const QVariantMap&, const QImage& label, const QVariantMap&) override
    {
        labels.append(label);
        return next();
    }
    LabelOutcome resume() override { return next(); }

private:
    // Once the script has run out the default outcome is given, which lets the print complete; an
    // empty list therefore means a print without trouble.
    LabelOutcome next() { return outcomes.isEmpty() ? LabelOutcome{} : outcomes.takeFirst(); }
};

// The number and code are fixed because the tests expect them in the label texts; only the
// customer's name varies.
std::shared_ptr<WorkOrder> workOrder(const QString& firstName, const QString& lastName)
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderNumber = 57;
    order->Barcode = QStringLiteral("WO000057");
    order->contact = std::make_shared<Contact>();
    order->contact->FirstName = firstName;
    order->contact->LastName = lastName;
    return order;
}

// The BonjourName is what the journal shows after setPrinterInformation.
const QVariantMap kPrinter{{QStringLiteral("BonjourName"), QStringLiteral("LW-600P Banco")},
                           {QStringLiteral("type"), QStringLiteral("LW-600P")}};

}

class LabelPrinterTests : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedLabelDevice> device_;
    // Declared as the owner of the window, while navigation_ and orderScreen_ are plain pointers
    // that this class never deletes. init() sets them anew for each test, so they must not be used
    // after cleanup().
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;
    ViewController* orderScreen_ = nullptr;
    std::shared_ptr<EpsonLabelPrinter> printer_;

    // A print of the label of order 57 from the work order's screen, which sits above the
    // root of a navigation stack.
    void startPrint(std::optional<QVariantMap> status, QList<LabelOutcome> outcomes)
    {
        device_->statusAnswer = std::move(status);
        device_->outcomes = std::move(outcomes);
        printer_->printerInfo = kPrinter;
        printer_->viewController = orderScreen_;
        printer_->dataProvider = std::make_shared<LWWorkOrderDataProvider>(workOrder("Anna", "Rossi"));
        // The spy is created before the status is asked for, so the signal cannot be missed
        // however early it comes.
        QSignalSpy handled(printer_.get(), &EpsonLabelPrinter::statusHandled);
        printer_->fetchPrinterStatus();
        // This waits only until the status has been handled. The print may still be running then,
        // so the callers wait for its effects with QTRY_COMPARE.
        QVERIFY(handled.wait(5000));
    }

private Q_SLOTS:
    void initTestCase() { testing_support::installUiTestSeams(); }

    // Runs before each test and each data row. The order's screen is pushed above a root, so the
    // stack holds two screens; a finished print shows as a drop to one, and a failed one as a
    // stack that stays at two.
    void init()
    {
        AlertRecorder::instance().clear();
        device_ = std::make_shared<ScriptedLabelDevice>();
        LWPrint::setDevice(device_);
        navigation_ = new NavigationController(new ViewController);
        window_ = testing_support::showInWindow(navigation_);
        orderScreen_ = new ViewController;
        testing_support::push(navigation_, orderScreen_);
        printer_ = std::make_shared<EpsonLabelPrinter>();
    }

    // The printer goes before the window whose screen it refers to, and pending events are run
    // before the scripted device is taken away.
    void cleanup()
    {
        printer_.reset();
        window_.reset();
        testing_support::flushEvents();
        LWPrint::setDevice(nullptr);
    }

    // The order number is padded with blanks to four places, so 57 becomes "WO  57". The blank
    // between first and last name stays even when the first name is empty. An unknown or missing
    // field gives std::nullopt rather than an empty text.
    void labelTexts_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<std::optional<QString>>("contentName");
        QTest::addColumn<std::optional<QString>>("text");
        // Wraps the text in the exact type of the column; QTest does not convert a value streamed
        // into a row.
        const auto some = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("barcode") << "Anna" << some("Barcode") << some("WO000057");
        QTest::newRow("order number") << "Anna" << some("OrderNumber") << some("WO  57");
        QTest::newRow("customer") << "Anna" << some("ContactName") << some("Anna Rossi");
        QTest::newRow("customer without a first name") << "" << some("ContactName") << some(" Rossi");
        QTest::newRow("unknown field") << "Anna" << some("Price") << std::optional<QString>();
        QTest::newRow("no field name") << "Anna" << std::optional<QString>() << std::optional<QString>();
    }
    void labelTexts()
    {
        QFETCH(QString, firstName);
        QFETCH(std::optional<QString>, contentName);
        QFETCH(std::optional<QString>, text);
        LWWorkOrderDataProvider provider(workOrder(firstName, QStringLiteral("Rossi")));
        QCOMPARE(provider.contentData(contentName, 0), text);
        // The page index makes no difference, as the label has a single page.
        QCOMPARE(provider.contentData(contentName, 3), text);
        QCOMPARE(provider.numberOfPages(), 1);
        // The bundle's form asks for the three fields.
        QVERIFY(provider.formDataString);
        QStringList names;
        const QVariantList objects = provider.formDataString->value(QStringLiteral("Objects")).toList();
        for (const QVariant& object : objects)
            names.append(object.toMap().value(QStringLiteral("ContentName")).toString());
        // The order counts too: it is the order in which the kit asks for the texts, seen in the
        // console lines of printsWithTheStatusAndPopsWhenDone().
        QCOMPARE(names, (QStringList{"Barcode", "OrderNumber", "ContactName"}));
    }

    // The label as the bundle's form lays it out scans back as the order's code, whole: a code
    // squeezed below a pixel per module reads as a part of itself. One too long for the label
    // is left out rather than squeezed.
    void theLabelsCodeScansBack_data()
    {
        // The last code is 24 characters long. Even with its ten digits packed in pairs it needs
        // 21 symbols of 11 modules and 35 for start, checksum and stop, 266 in all, more than the
        // label's 200 pixels. Its empty expected text means that no code is found.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("read");
        QTest::newRow("work-order code") << "WO000057" << "WO000057";
        QTest::newRow("13 digits") << "8001234567890" << "8001234567890";
        QTest::newRow("16 digits") << "1234567890123456" << "1234567890123456";
        QTest::newRow("too long for the label") << "WO-0000000057-ROSSI-ANNA" << "";
    }
    void theLabelsCodeScansBack()
    {
        QFETCH(QString, code);
        QFETCH(QString, read);
        auto order = workOrder(QStringLiteral("Anna"), QStringLiteral("Rossi"));
        order->Barcode = code;
        LWWorkOrderDataProvider provider(order);
        QVERIFY(provider.formDataString);
        QMap<QString, QString> texts;
        // The optional can be dereferenced because labelTexts() shows that these three names have
        // a text for such an order.
        for (const char* name : {"Barcode", "OrderNumber", "ContactName"})
            texts.insert(QString::fromLatin1(name), *provider.contentData(QString::fromLatin1(name), 0));
        const QImage label = LWPrint::renderLabel(*provider.formDataString, texts);
        QCOMPARE(label.size(), QSize(200, 30));
        // The row's name goes into the file name, for example work-order-label-13-digits.png, so
        // the rows do not overwrite each other's picture.
        const QString grab = QStringLiteral("work-order-label-%1.png").arg(QTest::currentDataTag()).replace(' ', '-');
        label.save(QDir(testing_support::TestEnvironment::grabDirectory()).filePath(grab));
        QStringList found;
        for (const MachineReadableCode& scanned : MachineCodes::read(label, {CodeType::Code128}))
            found << scanned.text.value_or(QStringLiteral("<no text>"));
        // Joining all hits makes extra ones visible: a second code or one without a text changes
        // the string, and no hit gives the empty one.
        QCOMPARE(found.join('|'), read);
        // The order's number and name are on it whatever the code.
        QVERIFY(testing_support::countNear(label, QRect(0, 0, 200, 12), Qt::black, 100) > 30);
    }

    void printsWithTheStatusAndPopsWhenDone()
    {
        LabelConsole console;
        // The tape width of 5 comes back as ParameterKeyTapeWidth=5 in the journal, which shows
        // that the print uses the width just read and no fixed one.
        startPrint(QVariantMap{{LWPrint::kStatusTapeWidth, 5}}, {});
        // The stack shrinking to the root is the sign that the print has completed; only then are
        // the journal and the console lines whole.
        QTRY_COMPARE(navigation_->viewControllers().size(), 1);
        QCOMPARE(printer_->lwPrint->journal(),
                 (QStringList{"setPrinterInformation LW-600P Banco", "fetchPrinterStatus",
                              "doPrint ParameterKeyCopies=1 ParameterKeyDensity=0 ParameterKeyHalfCut=true "
                              "ParameterKeyPrintSpeed=false ParameterKeyTapeCut=0 ParameterKeyTapeWidth=5"}));
        // The data provider is asked for everything between the Prepare and Processing phases, and
        // each text once. Its lines and those of the phases share one category prefix, so their
        // relative order is checked here as well.
        QCOMPARE(console.taken(),
                 (QStringList{"<lwPrint(_:didChangePrintOperationPhase:)>phase=PrintingPhasePrepare",
                              "<startOfPrint()>", "<numberOfPages()>", "<startPage()>",
                              "<formData(forPage:)>pageIndex=0",
                              "<contentData(_:forPage:)>contentName=Barcode,pageIndex=0",
                              "<contentData(_:forPage:)>contentName=OrderNumber,pageIndex=0",
                              "<contentData(_:forPage:)>contentName=ContactName,pageIndex=0", "<endPage()>",
                              "<endOfPrint()>", "<lwPrint(_:didChangePrintOperationPhase:)>phase=PrintingPhaseProcessing",
                              "<lwPrint(_:didChangePrintOperationPhase:)>phase=PrintingPhaseWaitingForPrint",
                              "<lwPrint(_:didChangePrintOperationPhase:)>phase=PrintingPhaseComplete"}));
        QCOMPARE(AlertRecorder::instance().count(), 0);

        // The label that went to the printer: 200 x 30, with ink in the barcode and the text.
        QCOMPARE(device_->labels.size(), 1);
        const QImage label = device_->labels.first();
        QCOMPARE(label.size(), QSize(200, 30));
        label.save(QDir(testing_support::TestEnvironment::grabDirectory()).filePath(QStringLiteral("work-order-label.png")));
        // The barcode fills the lower 18 rows and the text the upper 12, so each part is checked
        // for ink on its own.
        QVERIFY(testing_support::countNear(label, QRect(0, 12, 200, 18), Qt::black, 60) > 200);
        QVERIFY(testing_support::countNear(label, QRect(0, 0, 200, 12), Qt::black, 100) > 30);

        // The same printer, screen and order print again.
        QSignalSpy handled(printer_.get(), &EpsonLabelPrinter::statusHandled);
        // Nothing is set up again: printer information, screen and data provider remain from the
        // first print, and the exhausted script lets this one complete too.
        printer_->fetchPrinterStatus();
        QVERIFY(handled.wait(5000));
        QTRY_COMPARE(device_->labels.size(), 2);
    }

    void withoutAPrinterNothingHappens()
    {
        // The screen is set but printerInfo is not, so the fetch stops before the kit is called
        // and the journal stays empty.
        printer_->viewController = orderScreen_;
        printer_->fetchPrinterStatus();
        // There is no signal to wait for when nothing happens, so this leaves time for a late call
        // or alert to show up.
        QTest::qWait(50);
        QVERIFY(printer_->lwPrint->journal().isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void noStatusIsReportedAndNothingPrinted()
    {
        startPrint(std::nullopt, {});
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Can't get printer status."));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{"OK"});
        // The two entries are setting the printer and fetching the status; a doPrint would be the
        // third.
        QCOMPARE(printer_->lwPrint->journal().size(), 2);
        QVERIFY(device_->labels.isEmpty());
    }

    // The device status is shown as two hexadecimal digits, upper case in the alert and lower case
    // on the console: 10 becomes 0A and 0a. The error status stays decimal. With both at 0 the
    // console says the print is complete, yet the alert is shown all the same.
    void abortShowsTheStatus_data()
    {
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<int>("deviceStatus");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("message");
        QTest::newRow("both 0") << 0 << 0 << "Print Complete." << "Error Status : 0\nDevice Status : 00";
        QTest::newRow("device 10") << 3 << 10 << "Print Error [0a]." << "Error Status : 3\nDevice Status : 0A";
    }
    void abortShowsTheStatus()
    {
        QFETCH(int, errorStatus);
        QFETCH(int, deviceStatus);
        QFETCH(QString, console);
        QFETCH(QString, message);
        LabelConsole lines;
        startPrint(QVariantMap{{LWPrint::kStatusTapeWidth, 4}}, {LabelOutcome{LabelOutcome::Kind::Abort, errorStatus, deviceStatus}});
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{"OK"});
        QCOMPARE(lines.taken().last(), console);
        QVERIFY(!lines.taken().contains(QStringLiteral("<lwPrint(_:didChangePrintOperationPhase:)>phase=PrintingPhaseComplete")));
        // After an abort the order's screen stays, as only the Complete phase takes it off the
        // stack.
        QCOMPARE(navigation_->viewControllers().size(), 2);
    }

    void suspendAsksToRetryOrCancel()
    {
        // Retry: the kit resumes and the print completes.
        LabelConsole lines;
        // The first outcome answers print() and the second answers resume(). The status 0x2c
        // appears as 2C in the alert and 2c on the console.
        startPrint(QVariantMap{{LWPrint::kStatusTapeWidth, 4}}, {LabelOutcome{LabelOutcome::Kind::Suspend, 1, 0x2c}, LabelOutcome{}});
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        const AlertRecorder::Entry asked = AlertRecorder::instance().last();
        QCOMPARE(asked.title, QStringLiteral("Print failed"));
        QCOMPARE(asked.message, QStringLiteral("Error Status : 1\nDevice Status : 2C"));
        QCOMPARE(asked.actionTitles, (QStringList{"Retry", "Cancel"}));
        QCOMPARE(lines.taken().last(), QStringLiteral("Print Error Re-Print [2c]."));
        // The tap leads to the kit's resume, which takes the second outcome and completes, so the
        // screen is popped as after an undisturbed print.
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Retry")));
        QTRY_COMPARE(navigation_->viewControllers().size(), 1);
        QCOMPARE(printer_->lwPrint->journal().last(), QStringLiteral("resumeOfPrint"));

        // Cancel: the kit cancels and nothing completes.
        testing_support::push(navigation_, orderScreen_ = new ViewController);
        // Retry has popped the first screen, so this part works with a fresh one, and the recorder
        // is emptied so that a count of 1 means the new question.
        AlertRecorder::instance().clear();
        // Both status values are 0 and the question still comes: the kind of outcome decides, not
        // the numbers.
        startPrint(QVariantMap{{LWPrint::kStatusTapeWidth, 4}}, {LabelOutcome{LabelOutcome::Kind::Suspend, 0, 0}});
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        // Gives a wrongly completed print time to pop the screen before the stack is checked.
        QTest::qWait(50);
        QCOMPARE(printer_->lwPrint->journal().last(), QStringLiteral("cancelPrint"));
        QCOMPARE(navigation_->viewControllers().size(), 2);
    }

    void alertsGoOnTheTopMostScreenOnceTheOrderScreenIsGone()
    {
        // The order's screen left the stack while the status was read.
        startPrint(std::nullopt, {});
        // The first failed read has already put up an alert on the order's screen; without
        // clearing it the count below would be 2.
        AlertRecorder::instance().clear();
        device_->statusAnswer = std::nullopt;
        testing_support::pop(navigation_);
        // The printer may have lost its pointer to the screen or still hold one that is no longer
        // shown; either way the alert needs another screen.
        QVERIFY(!printer_->viewController || !printer_->viewController->isOnScreen());
        QSignalSpy handled(printer_.get(), &EpsonLabelPrinter::statusHandled);
        printer_->fetchPrinterStatus();
        QVERIFY(handled.wait(5000));
        QCOMPARE(AlertRecorder::instance().count(), 1);
        // The cast gives both sides the same pointer type, which QCOMPARE needs. The alert must
        // come from the window's root controller, the navigation stack itself.
        QCOMPARE(AlertRecorder::instance().last().from.data(), static_cast<QWidget*>(window_->rootViewController()));
    }
};

BREVAN_TEST(LabelPrinterTests)
#include "LabelPrinterTests.moc"
