// The simulated XML fiscal printer keeps a real one's rules: a receipt is printed only when it
// sells something and its payments cover its total, its takings move the counters of their VAT
// groups, a refusal armed once is spent by a print job and not by a query or a display line,
// an offline printer is back once switched on, and the customer display's document is read
// and its two lines journaled. The web ECR
// printer closes a receipt by the same rule of its sale lines and payments.
#include "SimPrintingSupport.h"
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "FakeWebEcr.h"

#include "backoffice/ProgressOverlay.h"
#include "printing/displays/EpsonCustomerDisplays.h"
#include "sim/StoreData.h"
#include "sim/StoreDevices.h"

#include <QDir>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_printing;
using sim::StoreDevices;

namespace {
const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope "
                        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n<s:Body>\n";
const QByteArray tail = "\n</s:Body>\n</s:Envelope>";

// A sale receipt of these commands, as the driver frames one.
QByteArray receipt(const QStringList& commands)
{
    return head + "<printerFiscalReceipt>\n<beginFiscalReceipt/>\n" + commands.join(QLatin1Char('\n')).toUtf8()
        + "\n<endFiscalReceipt  operator=\"1\" />\n</printerFiscalReceipt>" + tail;
}

QString item(const QString& quantity, const QString& price, int department = 1)
{
    return QStringLiteral("<printRecItem  operator=\"1\" font=\"1\" description=\"Montatura\" quantity=\"%1\" unitPrice=\"%2\" "
                          "department=\"%3\" justification=\"1\" />")
        .arg(quantity, price)
        .arg(department);
}

QString adjustment(const QString& element, int type, const QString& amount)
{
    return QStringLiteral("<%1 operator=\"1\" font=\"1\" description=\"Sconto\" adjustmentType=\"%2\" amount=\"%3\" justification=\"2\" />")
        .arg(element)
        .arg(type)
        .arg(amount);
}

QString paid(const QString& amount, int type)
{
    return QStringLiteral("<printRecTotal  operator=\"1\" font=\"1\" description=\"Pagamento\" payment=\"%1\" paymentType=\"%2\" "
                          "index=\"0\" justification=\"2\" />")
        .arg(amount)
        .arg(type);
}

// The printer's answer to one document posted to it.
QByteArray post(const QString& address, const QByteArray& body)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(QStringLiteral("http://%1/cgi-bin/fpmate.cgi").arg(address))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 5000))
        return {};
    return reply->readAll();
}

// The web ECR printer's HTTP status for one batch of these command lines.
int postBatch(const testing_support::FakeWebEcr& ecr, const QStringList& lines)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(QStringLiteral("http://%1/ecrwec/cmd/batch").arg(ecr.address()))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization", "Basic " + QByteArrayLiteral("ecruser:ecrpass").toBase64());
    const QByteArray content = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    std::unique_ptr<QNetworkReply> reply(
        network.post(request, "file=batch.txt&content=" + QUrl::toPercentEncoding(content) + "&async=false"));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 5000))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The counter read; -1 when the read went unanswered (the driver answers no value).
double readCounter(int index)
{
    auto value = outcome<std::optional<double>>();
    std::make_shared<EpsonFiscalPrinter>()->readPrinterCounter(index, value->completion());
    return value->wait() ? value->value.value_or(-1) : -2;
}
}

class FiscalPrinterRulesTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlertScreen> screen_;

