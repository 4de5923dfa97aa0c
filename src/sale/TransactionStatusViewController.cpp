/*
 * Shows one receipt and carries the user on from it. viewWillAppear sets the title and image, then
 * loadReceipt asks the back office, and its callback hands the result to showReceipt, which fills
 * the labels and replaces the `receipt` object the button handlers read. A new invoice goes
 * through checks in createInvoiceButton_Click, or in contactSelected when the customer comes from
 * the list; both lead to openInvoice by way of a confirmation or the destination code warning.
 * Other screens are made in pushByIdentifier, which sets their properties before the push. Alert,
 * load and print callbacks hold a QPointer and do nothing once this screen is gone.
 */
#include "sale/TransactionStatusViewController.h"

#include "sale/CartImages.h"
#include "sale/ShoppingCartScreenParts.h"
#include "sale/ShoppingCartViewController.h"

#include "backoffice/IPrinter.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using cartscreen::localizedFormat;

namespace {

// An unset text and an empty one count the same, so callers may dereference the optional after a
// true result.
bool isNonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// A customer whose kind is not known shows and is invoiced as a person.
bool isCompanyContact(const Contact& contact)
{
    return contact.IsLegalPerson.value_or(false);
}

// Reads the setting at each call. viewDidLoad uses it once to show or hide the reprint button, so
// reprintReceipt_Click asks again in case the setting has changed since.
bool isReceiptPrinter()
{
    return SettingsController::shared().integer(SettingsController::Keys::printerType) == 1;
}

// Without a logged-in user's settings the symbol is empty and amounts appear as bare numbers.
QString statusCurrencySymbol()
{
    const auto login = SettingsController::shared().userSettings();
    return login ? login->currencySymbol() : QString();
}

QPushButton* actionButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumHeight(50);
    button->setMinimumWidth(260);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 18px; color: white; background: #007AFF;"
                                         " border: none; border-radius: 8px; padding: 0 24px; }"
                                         "QPushButton:pressed { background: #0062CC; }"));
    return button;
}

// The style is built from the size and weight: 26 and true give "font-size: 26px; color: #1C1C1E;
// font-weight: bold;". A caller may append further declarations, as buildView does for the date.
QLabel* textLabel(const QString& name, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // QLabel would otherwise guess the format, and a customer or payment name containing markup
    // could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: #1C1C1E;%2")
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return label;
}

}

// Starts with an empty Receipt rather than a null pointer, and showReceipt replaces it only with a
// loaded one. The button handlers can therefore dereference `receipt` before the first load has
// answered.
TransactionStatusViewController::TransactionStatusViewController(QWidget* parent)
    : ViewController(parent)
    , receipt(std::make_shared<Receipt>())
{
    setObjectName(QStringLiteral("TransactionStatusViewController"));
}

TransactionStatusViewController::~TransactionStatusViewController() = default;

void TransactionStatusViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Must come before the reprint button is touched, because buildView creates it.
    buildView();
    if (reprintReceipt) {
        const bool shown = isReceiptPrinter();
        reprintReceipt->setVisible(shown);
        if (shown)
            reprintReceipt->setText(localized(QStringLiteral("Reprint")));
    }
}

