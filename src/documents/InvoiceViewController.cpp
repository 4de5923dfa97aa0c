/*
 * Shows the document of one sale and lets it be printed or mailed. An invoice already issued is
 * fetched straight as a PDF; otherwise the receipt (if missing), its rows and its payments are
 * loaded in turn, each answer starting the next request, until showDocument asks for a new invoice
 * PDF or fills the gift receipt's HTML. The result stays in `document` for an invoice or in
 * `HTMLContent` for a gift receipt, and mailing reads it from there. Answers arrive later, so the
 * callbacks hold a QPointer and do nothing once the screen is gone.
 */
#include "documents/InvoiceViewController.h"

#include "documents/DocumentTexts.h"
#include "documents/DocumentView.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/IPrinter.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "printing/documents/CustomPrintPageRenderer.h"
#include "printing/documents/GiftReceipt.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "sale/ShoppingCartViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A setting read as a whole number, its built-in default when it has no value; none when it
// holds other text.
std::optional<qint64> wholeSetting(const QString& text)
{
    return DeviceSettings::parseWholeNumber(text);
}

}

InvoiceViewController::InvoiceViewController(QWidget* parent)
    : ViewController(parent)
    , giftReceipt(std::make_unique<GiftReceipt>())
{
    setObjectName(QStringLiteral("InvoiceViewController"));
}

// Defined here because the header only forward-declares GiftReceipt, and the unique_ptr needs the
// complete type to delete it.
InvoiceViewController::~InvoiceViewController() = default;

void InvoiceViewController::buildView()
{
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the grey set on the next line would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("InvoiceViewController { background: #F2F2F7; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);
    invoiceWebView = new DocumentView(this);
    invoiceWebView->setObjectName(QStringLiteral("invoiceWebView"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    printButton = documenttexts::documentActionButton(QStringLiteral("printButton"), localized(QStringLiteral("Print")), this);
    mailButton = documenttexts::documentActionButton(QStringLiteral("mailButton"), localized(QStringLiteral("Email")), this);
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(mailButton);
    buttons->addStretch(1);
    layout->addWidget(invoiceWebView, 1);
    layout->addLayout(buttons);
    // Nothing to print or mail until a document is shown.
    printButton->setEnabled(false);
    mailButton->setEnabled(false);
    connect(printButton, &QPushButton::clicked, this, [this] { printButton_Click(); });
    connect(mailButton, &QPushButton::clicked, this, [this] { mailButton_Click(); });
}

void InvoiceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The view must exist before any load starts: the error paths below disable printButton and
    // mailButton and would otherwise reach null pointers.
    buildView();
    if (isNewInvoice)
        addFinishButton();
    // For a new sale under this setting the back button goes, and the staff leave by the Finish
    // button added just above.
    if (SettingsController::shared().integer(SettingsController::Keys::fiscalDocumentType) == 1 && isNewInvoice)
        navigationItem()->setHidesBackButton(true, true);
    // Three starting points: an issued invoice needs only the receipt's id, a new invoice may
    // start from receiptId alone, and a gift receipt needs `receipt` to be set. So receiptId is
    // used only when an invoice is to be created and no receipt was handed over.
    if (isInvoice) {
        setTitle(localized(QStringLiteral("Invoice")));
        if (!isCreateInvoiceEnabled) {
            if (!receipt)
                showLoadError();
            else
                loadIssuedInvoice();
        } else if (!receipt) {
            loadReceipt();
        } else {
            loadRows();
        }
    } else {
        setTitle(localized(QStringLiteral("Receipt")));
        if (!receipt)
            showLoadError();
        else
            loadRows();
    }
}

// ---- The loading chain ------------------------------------------------------------------------------

void InvoiceViewController::loadReceipt()
{
    QPointer<InvoiceViewController> self(this);
    StateController::shared().getReceipt(receiptId, [self](std::shared_ptr<Receipt> loaded) {
        if (self)
            self->receiptArrived(std::move(loaded));
    });
}

void InvoiceViewController::receiptArrived(std::shared_ptr<Receipt> loaded)
{
    // Unlike a missing receipt in viewDidLoad, a failed load can be tried again, so this offers
    // Retry instead of closing the screen with showLoadError.
    if (!loaded) {
        showLoadAlert(&InvoiceViewController::loadReceipt);
        return;
    }
    receipt = std::move(loaded);
    loadRows();
}

// Also the entry point of Retry after failed rows or missing payments, hence its own check of the
// receipt before its id is read.
void InvoiceViewController::loadRows()
{
    if (!receipt) {
        showLoadError();
        return;
    }
    QPointer<InvoiceViewController> self(this);
    StateController::shared().getReceiptMovements(receipt->receiptId,
                                                  [self](std::optional<QList<std::shared_ptr<Movement>>> rows) {
                                                      if (self)
                                                          self->rowsArrived(std::move(rows));
                                                  });
}

void InvoiceViewController::rowsArrived(std::optional<QList<std::shared_ptr<Movement>>> rows)
{
    // No value means the load failed. An empty list is a value, so it passes here and the chain
    // goes on to the payments.
    if (!rows) {
        showLoadAlert(&InvoiceViewController::loadRows);
        return;
    }
    movements = std::move(rows);
    if (!receipt) {
        showLoadError();
        return;
    }
    loadPayments();
}

void InvoiceViewController::loadPayments()
{
    QPointer<InvoiceViewController> self(this);
    StateController::shared().loadReceiptPayments(UuidTransform::text(receipt->receiptId),
                                                  [self](QList<std::shared_ptr<ReceiptPayment>> payments) {
                                                      if (self)
                                                          self->paymentsArrived(std::move(payments));
                                                  });
}

void InvoiceViewController::paymentsArrived(QList<std::shared_ptr<ReceiptPayment>> payments)
{
    // A sale is always paid: no payments means they could not be read.
    if (payments.isEmpty()) {
        // Retry goes back to the rows, not just the payments, so both are read afresh before the
        // document is built.
        showLoadAlert(&InvoiceViewController::loadRows);
        return;
    }
    receiptPayments = std::move(payments);
    showDocument();
}

// Skips the rows and payments, since the stored PDF is shown as it is. The caller has checked the
// receipt, whose id is read here without another test. A failure ends in showLoadError, with no
// Retry.
void InvoiceViewController::loadIssuedInvoice()
{
    QPointer<InvoiceViewController> self(this);
    StateController::shared().loadReceiptInvoice(UuidTransform::text(receipt->receiptId),
                                                 [self](std::shared_ptr<LoadedInvoice> invoice) {
                                                     if (!self)
                                                         return;
                                                     if (!invoice)
                                                         self->showLoadError();
                                                     else
                                                         self->showPdfText(invoice->pdfDocument);
                                                 });
}

// `retry` is the loading step to run again, given as a member pointer so that one alert serves the
// whole chain. For example, receiptArrived passes loadReceipt, and Retry then calls it on this
// screen. failed_ stays untouched, so a later success can still enable the buttons.
void InvoiceViewController::showLoadAlert(void (InvoiceViewController::*retry)())
{
    auto* alert = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("An error has occured.")));
    QPointer<InvoiceViewController> self(this);
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self, retry] {
        if (self)
            (self->*retry)();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self] {
        if (self)
            self->returnToCart();
    });
    present(alert, true);
}

