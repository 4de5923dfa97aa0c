// The invoice and gift-receipt screen: the load chain with each Retry, the invoice request and
// its PDF, refusals and undecodable documents, the "Finish" and back buttons, printing the gift
// receipt on a scripted printer, the e-mails, and pictures of it.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "FakeFiscalPrinter.h"

#include "backoffice/IPrinter.h"
#include "backoffice/PrinterRegistry.h"
#include "documents/DocumentView.h"
#include "documents/InvoiceViewController.h"
#include "platform/MainThread.h"
#include "platform/PrintInteraction.h"
#include "printing/documents/CustomPrintPageRenderer.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "records/SalesDocumentRecords.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

using namespace documents_testing;

namespace {

// The first four are read with GET, the last two are called with POST. pathsAsked() reports them
// by their last segment, for example "GetInvoice".
const QByteArray receiptsPath = odataPath + "Receipts";
const QByteArray rowsPath = odataPath + "WSMovementsView";
const QByteArray paymentsPath = odataPath + "ReceiptPayments";
const QByteArray invoicesPath = odataPath + "Invoices";
const QByteArray getInvoicePath = enginePath + "GetInvoice";
const QByteArray emailPath = enginePath + "Email";

// Rendered once and kept, because the tests compare the screen's document, the print job and the
// mail attachment with it byte for byte, and a second rendering need not give the same bytes.
QByteArray invoicePdf()
{
    static const QByteArray pdf = CustomPrintPageRenderer::renderPDF(QStringLiteral("<h1>Fattura 17</h1>"), 20);
    return pdf;
}

// The customer travels inside the receipt under "Contacts2". Without that key the screen has
// nobody to invoice, which is the case openWithReceipt() can ask for.
QJsonObject saleReceipt(bool withCustomer = true)
{
    QJsonObject receipt{{"ReceiptId", receiptGuid}, {"ReceiptNumber", 125}, {"TotalAmount", "120.0"},
                        {"TransactionSign", 1},     {"ReceiptType", "E"},   {"CreateTime", "2026-12-13T16:30:00"}};
    if (withCustomer)
        receipt.insert("Contacts2", customerJson());
    return receipt;
}

// The name carries markup and an ampersand on purpose: on the screen it must appear escaped in the
// HTML, on the printer's paper exactly as it stands here.
QByteArray rowsReply()
{
    return listReply({QJsonObject{{"Quantity", "1.0"},
                                  {"NetRowValueVatIncluded", "120.0"},
                                  {"WSBarcodeInfo", QJsonObject{{"Code", "MON0003"}, {"Name", "Frame <b>Nero</b> & Co"},
                                                                {"Barcode", "8001234567890"}}}}});
}

// One payment is enough for the chain to go on; an empty list counts as a failure, as the Retry
// test shows.
QByteArray paymentsReply()
{
    return listReply({QJsonObject{{"Amount", "120.0"}, {"PosPaymentTypes", QJsonObject{{"Name", "Cash"}}}}});
}

// Code, document and message are set independently, so a reply can claim success with code 0 and
// still carry a document that is missing or cannot be read.
QByteArray invoiceResult(int code, const QString& document, const QString& message = {})
{
    return QJsonDocument(QJsonObject{{"ResultCode", code}, {"Document", document}, {"ErrorMessage", message},
                                     {"InvoiceNumber", "17"}})
        .toJson(QJsonDocument::Compact);
}

// A printer whose gift receipts answer as scripted, later on the main thread.
class GiftPrinter : public IPrinter
{
public:
    // Used up from the front, one for each print. Once the list is empty the printer answers
    // Printed, so a single scripted failure is followed by a successful retry.
    QList<PrintResult> answers;
    // Counts the print calls, whatever their answer.
    int printed = 0;
    // Grows with each print and is not cleared, so it has to be checked before a retry adds the
    // same codes again.
    QStringList rowCodes;

