#include "TestRegistry.h"

#include "backoffice/PrinterSettingsServices.h"
#include "backoffice/ProgressOverlay.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace std::chrono_literals;
using Services = PrinterSettingsServices;

class PrinterSettingsServicesTests : public QObject
{
    Q_OBJECT

    static void clearRegistrations()
    {
        // Empty values take the registrations back. The functions registered below capture local
        // variables by reference, so none may be called once its test has returned.
        Services::setSeriesNames({});
        Services::setSeriesColumns({});
        Services::setDitronConnectionTest({});
        Services::setReceiptPrinterCheck({});
        Services::setAnswerDeadline(0ms);
    }

private Q_SLOTS:
    void init() { clearRegistrations(); }
    void cleanupTestCase() { clearRegistrations(); }

    void withoutTheDriversThereAreNoSeriesAndTheTestsGetNoAnswer()
    {
        QVERIFY(Services::printerSeriesNames(QStringLiteral("EPSON INTELLIGENT (NON FISCAL)"), 1).isEmpty());
        // An unknown series gives one empty inner list, not an empty outer one.
        QCOMPARE(Services::printerSeriesColumns(QStringLiteral("EPSON INTELLIGENT (NON FISCAL)"), 1),
                 QList<QList<int>>{QList<int>()});

        std::optional<PrintResult> ditron;
        std::optional<int> receiptPrinter;
        // Each test takes its own overlay away before its answer is handed on.
        QList<int> overlaysAtAnswer;
        // The callbacks write to locals by reference, so the test has to wait for both answers
        // before it returns.
        Services::testDitronConnection(QStringLiteral("127.0.0.1"), [&](PrintResult result) {
            overlaysAtAnswer << ProgressOverlay::current().count();
            ditron = result;
        });
        Services::checkReceiptPrinterConnection([&](int code) {
            overlaysAtAnswer << ProgressOverlay::current().count();
            receiptPrinter = code;
        });
        // Never inside the call.
        QVERIFY(!ditron && !receiptPrinter);
        QCOMPARE(ProgressOverlay::current().count(), 2);
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Please wait..."));
        QTRY_VERIFY(ditron && receiptPrinter);
        QVERIFY(*ditron == PrintResult::NoReply);
        QCOMPARE(*receiptPrinter, Services::kNotConnected);
        // The Ditron answer comes first, while the receipt printer's overlay is still up: 2 - 1 =
        // 1. The second answer then finds 0.
        QCOMPARE(overlaysAtAnswer, (QList<int>{1, 0}));
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    void theRegisteredTestsAnswerOnceWithinTheDeadline()
    {
        Services::setAnswerDeadline(300ms);
        QString askedAddress;
        Services::setDitronConnectionTest([&](const QString& address, std::function<void(PrintResult)> completion) {
            askedAddress = address;
            completion(PrintResult::NotPrinted);
            completion(PrintResult::Printed); // a second answer is ignored
        });
        // The check keeps the window painting: it answers from the event loop, here too late.
        std::function<void(int)> lateAnswer;
        // The completion is only stored, so the deadline has to supply the answer. The test calls
        // it afterwards to play a driver that answers too late.
        Services::setReceiptPrinterCheck([&](std::function<void(int)> completion) { lateAnswer = completion; });

        QList<PrintResult> ditron;
        QList<int> receiptPrinter;
        Services::testDitronConnection(QStringLiteral("10.0.0.8"), [&](PrintResult result) { ditron << result; });
        QElapsedTimer waited;
        // Started before the check is asked, so the measured time covers the whole wait.
        waited.start();
        Services::checkReceiptPrinterConnection([&](int code) { receiptPrinter << code; });
        QTRY_COMPARE(receiptPrinter, QList<int>{Services::kNotConnected});
        // 50 ms under the deadline of 300 ms, to allow for timer inaccuracy while still ruling out
        // an immediate answer.
        QVERIFY(waited.elapsed() >= 250);
        lateAnswer(Services::kConnected);
        // Lets the event loop run, so that a late answer passed on through it would show up in the
        // list before the comparison.
        QTest::qWait(20);
        QCOMPARE(receiptPrinter, QList<int>{Services::kNotConnected});
        QVERIFY(ditron == QList<PrintResult>{PrintResult::NotPrinted});
        QCOMPARE(askedAddress, QStringLiteral("10.0.0.8"));
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }
};

BREVAN_TEST(PrinterSettingsServicesTests)

#include "PrinterSettingsServicesTests.moc"