void InvoiceViewController::showLoadError()
{
    // Nothing sets this flag back to false: after this the screen neither prints nor mails until
    // it is opened anew. Use showLoadAlert for a failure that should stay recoverable.
    failed_ = true;
    printButton->setEnabled(false);
    mailButton->setEnabled(false);
    Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
}

// Ends the screen's work just as showLoadError does, but shows the back office's own words when
// there are some.
void InvoiceViewController::showReportFailure(const QString& errorMessage)
{
    // A failed request has no message of its own: the general one says it.
    if (errorMessage.isEmpty()) {
        showLoadError();
        return;
    }
    failed_ = true;
    printButton->setEnabled(false);
    mailButton->setEnabled(false);
    Util::showErrorAlert(this, errorMessage);
}

// ---- The document ----------------------------------------------------------------------------------

void InvoiceViewController::showDocument()
{
    // Reached once receipt, rows and payments are in. The invoice branch sends only ids and
    // settings and gets a finished PDF back; the gift receipt branch uses the loaded rows and
    // payments to fill its template here.
    if (isInvoice) {
        if (!receipt)
            return;
        // An invoice needs a customer. This is shown as a message in the document's place, not as
        // an error: failed_ stays false, but the buttons remain disabled because no document came.
        if (!receipt->contact) {
            invoiceWebView->showMessage(localized(QStringLiteral("NoCustomerForInvoice")));
            return;
        }
        auto request = InvoiceRequest::init();
        const std::optional<qint64> store = wholeSetting(DeviceSettings::storeIdText());
        const std::optional<qint64> till = wholeSetting(DeviceSettings::cashRegisterText());
        const std::optional<QUuid> customer = UuidTransform::parse(receipt->contact->ContactId);
        // All three must be readable before the request goes out. A store of "12" and a till of
        // "2" with a customer id that does not parse still stops here with the load error.
        if (!store || !till || !customer) {
            showLoadError();
            return;
        }
        request->storeId = *store;
        request->cashRegister = *till;
        request->receiptId = receipt->receiptId;
        request->contactId = *customer;
        request->orderId = receipt->orderId;
        const auto setup = SettingsController::shared().storeSetupSettings();
        // Without store setup settings the request goes out as for a non-optical store.
        request->isOpticalClient = setup ? setup->isOpticalClient : false;
        QPointer<InvoiceViewController> self(this);
        StateController::shared().getInvoice(request, [self](std::shared_ptr<InvoiceResult> result) {
            if (!self)
                return;
            // No result and a non-zero result code both count as failure. Without a result the
            // message passed on is empty, which showReportFailure turns into the general error.
            if (!result || result->resultCode != 0)
                self->showReportFailure(result ? result->errorMessage : QString());
            else
                self->showPdfText(result->document);
        });
        return;
    }
    // The template is filled from these three, so they are handed over just before loadTemplate,
    // after the last load has replaced them.
    giftReceipt->receipt = receipt;
    giftReceipt->movements = movements;
    giftReceipt->receiptPayments = receiptPayments;
    const std::optional<QString> html = giftReceipt->loadTemplate();
    if (!html || html->isEmpty()) {
        showLoadError();
        return;
    }
    HTMLContent = *html;
    invoiceWebView->showHtml(HTMLContent);
    // The gift receipt goes to the store's printer, so printing depends on that setting. Mailing
    // makes its own PDF from the HTML and needs no printer.
    printButton->setEnabled(SettingsController::shared().flag(SettingsController::Keys::enablePrinter));
    mailButton->setEnabled(true);
}

