// A decoded product joins the sale: its serial number, price or quantity asked first when the
// product needs them, then priced alone by the promotions engine, then appended to the cart,
// which is repriced whole. Products picked on the catalogue screens come in without entries.
#include "sale/ShoppingCartViewController.h"

#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/ProductRecords.h"
#include "records/Transforms.h"
#include "ui/ScreenHelpers.h"

#include <QLineEdit>

namespace {
// The fraction digits of the quantity dialog last opened, read by its validation.
int quantityFractionDigits = 0;

// Returns the action added first, or null for a missing or empty dialog. The two entry checks
// reach the Ok button through it, so Ok has to be added before Cancel.
AlertAction* firstAction(const AlertController* dialog)
{
    return dialog && !dialog->actions().isEmpty() ? dialog->actions().first() : nullptr;
}

AlertTextField* firstField(const AlertController* dialog)
{
    return dialog && !dialog->textFields().isEmpty() ? dialog->textFields().first() : nullptr;
}

// Adds its hints to those the field already has instead of replacing them.
void configureNumberField(AlertTextField* field)
{
    field->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
}
}

// The order of the tests decides which dialog opens. A serial number comes first, and a product
// that has one is then priced without being asked a price or quantity. A product needing a price
// is asked that first, and askPrice goes on to the quantity itself when the product has decimals.
void ShoppingCartViewController::addDecodedProduct(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source)
{
    if (!product)
        return;
    // The dialogs write serial number, price and quantity into this same shared object, so the
    // shared state sees those entries too.
    StateController::shared()._barcodeInfo = product;
    if (product->hasSerialNumber)
        askSerialNumber(product, source);
    else if (product->IsPriceChangeRequired.value_or(false))
        askPrice(product, source);
    else if (product->quantityDecimals() >= 1)
        askQuantity(product, product->quantityDecimals(), source);
    else
        priceProductAlone(product, source);
}

// ---- Entry dialogs ------------------------------------------------------------------------------------

void ShoppingCartViewController::askSerialNumber(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source)
{
    auto* dialog = new AlertController(localized(Util::kAppTitle), localized(QStringLiteral("InsertSN")));
    dialog->addTextField([](AlertTextField* field) { Util::configurePromptTextField(field); });
    QPointer<ShoppingCartViewController> self(this);
    dialog->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [self, dialog, product, source] {
        if (!self)
            return;
        const AlertTextField* field = firstField(dialog);
        const QString serial = field ? field->text().trimmed() : QString();
        // Blanks are trimmed first, so an entry of spaces counts as empty and a new dialog opens.
        // Pricing starts once there is some text.
        if (serial.isEmpty()) {
            self->askSerialNumber(product, source);
            return;
        }
        product->serialNumber = serial;
        self->priceProductAlone(product, source);
    });
    // Cancel drops the product before it is priced or added. If the code came from a screen pushed
    // above the cart, that screen is closed as well.
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self, source] {
        if (self && source == CodeEntrySource::pushedScreen)
            self->popScreenAboveCart();
    });
    present(dialog, true, [dialog = QPointer<AlertController>(dialog)] {
        if (AlertTextField* field = firstField(dialog))
            field->setFocus(Qt::OtherFocusReason);
    });
}

