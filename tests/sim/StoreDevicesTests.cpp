// The store's printers as brevan-store serves them, driven by the app's own XML fiscal driver:
// what they print lands in their journal, their numbers run on across a restart, and the
// faults armed through the control interface reach the driver as a real printer's would.
#include "SimPrintingSupport.h"
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/ProgressOverlay.h"
#include "records/PaymentServiceRecords.h"
#include "sim/ControlInterface.h"
#include "sim/StoreDevices.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_printing;
using sim::StoreDevices;

namespace {
// The status of one request to the control interface.
int post(const QByteArray& url, const QByteArray& body)
{
    // The reply is declared after its manager, so it is destroyed first, while the manager that
    // made it still exists.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(QString::fromLatin1(url))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    // The wait runs the event loop, without which the reply could never finish. After 5 seconds it
    // gives 0, which is no HTTP status, so the caller's comparison with 200 or 400 fails instead
    // of hanging.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 5000))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A file that can't be opened reads as empty text, so a missing journal file fails the caller's
// check for its contents.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}

// The alert recorder, the app's settings and the shared state outlive a single test, so each test
// starts with the alerts cleared and sets up its own printer or store.
class StoreDevicesTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlertScreen> screen_;

private Q_SLOTS:
    void initTestCase() { screen_ = std::make_unique<AlertScreen>(); }
    void cleanupTestCase() { screen_.reset(); }
    void init() { AlertRecorder::instance().clear(); }
    // Waits for the progress overlay to close, so that one left by a print job or payment can't
    // run into the next test.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void journalKeepsWhatWasPrintedAndNumbersRunOnAfterARestart()
    {
        // Declared outside the inner block: the folder must outlast the first set of devices for
        // the second to carry on from it.
        QTemporaryDir data;
        sim::FaultScript faults;
        QString firstReceipt;
        {
            StoreDevices devices(faults);
            useFakePrinter(devices.fiscalPrinter());
            QVERIFY(devices.useDataFolder(data.path()));
            QCOMPARE(printSale(), PrintResult::Printed);
            // The Z report stands between two sales, so the second sale is receipt 1 of Z report
            // 2. The three jobs take journal files 1, 2 and 3.
            QCOMPARE(run([](auto done) { std::make_shared<EpsonFiscalPrinter>()->printZReport(done); }), PrintResult::Printed);
            QCOMPARE(printSale(), PrintResult::Printed);
            QCOMPARE(devices.fiscalPrinter().rejections(), QStringList());
            // Kept without its ending, as the same receipt is read below as text and as a picture,
            // and worked out here because the devices are gone after this block.
            firstReceipt = QDir(devices.journalFolder()).filePath(QStringLiteral("fiscal-printer/0001-fiscal-receipt-1"));
        }
        const QString text = readText(firstReceipt + QStringLiteral(".txt"));
        QVERIFY2(text.contains(QStringLiteral("Montatura Aurelia")), qPrintable(text));
        // The pattern allows any number of spaces before the amount, since the receipt pads its
        // columns.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("TOTALE COMPLESSIVO EUR +146\\.00"))), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Carta +46\\.00"))));
        QVERIFY(text.contains(QStringLiteral("DOCUMENTO N. 0001-0001")));
        const QImage picture(firstReceipt + QStringLiteral(".png"));
        QVERIFY(!picture.isNull());
        // A blank page would also load as a valid image, so pixels darker than mid-grey are
        // counted to show that something was drawn.
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
        QVERIFY(dark > 500);
        // The leading number counts the printer's files of every kind, while the last one belongs
        // to the kind: the second file holds Z report 1.
        QVERIFY(QFile::exists(QFileInfo(firstReceipt).dir().filePath(QStringLiteral("0002-z-report-1.txt"))));

        // The same data folder after a restart: receipt 2 of Z report 2, file 4.
        StoreDevices devices(faults);
        // The driver finds its printer by this saved address, so the setting must name the new
        // instance before anything is printed.
        UserDefaults::standard().setString(Keys::fiscalPrinter, devices.fiscalPrinter().address());
        QVERIFY(devices.useDataFolder(data.path()));
        QCOMPARE(printSale(), PrintResult::Printed);
        QCOMPARE(StateController::shared().receiptFiscalNumber, 2);
        QCOMPARE(StateController::shared().zReportNumber, 2);
        const QString next = QDir(devices.journalFolder()).filePath(QStringLiteral("fiscal-printer/0004-fiscal-receipt-2.txt"));
        QVERIFY(readText(next).contains(QStringLiteral("DOCUMENTO N. 0002-0002")));
    }

    // A fault armed through the control interface reaches the driver once; the next job prints.
    void controlInterfaceFaultIsSeenOnce()
    {
        sim_testing::SimulatedStore store;
        sim::ControlInterface control(*store.office);
        // The devices share the store's own fault script, the one the control interface arms; with
        // a separate script the fault would never reach the printer.
        StoreDevices devices(store.office->faults());
        useFakePrinter(devices.fiscalPrinter());
        const QByteArray faults = control.baseUrl() + "/faults";
        // A device names its own faults and no path.
        QCOMPARE(post(faults, "{\"device\":\"fiscal-printer\",\"fault\":\"refused\"}"), 400);
        QCOMPARE(post(faults, "{\"device\":\"toaster\",\"fault\":\"offline\"}"), 400);
        QCOMPARE(post(faults, "{\"device\":\"fiscal-printer\",\"path\":\"*\",\"fault\":\"offline\"}"), 400);
        QCOMPARE(post(faults, "{\"device\":\"fiscal-printer\",\"fault\":\"paper-end\",\"times\":\"once\"}"), 200);

        AlertRecorder& alerts = AlertRecorder::instance();
        auto done = outcome<PrintResult>();
        // Started without waiting: the job ends only once its alert is answered, so waiting here,
        // before the tap below, would never succeed.
        std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(sale(), done->completion());
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().message, "The paper roll is finished. (Error code: EPTR_REC_EMPTY)\n");
        QVERIFY(alerts.tap("OK"));
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        // The failed job leaves no entry in the journal.
        QVERIFY(devices.fiscalPrinter().journal().isEmpty());

        QCOMPARE(printSale(), PrintResult::Printed);
        QCOMPARE(alerts.count(), 1);
        // Empty because the single fault was used up by the first job and the three refused
        // requests armed nothing.
        QVERIFY(store.office->faults().faults().isEmpty());
    }