void TransactionStatusViewController::buildView()
{
    setStyleSheet(QStringLiteral("TransactionStatusViewController { background: white; }"));
    // A QWidget subclass paints its style sheet background only with this attribute set; without
    // it the white background rule has no effect.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 32);
    layout->setSpacing(14);

    imageView = new QLabel(this);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setAlignment(Qt::AlignCenter);
    imageView->setFixedHeight(120);
    statusTextLabel = textLabel(QStringLiteral("statusTextLabel"), 26, true, this);
    totalLabel = textLabel(QStringLiteral("totalLabel"), 22, true, this);
    cashLabel = textLabel(QStringLiteral("cashLabel"), 18, false, this);
    contactLabel = textLabel(QStringLiteral("contactLabel"), 18, false, this);
    dateLabel = textLabel(QStringLiteral("dateLabel"), 16, false, this);
    // The colour is appended after the one from textLabel, and the later declaration wins, so the
    // date is grey while its size is kept.
    dateLabel->setStyleSheet(dateLabel->styleSheet() + QStringLiteral(" color: #6C6C70;"));

    createInvoiceButton = actionButton(QStringLiteral("createInvoiceButton"), this);
    createInvoiceButton->setText(localized(QStringLiteral("Create invoice")));
    openReceiptButton = actionButton(QStringLiteral("openReceiptButton"), this);
    openReceiptButton->setText(localized(QStringLiteral("Open receipt")));
    reprintReceipt = actionButton(QStringLiteral("reprintReceipt"), this);
    reprintReceipt->setText(localized(QStringLiteral("Reprint")));

    layout->addWidget(imageView);
    for (QLabel* label : {statusTextLabel.data(), totalLabel.data(), cashLabel.data(), contactLabel.data(),
                          dateLabel.data()})
        layout->addWidget(label);
    layout->addSpacing(18);
    // The alignment keeps each button at its own width; without it the layout would stretch them
    // across the screen.
    for (QPushButton* button : {createInvoiceButton.data(), openReceiptButton.data(), reprintReceipt.data()})
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(createInvoiceButton, &QPushButton::clicked, this, [this] { createInvoiceButton_Click(); });
    connect(openReceiptButton, &QPushButton::clicked, this, [this] { openReceiptButton_Click(); });
    connect(reprintReceipt, &QPushButton::clicked, this, [this] { reprintReceipt_Click(); });
}

void TransactionStatusViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The screen appears again after a pushed screen is closed, so the button is made only while
    // the right-hand place is still empty.
    if (isNewTransaction && !navigationItem()->rightBarButtonItem()) {
        auto* skip = new QPushButton(localized(QStringLiteral("Skip")));
        skip->setObjectName(QStringLiteral("skipButton"));
        skip->setFixedSize(50, 30);
        skip->setFlat(true);
        skip->setStyleSheet(QStringLiteral("QPushButton { color: #007AFF; background: transparent; border: none; padding: 0px; font-size: 16px; }"));
        connect(skip, &QPushButton::clicked, this, [this] { returnToShoppingCart(); });
        navigationItem()->setRightBarButtonItem(new BarButtonItem(skip, navigationItem()));
    }
    if (isNewTransaction) {
        setTitle(localized(QStringLiteral("Payment successful")));
        if (imageView)
            imageView->setPixmap(QPixmap::fromImage(cartimages::transactionOk()).scaled(
                100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Right after a sale there is no going back to the previous screen; "Skip" leads to the
        // cart instead.
        navigationItem()->setHidesBackButton(true, true);
    } else {
        setTitle(localized(QStringLiteral("PaymentDetails")));
        if (imageView)
            imageView->setPixmap(QPixmap::fromImage(cartimages::receiptDetails()).scaled(
                100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Comes last and does not hold up the title and image. A successful load replaces `receipt`,
    // so a customer chosen here but not stored in the back office is gone after the screen appears
    // again.
    loadReceipt();
}

// ---- The receipt -----------------------------------------------------------------------------------

void TransactionStatusViewController::loadReceipt()
{
    // The answer may arrive after the screen has been closed and deleted; the QPointer is null by
    // then and the result is dropped.
    QPointer<TransactionStatusViewController> self(this);
    StateController::shared().getReceipt(receiptId, [self](std::shared_ptr<Receipt> loaded) {
        if (self)
            self->showReceipt(std::move(loaded));
    });
}

void TransactionStatusViewController::showReceipt(std::shared_ptr<Receipt> loaded)
{
    // A null result means the load failed. The earlier `receipt` and the label texts stay as they
    // were while the alert offers another try or the way back to the cart.
    if (!loaded) {
        auto* error = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("An error has occured.")));
        QPointer<TransactionStatusViewController> self(this);
        error->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
            if (self)
                self->loadReceipt();
        });
        error->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self] {
            if (self)
                self->returnToShoppingCart();
        });
        present(error, true);
        return;
    }
    receipt = std::move(loaded);
    const QString symbol = statusCurrencySymbol();
    // A receipt without a sign is a sale.
    const qint64 sign = receipt->transactionSign.value_or(1);

    statusTextLabel->setText(localized(QStringLiteral("Transaction no.")) + QLatin1Char(' ')
                             + (receipt->receiptNumber ? QString::number(*receipt->receiptNumber) : QString()));
    // The sign is applied to the total for display: a total of 12.5 with sign -1 is formatted as
    // -12.5. A missing total counts as 0.
    totalLabel->setText(localized(QStringLiteral("Total")) + QLatin1Char(' ')
                        + formatAmount(receipt->totalAmount.value_or(0) * double(sign)) + symbol);
    QString payments;
    // Builds one line per payment: the type's name if it has one, a space, the amount and the
    // symbol. Null entries are skipped, and a payment without a named type still shows its amount.
    for (const auto& payment : receipt->receiptPayments) {
        if (!payment)
            continue;
        const auto& type = payment->posPaymentTypes;
        if (type && isNonEmpty(type->Name))
            payments += *type->Name + QLatin1Char(' ');
        payments += formatAmount(payment->amount) + symbol + QLatin1Char('\n');
    }
    cashLabel->setText(payments);
    // A company shows FirstName alone; a person shows LastName, a space and FirstName. The label
    // is cleared without a customer, so nothing remains from an earlier load.
    if (const auto& contact = receipt->contact)
        contactLabel->setText(isCompanyContact(*contact) ? contact->FirstName : contact->LastName + QLatin1Char(' ') + contact->FirstName);
    else
        contactLabel->clear();
    dateLabel->setText(receipt->createTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    // An invoice number is what marks the invoice as issued. The flag sets the button's text here,
    // the path taken in createInvoiceButton_Click and a property passed on in openInvoice.
    isInvoiceIssued = receipt->invoiceNumber.has_value();
    createInvoiceButton->setText(localized(isInvoiceIssued ? QStringLiteral("Open invoice") : QStringLiteral("Create invoice")));
    // Only a sign of exactly -1 counts as a refund, and a refund offers neither the invoice nor
    // the receipt document.
    const bool refund = sign == -1;
    createInvoiceButton->setVisible(!refund);
    openReceiptButton->setVisible(!refund);
}