void ShoppingCartViewController::askPrice(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source)
{
    auto* dialog = new AlertController(product->Name, localized(QStringLiteral("InsertNewPrice")));
    // textChanged finds the Ok button through this member, so it is set before the field can
    // report a change.
    alertPriceChange = dialog;
    QPointer<ShoppingCartViewController> self(this);
    dialog->addTextField([self](AlertTextField* field) {
        configureNumberField(field);
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->textChanged(field);
        });
    });
    dialog->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, dialog, product, source] {
        if (!self)
            return;
        const AlertTextField* field = firstField(dialog);
        const QString text = field ? field->text() : QStringLiteral("0.00");
        // Ok stays disabled for text that does not parse or parses to 0, so the fallback to 0
        // matters mainly when there is no field to read.
        product->SalePrice = AmountTransform::parseNumberText(text).value_or(0);
        // A product with fraction digits, say 3, still needs its measured quantity, so the price
        // stays in the product while the second dialog is open.
        if (product->quantityDecimals() > 0)
            self->askQuantity(product, product->quantityDecimals(), source);
        else
            self->priceProductAlone(product, source);
    });
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(dialog, true, [self, dialog = QPointer<AlertController>(dialog)] {
        // The field is being edited from the start: Ok waits for a price.
        if (AlertTextField* field = firstField(dialog)) {
            field->setFocus(Qt::OtherFocusReason);
            if (self)
                self->textChanged(field);
        }
    });
}

// Disables Ok first and enables it again at the very end, so each early return leaves it disabled.
// Text that parses to 0 is refused as well: a price has to be a number other than zero.
void ShoppingCartViewController::textChanged(AlertTextField* field)
{
    AlertAction* ok = firstAction(alertPriceChange);
    if (!ok || !field)
        return;
    ok->setEnabled(false);
    const QString text = field->text();
    if (text.isEmpty() || !isValidAmountText(text))
        return;
    const std::optional<double> value = AmountTransform::parseNumberText(text);
    ok->setEnabled(value && *value != 0);
}

void ShoppingCartViewController::askQuantity(std::shared_ptr<WSBarcodeInfo> product, int fractionDigits,
                                             CodeEntrySource source)
{
    // quantityChanged receives just the field, so the digits allowed are left here for it. They
    // must be set before the dialog is shown and its text checked.
    quantityFractionDigits = fractionDigits;
    const QString one = formatGroupedAmount(fractionDigits, 1);
    auto* dialog = new AlertController(product->Name, localized(QStringLiteral("InsertNewQuantity")));
    alertChangeQuantity = dialog;
    QPointer<ShoppingCartViewController> self(this);
    dialog->addTextField([self, one](AlertTextField* field) {
        configureNumberField(field);
        // The text is set before the change handler is attached. The first check of this prefilled
        // 1 is made by the callback of present instead.
        field->setText(one);
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->quantityChanged(field);
        });
    });
    dialog->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, dialog, product, source, one] {
        if (!self)
            return;
        const AlertTextField* field = firstField(dialog);
        // The quantity is taken from the typed text, then from the prefilled text, and as a last
        // resort is 1.0, so the product goes on to pricing with a number in any case.
        std::optional<double> value = field ? AmountTransform::parseNumberText(field->text()) : std::nullopt;
        if (!value)
            value = AmountTransform::parseNumberText(one);
        product->quantity = value.value_or(1.0);
        self->priceProductAlone(product, source);
    });
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(dialog, true, [self, dialog = QPointer<AlertController>(dialog)] {
        if (AlertTextField* field = firstField(dialog)) {
            field->setFocus(Qt::OtherFocusReason);
            // With the prefilled 1 selected, the first key typed replaces it rather than adding
            // digits to it.
            field->selectAll();
            if (self)
                self->quantityChanged(field);
        }
    });
}

void ShoppingCartViewController::quantityChanged(AlertTextField* field)
{
    AlertAction* ok = firstAction(alertChangeQuantity);
    if (!ok || !field)
        return;
    ok->setEnabled(false);
    const QString text = field->text();
    ok->setEnabled(!text.isEmpty() && isValidDecimalText(text, quantityFractionDigits));
}

// ---- Pricing and appending ------------------------------------------------------------------------

void ShoppingCartViewController::priceProductAlone(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source)
{
    // The answer comes through a callback, by which time the screen may be gone; the guarded
    // pointer then lets the product drop without touching a deleted controller.
    QPointer<ShoppingCartViewController> self(this);
    // Whatever the engine answered for the product alone, it joins the sale.
    ShoppingCart::priceProductAlone(product, [self, product, source](std::shared_ptr<ShoppingCart>) {
        if (self)
            self->appendProductAndRecalculate(product, source);
    });
}

