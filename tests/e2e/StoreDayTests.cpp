// The day of a store through the app's screens against the simulated store: the sign-in, a
// customer by her loyalty card, products typed and scanned, a discount voucher, the promotions
// engine's price, her loyalty points spent, cash and the card terminal, the fiscal receipt, and
// the sale read back from the back office and the printer's journal, each compared with what
// the cart showed.
#include "FakeCamera.h"
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/MachineCode.h"
#include "payments/FidelityCardController.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "sim/JsonValues.h"
#include "sale/ShoppingCartItem.h"

#include <QJsonDocument>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

using namespace e2e_testing;

namespace {

std::shared_ptr<ShoppingCart> sale()
{
    return StateController::shared()._shoppingCart;
}

std::shared_ptr<ShoppingCartItem> rowOf(const QString& code)
{
    for (const auto& row : sale()->cartItems) {
        if (row && row->barcodeInfo && row->barcodeInfo->Code == code)
            return row;
    }
    return nullptr;
}

// What the cart showed of a row, as the fiscal receipt must print it.
struct ShownRow
{
    QString name;
    QString quantity;
    QString unitPrice;
    QString discount; // empty without one
};

// A camera frame showing `barcode` as an EAN-13 code on white.
QImage frameShowing(const QString& barcode)
{
    const QImage code = MachineCodes::draw(barcode, CodeType::EAN13, QSize(320, 160));
    QImage frame(480, 320, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter(&frame).drawImage(80, 80, code);
    return frame;
}

}

class StoreDayTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        testing_support::FakeCamera::install();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aSaleOfTheDayEndsInTheBackOfficeAndOnTheReceipt()
    {
        StoreOnLoopback store;
        store.printer.setNumbers(310, 12);
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();

        // Signs in and opens the cart.
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        QVERIFY(app.openCart());

        // The customer by her loyalty card's code: the first whose card holds points enough.
        const auto pointsOf = [&store](const QJsonObject& customer) {
            const auto now = store.office->data().customerById(customer.value("ContactId").toString());
            return now->value("FidelityCards").toObject().value("CardInfo").toObject().value("AvailablePointsAmount").toInteger();
        };
        QJsonObject customer;
        for (const QJsonValue& candidate : store.office->data().customers()) {
            if (pointsOf(candidate.toObject()) >= 200) {
                customer = candidate.toObject();
                break;
            }
        }
        const qint64 pointsBefore = pointsOf(customer);
        const QString card = customer.value("FidelityCards").toObject().value("CardBarcode").toString();
        QVERIFY(!card.isEmpty());
        app.typeCode(card);
        QTRY_VERIFY_WITH_TIMEOUT(sale()->fidelityCard, 10000);
        QCOMPARE(sale()->fidelityCard->cardBarcode, card);

        // Three products by their typed codes, one by the camera.
        for (const QString& code : {QStringLiteral("MON0003"), QStringLiteral("SOL0002"), QStringLiteral("SOLU0001")}) {
            app.typeCode(code);
            QVERIFY2(rowOf(code), qPrintable(code));
        }
        // A discount voucher of the store's series, spread over the rows.
        app.typeCode(QStringLiteral("SCONTO10-001"));
        QTRY_VERIFY_WITH_TIMEOUT(sale()->vouchersInfo.size() == 1 && sale()->isRecalculated, 10000);
        const QString scanned = store.office->data().productByCode(QStringLiteral("LAC0001")).value().value("Barcode").toString();
        QVERIFY(testing_support::clickButton(app.cart(), QStringLiteral("buttonBarcodeScanner")));
        QTRY_VERIFY(testing_support::FakeCamera::made() && testing_support::FakeCamera::made()->active);
        testing_support::FakeCamera::made()->feed(frameShowing(scanned));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("LAC0001")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ShoppingCartViewController*>(app.top()), 10000);
        settle();
        QCOMPARE(sale()->cartItems.size(), 4);

        // The engine priced the cart: the sunglasses' family promotion takes 20 % off.
        const auto sunglasses = rowOf(QStringLiteral("SOL0002"));
        QVERIFY(sale()->isRecalculated);
        QVERIFY(sunglasses->DiscountValue > 0);
        QCOMPARE(sunglasses->DiscountValue, std::round(sunglasses->GrossUnitValue * 20) / 100);
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-day-cart"));