// ---- Invoice ---------------------------------------------------------------------------------------

void TransactionStatusViewController::createInvoiceButton_Click()
{
    // The checks run in order and the first that applies ends the call. An issued invoice is
    // opened straight away, so the rules on date, lottery code and customer hold only for creating
    // a new one.
    if (isInvoiceIssued) {
        openInvoice();
        return;
    }
    // Compares calendar days in local time, not elapsed hours: a receipt made at 23:50 is refused
    // at 00:10, twenty minutes later, while one from 00:10 is accepted until midnight.
    if (receipt->createTime.toLocalTime().date() != Clock::now().toLocalTime().date()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("The receipt was not created today.")), this);
        return;
    }
    if (receipt->hasLotteryCode) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("ReceiptHasLotteryCode")), this);
        return;
    }
    const std::shared_ptr<Contact> contact = receipt->contact;
    // Without a customer the flow goes on in contactSelected, once the list hands one back.
    if (!contact) {
        openContactPicker();
        return;
    }
    // Both choices lead to another screen and end this attempt; "Cancel" only closes the alert and
    // leaves the customer on the receipt.
    if (!contact->hasInvoiceData()) {
        auto* missing = new AlertController(Util::kAppTitle,
                                            localized(QStringLiteral("This contact is missing info required for invoicing!")));
        QPointer<TransactionStatusViewController> self(this);
        missing->addAction(localized(QStringLiteral("Edit contact")), AlertAction::Style::Default, [self] {
            if (self)
                self->editReceiptContact();
        });
        missing->addAction(localized(QStringLiteral("Change contact")), AlertAction::Style::Default, [self] {
            if (self)
                self->openContactPicker();
        });
        missing->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
        present(missing, true);
        return;
    }
    // The destination code is demanded of companies only; a person goes straight to the
    // confirmation. False is passed because no customer list was opened on this path.
    if (isCompanyContact(*contact) && !isNonEmpty(contact->EIDestinationCode)) {
        warnDestinationCodeMissing(false);
        return;
    }
    askInvoiceConfirmation(false);
}

