// The way from the pay button to the payment screens: the checks of the cart (negative total,
// health insurance, lottery code, invoice customer, voucher sale, gift cards with goods, required
// customer, mixed rows) and the payment screens of a sale, a zero total or a refund. Every step
// runs on the main thread; server answers and the user's answers continue the chain.
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCartScreenParts.h"

#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include "backoffice/ICustomerDiplay.h"
#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

using cartscreen::currentCart;

namespace {

// Text made of spaces counts as filled, since nothing is trimmed here.
bool isFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// No contact and a contact of unknown kind both give false, so callers treat them as private
// persons.
bool isCompanyCustomer(const std::shared_ptr<Contact>& contact)
{
    return contact && contact->IsLegalPerson.value_or(false);
}

// Does nothing when no customer display is set up, so callers need not check for one.
void showOnCustomerDisplay(const QString& line1, const QString& line2)
{
    if (const std::shared_ptr<ICustomerDiplay> display = SettingsController::shared().customerDisplay())
        display->showLines(line1, line2);
}

void logPaymentSelected(const Payment& payment)
{
    // A payment without type, name or amount is still logged, with an empty text in that place.
    const QString name = payment.paymentType && payment.paymentType->Name ? *payment.paymentType->Name : QString();
    const QString amount = payment.amount ? formatPlainAmount(*payment.amount) : QString();
    Util::logAnalyticsEvent(QStringLiteral("save_payment"), QStringLiteral("Payment"),
                            QStringLiteral("Payment selected: ") + name + QStringLiteral(" - ") + amount);
}

// Refunds from the cart are a right of some companies only.
bool refundsAllowed()
{
    // The name is upper-cased before the comparison, so its stored letter case does not matter.
    // Without store settings the name is empty and refunds are refused.
    const auto setup = SettingsController::shared().storeSetupSettings();
    const QString company = setup ? setup->clientName.toUpper() : QString();
    return company == QLatin1String("ORMELIN") || company == QLatin1String("DEFAULT");
}

}

void ShoppingCartViewController::buttonPayment_Click()
{
    checkBeforePayment();
}

// ---- Negative total and health insurance --------------------------------------------------------

void ShoppingCartViewController::checkBeforePayment()
{
    // First link of the chain. Each path either returns after a refusal, moves on to
    // checkDocumentType, or leaves a question or a request open whose answer moves on.
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    if (cart->netValue < 0 && !cart->cartItems.isEmpty()) {
        // Returned goods carry no distributed discount; a discount that takes the total below
        // zero is refused.
        double distributed = 0;
        for (const auto& row : cart->cartItems)
            distributed += row ? row->DistributedDiscount : 0;
        // A return of -20.00 with no distributed shares goes on towards the refund question; the
        // same total with shares adding up to 1.50 stops here.
        if (distributed != 0) {
            Util::showAutoDismissAlert(this, localized(QStringLiteral("The purchase amount can not be negative.")), 1.5);
            return;
        }
    }

    // One row with a fiscal expense type is enough to bring up the health insurance steps; a sale
    // without such a row goes straight to the document checks.
    const bool hasFiscalExpense = std::any_of(cart->cartItems.cbegin(), cart->cartItems.cend(),
                                              [](const auto& row) { return row && row->fiscalExpenseTypeId; });
    if (!hasFiscalExpense) {
        checkDocumentType();
        return;
    }
    const std::optional<QString> code = StateController::shared().contactFiscalCodeForTransaction;
    if (isFilled(code)) {
        // A customer whose kind is unknown counts as a private person, as for the invoice.
        if (isCompanyCustomer(cart->contact)) {
            checkDocumentType();
            return;
        }
        QPointer<ShoppingCartViewController> self(this);
        // The answer arrives through a callback, and the chain rests until then. The guarded
        // pointer drops an answer that comes after this screen was destroyed.
        StateController::shared().validateFiscalCodeCheckDigit(*code, [self](bool valid) {
            if (self)
                self->onFiscalCodeValidated(valid);
        });
        return;
    }
    // A known customer without a fiscal code passes without a question. The warning below is for a
    // sale that has neither code nor contact.
    if (cart->contact) {
        checkDocumentType();
        return;
    }
    showContinueAnywayAlert(localized(QStringLiteral("Warning")), localized(QStringLiteral("NoContactSelectedForHI")));
}

// A valid code leads to a yes or no question; an invalid one offers just to continue, which leaves
// the choice unset.
void ShoppingCartViewController::onFiscalCodeValidated(bool valid)
{
    if (valid)
        askSendToHealthInsurance(localized(QStringLiteral("Information")),
                                 localized(QStringLiteral("Do you want to send the receipt to Health Insurance?")));
    else
        showContinueAnywayAlert(localized(QStringLiteral("Warning")), localized(QStringLiteral("NoFiscalCodeValidForHI")));
}

