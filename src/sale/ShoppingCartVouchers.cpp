// Vouchers at the cart: a decoded discount voucher checked and attached to the sale, a scanned
// gift card activated (sold) on the spot, and a new voucher of a generator sold from the add
// button of an empty cart.
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCartScreenParts.h"

#include "sale/CartImages.h"
#include "sale/ShoppingCart.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/Transforms.h"
#include "records/VoucherRecords.h"
#include "ui/ScreenHelpers.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

using cartscreen::currentCart;
using cartscreen::localizedFormat;

namespace {
// Tags stored on the dialog fields so that the handlers can find them again. They start at 1
// because a field without a tag reads as 0 and so matches neither.
constexpr int codeFieldTag = 1;
constexpr int amountFieldTag = 2;

// Returns the first field of the dialog whose "tag" property equals the given tag, or null when
// the dialog is null or has no such field. Callers pass possibly empty dialog pointers and rely on
// this.
AlertTextField* fieldWithTag(const AlertController* dialog, int tag)
{
    if (!dialog)
        return nullptr;
    const QList<AlertTextField*> fields = dialog->textFields();
    for (AlertTextField* field : fields) {
        if (field->property("tag").toInt() == tag)
            return field;
    }
    return nullptr;
}

// A null field gives no amount, just as text that does not parse does, so callers need a single
// check for both.
std::optional<double> typedAmount(const AlertTextField* field)
{
    return field ? AmountTransform::parseNumberText(field->text()) : std::nullopt;
}

// The amount a voucher is sold for: a typed number of at least a cent. Nothing or less would
// turn the sale into a payout.
std::optional<double> activationAmount(const AlertTextField* field)
{
    const std::optional<double> amount = typedAmount(field);
    // The rounded value is what gets compared: 0.004 rounds to 0.00 and is refused, while 0.01
    // passes. The negated form also refuses a NaN, which a plain "<= 0" would let through. The
    // amount handed back is the typed one, not the rounded one.
    if (!amount || !(roundToCents(*amount) > 0))
        return std::nullopt;
    return amount;
}

// A field of the activation dialogs: its tag, numbers keyboard, no placeholder, a grey label on
// its right.
void configureActivationField(AlertTextField* field, int tag, const QString& rightLabel)
{
    // fieldWithTag and textFieldDidChange both look this property up, so a field configured
    // without it would be ignored by the checks.
    field->setProperty("tag", tag);
    field->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
    // Clears any placeholder, so a caller that wants one has to set it after this call.
    field->setPlaceholderText(QString());
    Util::configurePromptTextField(field)->setText(localized(rightLabel));
}

// The refusal of a voucher's state: its code (or its generator's name) in the text.
QString stateRefusal(const VoucherInfo& voucher)
{
    // A voucher that came without a status is refused with a text of its own; the switch below
    // needs a value to read.
    if (!voucher.status)
        return localized(QStringLiteral("Invalid voucher state"));
    switch (*voucher.status) {
    case VoucherStatus::Inactive:
        return localizedFormat(QStringLiteral("VoucherInactive"), voucher.voucherCode);
    case VoucherStatus::ValidityNotStarted:
        return localizedFormat(QStringLiteral("VoucherValidityNotStarted"), voucher.voucherCode);
    case VoucherStatus::Used:
        return localizedFormat(QStringLiteral("VoucherUsed"), voucher.voucherCode);
    case VoucherStatus::Expired:
        return localizedFormat(QStringLiteral("VoucherExpired"), voucher.voucherCode);
    case VoucherStatus::MaxUseCountExceeded:
        return localizedFormat(QStringLiteral("VoucherMaxUsed"), voucher.voucherCode);
    case VoucherStatus::Disabled:
        // Here the text names the generator and not the code; a voucher without a generator leaves
        // the name blank.
        return localizedFormat(QStringLiteral("VoucherDisabled"),
                               voucher.generator ? voucher.generator->voucherGeneratorName : QString());
    // An active voucher has no refusal, so the text returned is empty. validateDiscountVoucher
    // asks for a text when the status is anything but Active.
    case VoucherStatus::Active:
        break;
    }
    return {};
}

// A voucher without a generator does not count as a gift card. In handleVoucherResult it then goes
// down the discount path, where validateDiscountVoucher refuses it.
bool isGiftCard(const VoucherInfo& voucher)
{
    return voucher.generator && voucher.generator->voucherType == VoucherType::FIN;
}
}