void TransactionStatusViewController::contactSelected(std::shared_ptr<Contact> contact)
{
    // Set before the checks because editReceiptContact, askInvoiceConfirmation and the invoice
    // screen take the customer from `receipt`, not from this parameter. A null choice clears the
    // customer and ends here.
    receipt->contact = contact;
    if (!contact)
        return;
    if (!contact->hasInvoiceData()) {
        auto* question = new AlertController(
            Util::kAppTitle,
            localized(QStringLiteral("This contact is missing info required for invoicing!\nDo you want to edit the "
                                     "selected contact?")));
        QPointer<TransactionStatusViewController> self(this);
        question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
            if (self)
                self->editReceiptContact();
        });
        // Declining takes the unfinished customer off the loaded receipt again, so the next press
        // of the invoice button opens the list.
        question->addAction(QStringLiteral("No"), AlertAction::Style::Default, [self] {
            if (self)
                self->receipt->contact = nullptr;
        });
        present(question, true);
        return;
    }
    // Same rule as in createInvoiceButton_Click, but true is passed on so that openInvoice closes
    // the customer list if it is still on top.
    if (isCompanyContact(*contact) && !isNonEmpty(contact->EIDestinationCode)) {
        warnDestinationCodeMissing(true);
        return;
    }
    askInvoiceConfirmation(true);
}

// Offers two ways on: edit the customer, or go to the invoice without the code. The second calls
// openInvoice directly, so askInvoiceConfirmation is not shown on this path.
void TransactionStatusViewController::warnDestinationCodeMissing(bool closePicker)
{
    QPointer<TransactionStatusViewController> self(this);
    present(cartscreen::destinationCodeMissingAlert(
                [self] {
                    if (self)
                        self->editReceiptContact();
                },
                [self, closePicker] {
                    if (self)
                        self->openInvoice(closePicker);
                }),
            true);
}

void TransactionStatusViewController::askInvoiceConfirmation(bool closePicker)
{
    // Needs a customer on `receipt`; both callers have checked for one. The reference serves only
    // to build the message, and the callbacks below do not use it.
    const Contact& contact = *receipt->contact;
    QString message;
    // A company is identified by its VAT code and a person by the fiscal code. If the code that
    // belongs to the kind is missing, the general question is asked, even when the other code is
    // filled in.
    if (isCompanyContact(contact) && isNonEmpty(contact.VatCode))
        message = localizedFormat(QStringLiteral("Are you sure that you want to create invoice for contact with vat code : %@?"),
                                  *contact.VatCode);
    else if (!isCompanyContact(contact) && isNonEmpty(contact.FiscalCode))
        message = localizedFormat(
            QStringLiteral("Are you sure that you want to create invoice for contact with fiscal code : %@?"), *contact.FiscalCode);
    else
        message = localized(QStringLiteral("Are you sure that you want to create invoice for this contact?"));
    auto* confirmation = new AlertController(Util::kAppTitle, message);
    QPointer<TransactionStatusViewController> self(this);
    confirmation->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self, closePicker] {
        if (self)
            self->openInvoice(closePicker);
    });
    // "No" removes the customer from the loaded receipt, so the next press of the invoice button
    // starts with the customer list.
    confirmation->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        if (self)
            self->receipt->contact = nullptr;
    });
    present(confirmation, true);
}

void TransactionStatusViewController::openContactPicker()
{
    pushByIdentifier(QStringLiteral("contactsViewController"), [this](ViewController* list) {
        // Passed as a plain QObject pointer, the type a property can carry here; the chosen
        // customer comes back through contactSelected.
        list->setProperty("delegate", QVariant::fromValue<QObject*>(this));
        list->setProperty("isSlideButtonEnabled", false);
    });
}