    // Counts the job and notes its rows at once, but answers later through the main thread's
    // queue. The gap between the two is what lets a test tap Print again while the printer is
    // still working.
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>> rows,
                          QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion completion) override
    {
        ++printed;
        // Needs barcode information on each row, as rowsReply() supplies it.
        for (const auto& row : rows)
            rowCodes << row->barcodeInfo->Code;
        const PrintResult result = answers.isEmpty() ? PrintResult::Printed : answers.takeFirst();
        // Both values are captured by copy, because this function has returned by the time the
        // answer is delivered.
        postToMainThread([completion, result] { completion(result); });
    }
    // From here on the overrides do nothing and never call their completion. A test that led the
    // screen to one of them would wait for an answer that does not come.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion) override {}
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion) override {}
    void printZReport(PrintCompletion) override {}
    void readPrinterCounter(int, CounterCompletion) override {}
    void printNonFiscalText(const QString&, PrintCompletion) override {}
    void readPrinterSerialNumber(TextCompletion) override {}
    void reprintReceipt(const QString&, const QString&, PrintCompletion) override {}
    void queryPrinterStatus(TextCompletion) override {}
};

}

// Makes PrintResult usable as a data column with addColumn() and QFETCH. The macro has to stand
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(PrintResult)

class InvoiceScreenTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<InvoiceViewController> screen_;

    // Scripts the four steps from the receipt to the PDF. A later on() for the same path replaces
    // the earlier reply, so a test calls this first and then overrides the step it wants to break.
    // Calling it again repairs them all.
    void answerTheChain(const QByteArray& invoice = invoiceResult(0, QString::fromLatin1(invoicePdf().toBase64())))
    {
        server_->on("GET", receiptsPath, Reply::json(200, listReply({saleReceipt()})));
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        server_->on("POST", getInvoicePath, Reply::json(200, invoice));
    }

    // Opened as the cart opens it: the sale's transaction id only.
    void openFromCart()
    {
        screen_ = make<InvoiceViewController>(QStringLiteral("InvoiceViewController"));
        QVERIFY(screen_);
        // Set by property name and before showScreen(), since the load begins when the screen is
        // shown and works from what it was given.
        screen_->setProperty("receiptId", receiptGuid);
        showScreen(screen_);
    }

    // Opened as the after-sale screen opens it, with the receipt.
    void openWithReceipt(bool invoice, bool create = true, bool withCustomer = true)
    {
        screen_ = make<InvoiceViewController>(QStringLiteral("InvoiceViewController"));
        QVERIFY(screen_);
        screen_->setProperty("receipt", QVariant::fromValue(decodeRecord<Receipt>(saleReceipt(withCustomer))));
        screen_->setProperty("isInvoice", invoice);
        screen_->setProperty("isNewInvoice", false);
        // Touched only to turn it off, so that the other tests run with the screen's own default.
        if (!create)
            screen_->setProperty("isCreateInvoiceEnabled", false);
        showScreen(screen_);
    }

    // The requests in the order they arrived since the test began, by the last segment of their
    // path. Nothing clears them on a Retry, so the expected lists include the attempts before it.
    QStringList pathsAsked() const
    {
        QStringList paths;
        for (const auto& request : server_->requests()) {
            // Cart requests are not part of the load chain and would upset the exact lists.
            if (request.path != enginePath + "ShoppingCartV2")
                paths << QString::fromLatin1(request.path.mid(request.path.lastIndexOf('/') + 1));
        }
        return paths;
    }

    // Not the opposite of buttonsDisabled(): with one button on and the other off both answer
    // false, so a half-updated screen fails either check.
    bool buttonsEnabled() const { return screen_->printButton->isEnabled() && screen_->mailButton->isEnabled(); }
    bool buttonsDisabled() const { return !screen_->printButton->isEnabled() && !screen_->mailButton->isEnabled(); }