    // The payment terminal's refusal and protocol error, each once, as the app reads them.
    void terminalFaults_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << QByteArray("refused") << "TRANSAZIONE RIFIUTATA";
        QTest::newRow("protocol error") << QByteArray("protocol-error") << "IAE_PROTOCOL_ERROR";
    }
    void terminalFaults()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, message);
        sim_testing::SimulatedStore store;
        StateController& state = store.connect();
        sim::ControlInterface control(*store.office);
        QCOMPARE(post(control.baseUrl() + "/faults", "{\"device\":\"payment-terminal\",\"fault\":\"" + fault + "\"}"), 200);
        // The first payment meets the fault and the second, on the same connection, is approved,
        // which shows that the fault was spent.
        for (const bool approved : {false, true}) {
            auto card = outcome<std::shared_ptr<PTTransactionResult>>();
            state.requestTerminalPayment(42.5, card->completion());
            QVERIFY(card->wait());
            // Even a refusal or protocol error gives a result to read, unlike a lost answer, which
            // gives none.
            QVERIFY(card->value);
            QCOMPARE(card->value->isTransactionOK, std::optional(approved));
            if (!approved)
                QCOMPARE(card->value->transactionMessage, std::optional(message));
        }
    }

    // The terminal's lost answer: the card is charged, the connection closes unanswered; the
    // next charge is answered as usual.
    void terminalChargesThenLosesTheAnswer()
    {
        sim_testing::SimulatedStore store;
        StateController& state = store.connect();
        sim::ControlInterface control(*store.office);
        QCOMPARE(post(control.baseUrl() + "/faults", R"({"device":"payment-terminal","fault":"drop-after"})"), 200);
        auto lost = outcome<std::shared_ptr<PTTransactionResult>>();
        state.requestTerminalPayment(25, lost->completion());
        QVERIFY(lost->wait());
        // No result at all: the app can't tell from this whether the card was charged, though the
        // terminal's list below shows that it was.
        QVERIFY(!lost->value);
        QCOMPARE(store.office->terminalCharges().size(), 1);
        // The terminal is sent whole cents: 25 becomes 2500, and 12.3 below becomes 1230.
        QCOMPARE(store.office->terminalCharges().at(0).toObject().value(QLatin1String("Amount")).toInteger(), 2500);

        auto answered = outcome<std::shared_ptr<PTTransactionResult>>();
        state.requestTerminalPayment(12.3, answered->completion());
        QVERIFY(answered->wait());
        QVERIFY(answered->value);
        QCOMPARE(answered->value->isTransactionOK, std::optional(true));
        QCOMPARE(store.office->terminalCharges().size(), 2);
        QCOMPARE(store.office->terminalCharges().at(1).toObject().value(QLatin1String("Amount")).toInteger(), 1230);
    }
};

BREVAN_TEST(StoreDevicesTests)
#include "StoreDevicesTests.moc"