// Common end of the new and the already issued invoice. Text that is not strict base64, decodes to
// nothing or cannot be shown as a PDF ends in the load error.
void InvoiceViewController::showPdfText(const QString& base64)
{
    const std::optional<QByteArray> bytes = strictBase64(base64);
    if (!bytes || bytes->isEmpty() || !invoiceWebView->showPdf(*bytes)) {
        showLoadError();
        return;
    }
    // Kept only after the view has accepted the bytes, so printing and mailing work on the very
    // PDF that is on screen.
    document = *bytes;
    printButton->setEnabled(true);
    mailButton->setEnabled(true);
}

void InvoiceViewController::addFinishButton()
{
    auto* finish = new QPushButton(localized(QStringLiteral("Finish")));
    finish->setObjectName(QStringLiteral("finishButton"));
    finish->setFlat(true);
    finish->setMinimumSize(50, 30);
    finish->setStyleSheet(QStringLiteral("QPushButton { color: #007AFF; background: transparent; border: none;"
                                         " padding: 0px; font-size: 16px; }"));
    connect(finish, &QPushButton::clicked, this, [this] { returnToShoppingCart(); });
    navigationItem()->setRightBarButtonItem(new BarButtonItem(finish, navigationItem()));
}

void InvoiceViewController::returnToShoppingCart()
{
    returnToCart();
}

// Pops every screen above the cart at once, without animation. Outside a navigation stack, or with
// no cart in it, nothing happens and this screen stays.
void InvoiceViewController::returnToCart()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    if (ViewController* cart = Util::findViewControllerInStack<ShoppingCartViewController>(navigation))
        navigation->popToViewController(cart, false);
}

// ---- Printing and mailing -----------------------------------------------------------------------

void InvoiceViewController::printButton_Click()
{
    // Tested besides the disabled button, because a direct call of this public method would not be
    // stopped by the button's state.
    if (failed_)
        return;
    if (!isInvoice) {
        printGiftReceipt();
        return;
    }
    if (document.isEmpty())
        return;
    InvoiceRequest::init()->presentPrint(document, [](bool) {});
}

// Prints from the records, not from the HTML on screen. Also called again by the Retry of its own
// failure alert, so the checks below run for each attempt.
void InvoiceViewController::printGiftReceipt()
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    // One print at a time: a second tap while the printer works prints nothing more.
    if (!printer || !receipt || !movements || printing_)
        return;
    printing_ = true;
    QPointer<InvoiceViewController> self(this);
    printer->printGiftReceipt(receipt, *movements, receiptPayments, [self](PrintResult result) {
        if (!self)
            return;
        // Cleared before the alert opens; otherwise Retry would find the flag still set and print
        // nothing.
        self->printing_ = false;
        if (result == PrintResult::Printed)
            return;
        // No answer from the printer is no print either.
        QPointer<InvoiceViewController> again(self);
        self->present(documenttexts::retryAlert(QStringLiteral("Something went wrong"), QStringLiteral("Receipt not printed!"),
                                                [again] {
                                                    if (again)
                                                        again->printGiftReceipt();
                                                }),
                      true);
    });
}