// ---- A decoded voucher ----------------------------------------------------------------------------

void ShoppingCartViewController::handleVoucherResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code)
{
    // A missing result and a result without a voucher end the same way; the result's own message
    // is passed on when there is one.
    const std::shared_ptr<VoucherInfo> voucher = result ? result->voucher : nullptr;
    if (!voucher) {
        showNotFound(result ? result->resultMessage : std::nullopt, QStringLiteral("Voucher not found!"));
        return;
    }
    // Gift cards branch off before the discount checks and are never added to the cart's vouchers:
    // an inactive one leads to the activation dialog, and any other state to an alert. A missing
    // status equals neither Active nor Inactive, so it ends in the "GiftCardNonActivable" text.
    if (isGiftCard(*voucher)) {
        popScreenAboveCart();
        if (voucher->status == VoucherStatus::Active)
            Util::showAlert(this, localized(QStringLiteral("GiftCardAlreadyActive")), Util::kAppTitle);
        else if (voucher->status == VoucherStatus::Inactive)
            askGiftCardActivation(voucher, code);
        else
            Util::showAlert(this, localized(QStringLiteral("GiftCardNonActivable")), Util::kAppTitle);
        return;
    }
    // On a refusal the validation has already closed the screen above and shown the reason, so
    // nothing is left to do here.
    if (!validateDiscountVoucher(voucher))
        return;
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    // Appended after the validation, because the duplicate check compares codes with this very
    // list: a voucher added earlier would find itself and be refused.
    cart->vouchersInfo.append(voucher);
    QPointer<ShoppingCartViewController> self(this);
    // The recalculation answers through a callback, so the screen is held weakly and may be gone
    // by then, while the cart is captured as a shared pointer and stays alive until the answer has
    // been read.
    cart->recalculate([self, cart] {
        if (!self)
            return;
        // Result code 1 is taken as the voucher being refused: the alert is shown, and the totals
        // and the screen above stay as they are. Other codes, or no response at all, go on to the
        // refresh.
        if (cart->lastPromoEngineResponse && cart->lastPromoEngineResponse->resultCode == 1) {
            Util::showAlert(self, localized(QStringLiteral("Voucher could not be applied.")), Util::kAppTitle);
            return;
        }
        self->refreshTotals();
        self->popScreenAboveCart();
    });
}

// Returns true when the voucher may join the cart. Otherwise it closes the screen above the cart,
// shows the first refusal that applies and returns false. Without a cart the checks against its
// contents are skipped, and the caller stops on the missing cart itself.
bool ShoppingCartViewController::validateDiscountVoucher(std::shared_ptr<VoucherInfo> voucher)
{
    if (!voucher)
        return false;
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    const std::shared_ptr<VoucherGenerator> generator = voucher->generator;
    QString refusal;
    // The order of the tests decides which text the operator sees: state first, then kind, then
    // how the voucher combines with what the cart already holds. An expired gift card would be
    // reported as expired, not as the wrong kind.
    if (voucher->status != VoucherStatus::Active) {
        refusal = stateRefusal(*voucher);
    } else if (!generator || generator->voucherType != VoucherType::DSC) {
        refusal = localized(QStringLiteral("VoucherNonDISC"));
    } else if (!generator->cumulative && cart && cart->effects && !cart->effects->isEmpty()) {
        // A non-cumulative voucher cannot join a cart that already has effects; with an empty or
        // missing effects list it goes on to the next tests.
        refusal = localized(QStringLiteral("VoucherNonCumulativeCannotBeUsed"));
    } else if (cart && std::any_of(cart->vouchersInfo.cbegin(), cart->vouchersInfo.cend(), [](const auto& present) {
                   // The reverse case: a non-cumulative voucher already in the cart blocks any
                   // further one, cumulative or not. A voucher present without a generator counts
                   // as non-cumulative.
                   return present && (!present->generator || !present->generator->cumulative);
               })) {
        refusal = localized(QStringLiteral("VoucherNonCumulativeAlreadyPresent"));
    } else if (cart && std::any_of(cart->vouchersInfo.cbegin(), cart->vouchersInfo.cend(), [&voucher](const auto& present) {
                   // Reached when the vouchers present are all cumulative. Scanning a cumulative
                   // voucher twice therefore gives "VoucherAlreadyExists", while a second scan of
                   // a non-cumulative one is stopped by an earlier test.
                   return present && present->voucherCode == voucher->voucherCode;
               })) {
        refusal = localized(QStringLiteral("VoucherAlreadyExists"));
    } else {
        return true;
    }
    popScreenAboveCart();
    Util::showAlert(this, refusal, Util::kAppTitle);
    return false;
}