private Q_SLOTS:
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    // Runs after failed tests too. The presenter must go because it refers to a list local to its
    // test. setupPrinter() comes last, so that the shared settings controller chooses its printer
    // again after the registration has been removed, and the next test does not inherit this
    // one's.
    void cleanup()
    {
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, nullptr);
        PrintInteraction::setPresenter(nullptr);
        tearDownDocuments();
        SettingsController::shared().setupPrinter();
    }

    void fromTheCartTheChainEndsInThePdf_data()
    {
        QTest::addColumn<int>("fiscalDocumentType");
        QTest::addColumn<bool>("backHidden");
        QTest::newRow("document type 1: no way back") << 1 << true;
        QTest::newRow("document type 2: back stays") << 2 << false;
    }
    // Given just the transaction id, the screen has to fetch the receipt, its rows and its
    // payments before it can ask for the invoice. The test follows this up to the PDF, the buttons
    // and the navigation bar.
    void fromTheCartTheChainEndsInThePdf()
    {
        QFETCH(int, fiscalDocumentType);
        QFETCH(bool, backHidden);
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, fiscalDocumentType);
        auto setup = std::make_shared<StoreSetup_Result>();
        // Set here so that its value can be found again as IsOpticalClient in the invoice request.
        setup->isOpticalClient = true;
        SettingsController::shared().setStoreSetupSettings(setup);
        answerTheChain();
        openFromCart();
        QCOMPARE(pathsAsked(), (QStringList{"Receipts", "WSMovementsView", "ReceiptPayments", "GetInvoice"}));
        const QJsonObject body = bodyOf(requestsTo(getInvoicePath).first());
        // The whole body is compared, so a missing or an additional key fails as well. ContactId
        // can only come from the customer inside the fetched receipt, because the cart handed over
        // no more than the receipt's id.
        QCOMPARE(body, (QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"ReceiptId", receiptGuid},
                                    {"ContactId", customerGuid}, {"IsOpticalClient", true}}));
        QCOMPARE(screen_->title(), QStringLiteral("Invoice"));
        QCOMPARE(screen_->invoiceWebView->kind(), DocumentView::Kind::Pdf);
        QCOMPARE(screen_->invoiceWebView->pageCount(), 1);
        // The bytes kept for printing and mailing are the decoded document itself.
        QCOMPARE(screen_->document, invoicePdf());
        QVERIFY(buttonsEnabled());
        QCOMPARE(screen_->navigationItem()->rightBarButtonItem()->customView()->objectName(),
                 QStringLiteral("finishButton"));
        QCOMPARE(screen_->navigationItem()->hidesBackButton(), backHidden);
        QCOMPARE(alerts().count(), 0);
    }

    // Each list holds the requests before and after the Retry. When the rows fail, for example,
    // Receipts and WSMovementsView are asked, then Retry starts at WSMovementsView again and does
    // not repeat Receipts.
    void eachRetryAsksAgainFromItsStep_data()
    {
        QTest::addColumn<QByteArray>("failingPath");
        QTest::addColumn<QStringList>("afterRetry");
        QTest::newRow("the receipt") << receiptsPath
                                     << QStringList{"Receipts", "Receipts", "WSMovementsView", "ReceiptPayments", "GetInvoice"};
        QTest::newRow("the rows") << rowsPath
                                  << QStringList{"Receipts", "WSMovementsView", "WSMovementsView", "ReceiptPayments",
                                                 "GetInvoice"};
        // Going back to the rows makes this list one request longer than the list for failed rows:
        // six against five.
        QTest::newRow("no payments: the rows again, then the payments")
            << paymentsPath
            << QStringList{"Receipts", "WSMovementsView", "ReceiptPayments", "WSMovementsView", "ReceiptPayments",
                           "GetInvoice"};
    }
    void eachRetryAsksAgainFromItsStep()
    {
        QFETCH(QByteArray, failingPath);
        QFETCH(QStringList, afterRetry);
        answerTheChain();
        // Payments fail through a successful but empty list, the other two steps through HTTP
        // status 500. All three end in the same alert.
        server_->on("GET", failingPath,
                    failingPath == paymentsPath ? Reply::json(200, listReply({})) : Reply::withStatus(500));
        openFromCart();
        QCOMPARE(alerts().last().title, QStringLiteral("Error"));
        QCOMPARE(alerts().last().message, QStringLiteral("An error has occured."));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Retry", "Cancel"}));
        // Repairs the server before the tap, since Retry sends its request straight to it.
        answerTheChain();
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        settle();
        QCOMPARE(pathsAsked(), afterRetry);
        QCOMPARE(screen_->invoiceWebView->kind(), DocumentView::Kind::Pdf);
    }

    // Two kinds of failure: a refusal shows the back office's own text under its own title, while
    // a missing answer or a document that cannot be read shows the general text.
    void aRefusedOrBrokenInvoiceShowsNoDocument_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString general = QStringLiteral("An error has occurred.\nPlease try again!");
        QTest::newRow("refused: the back office's text")
            << Reply::json(200, invoiceResult(3, QString(), "Codice fiscale mancante"))
            << "Oops, something went wrong" << "Codice fiscale mancante";
        QTest::newRow("no answer: the general text") << Reply::closeWithoutAnswer() << "Brevan" << general;
        // Base64 with line breaks is not accepted from the back office, although a lenient decoder
        // would skip them.
        QTest::newRow("a line break in the Base64")
            << Reply::json(200, invoiceResult(0, base64Lines(invoicePdf()))) << "Brevan" << general;
        QTest::newRow("an empty document") << Reply::json(200, invoiceResult(0, QString())) << "Brevan" << general;
        // The full text has a length divisible by four. Taking three characters off leaves a
        // remainder of one, which no Base64 text can have: 8 characters would become 5.
        QTest::newRow("Base64 cut in transit")
            << Reply::json(200, invoiceResult(0, QString::fromLatin1(invoicePdf().toBase64().chopped(3)))) << "Brevan"
            << general;
        // Well-formed Base64, so the decoding succeeds and it is the content that must be refused.
        QTest::newRow("Base64 that is no PDF")
            << Reply::json(200, invoiceResult(0, QStringLiteral("SGVsbG8="))) << "Brevan" << general;
    }
    void aRefusedOrBrokenInvoiceShowsNoDocument()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        answerTheChain();
        // Comes after answerTheChain() to replace its good invoice; the three steps before it
        // still succeed.
        server_->on("POST", getInvoicePath, reply);
        openFromCart();
        QCOMPARE(alerts().last().title, title);
        QCOMPARE(alerts().last().message, message);
        QVERIFY(buttonsDisabled());
        QVERIFY(screen_->invoiceWebView->kind() != DocumentView::Kind::Pdf);
        // Nothing to mail: no request goes out.
        screen_->sendDocumentByEmail();
        settle();
        QCOMPARE(requestsTo(emailPath).size(), 0);
    }

    void theIssuedInvoiceIsReadStrictly_data()
    {
        QTest::addColumn<QString>("pdfText");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain Base64") << QString::fromLatin1(invoicePdf().toBase64()) << true;
        QTest::newRow("with line breaks") << base64Lines(invoicePdf()) << false;
    }
    // An invoice issued earlier is read from Invoices in a single request, without the chain. Its
    // PDF text is held to the same rule as a new one: line breaks make it unreadable, and then
    // there is an alert, no PDF and no enabled button.
    void theIssuedInvoiceIsReadStrictly()
    {
        QFETCH(QString, pdfText);
        QFETCH(bool, shown);
        server_->on("GET", invoicesPath,
                    Reply::json(200, listReply({QJsonObject{{"InvoiceNumber", "17"}, {"PdfDocument", pdfText}}})));
        openWithReceipt(true, false);
        QCOMPARE(pathsAsked(), QStringList{"Invoices"});
        // Compared as one string, so the order of the options and of the selected fields counts
        // too.
        QCOMPARE(queryOf(requestsTo(invoicesPath).first()),
                 "$select=InvoiceNumber,Contacts,PdfDocument&$expand=Contacts&$filter=ReceiptId eq (guid'" + receiptGuid
                     + "')");
        QCOMPARE(screen_->invoiceWebView->kind() == DocumentView::Kind::Pdf, shown);
        QCOMPARE(buttonsEnabled(), shown);
        QCOMPARE(alerts().count(), shown ? 0 : 1);
        // The "Finish" button belongs to an invoice opened from the cart; opened from the receipt,
        // the bar has none.
        QVERIFY(!screen_->navigationItem()->rightBarButtonItem());
    }

    // Rows and payments are answered, so the chain could go on, but it stops before GetInvoice.
    // The explanation takes the document's place in the view.
    void aReceiptWithoutCustomerGetsAMessageAndNoInvoiceRequest()
    {
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        openWithReceipt(true, true, false);
        QCOMPARE(requestsTo(getInvoicePath).size(), 0);
        QCOMPARE(screen_->invoiceWebView->kind(), DocumentView::Kind::Message);
        QVERIFY(buttonsDisabled());
    }

    // The first mail is refused and the second accepted, which covers the error alert, its Retry
    // and the final notice in one run.
    void theInvoiceIsMailedWithItsPdf()
    {
        answerTheChain();
        openFromCart();
        // The refusal comes with HTTP status 200; the ResultCode in the body decides, and its
        // message is added on a new line under the general sentence.
        server_->on("POST", emailPath, Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Casella piena"})"));
        QVERIFY(clickButton(screen_, QStringLiteral("mailButton")));
        settle();
        QCOMPARE(alerts().last().title, QStringLiteral("Error"));
        QCOMPARE(alerts().last().message, QStringLiteral("The email could not be sent!\nCasella piena"));
        server_->on("POST", emailPath, Reply::json(200, R"({"ResultCode":0})"));
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        settle();
        const auto mails = requestsTo(emailPath);
        QCOMPARE(mails.size(), 2);
        // Retry has to send the same mail again, attachment included.
        QCOMPARE(mails.at(0).body, mails.at(1).body);
        const QJsonObject body = bodyOf(mails.last());
        QCOMPARE(body.value("Email").toString(), QStringLiteral("anna@example.com"));
        QCOMPARE(body.value("ReportType").toString(), QStringLiteral("EMAIL_INV"));
        QCOMPARE(body.value("StoreId").toInt(), 12);
        const QJsonObject attachment = body.value("Attachments").toArray().first().toObject();
        QCOMPARE(attachment.value("Name").toString(), QStringLiteral("Invoice.pdf"));
        const QString document = attachment.value("Document").toString();
        // The attachment goes out as Base64 in lines of 64 characters ending in CRLF, unlike the
        // unbroken text that is accepted when an invoice comes in.
        QCOMPARE(document.section(QStringLiteral("\r\n"), 0, 0).size(), 64);
        // fromBase64() skips characters outside its alphabet by default, so the line ends need not
        // be removed first.
        QCOMPARE(QByteArray::fromBase64(document.toLatin1()), invoicePdf());
        QCOMPARE(alerts().last().message, QStringLiteral("The email was sent successfully!"));
        QVERIFY(alerts().last().isNotice());
    }

    void aCustomerWithoutEmailIsToldSo()
    {
        answerTheChain();
        auto customer = customerJson();
        customer.insert("Email", "");
        auto receipt = saleReceipt();
        // QJsonObject holds values, not references: the changed customer has to be put back into
        // the receipt, and the receipt into a new reply that replaces the one from
        // answerTheChain().
        receipt.insert("Contacts2", customer);
        server_->on("GET", receiptsPath, Reply::json(200, listReply({receipt})));
        openFromCart();
        QVERIFY(clickButton(screen_, QStringLiteral("mailButton")));
        settle();
        QCOMPARE(alerts().last().message, QStringLiteral("This contact doesn't have an email address."));
        QCOMPARE(requestsTo(emailPath).size(), 0);
    }

    void theInvoiceIsPrintedAsAJobOfItsOwn()
    {
        QList<PrintInteraction::Job> jobs;
        // Stands in for the system's print dialog: it records the job and reports success at once,
        // so the list can be checked right after the click.
        PrintInteraction::setPresenter([&jobs](const PrintInteraction::Job& job, std::function<void(bool)> done) {
            jobs << job;
            done(true);
        });
        answerTheChain();
        openFromCart();
        QVERIFY(clickButton(screen_, QStringLiteral("printButton")));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().jobName, QStringLiteral("Invoice"));
        // The job carries the PDF received, not a new rendering of it.
        QCOMPARE(jobs.first().documents, QList<QByteArray>{invoicePdf()});
    }

    void theGiftReceiptPrintsUntilThePrinterAnswers_data()
    {
        QTest::addColumn<PrintResult>("first");
        QTest::addColumn<bool>("alert");
        QTest::newRow("printed") << PrintResult::Printed << false;
        QTest::newRow("not printed") << PrintResult::NotPrinted << true;
        QTest::newRow("no answer from the printer") << PrintResult::NoReply << true;
    }
    // NotPrinted and NoReply are treated alike: both raise the alert whose Retry prints again.
    void theGiftReceiptPrintsUntilThePrinterAnswers()
    {
        QFETCH(PrintResult, first);
        QFETCH(bool, alert);
        auto printer = std::make_shared<GiftPrinter>();
        printer->answers = {first};
        // The factory hands out the test's own instance, so its counters can be read here.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [printer] { return printer; });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
        // Chooses the printer from the settings and the registered factories, so it follows both,
        // and it comes before the screen is opened.
        SettingsController::shared().setupPrinter();
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        openWithReceipt(false);
        QCOMPARE(screen_->title(), QStringLiteral("Receipt"));
        QCOMPARE(screen_->invoiceWebView->kind(), DocumentView::Kind::Html);
        // The rows came expanded under the barcode key; the values are escaped.
        QVERIFY(screen_->HTMLContent.contains(QLatin1String("Frame &lt;b&gt;Nero&lt;/b&gt; &amp; Co")));
        QVERIFY(screen_->printButton->isEnabled());
        QVERIFY(clickButton(screen_, QStringLiteral("printButton")));
        // A second tap while the printer works prints nothing more.
        QVERIFY(clickButton(screen_, QStringLiteral("printButton")));
        settle();
        // The printer's answer was still in the queue at the second tap, so the screen was busy
        // and let it pass.
        QCOMPARE(printer->printed, 1);
        QCOMPARE(printer->rowCodes, QStringList{"MON0003"});
        QCOMPARE(alerts().count(), alert ? 1 : 0);
        if (!alert)
            return;
        QCOMPARE(alerts().last().title, QStringLiteral("Something went wrong"));
        QCOMPARE(alerts().last().message, QStringLiteral("Receipt not printed!"));
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        settle();
        // The scripted answer is used up, so this second print succeeds.
        QCOMPARE(printer->printed, 2);
    }

    // Runs the real driver against a fake device, so it checks what reaches the paper and not just
    // that the screen asked for a print. The second half has the device refuse and follows both
    // alerts to the Retry.
    void theGiftReceiptComesOutOfTheFiscalPrinter()
    {
        testing_support::FakeFiscalPrinter device;
        // The driver finds the device through this setting. Printer type 0 goes with the fiscal
        // printer, as 1 does with the non-fiscal one in the test above.
        UserDefaults::standard().setString(SettingsController::Keys::fiscalPrinter, device.address());
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
        SettingsController::shared().setupPrinter();
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        QJsonObject receipt = saleReceipt();
        // The code to be printed as a barcode at the foot of the slip; saleReceipt() has none.
        receipt.insert("ReceiptBarcode", "410001011226121300");
        receipt.insert("CashRegister", 1);
        screen_ = make<InvoiceViewController>(QStringLiteral("InvoiceViewController"));
        QVERIFY(screen_);
        screen_->setProperty("receipt", QVariant::fromValue(decodeRecord<Receipt>(receipt)));
        screen_->setProperty("isInvoice", false);
        screen_->setProperty("isNewInvoice", false);
        showScreen(screen_);
        QVERIFY(clickButton(screen_, QStringLiteral("printButton")));
        // The driver talks to the device on its own time, so the test waits for the first document
        // and goes on as soon as it is there.
        QTRY_VERIFY_WITH_TIMEOUT(!device.journal().isEmpty(), 10000);
        settle();
        const auto slip = device.journal().last();
        QCOMPARE(slip.kind, testing_support::FakeFiscalPrinter::Document::Kind::NonFiscal);
        const QStringList lines = slip.printedLines();
        QVERIFY2(lines.contains(QStringLiteral("8001234567890")), qPrintable(lines.join(QLatin1Char('|'))));
        // Paper needs no HTML, so the name must arrive with its tags and ampersand unescaped.
        QVERIFY(lines.contains(QStringLiteral("Frame <b>Nero</b> & Co")));
        QVERIFY(lines.contains(QStringLiteral("[barcode 410001011226121300]")));
        QCOMPARE(alerts().count(), 0);

        // Refused by the printer: said so, and Retry prints it again.
        device.script(testing_support::FakeFiscalPrinter::Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY"));
        // Taken before the refused print, as the base for counting the requests that follow.
        const qsizetype before = device.requests().size();
        QVERIFY(clickButton(screen_, QStringLiteral("printButton")));
        // The driver tells what the printer said; then the screen, that nothing came out.
        QTRY_VERIFY_WITH_TIMEOUT(alerts().count() == 1, 10000);
        QVERIFY(alerts().last().message.contains(QLatin1String("EPTR_REC_EMPTY")));
        // The driver's own alert has to be answered first; the screen's message comes after it.
        QVERIFY(alerts().tap(alerts().last().actionTitles.first()));
        QTRY_VERIFY_WITH_TIMEOUT(alerts().last().message == QLatin1String("Receipt not printed!"), 10000);
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        // The refused print accounts for one request beyond the earlier count, so more than one
        // means that Retry reached the device.
        QTRY_VERIFY_WITH_TIMEOUT(device.requests().size() > before + 1, 10000);
        settle();
        // cleanup() unregisters the non-fiscal printer only, so this test removes its fiscal one
        // itself.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
    }

    // The gift receipt as the screen shows it, in both languages: its words translated; with a
    // code its picture and the code written under it; a code that cannot be pictured (beyond
    // ASCII) written alone; no code at all leaves no picture and no empty line behind.
    void theGiftReceiptAsShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("pictured");
        // Three cases in two languages make six rows, each with its own picture.
        for (const char* language : {"en", "it"}) {
            QTest::addRow("%s, a code", language) << language << "410001011226121300" << true;
            QTest::addRow("%s, no code", language) << language << "" << false;
            QTest::addRow("%s, a code beyond ASCII", language) << language << QString::fromUtf8("R-è1") << false;
        }
    }
    void theGiftReceiptAsShown()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(bool, pictured);
        Localization::setLanguage(language);
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        QJsonObject receipt = saleReceipt();
        // The receipt's heading names the till, so it needs a number here: "Till 1" or "Cassa 1".
        receipt.insert("CashRegister", 1);
        if (!code.isEmpty())
            receipt.insert("ReceiptBarcode", code);
        screen_ = make<InvoiceViewController>(QStringLiteral("InvoiceViewController"));
        QVERIFY(screen_);
        screen_->setProperty("receipt", QVariant::fromValue(decodeRecord<Receipt>(receipt)));
        screen_->setProperty("isInvoice", false);
        screen_->setProperty("isNewInvoice", false);
        showScreen(screen_);
        QCOMPARE(screen_->invoiceWebView->kind(), DocumentView::Kind::Html);
        QTextBrowser* browser = screen_->invoiceWebView->htmlView();
        const QTextDocument* document = browser->document();
        const bool italian = language == QLatin1String("it");
        const QString text = document->toPlainText();
        QVERIFY2(text.contains(italian ? QStringLiteral("Scontrino di cortesia") : QStringLiteral("Gift receipt")), qPrintable(text));
        QVERIFY2(text.contains(italian ? QStringLiteral("Scontrino n. 125 \u00b7 Cassa 1") : QStringLiteral("Receipt no. 125 \u00b7 Till 1")),
                 qPrintable(text));
        // A word of the other language would mean that part of the receipt was left untranslated.
        QVERIFY(!text.contains(italian ? QStringLiteral("Gift receipt") : QStringLiteral("Scontrino")));
        // Under the receipt's date: the picture and its code, the code alone, or nothing (no
        // empty line where a picture or a code was left out); then the store's footer, empty here.
        QStringList lines = text.split(QRegularExpression(QStringLiteral("[\n\u2028]")));
        for (QString& line : lines)
            line = line.trimmed();
        // Keeps what follows the date. If the date is missing, indexOf() gives -1 and the slice
        // starts at 0, so all lines stay and the comparison below fails.
        lines = lines.mid(lines.indexOf(QStringLiteral("2026-12-13 16:30")) + 1);
        // Drops empty lines at the end only. One between the date and the code is kept, so a gap
        // left by an absent picture shows up as a difference.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        QStringList expected;
        // In plain text an image is a single object replacement character. A pictured code gives
        // two lines, a code beyond ASCII one, and no code an empty list.
        if (pictured)
            expected << QString(QChar::ObjectReplacementCharacter);
        if (!code.isEmpty())
            expected << code;
        QCOMPARE(lines, expected);

        // Where the picture and the code are, by the document's layout; then what the grab shows there.
        QTextBlock imageBlock;
        // Stays invalid until a block with the code is found, which the check after the loop
        // relies on.
        QTextBlock codeBlock;
        int images = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // An image is not a block of its own but a fragment inside one, so the fragments have
            // to be searched.
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                if (fragment.fragment().charFormat().isImageFormat()) {
                    ++images;
                    imageBlock = block;
                }
            }
            if (!code.isEmpty() && block.text().contains(code))
                codeBlock = block;
        }
        QCOMPARE(images, pictured ? 1 : 0);
        QCOMPARE(codeBlock.isValid(), !code.isEmpty());
        settle();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-gift-receipt-%1-%2")
                                                              .arg(language, code.isEmpty() ? QStringLiteral("none")
                                                                                 : pictured ? QStringLiteral("code")
                                                                                            : QStringLiteral("non-ascii")));
        // Where the document's top left corner lies in the window. Scrolling moves it out of the
        // viewport: 40 pixels down puts it 40 pixels above the viewport's top edge.
        const QPoint origin = browser->viewport()->mapTo(window_.get(), QPoint(-browser->horizontalScrollBar()->value(),
                                                                               -browser->verticalScrollBar()->value()));
        // A line's rectangle is relative to its block and the block's to the document, so both
        // offsets are added before the shift into the window. toAlignedRect() rounds outwards, so
        // no edge pixel is lost.
        const auto lineArea = [&](const QTextBlock& block, int line) {
            const QRectF blockArea = document->documentLayout()->blockBoundingRect(block);
            return block.layout()->lineAt(line).rect().translated(blockArea.topLeft()).toAlignedRect().translated(origin);
        };
        // Counts the pixels with a grey value under 100. QRect's right() and bottom() are the last
        // pixels inside the area, hence the <= in both loops.
        const auto darkPixels = [&](QRect area) {
            int dark = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
            return dark;
        };
        if (pictured) {
            // The bars on the picture's line, the code on the line under it.
            QCOMPARE(codeBlock.position(), imageBlock.position());
            QCOMPARE(imageBlock.layout()->lineCount(), 2);
            const QRect bars = lineArea(imageBlock, 0);
            const QRect written = lineArea(imageBlock, 1);
            // Bars fill far more of their line than digits do, so the limit is 1000 here and 30
            // for the written code. A blank or broken picture would stay below it.
            QVERIFY2(darkPixels(bars) > 1000, qPrintable(QString::number(darkPixels(bars))));
            QVERIFY(written.top() >= bars.bottom());
            QVERIFY(darkPixels(written) > 30);
        } else if (!code.isEmpty()) {
            // A single line shows that no room was kept for a picture that could not be made.
            QCOMPARE(codeBlock.layout()->lineCount(), 1);
            QVERIFY(darkPixels(lineArea(codeBlock, 0)) > 30);
        }
    }

    // With the printer switched off printing is disabled, but the mail button still works.
    void theGiftReceiptFollowsThePrinterSettingAndMailsAsAPdf()
    {
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        server_->on("GET", rowsPath, Reply::json(200, rowsReply()));
        server_->on("GET", paymentsPath, Reply::json(200, paymentsReply()));
        server_->on("POST", emailPath, Reply::json(200, R"({"ResultCode":0})"));
        openWithReceipt(false);
        QVERIFY(!screen_->printButton->isEnabled());
        QVERIFY(clickButton(screen_, QStringLiteral("mailButton")));
        settle();
        const QJsonObject body = bodyOf(requestsTo(emailPath).first());
        QCOMPARE(body.value("ReportType").toString(), QStringLiteral("EMAIL_GFT"));
        const QJsonObject attachment = body.value("Attachments").toArray().first().toObject();
        QCOMPARE(attachment.value("Name").toString(), QStringLiteral("Receipt.pdf"));
        // This PDF is made from the receipt when it is mailed, so there are no bytes to compare it
        // with and its signature is checked instead.
        QVERIFY(QByteArray::fromBase64(attachment.value("Document").toString().toLatin1()).startsWith("%PDF"));
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        answerTheChain();
        openFromCart();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-invoice-") + language);
        // The PDF page is drawn: its area is not a single colour.
        QVERIFY(colourCount(picture, areaIn(picture, window_.get(), screen_->invoiceWebView)) > 2);
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this .cpp file and
// not in a header.
BREVAN_TEST(InvoiceScreenTests)

#include "InvoiceScreenTests.moc"