void InvoiceViewController::mailButton_Click()
{
    checkContactEmail();
}

// Explains a missing address to the staff. A receipt without a contact, a contact without an
// address and an empty address all give the same message.
void InvoiceViewController::checkContactEmail()
{
    if (!receipt || !receipt->contact || !receipt->contact->Email || receipt->contact->Email->isEmpty()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("This contact doesn't have an email address.")), this);
        return;
    }
    sendDocumentByEmail();
}

// Builds the attachment, wraps it in a mail write and reacts to its outcome. An invoice attaches
// the PDF received earlier; a gift receipt is rendered to PDF anew on each call. `again` only
// decides whether the write goes out through sendAgain or send.
void InvoiceViewController::sendDocumentByEmail(bool again)
{
    // Both resend choices call this method directly, past checkContactEmail, so the receipt and
    // address are tested anew. mailing_ keeps a second tap from starting another mail while one is
    // under way.
    if (mailing_ || failed_ || !receipt || !receipt->contact || !receipt->contact->Email)
        return;
    auto attachment = std::make_shared<EmailAttachment>();
    QString reportType;
    if (isInvoice) {
        if (document.isEmpty())
            return;
        attachment->document = base64Lines(document);
        attachment->name = localized(QStringLiteral("Invoice")) + QStringLiteral(".pdf");
        reportType = QStringLiteral("EMAIL_INV");
    } else {
        const QByteArray pdf = HTMLContent.isEmpty() ? QByteArray() : CustomPrintPageRenderer::renderPDF(HTMLContent, 20);
        // No empty attachment goes out.
        if (pdf.isEmpty()) {
            showLoadError();
            return;
        }
        attachment->document = base64Lines(pdf);
        attachment->name = localized(QStringLiteral("Receipt")) + QStringLiteral(".pdf");
        reportType = QStringLiteral("EMAIL_GFT");
    }
    auto request = EmailRequest::init(*receipt->contact->Email, reportType,
                                      QList<std::shared_ptr<EmailAttachment>>{attachment});
    // The key joins the document type and the receipt's id in upper case, for example "EMAIL_INV/"
    // followed by the id. The invoice and the gift receipt of one sale therefore have different
    // keys, while a repeat of the same mail has the same one.
    const sendonce::Write mail = sendonce::mail(
        reportType + QLatin1Char('/') + receipt->receiptId.toString(QUuid::WithoutBraces).toUpper(), request, this);
    QPointer<InvoiceViewController> self(this);
    // Told the outcome of either way of sending. It frees mailing_ first, so that the choices
    // offered below can get past the guard at the top of this method.
    const auto told = [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        self->mailing_ = false;
        if (outcome.isDone()) {
            Util::showAutoDismissAlert(self, localized(QStringLiteral("The email was sent successfully!")), 1.5);
            return;
        }
        if (outcome.kind == WriteOutcome::Kind::Lost) {
            // It may have gone: sent again only by the staff's choice.
            sendonce::tellLost(self, localized(QStringLiteral("EmailMayHaveBeenSent")), localized(QStringLiteral("SendAgain")),
                               [self] {
                                   if (self)
                                       self->sendDocumentByEmail(true);
                               });
            return;
        }
        // This `again` is a guarded pointer to the screen, not the method's bool parameter. Retry
        // here is an ordinary send, unlike the resend after a lost answer.
        QPointer<InvoiceViewController> again(self);
        AlertController* alert = documenttexts::retryAlert(QStringLiteral("Error"), QStringLiteral("The email could not be sent!"),
                                                           [again] {
                                                               if (again)
                                                                   again->sendDocumentByEmail();
                                                           });
        // The reason goes on a line of its own under the alert's general text.
        alert->setMessage(alert->message() + QLatin1Char('\n') + sendonce::reasonOf(outcome));
        self->present(alert, true);
    };
    // The call's return value becomes mailing_, so a false leaves the next tap free to try. The
    // extra callback given to send clears the flag as well.
    mailing_ = again ? sendonce::sendAgain(mail, told) : sendonce::send(mail, told, [self] {
        if (self)
            self->mailing_ = false;
    });
}