        // Spends 100 of her points, worth 5.00 off the sale, on the loyalty panel.
        const double beforePoints = sale()->netValue;
        QVERIFY(testing_support::clickButton(app.cart(), QStringLiteral("buttonFidelityCard")));
        QTRY_VERIFY(qobject_cast<FidelityCardController*>(app.top()));
        auto* loyalty = qobject_cast<FidelityCardController*>(app.top());
        settle();
        QTRY_VERIFY(loyalty->btUsePoints->isVisible());
        QTest::mouseClick(loyalty->btUsePoints, Qt::LeftButton);
        settle();
        QTRY_COMPARE(loyalty->tlRedemptionRules->count(), 3);
        QListWidget* rules = loyalty->tlRedemptionRules;
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, {}, rules->visualItemRect(rules->item(0)).center());
        QCOMPARE(loyalty->usedPoints, std::optional<qint64>(100));
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-day-points"));
        loyalty->btApply->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ShoppingCartViewController*>(app.top()), 10000);
        settle();
        QVERIFY(sale()->isRecalculated);
        QCOMPARE(sale()->usedPoints, std::optional<qint64>(100));
        QCOMPARE(std::round(sale()->netValue * 100), std::round((beforePoints - 5) * 100));

        // What the cart shows before it is paid.
        const double total = sale()->netValue;
        QList<ShownRow> shownRows;
        for (const auto& row : sale()->cartItems) {
            shownRows << ShownRow{row->barcodeInfo->Name, formatPlainAmount(row->Quantity), formatPlainAmount(row->GrossUnitValue),
                                  row->DiscountValue > 0 ? formatPlainAmount(row->DiscountValue) : QString()};
        }
        const auto [totalLine1, totalLine2] = sale()->totalDisplayLines();

        // Pays part in cash, the rest on the card terminal.
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        // The customer display on the fiscal printer shows the total to pay.
        QTRY_VERIFY_WITH_TIMEOUT(store.printer.displays().contains(QStringList{totalLine1.leftJustified(20), totalLine2.leftJustified(20)}),
                                 10000);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), 50.0));
        settle();
        auto* payments = qobject_cast<PaymentViewController*>(app.top());
        QVERIFY(payments);
        payments->addButton()->trigger();
        QTRY_VERIFY(qobject_cast<NewPaymentViewController*>(app.top()));
        entry = qobject_cast<NewPaymentViewController*>(app.top());
        QVERIFY(AppWindow::pay(entry, QStringLiteral("EP1"), total - 50.0));
        QVERIFY(store.server.waitForRequestTo(sim::BackOffice::terminalBase.toUtf8() + "WSExchangeAmount", 10000));
        settle();
        // The card paid what was left: the payments screen hands the sale over by itself, the
        // fiscal receipt prints and the sale is saved with its numbers.
        if (qobject_cast<PaymentViewController*>(app.top())) {
            testing_support::grabToPng(app.window(), QStringLiteral("e2e-day-payments"));
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(app.top() && QByteArray(app.top()->metaObject()->className()) == "TransactionStatusViewController",
                                 15000);
        settle();
        const QList<FakeFiscalPrinter::Document> receipts = store.fiscalReceipts();
        QCOMPARE(receipts.size(), 1);
        const FakeFiscalPrinter::Document& printed = receipts.first();
        QCOMPARE(printed.receiptNumber, 311);
        // Its rows are the cart's: each product with its quantity, price and discount.
        const QList<FakeFiscalPrinter::Element> items = printed.elementsNamed(QStringLiteral("printRecItem"));
        QCOMPARE(items.size(), shownRows.size());
        QStringList discounts;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QVERIFY2(items.at(i).attribute("description").endsWith(shownRows.at(i).name), qPrintable(items.at(i).attribute("description")));
            QCOMPARE(items.at(i).attribute("quantity"), shownRows.at(i).quantity);
            QCOMPARE(items.at(i).attribute("unitPrice"), shownRows.at(i).unitPrice);
            if (!shownRows.at(i).discount.isEmpty())
                discounts << shownRows.at(i).discount;
        }
        QStringList printedDiscounts;
        for (const auto& adjustment : printed.elementsNamed(QStringLiteral("printRecItemAdjustment")))
            printedDiscounts << adjustment.attribute("amount");
        QCOMPARE(printedDiscounts, discounts);
        // The voucher and the points are discounts on the subtotal.
        QStringList subtotalDiscounts;
        for (const auto& adjustment : printed.elementsNamed(QStringLiteral("printRecSubtotalAdjustment")))
            subtotalDiscounts << adjustment.attribute("amount");
        QCOMPARE(subtotalDiscounts, (QStringList{QStringLiteral("10.00"), QStringLiteral("5.00")}));
        // Its total is the cart's, paid 50.00 in cash and the rest by card.
        const qint64 totalCents = std::llround(total * 100);
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(printed, store.office->data().printerDepartmentGroups());
        QCOMPARE(till.total, totalCents);
        QCOMPARE(till.paid, totalCents);
        QCOMPARE(till.cash, qint64(5000));
        QStringList paymentsPrinted;
        for (const auto& payment : printed.elementsNamed(QStringLiteral("printRecTotal")))
            paymentsPrinted << payment.attribute("paymentType") + QLatin1Char(' ') + payment.attribute("payment");
        QCOMPARE(paymentsPrinted, (QStringList{QStringLiteral("2 ") + formatPlainAmount((totalCents - 5000) / 100.0),
                                               QStringLiteral("0 50.00")}));
        const QStringList lines = printed.printedLines();
        // A point for every euro the card holder paid.
        QVERIFY2(lines.contains(QStringLiteral("Points earned %1").arg(qint64(total), 21)), qPrintable(lines.join('\n')));
        for (const QString& code : {QStringLiteral("MON0003"), QStringLiteral("SOL0002"), QStringLiteral("LAC0001")}) {
            const QString name = store.office->data().productByCode(code).value().value("Name").toString();
            QVERIFY2(lines.join('\n').contains(name.left(20)), qPrintable(name));
        }
        QCOMPARE(store.office->savedSales().size(), 1);
        const QJsonObject saved = store.office->savedSales().first().toObject();
        QCOMPARE(saved.value("ReceiptFiscalNumber").toInteger(-1), 311);
        QCOMPARE(saved.value("ZReportNumber").toInteger(-1), 12);
        // The sale's payments as they were taken: 50.00 in cash, the rest on the card terminal.
        QStringList paymentsSaved;
        for (const QJsonValue& payment : saved.value("Payments").toArray()) {
            const qint64 type = payment.toObject().value("PaymentTypeId").toInteger(-1);
            QString code;
            for (const QJsonValue& known : store.office->data().paymentTypes()) {
                if (known.toObject().value("PosPaymentTypeId").toInteger() == type)
                    code = known.toObject().value("Code").toString();
            }
            const double amount = payment.toObject().value("Amount").toDouble(-1);
            paymentsSaved << code + QLatin1Char(' ') + QString::number(std::llround(amount * 100));
        }
        QCOMPARE(paymentsSaved, (QStringList{QStringLiteral("CASH 5000"), QStringLiteral("EP1 %1").arg(totalCents - 5000)}));
        // The voucher was used by the sale; the points left her card with it, and those the
        // receipt printed were added.
        QCOMPARE(store.office->data().voucher(QStringLiteral("SCONTO10-001"))->value("Status").toInt(), 3);
        QCOMPARE(saved.value("UsedPoints").toInteger(), 100);
        QCOMPARE(pointsOf(customer), pointsBefore - 100 + qint64(total));

        // Among the back office's receipts of the day, asked of the simulator itself.
        const QByteArray path = sim::BackOffice::odataBase.toUtf8() + "Receipts";
        FakeHttpServer::Request request;
        request.method = "GET";
        request.path = path;
        request.target = path + "?$filter="
                         + QUrl::toPercentEncoding(QStringLiteral("Day eq datetime'%1T00:00:00'")
                                                      .arg(QDate::currentDate().toString(Qt::ISODate)));
        const FakeHttpServer::Reply reply = store.office->answer(request);
        QCOMPARE(reply.status, 200);
        const QJsonArray ofTheDay = QJsonDocument::fromJson(reply.body).object().value("value").toArray();
        const auto found = std::find_if(ofTheDay.begin(), ofTheDay.end(), [&saved](const QJsonValue& receipt) {
            return receipt.toObject().value("ReceiptId") == saved.value("TransactionId");
        });
        QVERIFY(found != ofTheDay.end());
        QCOMPARE(found->toObject().value("ReceiptNumber"), saved.value("TransactionNumber"));
        QCOMPARE(found->toObject().value("ReceiptFiscalNumber").toInteger(), 311);
        QCOMPARE(std::round(sim::numberOf(found->toObject().value("TotalAmount")).value_or(-1) * 100), std::round(total * 100));
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-day-status"));
    }
};

BREVAN_TEST(StoreDayTests)
#include "StoreDayTests.moc"