// Both answers continue the payment: No means that the receipt is not sent, not that the sale is
// stopped.
void ShoppingCartViewController::askSendToHealthInsurance(const QString& title, const QString& message)
{
    auto* question = new AlertController(title, message);
    QPointer<ShoppingCartViewController> self(this);
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->setHealthInsuranceChoice(true);
    });
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        if (self)
            self->setHealthInsuranceChoice(false);
    });
    present(question, true);
}

void ShoppingCartViewController::showContinueAnywayAlert(const QString& title, const QString& message)
{
    auto* warning = new AlertController(title, message);
    QPointer<ShoppingCartViewController> self(this);
    warning->addAction(localized(QStringLiteral("Continue anyway")), AlertAction::Style::Default, [self] {
        if (self)
            self->setHealthInsuranceChoice(std::nullopt);
    });
    // No handler: the chain ends here, the cart stays as it is, and the next press of the pay
    // button starts from the first check.
    warning->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(warning, true);
}

void ShoppingCartViewController::setHealthInsuranceChoice(std::optional<bool> choice)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    // Written before the next step because the lottery check reads it: a choice of true refuses a
    // lottery code, while false and unset let it pass.
    cart->allowSendToHealthInsurance = choice;
    checkDocumentType();
}

// ---- Lottery code, invoice customer, repricing -------------------------------------------------

void ShoppingCartViewController::checkDocumentType()
{
    StateController& state = StateController::shared();
    // A refused lottery code ends the chain before the document is looked at. With the lottery
    // disabled, a code that is still stored is not checked.
    if (state.isLotteryEnabled() && isFilled(state.lotteryCode) && !checkLotteryBeforePayment())
        return;
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    shoppingCart = cart;
    fiscalCode = state.contactFiscalCodeForTransaction;

    // The customer checks below apply to document type 1 alone; with another value the sale goes
    // directly to pricing.
    if (SettingsController::shared().integer(SettingsController::Keys::fiscalDocumentType) != 1) {
        priceThenStartReceiptPayment();
        return;
    }
    const std::shared_ptr<Contact> contact = cart->contact;
    if (!contact) {
        showContactActionAlert(Util::kAppTitle, localized(QStringLiteral("Please select a contact.")),
                               QStringLiteral("select"));
        return;
    }
    // Comes after the null check and before the destination code, so the user is sent to mend the
    // basic invoice data first.
    if (!contact->hasInvoiceData()) {
        showContactActionAlert(Util::kAppTitle,
                               localized(QStringLiteral("The selected contact is missing info required for "
                                                        "invoicing.\nPlease edit it.")),
                               QStringLiteral("edit"));
        return;
    }
    // Private persons need no destination code, nor does a contact whose kind is unknown. A
    // company without one gets a choice between editing the contact and going on.
    if (!isCompanyCustomer(contact) || isFilled(contact->EIDestinationCode)) {
        priceThenStartReceiptPayment();
        return;
    }
    QPointer<ShoppingCartViewController> self(this);
    present(cartscreen::destinationCodeMissingAlert(
                [self] {
                    if (self)
                        self->editContact();
                },
                [self] {
                    if (self)
                        self->continueWithoutDestinationCode();
                }),
            true);
}

void ShoppingCartViewController::continueWithoutDestinationCode()
{
    priceThenStartReceiptPayment();
}

void ShoppingCartViewController::priceThenStartReceiptPayment()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    // Prices that are still current are used as they stand, which saves a second run of the
    // engine.
    if (cart->isRecalculated) {
        startReceiptPayment();
        return;
    }
    // A sale is paid only at the prices the engine gave it: a cart it could not price opens
    // no payment screen.
    QPointer<ShoppingCartViewController> self(this);
    // The callback holds the cart itself, so the flag it tests belongs to the sale that was sent
    // for pricing, even if the current cart has changed meanwhile.
    recalculateSale([self, cart] {
        if (!self)
            return;
        // Done before the flag is tested, so the totals on screen are refreshed after a failed
        // pricing too.
        self->refreshTotals();
        if (!cart->isRecalculated) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        self->startReceiptPayment();
    });
}

void ShoppingCartViewController::startReceiptPayment()
{
    // A starting value for the signal in preparePayment; openPaymentScreens sets the type again
    // from the voucher sale, if there is one.
    ticketType = TicketType::Receipt;
    preparePayment();
}

// ---- Voucher sale and gift cards -----------------------------------------------------------------