private Q_SLOTS:
    void initTestCase() { screen_ = std::make_unique<AlertScreen>(); }
    void cleanupTestCase() { screen_.reset(); }
    void init() { AlertRecorder::instance().clear(); }
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // Rows and adjustments make the total; the payments must reach it, and only cash may pass it.
    void paymentsMustCoverTheTotal_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("printed");
        QTest::newRow("paid exactly") << QStringList{item("1.00", "100.00"), paid("100.00", 0)} << true;
        QTest::newRow("paid far too little") << QStringList{item("1.00", "100.00"), paid("10.00", 0)} << false;
        QTest::newRow("a cent short") << QStringList{item("1.00", "100.00"), paid("60.00", 2), paid("39.99", 0)} << false;
        QTest::newRow("no payment") << QStringList{item("1.00", "100.00")} << false;
        QTest::newRow("cash beyond it, the change given") << QStringList{item("1.00", "100.00"), paid("120.00", 0)} << true;
        QTest::newRow("a card beyond it") << QStringList{item("1.00", "100.00"), paid("120.00", 2)} << false;
        QTest::newRow("card and cash beyond it") << QStringList{item("1.00", "100.00"), paid("70.00", 2), paid("50.00", 0)} << true;
        QTest::newRow("quantity times price") << QStringList{item("3.00", "8.50"), paid("25.50", 2)} << true;
        QTest::newRow("a row's discount lowers it") << QStringList{item("1.00", "100.00"), adjustment("printRecItemAdjustment", 0, "10.00"), paid("90.00", 2)} << true;
        QTest::newRow("a subtotal discount lowers it") << QStringList{item("1.00", "100.00"), adjustment("printRecSubtotalAdjustment", 1, "5.00"), paid("95.00", 2)} << true;
        QTest::newRow("a surcharge raises it") << QStringList{item("1.00", "100.00"), adjustment("printRecItemAdjustment", 6, "5.00"), paid("100.00", 2)} << false;
        QTest::newRow("nothing sold, paid in cash") << QStringList{paid("30.00", 0)} << false;
        QTest::newRow("nothing sold, paid by card") << QStringList{paid("30.00", 2)} << false;
    }
    void paymentsMustCoverTheTotal()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, printed);
        FakeFiscalPrinter printer;
        const QByteArray answer = post(printer.address(), receipt(commands));
        QCOMPARE(answer.contains("success=\"true\""), printed);
        QCOMPARE(printer.journal().size(), printed ? 1 : 0);
        QCOMPARE(printer.receiptNumber(), printed ? 1 : 0);
        if (!printed) {
            QVERIFY(answer.contains("code=\"PRINTER_ERROR\""));
            QCOMPARE(printer.rejections().size(), 1);
        }
    }

    // The web ECR printer closes a receipt only when it has a sale line and its closings
    // (CHIUS) reach the total of its lines less their discounts, only cash (T=1) beyond it; a
    // return counts the other way. A non-fiscal document has no total.
    void theWebEcrClosesAReceiptOnlyWhenPaid_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("printed");
        const QString sold = QStringLiteral("VEND REP=1, PRE=100.00, DES='Montatura'");
        const auto closing = [](const char* kind, const char* amount) {
            return QStringList{QStringLiteral("ALLEG ON"), QStringLiteral("CHIUS T=%1, IMP=%2").arg(QLatin1String(kind), QLatin1String(amount))};
        };
        QTest::newRow("paid exactly") << QStringList{sold} + closing("5", "100.00") + QStringList{"ALLEG FINE"} << true;
        QTest::newRow("a cent short") << QStringList{sold} + closing("5", "60.00") + closing("1", "39.99") << false;
        QTest::newRow("cash beyond it, the change given") << QStringList{sold} + closing("1", "120.00") << true;
        QTest::newRow("a card beyond it") << QStringList{sold} + closing("5", "120.00") << false;
        QTest::newRow("a discount lowers it") << QStringList{sold, "SCONTO VAL=10.00"} + closing("5", "90.00") << true;
        QTest::newRow("quantity times price") << QStringList{"VEND REP=2, PRE=8.50, QTY=3.0, DES='Liquido'"} + closing("5", "25.50") << true;
        QTest::newRow("a return, given back") << QStringList{"VEND REP=1, PRE=100.00, QTY=-1.0, DES='Reso'", "SCONTO VAL=-20.00"}
                                                     + closing("1", "-80.00") << true;
        QTest::newRow("a return, given back too much") << QStringList{"VEND REP=1, PRE=100.00, QTY=-1.0, DES='Reso'"}
                                                              + closing("5", "-120.00") << false;
        QTest::newRow("nothing sold, paid in cash") << closing("1", "30.00") + QStringList{"ALLEG FINE"} << false;
        QTest::newRow("nothing sold, paid by card") << closing("5", "30.00") + QStringList{"ALLEG FINE"} << false;
        QTest::newRow("a non-fiscal document") << QStringList{"NOFIS APRI", "NOFIS RIGA='30,00 EUR'", "NOFIS CHIUDI"} << true;
    }
    void theWebEcrClosesAReceiptOnlyWhenPaid()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, printed);
        testing_support::FakeWebEcr ecr;
        QCOMPARE(postBatch(ecr, lines), printed ? 200 : 500);
        QCOMPARE(ecr.journal().size(), printed ? 1 : 0);
        QCOMPARE(ecr.rejections().size(), printed ? 0 : 1);
    }

    // A printed sale adds its takings to its VAT groups' counters, as the day close reads them
    // through the app's driver; a refused one adds nothing, and the Z report starts them again.
    void countersMoveWithWhatIsPrinted()
    {
        FakeFiscalPrinter printer;
        useFakePrinter(printer);
        // Programmed as the demo store's: department 2 is VAT group 2.
        printer.setDepartmentGroups(sim::StoreData().printerDepartmentGroups());
        QCOMPARE(readCounter(1), 0.0);
        QCOMPARE(printSale(), PrintResult::Printed);
        QCOMPARE(readCounter(1), 129.0);
        QCOMPARE(readCounter(2), 17.0);
        QCOMPARE(printSale(), PrintResult::Printed);
        QCOMPARE(readCounter(1), 258.0);

        // Paid short: refused, and the counters stay.
        auto shortPaid = sale();
        shortPaid->payments = {payment("Contanti", 10, "CASH", "CASH")};
        auto done = outcome<PrintResult>();
        std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(shortPaid, done->completion());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        QCOMPARE(readCounter(1), 258.0);

        QCOMPARE(run([](auto finished) { std::make_shared<EpsonFiscalPrinter>()->printZReport(finished); }), PrintResult::Printed);
        QCOMPARE(readCounter(1), 0.0);
        QCOMPARE(readCounter(2), 0.0);
    }

    // The demo store's programming comes from its VAT table: the exempt department counts in
    // group 0, not in a group of its own number.
    void departmentsFollowTheDataSetsVatTable()
    {
        const QHash<int, int> groups = sim::StoreData().printerDepartmentGroups();
        QCOMPARE(groups.value(1), 1);
        QCOMPARE(groups.value(4), 0);
        FakeFiscalPrinter printer;
        printer.setDepartmentGroups(groups);
        QVERIFY(post(printer.address(), receipt({item("1.00", "30.00", 4), paid("30.00", 0)})).contains("success=\"true\""));
        QCOMPARE(printer.counter(0), qint64(300000));
        QCOMPARE(printer.counter(4), qint64(0));
    }

    // A fault armed once waits for the next print job: a counter read and a display line before
    // it are answered, the receipt is refused, and the one after it prints.
    void aFaultArmedOnceIsSpentByThePrintJob_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper end") << "paper-end" << "The paper roll is finished. (Error code: EPTR_REC_EMPTY)\n";
        QTest::newRow("cover open") << "cover-open" << "EPTR_COVER_OPEN";
    }
    void aFaultArmedOnceIsSpentByThePrintJob()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        sim::FaultScript faults;
        StoreDevices devices(faults);
        useFakePrinter(devices.fiscalPrinter());
        faults.add(*sim::Fault::fromJson({{"device", "fiscal-printer"}, {"fault", fault}, {"times", "once"}}));

        QCOMPARE(readCounter(1), 0.0);
        QCOMPARE(AlertRecorder::instance().count(), 0);
        EpsonCustomerDisplayFiscal().showLines(QStringLiteral("TOTAL"), QStringLiteral("EUR 146,00"));
        QTRY_COMPARE(devices.fiscalPrinter().displays().size(), 2);
        QCOMPARE(faults.faults().size(), 1);

        auto done = outcome<PrintResult>();
        std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(sale(), done->completion());
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QVERIFY2(AlertRecorder::instance().last().message.contains(message), qPrintable(AlertRecorder::instance().last().message));
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        QVERIFY(faults.faults().isEmpty());
        QCOMPARE(printSale(), PrintResult::Printed);
    }

    // Offline, the printer leaves every request unanswered until it is switched on again:
    // armed once, after the first request it left so, whatever it was (a till that finds the
    // printer silent at a counter read sends it no print job); armed always, once the store's
    // control clears it (DELETE /faults). Then it answers and prints.
    void anOfflinePrinterIsBackOnceSwitchedOn_data()
    {
        QTest::addColumn<QString>("times");
        QTest::newRow("armed once: back after its first unanswered request") << "once";
        QTest::newRow("armed always: back once the control clears it") << "always";
    }
    void anOfflinePrinterIsBackOnceSwitchedOn()
    {
        QFETCH(QString, times);
        sim::FaultScript faults;
        StoreDevices devices(faults);
        useFakePrinter(devices.fiscalPrinter());
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(300));
        const auto restore = qScopeGuard([] { EpsonFiscalPrinter::setRequestTimeout(HttpRequest::defaultTimeout); });
        faults.add(*sim::Fault::fromJson({{"device", "fiscal-printer"}, {"fault", "offline"}, {"times", times}}));
        QCOMPARE(readCounter(1), -1.0); // no answer: no value
        if (times == QLatin1String("always")) {
            QCOMPARE(printSale(), PrintResult::NoReply);
            QCOMPARE(readCounter(1), -1.0);
            QCOMPARE(faults.faults().size(), 1);
            faults.clear();
        }
        QVERIFY(faults.faults().isEmpty());
        QCOMPARE(readCounter(1), 0.0);
        QCOMPARE(printSale(), PrintResult::Printed);
        qsizetype receipts = 0;
        for (const auto& document : devices.fiscalPrinter().journal())
            receipts += document.kind == sim::FakeFiscalPrinter::Document::Kind::FiscalReceipt ? 1 : 0;
        QCOMPARE(receipts, 1);
    }

    // The app's display document is read as it is sent, and its two lines of 20 characters
    // are journaled with the store's printers.
    void theCustomerDisplayIsReadAndJournaled()
    {
        QTemporaryDir data;
        sim::FaultScript faults;
        StoreDevices devices(faults);
        useFakePrinter(devices.fiscalPrinter());
        QVERIFY(devices.useDataFolder(data.path()));
        EpsonCustomerDisplayFiscal().showLines(QStringLiteral("Montatura Aurelia"), QStringLiteral("EUR 129,00"));
        QTRY_COMPARE(devices.fiscalPrinter().displays().size(), 2);
        QCOMPARE(devices.fiscalPrinter().rejections(), QStringList());
        // First the blank display, then the two lines.
        QCOMPARE(devices.fiscalPrinter().displays().first(), (QStringList{QString(20, ' '), QString(20, ' ')}));
        QCOMPARE(devices.fiscalPrinter().displays().last(),
                 (QStringList{QStringLiteral("Montatura Aurelia   "), QStringLiteral("EUR 129,00          ")}));
        QFile journal(QDir(devices.journalFolder()).filePath(QStringLiteral("display/display.txt")));
        QTRY_VERIFY(journal.exists());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(journal.readAll());
        QVERIFY2(text.contains(QStringLiteral("Montatura Aurelia")) && text.contains(QStringLiteral("EUR 129,00")), qPrintable(text));

        // A document that is not well-formed is refused, as the printer's service refuses it.
        const QByteArray unclosed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\""
                                    "http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><beginFiscalReceipt>"
                                    "<displayText  operator=\"1\" data=\"x\" /><endFiscalReceipt  operator=\"1\" /></s:Body></s:Envelope>";
        QVERIFY(post(devices.fiscalPrinter().address(), unclosed).contains("SchemaError"));
        QCOMPARE(devices.fiscalPrinter().displays().size(), 2);
    }
};

BREVAN_TEST(FiscalPrinterRulesTests)
#include "FiscalPrinterRulesTests.moc"
