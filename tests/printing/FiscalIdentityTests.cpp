// The jobs about the fiscal printer itself: the Z report, the counters, the serial number and
// the firmware release, and the settings store reading the identity of the driver it builds.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/PrinterRegistry.h"
#include "printing/PrintingServices.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"

using namespace printing_testing;
using Answer = FakeFiscalPrinter::Answer;

namespace {
// The driver wraps its requests in two ways and the tests compare whole bodies, so every line
// break counts. This form has breaks between the elements and goes with tail; the serial number's
// two requests use the one-line form, whose closing tags the test writes out.
const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope "
                        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n<s:Body>";
const QByteArray oneLineHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
const QByteArray tail = "\n</s:Body>\n</s:Envelope>";
}

// Each test prepares the fake printer's answer, runs one job on a driver of its own and compares
// both the value and the exact request. init() points the settings at the fake again and forgets
// old alerts before every data row. The last test goes through the settings store instead of
// calling a driver directly.
class FiscalIdentityTests : public QObject
{
    Q_OBJECT

    FakeFiscalPrinter printer_;
    // Made in initTestCase() and destroyed in cleanupTestCase(), so its life is tied to the test
    // run and not to that of this object.
    std::unique_ptr<AlertScreen> screen_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(printer_.server().isListening());
        screen_ = std::make_unique<AlertScreen>();
        installPrintingServices();
    }

    void cleanupTestCase()
    {
        screen_.reset();
        // The registry is shared by the whole process; clearing both Epson entries keeps the
        // drivers installed here from being found by tests run afterwards.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscalRT, nullptr);
    }

    void init()
    {
        useFakePrinter(printer_);
        // The alert recorder is a single shared instance. Without this, an alert from an earlier
        // row would be counted in tests that expect exactly one, or none.
        AlertRecorder::instance().clear();
    }

    void cleanup()
    {
        // The overlay may come down just after the completion has run, so it is waited for and not
        // compared at once.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(printer_.rejections(), QStringList());
    }

    void zReport()
    {
        // Receipt 55 of the day whose Z report is 204. Closing the day prints report 204, which
        // the application keeps, and moves the printer on: its next report is 205 and its receipts
        // start again from 0.
        printer_.setNumbers(55, 204);
        auto done = outcome<PrintResult>();
        std::make_shared<EpsonFiscalPrinter>()->printZReport(done->completion());
        // The overlay is up as soon as the call returns, before any answer, so the user cannot
        // miss that the day close is running.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        QCOMPARE(printer_.requests().first().body,
                 head + "<printerFiscalReport>\n<printZReport operator=\"1\" />\n</printerFiscalReport>" + tail);
        QCOMPARE(printer_.requests().first().header("Content-Type"), "application/json");
        // The application keeps the number of the report just printed, while the fake printer, two
        // lines on, already stands at the next one.
        QCOMPARE(StateController::shared().zReportNumber, 204);
        QCOMPARE(StateController::shared().receiptFiscalNumber, 0);
        QCOMPARE(printer_.zReportNumber(), 205);
        QCOMPARE(printer_.receiptNumber(), 0);
    }

    // A value needs a complete answer of digits; one that is too short, holds a letter or is
    // missing altogether gives no value. The data column shows how the index is written: a 0 is
    // put in front whatever its length, so 3 becomes 03 and 10 becomes 010.
    void counters_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<QString>>("responseData"); // none: the printer's own answer
        QTest::addColumn<QByteArray>("data");
        // No value: the counter is unknown, which is no 0.
        QTest::addColumn<std::optional<double>>("value");
        // The counter has four implied decimals: the 12345 set in the fake reads as 1.2345.
        // Counter 10 is never set and reads as a real 0.0, which is a value and not the missing
        // one of the rows below.
        QTest::newRow("counter 3") << 3 << std::optional<QString>() << QByteArray("03") << std::optional<double>(1.2345);
        QTest::newRow("counter 10") << 10 << std::optional<QString>() << QByteArray("010") << std::optional<double>(0.0);
        QTest::newRow("short answer") << 3 << std::optional<QString>("0103000000000012") << QByteArray("03")
                                      << std::optional<double>();
        QTest::newRow("letters in the counter") << 3 << std::optional<QString>("01030000000000012A45000")
                                                << QByteArray("03") << std::optional<double>();
        QTest::newRow("no responseData") << 3 << std::optional<QString>(QString()) << QByteArray("03") << std::optional<double>();
    }
    void counters()
    {
        QFETCH(int, index);
        QFETCH(std::optional<QString>, responseData);
        QFETCH(QByteArray, data);
        QFETCH(std::optional<double>, value);
        printer_.setCounter(3, 12345);
        // An empty text in the column stands for an answer with no responseData at all, since no
        // value already means "leave the printer's own answer". Here it is turned into the nullopt
        // that setResponseData() takes for that.
        if (responseData)
            printer_.setResponseData(responseData->isEmpty() ? std::optional<QString>() : responseData);
        auto done = outcome<std::optional<double>>();
        std::make_shared<EpsonFiscalPrinter>()->readPrinterCounter(index, done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QCOMPARE(done->value, value);
        QCOMPARE(printer_.requests().first().body,
                 head + "<printerCommand>\n<directIO command=\"2014\" data=\"" + data + "\" />\n</printerCommand>" + tail);
        QCOMPARE(printer_.requests().first().header("Accept"), "application/json");
    }

    void aRefusedCounterReadShowsItsAlertAndReadsOn()
    {
        // The refusal carries an error code but still has the counter's data, which is what the
        // end of this test relies on.
        printer_.script(Answer::Refuse, "EPTR_REC_EMPTY");
        auto done = outcome<std::optional<double>>();
        std::make_shared<EpsonFiscalPrinter>()->readPrinterCounter(1, done->completion());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        // Gives a completion that does not wait for the user time to show itself. The job has to
        // stay pending until the alert is answered.
        QTest::qWait(30);
        QCOMPARE(done->calls, 0);
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QVERIFY(done->wait());
        // Refused, with the counter's data all the same: its value.
        QCOMPARE(done->value, std::optional<double>(0.0));
    }

    // A counter read tells a printer that never answered from one that answered without a value
    // that reads: the fiscal print of a sale waits on a silent printer once, not for each counter.
    // It also tells whether its answer's status shows nothing open (a receipt still open has not
    // moved the counters yet; an answer without a status does not show it) and the printer's day.
    void aCounterReadTellsASilentPrinterFromABrokenAnswer_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("noDocumentOpen");
        QTest::addColumn<std::optional<qint64>>("day");
        const std::optional<qint64> none;
        // Expected day 88 is the Z report number set in the test. This row and the next differ in
        // one digit of the status, 00110 against 00130; value and day read the same, and
        // noDocumentOpen alone changes.
        QTest::newRow("its value") << Answer::Normal << "00110" << std::optional<double>(1.2345) << true << true
                                   << std::optional<qint64>(88);
        QTest::newRow("a receipt waiting for its payments") << Answer::Normal << "00130" << std::optional<double>(1.2345)
                                                            << true << false << std::optional<qint64>(88);
        // An empty body and an error page are answers all the same: answered stays true while
        // value and day are missing. Without a status noDocumentOpen is false, so a caller cannot
        // take silence about an open receipt for its absence.
        QTest::newRow("an empty answer") << Answer::EmptyBody << "00110" << std::optional<double>() << true << false << none;
        QTest::newRow("an error page") << Answer::Html << "00110" << std::optional<double>() << true << false << none;
        QTest::newRow("silent") << Answer::NoAnswer << "00110" << std::optional<double>() << false << false << none;
    }
    void aCounterReadTellsASilentPrinterFromABrokenAnswer()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, status);
        QFETCH(std::optional<double>, value);
        QFETCH(bool, answered);
        QFETCH(bool, noDocumentOpen);
        QFETCH(std::optional<qint64>, day);
        printer_.setNumbers(10, 88);
        printer_.setStatus(status);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(500));
        // Puts the timeout back however the function ends. A failing comparison returns at once,
        // and the half second would otherwise stay in force for every later driver.
        const auto restore = qScopeGuard([timeout] { EpsonFiscalPrinter::setRequestTimeout(timeout); });
        printer_.setCounter(3, 12345);
        printer_.script(answer);
        const auto driver = std::make_shared<EpsonFiscalPrinter>();
        // Called through the interface, as a caller that knows just ICounterReadPrinter would. The
        // shared pointer above keeps the driver alive while this plain pointer is used.
        ICounterReadPrinter* reader = driver.get();
        auto done = outcome<ICounterReadPrinter::CounterRead>();
        reader->readCounter(3, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value.value, value);
        QCOMPARE(done->value.answered, answered);
        QCOMPARE(done->value.noDocumentOpen, noDocumentOpen);
        QCOMPARE(done->value.zReportNumber, day);
    }

    // The number is put together from two answers: the first holds its pieces in another order,
    // the second gives the RT type. If the first is unusable the second request is not sent, hence
    // the column with the number of requests.
    void serialNumber_data()
    {
        QTest::addColumn<std::optional<QString>>("responseData"); // none: the printer's own answer
        QTest::addColumn<std::optional<QString>>("rtType");
        QTest::addColumn<int>("requests");
        QTest::addColumn<std::optional<QString>>("serialNumber");
        QTest::newRow("the printer's identity") << std::optional<QString>() << std::optional<QString>("M") << 2
                                                << std::optional<QString>("99MEY012345");
        // Traced through 0012345678XY: after the leading 00 come 123456, then 78, then XY. The
        // result takes them from the back, with the RT type after the first piece: XY, M, 78,
        // 123456.
        QTest::newRow("pieces in their places") << std::optional<QString>("0012345678XY") << std::optional<QString>("M") << 2
                                                << std::optional<QString>("XYM78123456");
        QTest::newRow("no RT type") << std::optional<QString>("0012345678XY") << std::optional<QString>() << 2
                                    << std::optional<QString>();
        // Eleven characters, one fewer than the row above. The last piece is incomplete, so the
        // job ends without a value after a single request.
        QTest::newRow("a first answer too short") << std::optional<QString>("0012345678X") << std::optional<QString>("M") << 1
                                                  << std::optional<QString>();
    }
    void serialNumber()
    {
        QFETCH(std::optional<QString>, responseData);
        QFETCH(std::optional<QString>, rtType);
        QFETCH(int, requests);
        QFETCH(std::optional<QString>, serialNumber);
        if (responseData)
            printer_.setResponseData(responseData);
        printer_.setRtType(rtType);
        // An overlay another request holds stays up: the read neither takes nor gives a count.
        ProgressOverlay::current().show(QStringLiteral("Saving"));
        auto done = outcome<std::optional<QString>>();
        std::make_shared<EpsonFiscalPrinter>()->readPrinterSerialNumber(done->completion());
        QVERIFY(done->wait());
        // The 1 is the overlay shown by the test itself. A read that showed its own would give 2
        // here, and one that hid an overlay it never showed would give 0.
        QCOMPARE(done->overlayCountDuringCompletion, 1);
        // Gives back the test's own count, for which cleanup() would otherwise wait in vain.
        ProgressOverlay::current().hide();
        QCOMPARE(done->value, serialNumber);
        QCOMPARE(printer_.requests().size(), requests);
        QCOMPARE(printer_.requests().first().body,
                 oneLineHead
                     + "<printerCommand><directIO command=\"3217\" data=\"01\" /></printerCommand></s:Body></s:Envelope>");
        // The second request asks for the status of type 1, from which the RT type is taken. The
        // firmware query uses type 0 and an empty operator.
        if (requests == 2)
            QCOMPARE(printer_.requests().last().body,
                     oneLineHead
                         + "<printerCommand><queryPrinterStatus operator=\"1\" statusType=\"1\" /></printerCommand>"
                           "</s:Body></s:Envelope>");
    }

    // The joining step alone, without a printer: the same example as above, and no number at all
    // when the first answer is missing, even though the RT type is known.
    void joinSerialNumber()
    {
        QCOMPARE(EpsonFiscalPrinter::joinSerialNumber(QStringLiteral("0012345678XY"), QStringLiteral("M")),
                 std::optional<QString>("XYM78123456"));
        QCOMPARE(EpsonFiscalPrinter::joinSerialNumber(std::nullopt, QStringLiteral("M")), std::optional<QString>());
    }

    // This query runs in the background: right after the call neither the overlay nor the activity
    // indicator is up, unlike with the Z report and the counters.
    void firmware()
    {
        auto done = outcome<std::optional<QString>>();
        std::make_shared<EpsonFiscalPrinter>()->queryPrinterStatus(done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
        QVERIFY(done->wait());
        QCOMPARE(done->value, std::optional<QString>("8.00"));
        const auto request = printer_.requests().first();
        QCOMPARE(request.body, head + "<printerCommand>\n<queryPrinterStatus operator=\"\" statusType=\"0\" />\n</printerCommand>"
                                   + tail);
        // Sent as text/xml and without asking for JSON, while the Z report sends its XML as
        // application/json. The two kinds of request have to be kept apart when their headers are
        // changed.
        QCOMPARE(request.header("Content-Type"), "text/xml");
        QVERIFY(!request.hasHeader("Accept") || request.header("Accept") != "application/json");
    }

    // A refusal still carries the release, so it is read; an empty answer gives no value. Neither
    // shows an alert, which suits a query the user did not start, and differs from a refused
    // counter read, which waits for a tap.
    void firmwareOfARefusalIsStillRead()
    {
        printer_.script(Answer::Refuse, "PRINTER_ERROR");
        auto refused = outcome<std::optional<QString>>();
        std::make_shared<EpsonFiscalPrinter>()->queryPrinterStatus(refused->completion());
        QVERIFY(refused->wait());
        QCOMPARE(refused->value, std::optional<QString>("8.00"));
        printer_.script(Answer::EmptyBody);
        auto empty = outcome<std::optional<QString>>();
        std::make_shared<EpsonFiscalPrinter>()->queryPrinterStatus(empty->completion());
        QVERIFY(empty->wait());
        QCOMPARE(empty->value, std::optional<QString>());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    // The settings store builds the driver the printer settings choose and reads its identity:
    // the serial number and the firmware query run side by side.
    void theSettingsStoreReadsTheIdentityOfItsDriver_data()
    {
        QTest::addColumn<QString>("printerModel");
        QTest::addColumn<bool>("rt");
        QTest::newRow("fiscal printer") << "" << false;
        QTest::newRow("RT printer") << "RT" << true;
    }
    void theSettingsStoreReadsTheIdentityOfItsDriver()
    {
        QFETCH(QString, printerModel);
        QFETCH(bool, rt);
        // The model in the store's setup decides between the two drivers: RT gives the RT class,
        // an empty model the plain one.
        storeSetup().printerModel = printerModel;
        UserDefaults::standard().setFlag(Keys::enablePrinter, true);
        UserDefaults::standard().setString(Keys::printerManufacturer, SettingsController::epsonIntelligent);
        // Both values live in the shared state. Left over from the row before, they would satisfy
        // the waits below before this driver had read anything.
        StateController::shared().fiscalPrinterSN.reset();
        StateController::shared().firmwareVersion.reset();
        SettingsController::shared().setPrinterType(0);
        const auto driver = SettingsController::shared().printer();
        QVERIFY(std::dynamic_pointer_cast<EpsonFiscalPrinter>(driver));
        // The RT driver is an EpsonFiscalPrinter too and passes the check above in both rows; this
        // cast is what tells the two apart.
        QCOMPARE(std::dynamic_pointer_cast<EpsonFiscalPrinterRT>(driver) != nullptr, rt);
        QTRY_COMPARE(StateController::shared().fiscalPrinterSN, std::optional<QString>("99MEY012345"));
        QTRY_COMPARE(StateController::shared().firmwareVersion, std::optional<QString>("8.00"));
        // Two requests for the serial number and one for the firmware. Since they run side by side
        // their order is not fixed, so just the number is compared, once both values have arrived.
        QCOMPARE(printer_.requests().size(), 3);
        // The settings controller is shared and holds on to its printer. Switching the printer off
        // and setting up again makes it follow the setting, so that later tests do not start with
        // this driver.
        UserDefaults::standard().setFlag(Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
    }
};

BREVAN_TEST(FiscalIdentityTests)

#include "FiscalIdentityTests.moc"