void ShoppingCartViewController::preparePayment()
{
    // Stops a second press while the voucher generators are loading, which would otherwise open
    // the payment screens twice.
    if (isOpeningPayment)
        return;
    emit paymentPreparationRequested(ticketType);
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    if (cart->voucherSaleStyleId) {
        const qint64 style = *cart->voucherSaleStyleId;
        // The voucher details hold only while a row of their style is in the cart. If they name
        // style 12 and the last row of style 12 was removed, they are dropped.
        const bool stillSold = std::any_of(cart->cartItems.cbegin(), cart->cartItems.cend(), [style](const auto& row) {
            return row && row->barcodeInfo && row->barcodeInfo->StyleId == style;
        });
        if (!stillSold) {
            // The three are cleared together: a ticket type left behind would be picked up by
            // openPaymentScreens for an ordinary sale.
            cart->voucherSaleTicketType.reset();
            cart->voucherSaleStyleId.reset();
            cart->voucherSaleAmount.reset();
        }
    }
    if (!cart->cartItems.isEmpty()) {
        // Set before the request goes out, so it also holds if the callback runs at once;
        // voucherGeneratorsLoaded takes it back.
        isOpeningPayment = true;
        QPointer<ShoppingCartViewController> self(this);
        StateController::shared().loadVoucherGenerators(
            [self, cart](std::optional<QList<std::shared_ptr<VoucherGenerators>>> generators) {
                if (self)
                    self->voucherGeneratorsLoaded(std::move(generators), cart);
            });
        return;
    }
    // Reached with an empty cart. Payment then opens only for a voucher ticket type that was set
    // without a style, as one with a style was cleared above.
    if (cart->voucherSaleTicketType)
        openPaymentScreens();
}

void ShoppingCartViewController::voucherGeneratorsLoaded(std::optional<QList<std::shared_ptr<VoucherGenerators>>> generators,
                                                         std::shared_ptr<ShoppingCart> keptCart)
{
    // Released ahead of every return below; otherwise a dropped or failed answer would leave the
    // pay button dead.
    isOpeningPayment = false;
    // An answer for a sale that was replaced, or that comes after the user left the cart,
    // opens nothing.
    const NavigationController* navigation = navigationController();
    if (!keptCart || keptCart != currentCart() || !navigation || navigation->topViewController() != this)
        return;
    // No list means that loading failed. An empty list is a proper answer: there are no gift card
    // styles and the sale goes on.
    if (!generators) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    QSet<qint64> giftCardStyles;
    for (const auto& generator : *generators) {
        // Generators with no style, or with a style id below 1, name no product and are left out
        // of the comparison.
        if (generator && generator->styleId && *generator->styleId >= 1)
            giftCardStyles.insert(*generator->styleId);
    }
    if (keptCart->mixesGiftCardsAndProducts(giftCardStyles)) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("SellGiftCardWithProductsNotAllowed")));
        return;
    }
    openPaymentScreens();
}

// ---- The payment screens --------------------------------------------------------------------------