// ---- Activating a gift card -------------------------------------------------------------------------

void ShoppingCartViewController::askGiftCardActivation(std::shared_ptr<VoucherInfo> voucher, const QString& code)
{
    auto* dialog = new AlertController(localized(QStringLiteral("Gift Card inactive")),
                                       localized(QStringLiteral("Do you want to activate it?")));
    // Kept in the member because textFieldDidChange and activateGiftCard read the fields and the
    // Activate button through it, not through a captured pointer.
    alert = dialog;
    QPointer<ShoppingCartViewController> self(this);
    const auto validate = [self](AlertTextField* field) {
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->textFieldDidChange(field);
        });
    };
    dialog->addTextField([code, validate](AlertTextField* field) {
        // The text is set before the change handler is attached at the end, so filling in the
        // scanned code does not run the check. Being read-only, the field also tells
        // textFieldDidChange that no code has to be typed.
        field->setText(code);
        field->setReadOnly(true);
        configureActivationField(field, codeFieldTag, QStringLiteral("Barcode"));
        validate(field);
    });
    dialog->addTextField([validate](AlertTextField* field) {
        field->setText(QStringLiteral("0.00"));
        configureActivationField(field, amountFieldTag, QStringLiteral("Amount"));
        validate(field);
    });
    // Must be the first action added: textFieldDidChange takes the first action of the dialog as
    // the button to enable or disable.
    AlertAction* activate = dialog->addAction(localized(QStringLiteral("Activate")), AlertAction::Style::Default,
                                              [self, voucher] {
                                                  if (self)
                                                      self->activateGiftCard(voucher);
                                              });
    // Not for the 0.00 it shows: a card is sold for an amount typed.
    activate->setEnabled(false);
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    // The dialog is captured as a guarded pointer, since it may be closed before the callback
    // runs; fieldWithTag then returns null and nothing is focused. Selecting the whole text lets
    // the first key typed replace the 0.00.
    present(dialog, true, [dialog = QPointer<AlertController>(dialog)] {
        if (AlertTextField* amount = fieldWithTag(dialog, amountFieldTag)) {
            amount->setFocus(Qt::OtherFocusReason);
            amount->selectAll();
        }
    });
}

// Shared by both activation dialogs and run on each change of either field. It enables Activate
// when the amount is at least a cent and, if the code is to be typed, the code is not empty. Both
// branches test both fields, so the order in which they are filled does not matter.
void ShoppingCartViewController::textFieldDidChange(AlertTextField* field)
{
    AlertAction* activate = alert && !alert->actions().isEmpty() ? alert->actions().first() : nullptr;
    AlertTextField* codeField = fieldWithTag(alert, codeFieldTag);
    AlertTextField* amountField = fieldWithTag(alert, amountFieldTag);
    if (!activate || !field)
        return;
    // True when the code field can be edited, whether or not anything has been entered yet. In the
    // gift card dialog the field is read-only, so the amount alone decides.
    const bool codeTyped = codeField && !codeField->isReadOnly();
    const int tag = field->property("tag").toInt();
    if (tag == codeFieldTag) {
        if (!codeTyped)
            return;
        activate->setEnabled(false);
        // The amount must be one too: the activation needs it.
        activate->setEnabled(!codeField->text().isEmpty() && activationAmount(amountField).has_value());
        return;
    }
    if (tag != amountFieldTag)
        return;
    // Disabled first, so that each early return below leaves the button off: an empty text, one
    // that is no number, or 0.00.
    activate->setEnabled(false);
    if (field->text().isEmpty())
        return;
    // At most two decimals are kept. The text is written back only when the cut changed it, and
    // the amount is then read again from the field, so the check sees what the operator sees.
    const QString kept = limitDecimals(field->text(), 2);
    if (kept != field->text())
        field->setText(kept);
    if (!activationAmount(field))
        return;
    // With an amount of 10.00, a typed-code dialog stays disabled while the code is empty; a
    // read-only code field never holds the button back.
    activate->setEnabled(!(codeTyped && codeField->text().isEmpty()));
}