void ShoppingCartViewController::appendProductAndRecalculate(std::shared_ptr<WSBarcodeInfo> product,
                                                             CodeEntrySource source)
{
    // The cart is fetched now, not when the code was read, so the product joins whichever sale is
    // current after the dialogs and the pricing. With no cart it is dropped.
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!cart || !product)
        return;
    cart->addItem(product);
    recalculateSale([this, source] {
        if (source == CodeEntrySource::pushedScreen) {
            popScreenAboveCart();
            return;
        }
        // The snapshot is rebuilt from the repriced cart. takeQuantityIfChanged compares against
        // it, so stale entries would make rows look changed, or unchanged, wrongly.
        quantity.clear();
        snapshotQuantities();
        refreshTotals();
        // The field keeps what the wedge reader typed meanwhile: the next code.
        if (fakeTextField)
            fakeTextField->setFocus(Qt::OtherFocusReason);
    });
}

// ---- Catalogue picks --------------------------------------------------------------------------------

void ShoppingCartViewController::productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller)
{
    addPickedProduct(std::move(product), caller);
}

void ShoppingCartViewController::addPickedProduct(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller)
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!product || !cart || !mayChangeCart())
        return;
    // Refusals appear over the screen where the product was picked, or over the cart when no
    // caller is given.
    QWidget* messages = caller ? static_cast<QWidget*>(caller) : this;
    // A flag that is not set counts as not allowed.
    if (!product->IsPosSaleEnabled.value_or(false)) {
        Util::showAutoDismissAlert(messages, localized(QStringLiteral("Article cannot be sold in cash register.")), 2.0);
        return;
    }
    // Goods in stock are sold; goods out of stock only where the product allows it.
    const bool inStock = product->AvailableStockQuantity.value_or(0) > 0;
    // An unknown stock counts as 0. A stock of 3 is sold whatever the flag says; a stock of 0 or
    // none needs the flag to be set and true.
    if (!inStock && !product->IsOutOfStockSaleEnabled.value_or(false)) {
        Util::showAutoDismissAlert(
            messages, localized(QStringLiteral("Article is out of stock.Cannot be sold in cash register.")), 2.0);
        return;
    }
    // The cart gets its own copy, so the object held by the catalogue screen is not the one the
    // sale works on.
    cart->addItem(product->copy());
    QPointer<ViewController> shownOn(caller);
    QPointer<ShoppingCartViewController> self(this);
    // The message goes to the picking screen if it still exists, else to the cart screen, else
    // nowhere. No quantity snapshot is taken on this path; takeQuantityIfChanged fills in the
    // missing entries later.
    cart->recalculate([shownOn, self] {
        QWidget* where = shownOn ? static_cast<QWidget*>(shownOn.data()) : self.data();
        if (where)
            Util::showAutoDismissAlert(where, localized(QStringLiteral("Product added to the shopping cart.")), 0.5);
    });
}

QString ShoppingCartViewController::actionTitle() const
{
    return localized(QStringLiteral("Add to cart"));
}

bool ShoppingCartViewController::isBagButtonEnabled() const
{
    // openProductDetail turns this off before it pushes the detail screen.
    return bagButtonEnabled_;
}

// Counts rows, not pieces: a row of 5 and a returned row of -1 give 2. Empty pointers and rows
// with quantity 0 are left out, and without a cart the badge is 0.
int ShoppingCartViewController::badgeCount() const
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    int counted = 0;
    if (cart) {
        for (const auto& row : cart->cartItems) {
            if (row && row->Quantity != 0)
                ++counted;
        }
    }
    return counted;
}

bool ShoppingCartViewController::isActionEnabled() const
{
    return true;
}
