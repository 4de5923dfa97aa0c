// A sale's documents through the app's screens against the simulated store: the day's receipts
// with the sale among them, its rows with the product the back office expanded, its invoice
// issued and mailed, and its gift receipt, each compared with the sale and with what the store
// kept.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "documents/DocumentView.h"
#include "documents/DocumentsScreens.h"
#include "documents/InvoiceViewController.h"
#include "documents/ReceiptCustomCell.h"
#include "documents/ReceiptDetailViewController.h"
#include "documents/ReceiptViewController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/SalesDocumentRecords.h"
#include "sale/CartItemCustomCell.h"
#include "sale/ShoppingCartItem.h"

#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace e2e_testing;

namespace {

std::shared_ptr<ShoppingCart> documentsSale()
{
    return StateController::shared()._shoppingCart;
}

}

class StoreDocumentsTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerDocumentScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aSalesReceiptRowsInvoiceAndGiftReceipt()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        QVERIFY(app.openCart());

        // A customer with an e-mail address, by her loyalty card, and two products; the
        // sunglasses' family is 20 % off.
        QJsonObject customer;
        for (const QJsonValue& candidate : store.office->data().customers()) {
            const QJsonObject object = candidate.toObject();
            if (!object.value("Email").toString().isEmpty()
                && !object.value("FidelityCards").toObject().value("CardBarcode").toString().isEmpty()) {
                customer = object;
                break;
            }
        }
        QVERIFY(!customer.isEmpty());
        app.typeCode(customer.value("FidelityCards").toObject().value("CardBarcode").toString());
        QTRY_VERIFY_WITH_TIMEOUT(documentsSale()->contact, 10000);
        app.typeCode(QStringLiteral("MON0003"));
        app.typeCode(QStringLiteral("SOL0002"));
        QTRY_VERIFY_WITH_TIMEOUT(documentsSale()->cartItems.size() == 2 && documentsSale()->isRecalculated, 10000);
        const double total = documentsSale()->netValue;

        // Paid in cash: the sale is printed and saved.
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), total));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app.top() && QByteArray(app.top()->metaObject()->className()) == "TransactionStatusViewController",
                                 15000);
        settle();
        QCOMPARE(store.office->savedSales().size(), 1);
        const QJsonObject saved = store.office->savedSales().first().toObject();
        const QString receiptId = saved.value("TransactionId").toString();
        const qint64 number = saved.value("TransactionNumber").toInteger();

        // The day's receipts: the sale is there, with its number, customer and total.
        auto* receipts = Storyboard::instantiate<ReceiptViewController>(QStringLiteral("Main"), QStringLiteral("receiptViewController"));
        QVERIFY(receipts);
        app.navigation()->pushViewController(receipts, false);
        settle();
        int row = -1;
        for (int r = 0; r < receipts->tableView->rowCount(); ++r) {
            if (receipts->cellAt(r)->lfReceiptNumber->text() == QStringLiteral("#%1/C1").arg(number))
                row = r;
        }
        QVERIFY(row >= 0);
        ReceiptCustomCell* cell = receipts->cellAt(row);
        QCOMPARE(cell->lfTotal->text(), formatAmount(total) + QStringLiteral(" €"));
        QCOMPARE(cell->lfLastName->text(), customer.value("LastName").toString());
        QVERIFY(receipts->lfEconomicTotal->text().startsWith(QStringLiteral("Economic total ")));
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-documents-receipts"));

        // Its rows, with the products the back office expanded; the sunglasses' discount marked.
        receipts->selectRow(row);
        settle();
        auto* rows = qobject_cast<ReceiptDetailViewController*>(app.top());
        QVERIFY(rows);
        QCOMPARE(rows->tableView->rowCount(), 2);
        QStringList names;
        bool struck = false;
        for (int r = 0; r < 2; ++r) {
            names << rows->cellAt(r)->productCode->text();
            if (rows->cellAt(r)->productCode->text() == QLatin1String("SOL0002"))
                struck = rows->cellAt(r)->isGrossStruckThrough();
        }
        names.sort();
        QCOMPARE(names, (QStringList{"MON0003", "SOL0002"}));
        QVERIFY(struck);
        QCOMPARE(rows->receiptTotal->text(), formatAmount(total) + QStringLiteral(" €"));

        // Its invoice, as the cart opens it after a sale: issued by the store and shown.
        auto* invoice = Storyboard::instantiate<InvoiceViewController>(QStringLiteral("Main"), QStringLiteral("InvoiceViewController"));
        QVERIFY(invoice);
        invoice->setProperty("receiptId", receiptId.toUpper());
        invoice->setProperty("isNewInvoice", false);
        app.navigation()->pushViewController(invoice, false);
        settle();
        QCOMPARE(invoice->invoiceWebView->kind(), DocumentView::Kind::Pdf);
        QVERIFY(invoice->mailButton->isEnabled());
        QTest::mouseClick(invoice->mailButton, Qt::LeftButton);
        settle();
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("The email was sent successfully!"));
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-documents-invoice"));

        // The store sent the mail to her, with the very invoice the screen showed.
        const QJsonArray mails = store.office->sentEmails();
        QCOMPARE(mails.size(), 1);
        const QJsonObject mail = mails.first().toObject();
        QCOMPARE(mail.value("Email").toString(), customer.value("Email").toString());
        QCOMPARE(mail.value("ReportType").toString(), QStringLiteral("EMAIL_INV"));
        const QJsonObject attachment = mail.value("Attachments").toArray().first().toObject();
        QCOMPARE(attachment.value("Name").toString(), QStringLiteral("Invoice.pdf"));
        QCOMPARE(QByteArray::fromBase64(attachment.value("Bytes").toString().toLatin1()), invoice->document);

        const std::shared_ptr<Receipt> saleReceipt = invoice->receipt;
        QVERIFY(saleReceipt);

        // Back on the day's receipts, read again: the sale now carries its invoice's number.
        app.navigation()->popToViewController(receipts, false);
        settle();
        QCOMPARE(receipts->cellAt(row)->lfInvoiceNo->text(), QStringLiteral("Inv. no."));
        QCOMPARE(receipts->cellAt(row)->lfInvoiceNr->text(),
                 QStringLiteral("%1/1").arg(store.office->data().today().year()));
        // The gift receipt: its rows come expanded under the barcode key, and are listed.
        auto* gift = Storyboard::instantiate<InvoiceViewController>(QStringLiteral("Main"), QStringLiteral("InvoiceViewController"));
        QVERIFY(gift);
        gift->setProperty("receipt", QVariant::fromValue(saleReceipt));
        gift->setProperty("isInvoice", false);
        gift->setProperty("isNewInvoice", false);
        app.navigation()->pushViewController(gift, false);
        settle();
        QCOMPARE(gift->invoiceWebView->kind(), DocumentView::Kind::Html);
        for (const QString& code : {QStringLiteral("MON0003"), QStringLiteral("SOL0002")}) {
            const QString name = store.office->data().productByCode(code).value().value("Name").toString();
            QVERIFY2(gift->HTMLContent.contains(name.toHtmlEscaped()), qPrintable(name));
        }
        // Its code, written and pictured, is the one the sale's fiscal receipt printed.
        QCOMPARE(store.fiscalReceipts().size(), 1);
        QString printed;
        for (const QString& line : store.fiscalReceipts().first().printedLines()) {
            if (line.startsWith(QLatin1String("[barcode ")))
                printed = line.mid(9).chopped(1);
        }
        QVERIFY(!printed.isEmpty());
        QCOMPARE(saleReceipt->receiptBarcode, std::optional<QString>(printed));
        QVERIFY(gift->HTMLContent.contains(QStringLiteral("<br>") + printed + QStringLiteral("</div>")));
        QVERIFY(gift->HTMLContent.contains(QStringLiteral("data:image/png;base64,iVBOR")));
    }
};

BREVAN_TEST(StoreDocumentsTests)

#include "StoreDocumentsTests.moc"