void ShoppingCartViewController::activateGiftCard(std::shared_ptr<VoucherInfo> voucher)
{
    const AlertTextField* codeField = fieldWithTag(alert, codeFieldTag);
    const QString code = codeField ? codeField->text() : QString();
    // The amount is checked again here and not taken on the strength of the enabled button;
    // without a valid one nothing is sold.
    const std::optional<double> amount = activationAmount(fieldWithTag(alert, amountFieldTag));
    if (!amount)
        return;
    sellGiftCard(std::move(voucher), code, *amount);
}

// Common end of both ways to sell an existing gift card: the scanned one and the one whose code
// was typed. It records the voucher to activate, turns the cart into a sale of that amount and
// starts the payment.
void ShoppingCartViewController::sellGiftCard(std::shared_ptr<VoucherInfo> voucher, const QString& code, double amount)
{
    // A voucher passed in is shared, not copied, so the code, amount and action set below change
    // the caller's object too. Without one, a blank record is filled instead.
    financialVoucherToActivate = voucher ? voucher : std::make_shared<VoucherInfo>();
    financialVoucherToActivate->voucherCode = code;
    financialVoucherToActivate->amount = amount;
    financialVoucherToActivate->voucherAction = VoucherStates::Creation;
    sellVoucherWithoutRows(amount, TicketType::FinancialVoucher);
    // The ticket type is set in the callback, right before the payment is prepared, and not while
    // the payment types are still loading. Capturing this works because the callback runs after
    // the check that the screen still exists.
    loadPaymentTypesThenPrepare([this] { ticketType = TicketType::FinancialVoucher; });
}

// Sets the totals by hand, since there are no rows to add them up from: for 25.00, gross and net
// are both 25.00 and the discount 0. The cart also records the kind of ticket and the amount of
// the voucher sale.
void ShoppingCartViewController::sellVoucherWithoutRows(double amount, TicketType type)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart)
        return;
    cart->grossValue = amount;
    cart->discountValue = 0;
    cart->netValue = amount;
    cart->voucherSaleTicketType = type;
    // Cleared because this sale has no product behind it; a style left from an earlier multi-use
    // voucher sale would otherwise remain on the cart.
    cart->voucherSaleStyleId.reset();
    cart->voucherSaleAmount = amount;
}

void ShoppingCartViewController::loadPaymentTypesThenPrepare(std::function<void()> beforePreparing)
{
    // The payment types are read again before every voucher payment; the payment goes on
    // with those already known when the reload fails.
    QPointer<ShoppingCartViewController> self(this);
    StateController::shared().loadPaymentTypes([self, beforePreparing = std::move(beforePreparing)](bool) {
        if (!self)
            return;
        // An empty function is allowed and simply skipped. Callers may capture this in it, as it
        // is called after the check on the screen and never when the screen is gone.
        if (beforePreparing)
            beforePreparing();
        self->preparePayment();
    });
}

// ---- Selling a voucher of a generator -------------------------------------------------------------

void ShoppingCartViewController::btAddNewItem_Click()
{
    showAddItemChoice();
}

void ShoppingCartViewController::showAddItemChoice()
{
    QPointer<ShoppingCartViewController> self(this);
    // Builds the dialog from a ready list, so it serves both the direct call and the answer of the
    // load. It captures just the guarded screen pointer, which lets it be copied into the later
    // callback.
    const auto showChoice = [self](const QList<std::shared_ptr<VoucherGenerators>>& generators) {
        if (!self)
            return;
        auto* choice = new AlertController(self->title(), localized(QStringLiteral("Add")));
        AlertAction* product = choice->addAction(localized(QStringLiteral("Product")), AlertAction::Style::Default, [self] {
            if (self)
                self->openCatalogue();
        });
        product->setImage(cartimages::defaultProduct50());
        // The entries are used without a null check here; the filter below drops null generators
        // before the list is passed in.
        for (const auto& generator : generators) {
            AlertAction* voucher = choice->addAction(generator->name, AlertAction::Style::Default, [self, generator] {
                if (self)
                    self->askVoucherActivation(generator);
            });
            voucher->setImage(cartimages::gift());
        }
        choice->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
        self->present(choice, true);
    };
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    // A cart that already has rows is offered products alone, and the generators are not even
    // loaded.
    if (cart && !cart->cartItems.isEmpty()) {
        showChoice({});
        return;
    }
    StateController::shared().loadVoucherGenerators(
        [showChoice](std::optional<QList<std::shared_ptr<VoucherGenerators>>> generators) {
            QList<std::shared_ptr<VoucherGenerators>> visible;
            // A failed load arrives as no list and is treated as an empty one, so the dialog still
            // opens with the product choice. A generator whose visibility is not set counts as
            // hidden.
            for (const auto& generator : generators.value_or(QList<std::shared_ptr<VoucherGenerators>>())) {
                if (generator && generator->isPOSVisible.value_or(false))
                    visible.append(generator);
            }
            showChoice(visible);
        });
}