void TransactionStatusViewController::editReceiptContact()
{
    // The editor depends on the kind of customer. With no customer on the receipt the person
    // editor is opened with a null contact.
    const std::shared_ptr<Contact> contact = receipt->contact;
    const bool company = contact && isCompanyContact(*contact);
    pushByIdentifier(company ? QStringLiteral("EditLegalPersonViewController") : QStringLiteral("editViewController"),
                     [contact](ViewController* editor) {
                         editor->setProperty("contact", QVariant::fromValue(contact));
                         editor->setProperty("isNew", false);
                     });
}

void TransactionStatusViewController::openInvoice(bool closePicker)
{
    // The list may have closed itself before the user answered the alert. Popping only while
    // another screen is on top keeps this screen from being removed in its place.
    if (closePicker) {
        if (NavigationController* navigation = navigationController(); navigation && navigation->topViewController() != this)
            navigation->popViewController(true);
    }
    pushByIdentifier(QStringLiteral("InvoiceViewController"), [this](ViewController* invoice) {
        // The invoice screen shares this Receipt object, including a customer chosen here. A later
        // load puts a new object into `receipt` and leaves the shared one untouched.
        invoice->setProperty("receipt", QVariant::fromValue(receipt));
        invoice->setProperty("isInvoice", true);
        invoice->setProperty("isNewInvoice", isNewTransaction);
        // Set only for an issued invoice; otherwise the invoice screen keeps its own default.
        if (isInvoiceIssued)
            invoice->setProperty("isCreateInvoiceEnabled", false);
    });
}

// ---- Receipt document, reprint, back to the cart --------------------------------------------------

void TransactionStatusViewController::openReceiptButton_Click()
{
    pushByIdentifier(QStringLiteral("InvoiceViewController"), [this](ViewController* document) {
        // The same screen serves both documents; false here selects the receipt instead of the
        // invoice.
        document->setProperty("isInvoice", false);
        document->setProperty("receipt", QVariant::fromValue(receipt));
        document->setProperty("isNewInvoice", isNewTransaction);
    });
}

void TransactionStatusViewController::reprintReceipt_Click()
{
    // Reprinting needs the stored lines and the barcode as well as the right printer type. If one
    // is missing the press has no effect, and the dereferences below rely on this check.
    if (!isReceiptPrinter() || !isNonEmpty(receipt->receiptLines) || !isNonEmpty(receipt->receiptBarcode))
        return;
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer)
        return;
    QPointer<TransactionStatusViewController> self(this);
    printer->reprintReceipt(*receipt->receiptLines, *receipt->receiptBarcode, [self](PrintResult result) {
        if (!self)
            return;
        // Only a receipt that came out is reported as reprinted.
        Util::showAlert(Util::kAppTitle,
                        localized(result == PrintResult::Printed ? QStringLiteral("ReceiptReprinted")
                                                                 : QStringLiteral("Receipt not printed!")),
                        self);
    });
}

void TransactionStatusViewController::returnToShoppingCart()
{
    // Reached from "Skip" and from "Cancel" in the load error alert. Without a cart screen in the
    // stack this screen stays open.
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    if (ViewController* cart = Util::findViewControllerInStack<ShoppingCartViewController>(navigation))
        navigation->popToViewController(cart, false);
}

bool TransactionStatusViewController::pushByIdentifier(const QString& identifier,
                                                       const std::function<void(ViewController*)>& setUp)
{
    NavigationController* navigation = navigationController();
    // Checked before the screen is made, so that none is created with no stack to take it.
    if (!navigation)
        return false;
    ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), identifier);
    if (!screen) {
        qWarning() << "No screen is registered as" << identifier;
        return false;
    }
    // The properties go in before the push so that the new screen has them when it loads and
    // appears. They are matched by name at run time: a misspelt one becomes a dynamic property and
    // the compiler does not notice.
    if (setUp)
        setUp(screen);
    navigation->pushViewController(screen, true);
    return true;
}