void ShoppingCartViewController::openPaymentScreens()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    ticketType = cart->voucherSaleTicketType.value_or(TicketType::Receipt);

    // A row with quantity 0 counts for neither side. Quantities 2 and -1 set both flags and are
    // refused further down, whatever the total is.
    const bool anyPositive = std::any_of(cart->cartItems.cbegin(), cart->cartItems.cend(),
                                         [](const auto& row) { return row && row->Quantity > 0; });
    const bool anyNegative = std::any_of(cart->cartItems.cbegin(), cart->cartItems.cend(),
                                         [](const auto& row) { return row && row->Quantity < 0; });
    const auto setup = SettingsController::shared().storeSetupSettings();
    if (setup && setup->posSalesContactRequired && !cart->contact) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("ContactRequiredToFinalizeSale")));
        return;
    }
    if (anyPositive && anyNegative) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("MixedTransactionNotAllowed")));
        return;
    }

    const auto [line1, line2] = cart->totalDisplayLines();
    // Rounded before it is compared with zero: a remainder such as 0.004 takes the zero path
    // instead of asking for a payment of less than a cent.
    const double total = roundToCents(cart->netValue);

    if (total < 0) {
        // Mixed rows were refused above, so a positive row here means a cart of sold goods alone
        // whose total fell below zero. That is no refund.
        if (anyPositive) {
            Util::showNotAllowedAlert(this, localized(QStringLiteral("NegativeReceipt")));
            return;
        }
        auto* question = new AlertController(Util::kAppTitle, localized(QStringLiteral("CreditNote")));
        QPointer<ShoppingCartViewController> self(this);
        // The display lines are copied under their own names because C++17 does not let a lambda
        // capture structured bindings directly.
        question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                            [self, line1 = line1, line2 = line2] {
                                if (self)
                                    self->openRefundPayment(line1, line2);
                            });
        question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
        present(question, true);
        return;
    }

    NavigationController* navigation = navigationController();
    if (!navigation)
        return;

    if (total == 0) {
        // Nothing to take: the summary alone, with one cash payment of 0 to print the receipt.
        const std::shared_ptr<PaymentType> cash = cashPaymentTypeOrAlert();
        if (!cash)
            return;
        ViewController* summary = makePaymentSummary(total);
        if (!summary)
            return;
        const std::shared_ptr<Payment> payment = Payment::initWithPaymentType(cash, 0);
        summary->setProperty("payments", QVariant::fromValue(QList<std::shared_ptr<Payment>>{payment}));
        rememberVoucherCheckout(summary);
        navigation->pushViewController(summary, true);
        logPaymentSelected(*payment);
        showOnCustomerDisplay(line1, line2);
        return;
    }

    // A held sale whose cart the staff freed: its payments come back, the rest to pay.
    if (openKeptPayments(total)) {
        // The kept payments have opened their own way to pay, so the new screens below must not be
        // added on top.
        showOnCustomerDisplay(line1, line2);
        return;
    }
    // Both screens are built before either is pushed. If one is missing the other is deleted, as
    // no navigation stack owns it yet; deleting a null pointer does nothing.
    ViewController* summary = makePaymentSummary(total);
    ViewController* entry = instantiateScreen(QStringLiteral("newPaymentViewController"));
    if (!summary || !entry) {
        qWarning() << "The payment screens are not available";
        delete summary;
        delete entry;
        return;
    }
    // The entry screen reports to the summary and the summary to this cart. The entry starts with
    // the summary's payments and the whole total still to pay.
    entry->setProperty("delegate", QVariant::fromValue<QObject*>(summary));
    entry->setProperty("payments", summary->property("payments"));
    entry->setProperty("remainingValueToPay", total);
    entry->setProperty("ticketType", int(ticketType));
    if (cart->contact)
        entry->setProperty("contactId", cart->contact->ContactId);
    rememberVoucherCheckout(summary);
    // The summary goes in first and without animation, so it lies beneath the entry screen and is
    // what the user finds on going back.
    navigation->pushViewController(summary, false);
    navigation->pushViewController(entry, true);
    showOnCustomerDisplay(line1, line2);
}

void ShoppingCartViewController::openRefundPayment(const QString& displayLine1, const QString& displayLine2)
{
    // Checked after the user has confirmed the credit note, so a company without the right sees
    // the question first and then the refusal.
    if (!refundsAllowed()) {
        Util::showAutoDismissAlert(this, localized(QStringLiteral("RefundNotAllowed")), 1.0);
        return;
    }
    // Read anew, since the cart or the navigation may have changed while the question was open.
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    NavigationController* navigation = navigationController();
    if (!cart || !navigation)
        return;
    const std::shared_ptr<PaymentType> cash = cashPaymentTypeOrAlert();
    if (!cash)
        return;
    // Paid back in cash: the negative total as a positive amount.
    const double refund = -roundToCents(cart->netValue);
    // Must precede makePaymentSummary, which copies the ticket type into the screen.
    ticketType = TicketType::Refund;
    ViewController* summary = makePaymentSummary(refund);
    if (!summary)
        return;
    const std::shared_ptr<Payment> payment = Payment::initWithPaymentType(cash, refund);
    summary->setProperty("payments", QVariant::fromValue(QList<std::shared_ptr<Payment>>{payment}));
    navigation->pushViewController(summary, true);
    logPaymentSelected(*payment);
    showOnCustomerDisplay(displayLine1, displayLine2);
}

// Builds the summary without showing it; the caller owns it until it is pushed. The ticket type
// has to be set beforehand. When the screen cannot be created the result is null and the user sees
// no alert.
ViewController* ShoppingCartViewController::makePaymentSummary(double total)
{
    ViewController* summary = instantiateScreen(QStringLiteral("paymentViewController"));
    if (!summary) {
        qWarning() << "The payment screen is not available";
        return nullptr;
    }
    summary->setProperty("totalValueToPay", total);
    // Stored expressly as a QObject pointer, the type under which the property is passed for both
    // screens.
    summary->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    summary->setProperty("ticketType", int(ticketType));
    summary->setProperty("receiptType", int(ReceiptType::ShoppingCart));
    return summary;
}

// Returns the first type with the code CASH. On null the user has already been alerted, so callers
// simply return.
std::shared_ptr<PaymentType> ShoppingCartViewController::cashPaymentTypeOrAlert()
{
    for (const auto& type : StateController::shared()._paymentType) {
        if (type && type->Code == QLatin1String("CASH"))
            return type;
    }
    // The payment types come from the back office: without cash among them the list was not
    // read, and no payment screen opens without its payment.
    NetworkController::showNoConnectionAlert(this);
    return nullptr;
}