void ShoppingCartViewController::openCatalogue()
{
    ViewController* catalogue = instantiateScreen(QStringLiteral("productViewFamilyUserControl"));
    if (!catalogue)
        return;
    // Both properties are set before the screen is pushed, so they are in place when it appears.
    // The delegate is stored as a plain QObject pointer, the type under which it has to be read
    // back.
    catalogue->setProperty("isSlideButtonEnabled", false);
    catalogue->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    pushScreen(catalogue);
}

// Asks for the amount and, depending on the generator's assignment mode, for the code. Unlike the
// gift card dialog, the amount starts empty.
void ShoppingCartViewController::askVoucherActivation(std::shared_ptr<VoucherGenerators> generator)
{
    if (!generator)
        return;
    auto* dialog = new AlertController(generator->name, localized(QStringLiteral("ActivateVoucher")));
    alert = dialog;
    const QString mode = generator->codeAssignmentMode;
    const bool typed = mode == QLatin1String("OP");
    QPointer<ShoppingCartViewController> self(this);
    const auto validate = [self](AlertTextField* field) {
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->textFieldDidChange(field);
        });
    };
    dialog->addTextField([typed, mode, validate](AlertTextField* field) {
        configureActivationField(field, codeFieldTag, QStringLiteral("Barcode"));
        field->setReadOnly(!typed);
        // Set after configureActivationField, which clears the placeholder and would wipe this one
        // if it ran later.
        if (!typed)
            field->setPlaceholderText(localized(QStringLiteral("Autogenerated")));
        if (mode == QLatin1String("AU")) {
            // Mode "AU" also dims the field to half opacity. The field takes ownership of the
            // effect, so nothing has to delete it.
            auto* faded = new QGraphicsOpacityEffect(field);
            faded->setOpacity(0.5);
            field->setGraphicsEffect(faded);
        }
        validate(field);
    });
    dialog->addTextField([validate](AlertTextField* field) {
        configureActivationField(field, amountFieldTag, QStringLiteral("Amount"));
        validate(field);
    });
    AlertAction* activate = dialog->addAction(localized(QStringLiteral("Activate")), AlertAction::Style::Default,
                                              [self, generator] {
                                                  if (self)
                                                      self->activateGeneratorVoucher(generator);
                                              });
    // Both fields start without an amount or code entered, so the button waits for
    // textFieldDidChange to enable it.
    activate->setEnabled(false);
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(dialog, true, [typed, dialog = QPointer<AlertController>(dialog)] {
        // Focus goes to the first field the operator can fill in: the code when it is typed,
        // otherwise the amount.
        if (AlertTextField* first = fieldWithTag(dialog, typed ? codeFieldTag : amountFieldTag))
            first->setFocus(Qt::OtherFocusReason);
    });
}

