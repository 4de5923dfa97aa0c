// How the fiscal printer driver sends a job and reads the printer's answer: every answer the
// printer may give (or not), the alerts and when the completion runs, the shared state's
// numbers, the overlay, the headers, the address read at send time and jobs that overlap.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"

using namespace printing_testing;
using Answer = FakeFiscalPrinter::Answer;

namespace {

std::shared_ptr<ShoppingCart> oneRowCart()
{
    // One product at 100 settled by one cash payment of 100: the smallest cart that makes a
    // complete receipt, so differences between tests come from the printer's answer and not from
    // the sale.
    return cartOf({row(product("Frame", 1), 1, 100)}, {payment("Contanti", 100, "CASH", "CASH")});
}
}

// One fake printer and one alert screen serve the whole class. Qt Test runs init() and cleanup()
// around each data row too, so a row that leaves an overlay or network activity behind fails under
// its own name and not in a later test.
class FiscalTransportTests : public QObject
{
    Q_OBJECT

    FakeFiscalPrinter printer_;
    std::unique_ptr<AlertScreen> screen_;
    AlertRecorder* alerts_ = nullptr;

    // Returns once the job is started; the caller waits on the outcome. Many callers pass a
    // temporary driver and drop their reference right after this call, so the job itself must keep
    // the driver alive until the completion has run.
    std::shared_ptr<Outcome<PrintResult>> printReceipt(const std::shared_ptr<EpsonFiscalPrinter>& driver)
    {
        auto done = outcome<PrintResult>();
        driver->printShoppingCartReceipt(oneRowCart(), done->completion());
        return done;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(printer_.server().isListening());
        // The setting is static and reaches every driver made here. It must stay below the 3000 ms
        // that everyAnswerGivesItsResult() waits, or the row without an answer would fail before
        // the driver gave up, and above the fake's slow answer, which still has to count as
        // printed.
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(2500));
        screen_ = std::make_unique<AlertScreen>();
    }

    void cleanupTestCase()
    {
        EpsonFiscalPrinter::setRequestTimeout(HttpRequest::defaultTimeout);
        screen_.reset();
    }

    void init()
    {
        // Tests change the stored printer address and compare exact request and journal counts, so
        // the address and the fake must be back at their start before the next test runs.
        useFakePrinter(printer_);
        alerts_ = &AlertRecorder::instance();
        alerts_->clear();
    }

    void cleanup()
    {
        // The overlay may close in a later turn of the event loop, hence the retrying check. A job
        // that never takes its overlay down fails here even when its result was right.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
        QCOMPARE(printer_.rejections(), QStringList());
    }

    // Statuses have five characters. Against the idle 00110, a 3 in front raises the off-line
    // alert unless the second character is 1, and a 0 in fourth place means an open receipt.
    void everyAnswerGivesItsResult_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("alert"); // the alert's text; none when empty
        QTest::addColumn<PrintResult>("result");
        QTest::addColumn<bool>("numbersStored");
        QTest::newRow("idle printer") << Answer::Normal << "" << "00110" << "" << PrintResult::Printed << true;
        QTest::newRow("paper near its end leaves it idle")
            << Answer::Normal << "" << "20110" << "" << PrintResult::Printed << true;
        QTest::newRow("off line: alert, then printed")
            << Answer::Normal << "" << "30110" << "The printer is off line.\n" << PrintResult::Printed << true;
        QTest::newRow("second character sets idle back")
            << Answer::Normal << "" << "31110" << "" << PrintResult::Printed << true;
        QTest::newRow("fiscal receipt open: alert, then printed")
            << Answer::Normal << "" << "00100" << "A fiscal receipt is open.\n" << PrintResult::Printed << true;
        // It starts with 3 and 0 like the off-line row, but three characters are not enough to be
        // read as a status, so no alert may come.
        QTest::newRow("a status too short is no status")
            << Answer::Normal << "" << "301" << "" << PrintResult::Printed << true;
        // One alert carries both texts, the refusal first and the status after it, each ending in
        // a line end.
        QTest::newRow("refusal with its code and the status")
            << Answer::Refuse << "EPTR_REC_EMPTY" << "00100"
            << "The paper roll is finished. (Error code: EPTR_REC_EMPTY)\nA fiscal receipt is open.\n"
            << PrintResult::NotPrinted << false;
        QTest::newRow("refusal without a code")
            << Answer::Refuse << "" << "00110" << "Unknown printer error. (Error code: )\n" << PrintResult::NotPrinted
            << false;
        // Despite the code's name this is an answer the printer gave, so the result is NotPrinted
        // with an alert and not NoReply.
        QTest::newRow("refusal of a code in the invalid-message group")
            << Answer::Refuse << "LAN_TIME_OUT" << "00110"
            << "The printer could not read the document. (Error code: LAN_TIME_OUT)\n" << PrintResult::NotPrinted
            << false;
        // From here to the row without an answer, what comes back is not a usable reply. The
        // result is NoReply, no alert is raised and no numbers are kept, although the scripted
        // status is idle.
        QTest::newRow("empty body") << Answer::EmptyBody << "" << "00110" << "" << PrintResult::NoReply << false;
        QTest::newRow("HTML page") << Answer::Html << "" << "00110" << "" << PrintResult::NoReply << false;
        QTest::newRow("envelope of another prefix")
            << Answer::WrongPrefix << "" << "00110" << "" << PrintResult::NoReply << false;
        QTest::newRow("response without success") << Answer::NoSuccess << "" << "00110" << "" << PrintResult::NoReply
                                                  << false;
        QTest::newRow("document type declaration")
            << Answer::Doctype << "" << "00110" << "" << PrintResult::NoReply << false;
        QTest::newRow("no answer") << Answer::NoAnswer << "" << "00110" << "" << PrintResult::NoReply << false;
        QTest::newRow("slow answer") << Answer::Slow << "" << "00110" << "" << PrintResult::Printed << true;
    }
    void everyAnswerGivesItsResult()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, code);
        QFETCH(QString, status);
        QFETCH(QString, alert);
        QFETCH(PrintResult, result);
        QFETCH(bool, numbersStored);
        // The fake starts at receipt 41 and Z report 7. A printed receipt becomes number 42 while
        // the Z number stays 7, which is what the last two comparisons expect.
        printer_.setNumbers(41, 7);
        printer_.setStatus(status);
        printer_.script(answer, code);
        auto done = printReceipt(std::make_shared<EpsonFiscalPrinter>());
        // No event loop has run since the call, so these three checks prove that the overlay and
        // the indicator are raised inside it, before any answer can arrive.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QCOMPARE(ProgressOverlay::current().text(), "Please wait");
        QVERIFY(NetworkActivityIndicator::isVisible());

        if (!alert.isEmpty()) {
            QTRY_COMPARE(alerts_->count(), 1);
            // Gives a completion that does not wait for the tap time to show itself; without the
            // pause the next check could pass simply because nothing had run yet.
            QTest::qWait(50);
            QCOMPARE(done->calls, 0); // not before the user has closed it
            QCOMPARE(alerts_->last().title, "Warning");
            QCOMPARE(alerts_->last().message, alert);
            QCOMPARE(alerts_->last().actionTitles, QStringList{"OK"});
            QVERIFY(alerts_->tap("OK"));
        }
        QVERIFY(done->wait(3000));
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, result);
        // Recorded while the completion was running: the overlay must already be down by then, not
        // just soon afterwards.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QCOMPARE(alerts_->count(), alert.isEmpty() ? 0 : 1);
        StateController& state = StateController::shared();
        QCOMPARE(state.receiptFiscalNumber, numbersStored ? 42 : 0);
        QCOMPARE(state.zReportNumber, numbersStored ? 7 : 0);
    }

    void aJobIsPostedWithTheApplicationHeaders()
    {
        auto done = printReceipt(std::make_shared<EpsonFiscalPrinter>());
        QVERIFY(done->wait());
        QCOMPARE(printer_.requests().size(), 1);
        const auto request = printer_.requests().first();
        QCOMPARE(request.requestLine, "POST /cgi-bin/fpmate.cgi HTTP/1.1");
        // The body is XML, yet both headers name JSON. The test pins that pair, so changing either
        // header is a change to what the printer receives.
        QCOMPARE(request.header("Accept"), "application/json");
        QCOMPARE(request.header("Content-Type"), "application/json");
        QVERIFY(request.body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope"));
        QCOMPARE(printer_.journal().size(), 1);
    }

    // The same driver object sends both jobs. If it kept the address from its construction or
    // first job, the journals would hold 2 and 0 entries instead of 1 and 1.
    void theAddressIsReadWhenAJobIsSent()
    {
        FakeFiscalPrinter other;
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QVERIFY(printReceipt(driver)->wait());
        UserDefaults::standard().setString(Keys::fiscalPrinter, other.address());
        QVERIFY(printReceipt(driver)->wait());
        QCOMPARE(printer_.journal().size(), 1);
        QCOMPARE(other.journal().size(), 1);
    }

    void anUnusableAddressIsNoReply()
    {
        // The spaces keep this from being a host name. The job must still complete, and cleanup()
        // still expects its overlay to be gone.
        UserDefaults::standard().setString(Keys::fiscalPrinter, QStringLiteral("printer at the back"));
        auto done = printReceipt(std::make_shared<EpsonFiscalPrinter>());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NoReply);
    }

    void aReplacedDriverStillCompletes()
    {
        // Let go by its owner while the answer is on its way, and still needed while the user
        // reads the alert that answer raised.
        printer_.setStatus(QStringLiteral("30110"));
        printer_.script(Answer::Held);
        std::weak_ptr<EpsonFiscalPrinter> watched;
        std::shared_ptr<Outcome<PrintResult>> done;
        {
            // The only strong reference the test holds ends with this block; from then on the weak
            // pointer shows whether the job keeps the driver alive.
            auto driver = std::make_shared<EpsonFiscalPrinter>();
            watched = driver;
            done = printReceipt(driver);
        }
        QTRY_COMPARE(printer_.heldCount(), 1);
        QVERIFY(!watched.expired());
        QVERIFY(printer_.releaseHeld());
        QTRY_COMPARE(alerts_->count(), 1);
        QVERIFY(!watched.expired());
        QCOMPARE(done->calls, 0);
        QVERIFY(alerts_->tap("OK"));
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        // The driver must also be let go in the end: a reference cycle between it and its request
        // or alert would keep this from ever becoming true.
        QTRY_VERIFY(watched.expired());
    }

    void jobsInFlightKeepTheirOwnCompletions()
    {
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        // The counter comes back with four implied decimals: 123456 is read as 12.3456.
        printer_.setCounter(3, 123456);
        // The scripts are queued in the order the jobs start below, so index 0 is the refused
        // receipt, 1 the printed one and 2 the counter.
        printer_.scriptHeld(Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY"));
        printer_.scriptHeld(Answer::Normal);
        printer_.scriptHeld(Answer::Normal);
        auto refused = printReceipt(driver);
        auto printed = printReceipt(driver);
        auto counter = outcome<std::optional<double>>();
        driver->readPrinterCounter(3, counter->completion());
        QTRY_COMPARE(printer_.heldCount(), 3);
        // The overlay is counted per job: with three jobs under way, a plain shown-or-hidden flag
        // would be cleared by the first answer.
        QCOMPARE(ProgressOverlay::current().count(), 3);
        // The answers come back in the other order; each reaches the job it answers.
        QVERIFY(printer_.releaseHeld(2));
        QVERIFY(counter->wait());
        QCOMPARE(counter->value, std::optional<double>(12.3456));
        QCOMPARE(refused->calls + printed->calls, 0);
        QVERIFY(printer_.releaseHeld(1));
        QVERIFY(printed->wait());
        QCOMPARE(printed->value, PrintResult::Printed);
        // The refused receipt, though sent first, used up no number, so the printed one is number
        // 1.
        QCOMPARE(StateController::shared().receiptFiscalNumber, 1);
        QCOMPARE(refused->calls, 0);
        QVERIFY(printer_.releaseHeld(0));
        QTRY_COMPARE(alerts_->count(), 1);
        QVERIFY(alerts_->tap("OK"));
        QVERIFY(refused->wait());
        QCOMPARE(refused->value, PrintResult::NotPrinted);
        QTest::qWait(20);
        QCOMPARE(refused->calls, 1);
        QCOMPARE(printed->calls, 1);
        QCOMPARE(counter->calls, 1);
        // Each answer overwrites the numbers: the refusal, handled last, has none.
        QCOMPARE(StateController::shared().receiptFiscalNumber, 0);
    }

    void documentsGoOnlyToTheirOwnCategory()
    {
        // The code ends up in the receipt document, which makes it a marker for where that
        // document is logged: nowhere by default, and once when the documents category is switched
        // on.
        StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501Z");
        {
            ConsoleCapture console;
            QVERIFY(printReceipt(std::make_shared<EpsonFiscalPrinter>())->wait());
            QVERIFY(!ConsoleCapture::lines.join('\n').contains("RSSNNA80A41H501Z"));
        }
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.printing.documents.debug=true"));
        ConsoleCapture console;
        QVERIFY(printReceipt(std::make_shared<EpsonFiscalPrinter>())->wait());
        // Filter rules apply to the whole process. Clearing them before the comparisons means a
        // failed comparison does not leave the category on for later tests.
        QLoggingCategory::setFilterRules(QString());
        const QStringList withCode = ConsoleCapture::lines.filter("RSSNNA80A41H501Z");
        QCOMPARE(withCode.size(), 1);
        QVERIFY(withCode.first().startsWith("brevan.printing.documents: <?xml"));
    }

    void reprintSendsNothing()
    {
        auto done = outcome<PrintResult>();
        // The caller's reference to this driver ends with the statement, yet the completion still
        // has to arrive from the event loop.
        std::make_shared<EpsonFiscalPrinterRT>()->reprintReceipt("text", "code", done->completion());
        QCOMPARE(done->calls, 0); // never inside the call
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        QCOMPARE(printer_.requests().size(), 0);
    }
};

BREVAN_TEST(FiscalTransportTests)

#include "FiscalTransportTests.moc"
