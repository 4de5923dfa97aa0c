// A voucher sold alone from the empty cart's add button, against the simulated store and its
// XML fiscal printer, paid in cash or on the card terminal: the printer prints the voucher's
// document for the amount taken and no fiscal receipt (one without rows would total nothing,
// every payment on it change), and the back office files the sale at what was paid, with the
// change that was given.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "records/Formatting.h"

#include <QTemporaryDir>

using namespace e2e_testing;

namespace {

qint64 voucherSaleCents(const QJsonValue& amount)
{
    return std::llround((amount.isString() ? amount.toString().toDouble() : amount.toDouble()) * 100);
}

// The printer's non-fiscal documents that carry the voucher's code as a barcode.
QList<FakeFiscalPrinter::Document> voucherSlipsOf(const FakeFiscalPrinter& printer, const QString& code)
{
    QList<FakeFiscalPrinter::Document> found;
    for (const auto& document : printer.journal()) {
        if (document.kind == FakeFiscalPrinter::Document::Kind::NonFiscal
            && document.printedLines().contains(QStringLiteral("[barcode %1]").arg(code)))
            found << document;
    }
    return found;
}
}

class VoucherSaleRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aVoucherSoldAlonePrintsItsDocumentForWhatWasPaid_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("paidWith");
        QTest::addColumn<qint64>("handedCents");
        QTest::newRow("gift card, cash") << "Carta regalo" << "CASH" << qint64(3000);
        QTest::newRow("gift card, card") << "Carta regalo" << "EP1" << qint64(3000);
        QTest::newRow("discount voucher, cash") << "Buono sconto" << "CASH" << qint64(3000);
        QTest::newRow("discount voucher, card") << "Buono sconto" << "EP1" << qint64(3000);
        QTest::newRow("discount voucher, cash with change") << "Buono sconto" << "CASH" << qint64(5000);
    }
    void aVoucherSoldAlonePrintsItsDocumentForWhatWasPaid()
    {
        QFETCH(QString, generator);
        QFETCH(QString, paidWith);
        QFETCH(qint64, handedCents);
        const qint64 voucherCents = 3000;
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // Add, the generator, 30.00, Activate.
        ShoppingCartViewController* cart = app.openCart();
        QVERIFY(cart);
        QTest::mouseClick(cart->btAddNewItem, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AlertRecorder::instance().openAlert(), 15000);
        QVERIFY(AlertRecorder::instance().tap(generator));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(AlertRecorder::instance().openAlert()
                                     && AlertRecorder::instance().openAlert()->textFields().size() == 2,
                                 15000);
        QTest::keyClicks(AlertRecorder::instance().openAlert()->textFields().at(1), QStringLiteral("30"));
        QVERIFY(AlertRecorder::instance().tap(localized(QStringLiteral("Activate"))));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(app.top()), 15000);
        settle();
        const qsizetype salesBefore = store.office->savedSales().size();
        QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(app.top()), paidWith, double(handedCents) / 100));
        if (paidWith == QLatin1String("EP1"))
            QVERIFY(store.server.waitForRequestTo(sim::BackOffice::terminalBase.toUtf8() + "WSExchangeAmount", 10000));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return store.office->savedSales().size() == salesBefore + 1; }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL(qPrintable(QStringLiteral("the sale was not saved; the printer refused: ") + store.printer.rejections().join("; ")));
        }
        settle();
        const QJsonObject saved = store.office->savedSales().last().toObject();
        const QJsonArray sold = saved.value("CartVouchers").toArray();
        QCOMPARE(sold.size(), qsizetype(1));
        const QString code = sold.first().toObject().value("VoucherCode").toString();

        // The printer: no fiscal receipt, nothing refused, and the voucher's two copies, each
        // for the voucher's value (what the sale took) and with no change line.
        QCOMPARE(store.fiscalReceipts().size(), qsizetype(0));
        QCOMPARE(store.printer.rejections(), QStringList());
        const QList<FakeFiscalPrinter::Document> documents = voucherSlipsOf(store.printer, code);
        QCOMPARE(documents.size(), qsizetype(2));
        const QString amountLine = formatAmount(double(voucherCents) / 100) + QStringLiteral("EUR");
        for (const auto& document : documents) {
            const QStringList lines = document.printedLines();
            QVERIFY2(lines.contains(amountLine), qPrintable(lines.join('\n')));
            for (const QString& line : lines)
                QVERIFY2(!line.contains(localized(QStringLiteral("CHANGE")), Qt::CaseInsensitive), qPrintable(line));
        }

        // Filed at what was paid: no rows, the voucher at its value, the payments handed over
        // and the change given back; no fiscal receipt of it.
        QVERIFY(saved.value("Items").toArray().isEmpty());
        QCOMPARE(saved.value("ReceiptType").toString(), QStringLiteral("F"));
        QCOMPARE(saved.value("ReceiptFiscalNumber").toInteger(-1), 0);
        QCOMPARE(voucherSaleCents(sold.first().toObject().value("Amount")), voucherCents);
        qint64 paid = 0;
        for (const QJsonValue& payment : saved.value("Payments").toArray())
            paid += voucherSaleCents(payment.toObject().value("Amount"));
        QCOMPARE(paid, handedCents);
        QCOMPARE(voucherSaleCents(saved.value("RestValue")), handedCents - voucherCents);
        const auto made = store.office->data().voucher(code);
        QVERIFY2(made, qPrintable(code));
        QCOMPARE(made->value("Status").toInt(), 2);
        QCOMPARE(voucherSaleCents(made->value("Amount")), voucherCents);

        // Back at the cart, empty.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ShoppingCartViewController*>(app.top()), 15000);
        QVERIFY(StateController::shared()._shoppingCart->cartItems.isEmpty());
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }
};

BREVAN_TEST(VoucherSaleRoadTests)
#include "VoucherSaleRoadTests.moc"