// Takes one of three paths: a typed code is validated and sold as an existing gift card, an "ECN"
// generator adds a product row to the cart, and any other generator is sold as an amount without
// rows. Nothing starts without a cart and a valid amount.
void ShoppingCartViewController::activateGeneratorVoucher(std::shared_ptr<VoucherGenerators> generator)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!generator || !cart)
        return;
    const AlertTextField* codeField = fieldWithTag(alert, codeFieldTag);
    const AlertTextField* amountField = fieldWithTag(alert, amountFieldTag);
    const QString code = codeField ? codeField->text() : QString();
    const std::optional<double> amount = activationAmount(amountField);
    if (!amount)
        return;
    QPointer<ShoppingCartViewController> self(this);

    if (codeField && !codeField->isReadOnly()) {
        // The operator typed the code of an existing card.
        auto request = std::make_shared<ValidateVoucherRequest>();
        request->voucherCode = code;
        // The code and the amount are captured by value, because the dialog fields may be gone
        // when the answer arrives.
        StateController::shared().validateVoucher(request, [self, code, amount](std::shared_ptr<ValidateVoucherResponse> answer) {
            if (!self)
                return;
            const std::shared_ptr<VoucherInfo> voucher = answer ? answer->voucherInfo : nullptr;
            // No answer, an unknown code and a voucher that is no gift card all give the same
            // text. Of the gift cards, only an inactive one goes on to be sold.
            if (!voucher || !isGiftCard(*voucher)) {
                Util::showAlert(self, localized(QStringLiteral("Invalid voucher!")), Util::kAppTitle);
            } else if (voucher->status == VoucherStatus::Active) {
                Util::showAlert(self, localized(QStringLiteral("GiftCardAlreadyActive")), Util::kAppTitle);
            } else if (voucher->status == VoucherStatus::Inactive) {
                self->sellGiftCard(voucher, code, *amount);
            } else {
                Util::showAlert(self, localized(QStringLiteral("GiftCardNonActivable")), Util::kAppTitle);
            }
        });
        return;
    }

    const double value = *amount;
    if (generator->voucherType == QLatin1String("ECN")) {
        // A multi-use voucher is sold as a row of its product, at the typed amount.
        if (!generator->styleId)
            return;
        // Held weakly so that the product load does not keep a finished cart alive; if it is gone
        // when the answer comes, the sale stops with an alert.
        std::weak_ptr<ShoppingCart> sold = cart;
        StateController::shared().loadStyleInfoByStyleId(*generator->styleId, [self, sold, generator, value](std::optional<bool> found) {
            if (!self)
                return;
            // The answer has three outcomes: no value is reported as a missing connection, false
            // ends without a message, and true goes on to the product.
            if (!found) {
                NetworkController::showNoConnectionAlert(self);
                return;
            }
            if (!*found)
                return;
            const std::shared_ptr<WSBarcodeInfo> stored = StateController::shared()._barcodeInfo;
            const std::shared_ptr<ShoppingCart> cart = sold.lock();
            if (!stored || !cart) {
                NetworkController::showNoConnectionAlert(self);
                return;
            }
            // The record in the shared state is copied before its price is changed, so the typed
            // amount stays with this sale and does not alter the shared product.
            auto product = stored->copy();
            product->SalePrice = value;
            cart->addItem(product);
            // The sale details are set directly and not through sellVoucherWithoutRows, because
            // this cart has a real row and its totals come from the recalculation below.
            cart->voucherSaleTicketType = TicketType::MultiUseVoucher;
            cart->voucherSaleStyleId = product->StyleId;
            cart->voucherSaleAmount = value;
            self->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
            self->financialVoucherToCreate->voucherGeneratorCode = generator->code.value_or(QString());
            self->financialVoucherToCreate->amount = value;
            self->quantity.clear();
            self->snapshotQuantities();
            self->recalculateSale([self, cart] {
                const auto& reply = cart->lastPromoEngineResponse;
                // The reply must hold as many items as the cart has rows. A cart of one row
                // answered with none, or with no reply at all, stops here before any payment
                // starts.
                if (!reply || !reply->shoppingCart || reply->shoppingCart->items.size() != cart->cartItems.size()) {
                    NetworkController::showNoConnectionAlert(self);
                    return;
                }
                self->refreshTotals();
                StateController::shared().loadPaymentTypes([self, cart](bool loaded) {
                    // The cart may have been replaced while the payment types were loading.
                    // Comparing it with the current one keeps a late answer from opening a payment
                    // for another sale.
                    if (!self || cart != StateController::shared()._shoppingCart)
                        return;
                    // Stricter than loadPaymentTypesThenPrepare: here a failed reload stops the
                    // payment with an alert.
                    if (!loaded) {
                        NetworkController::showNoConnectionAlert(self);
                        return;
                    }
                    self->ticketType = TicketType::MultiUseVoucher;
                    self->preparePayment();
                });
            });
        });
        return;
    }

    // Any other kind has no product to sell it by: it is sold as a gift card is, its voucher
    // document the only one printed. A fiscal receipt would have no row: a total of nothing,
    // which no card payment closes and where cash comes back as change never given.
    financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
    financialVoucherToCreate->voucherGeneratorCode = generator->code.value_or(QString());
    financialVoucherToCreate->amount = value;
    sellVoucherWithoutRows(value, TicketType::FinancialVoucher);
    // The type is read back from the cart, where the line above has just set it to
    // FinancialVoucher. Receipt is the fallback if the value has been cleared by the time the
    // payment types arrive.
    loadPaymentTypesThenPrepare([this, cart] { ticketType = cart->voucherSaleTicketType.value_or(TicketType::Receipt); });
}
