/*
 * Asks for a new unit price or a discount in an alert with three linked fields, and reports the
 * outcome to a PriceChangeDelegate. Typing in one field recalculates the other two from the item's
 * gross unit price, within the limit set by the item's discount cause. The writing_ flag separates
 * the dialog's own writes from the user's typing, and the Apply button is disabled while the typed
 * value cannot be used. Nothing changes on the item: Apply and Clear each build a
 * PriceChangeResult from it and pass that on.
 */
#include "sale/PriceChangeDialog.h"

#include "sale/CartMath.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>

#include <algorithm>

namespace {
const QString discountEffectCategory = QStringLiteral("PD%");

// A number as typed: an optional sign, digits and at most one point; no exponent, blank or
// comma. None for anything else.
std::optional<double> readNumber(const QString& text)
{
    // The parser is reached only by text that one of the two checks has accepted, so callers can
    // take a value as a cleanly typed number.
    if (!isValidAmountText(text) && !isValidDecimalText(text, int(text.size())))
        return std::nullopt;
    return AmountTransform::parseNumberText(text);
}

// Without a login the symbol is empty, and the labels and placeholders simply lack it.
QString currencySymbolOfLogin()
{
    const auto login = SettingsController::shared().userSettings();
    return login ? login->currencySymbol() : QString();
}
}

// A null item is replaced by a default one, so the rest of the class uses item without checking
// it.
PriceChangeDialog::PriceChangeDialog(std::shared_ptr<PriceChangeItem> changedItem, PriceChangeDelegate* receiver)
    : item(changedItem ? std::move(changedItem) : std::make_shared<PriceChangeItem>())
    , delegate(receiver)
{
    alert = new AlertController(localized(QStringLiteral("Change price or discount")),
                                item->name + QLatin1Char('\n') + item->code);
    // The alert owns the dialog: its actions can use the dialog for as long as it is shown.
    setParent(alert);

    const QString symbol = currencySymbolOfLogin();
    // The item holds its discount for the whole row, while the dialog works per piece. With a row
    // discount of 20, a quantity of 2 and a gross unit price of 50, the unit discount is 10, 50 /
    // 10 is 5, and 100 / 5 gives 20 %.
    const double unitDiscount = cartmath::quotient(item->discountValue, item->quantity);
    const double percentage =
        unitDiscount > 0 ? cartmath::quotient(100, cartmath::quotient(item->grossUnitValue, unitDiscount)) : 0;
    // The current values are shown as placeholders and the fields start empty, which is how
    // applyTapped tells an untouched dialog from a filled one.
    addTextField(newPriceTextFieldTag, localized(QStringLiteral("Price")) + QLatin1Char(' ') + symbol,
                 formatPlainAmount(cartmath::quotient(item->netRowValue, item->quantity)) + symbol);
    addTextField(percentageDiscountTextFieldTag, localized(QStringLiteral("Discount")) + QStringLiteral(" %"),
                 formatPlainAmount(percentage) + QStringLiteral(" %"));
    addTextField(valueDiscountTextFieldTag, localized(QStringLiteral("Discount")) + QLatin1Char(' ') + symbol,
                 formatPlainAmount(unitDiscount) + symbol);

    applyAction_ = alert->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default,
                                    [this] { applyTapped(); });
    // Its own word: the shared "Clear" reads as a second "Cancel" in some languages.
    alert->addAction(localized(QStringLiteral("ClearPriceChange")), AlertAction::Style::Default,
                     [this] { clearTapped(); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive,
                     [this] { cancelTapped(); });
}

PriceChangeDialog::~PriceChangeDialog() = default;

void PriceChangeDialog::addTextField(int tag, const QString& label, const QString& placeholder)
{
    alert->addTextField([this, tag, label, placeholder](AlertTextField* textField) {
        // Kept on the field itself, so that textFieldDidChange knows which of the three was
        // edited.
        textField->setProperty("tag", tag);
        textField->setPlaceholderText(placeholder);
        textField->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        textField->setInputMethodHints(textField->inputMethodHints() | Qt::ImhNoAutoUppercase
                                       | Qt::ImhNoPredictiveText);
        Util::configurePromptTextField(textField)->setText(label);
        textField->onTextChanged([this, textField](const QString&) { textFieldDidChange(textField); });
    });
}

// The tag doubles as the position in the alert's list, so the constructor must add the fields in
// the order of their tags.
AlertTextField* PriceChangeDialog::field(int tag) const
{
    const QList<AlertTextField*> fields = alert ? alert->textFields() : QList<AlertTextField*>{};
    return tag >= 0 && tag < fields.size() ? fields.at(tag) : nullptr;
}

void PriceChangeDialog::setText(int tag, const QString& text)
{
    AlertTextField* target = field(tag);
    if (!target || target->text() == text)
        return;
    // Marks the change as the dialog's own, so textFieldDidChange ignores it. The earlier value is
    // restored instead of false, so a write made while the flag is already set does not clear it
    // too soon.
    const bool wasWriting = writing_;
    writing_ = true;
    target->setText(text);
    writing_ = wasWriting;
}

// The shortened text is written back before it is read, so the number used in the calculation is
// the one the user sees.
std::optional<double> PriceChangeDialog::takeNumber(int tag)
{
    AlertTextField* source = field(tag);
    if (!source)
        return std::nullopt;
    const QString kept = limitToTwoDecimals(source->text());
    setText(tag, kept);
    return readNumber(kept);
}

void PriceChangeDialog::textFieldDidChange(AlertTextField* textField)
{
    // Without this check each calculated value would count as typing and start another calculation
    // from a rounded number.
    if (writing_ || !textField)
        return;
    // Each edit gets a fresh chance: Apply is enabled first, and refuse() disables it again if the
    // new value is no good either.
    if (applyAction_)
        applyAction_->setEnabled(true);
    const int tag = textField->property("tag").toInt();
    // Emptying one field empties all three, and applyTapped does nothing in that state.
    if (textField->text().isEmpty()) {
        emptyOtherFields(tag);
        return;
    }
    const std::optional<double> value = takeNumber(tag);
    if (!value) {
        refuse(tag);
        return;
    }
    if (tag == newPriceTextFieldTag)
        newPriceChanged(*value);
    else if (tag == percentageDiscountTextFieldTag)
        percentageChanged(*value);
    else if (tag == valueDiscountTextFieldTag)
        discountValueChanged(*value);
}

void PriceChangeDialog::emptyOtherFields(int tag)
{
    for (int other : {newPriceTextFieldTag, percentageDiscountTextFieldTag, valueDiscountTextFieldTag}) {
        if (other != tag)
            setText(other, QString());
    }
}

// The typed text stays, since it may be unfinished: where the lowest price allowed is 50, the "8"
// of "80" is refused, and the next digit makes it valid. The other fields are emptied so that they
// do not show values of an earlier number.
void PriceChangeDialog::refuse(int tag)
{
    if (applyAction_)
        applyAction_->setEnabled(false);
    emptyOtherFields(tag);
}

// Overwrites the field being typed in as well, which is how a value out of range is replaced by
// the nearest one allowed.
void PriceChangeDialog::showValues(double price, double percentage, double discount)
{
    setText(newPriceTextFieldTag, formatPlainAmount(price));
    setText(percentageDiscountTextFieldTag, formatPlainAmount(percentage));
    setText(valueDiscountTextFieldTag, formatPlainAmount(discount));
}

double PriceChangeDialog::maxDiscount() const
{
    // The limit is a fraction, 0.25 for 25 %. An item without a discount cause may be discounted
    // down to zero.
    const double cause = item->discountCause ? item->discountCause->maxDiscount : 1.0;
    // Held to 0–100 %, as every value out of range here: a cause above 1 would let a typed
    // percentage take the price below zero, one below 0 (or no number) allows no discount.
    if (!(cause > 0))
        return 0;
    return std::min(cause, 1.0);
}

void PriceChangeDialog::newPriceChanged(double price)
{
    const double gross = item->grossUnitValue;
    // With a gross price of 200 and a limit of 0.25 the lowest price is 150, so 149 is refused. It
    // is not raised to 150, because that would rewrite a price still being typed.
    if (price < 0 || price < gross - gross * maxDiscount()) {
        refuse(newPriceTextFieldTag);
        return;
    }
    // A price above the gross one is a raise, not a discount. Both discounts show zero, and
    // applyTapped reports the price as the new gross value.
    if (price > gross) {
        setText(percentageDiscountTextFieldTag, formatPlainAmount(0));
        setText(valueDiscountTextFieldTag, formatPlainAmount(0));
        return;
    }
    const double discount = gross - price;
    // This is discount / gross * 100 in two divisions: for a gross price of 200 and a price of 150
    // the discount is 50, 200 / 50 is 4, and 100 / 4 is 25 %.
    setText(percentageDiscountTextFieldTag,
            formatPlainAmount(cartmath::quotient(100, cartmath::quotient(gross, discount))));
    setText(valueDiscountTextFieldTag, formatPlainAmount(discount));
}

void PriceChangeDialog::percentageChanged(double percentage)
{
    const double gross = item->grossUnitValue;
    const double maxPercentage = maxDiscount() * 100;
    if (percentage < 0) {
        showValues(gross, 0, 0);
    } else if (percentage > maxPercentage) {
        // Typing 40 with a limit of 25 % and a gross price of 200 gives a discount of 50, so the
        // fields become 150, 25 and 50.
        const double discount = maxPercentage * gross / 100;
        showValues(gross - discount, maxPercentage, discount);
    } else {
        // The price is rounded first and the discount taken from it, so the two add up to the
        // gross price. For 15 % off 9.99 the price is 8.4915, rounded to 8.49, and the discount is
        // 1.50.
        const double price = roundToCents((1 - percentage / 100) * gross);
        const double discount = gross - price;
        setText(newPriceTextFieldTag, formatPlainAmount(roundToCents(gross - discount)));
        setText(valueDiscountTextFieldTag, formatPlainAmount(discount));
    }
}

void PriceChangeDialog::discountValueChanged(double discount)
{
    const double gross = item->grossUnitValue;
    const double maxValue = maxDiscount() * gross;
    if (discount < 0) {
        showValues(gross, 0, 0);
    } else if (discount > maxValue) {
        // With a gross price of 80 and a limit of 0.25, typing 30 is cut to 20: the price becomes
        // 60 and the percentage 20 * 100 / 80, which is 25.
        showValues(gross - roundToCents(maxValue), cartmath::quotient(maxValue * 100, gross), maxValue);
    } else {
        setText(newPriceTextFieldTag, formatPlainAmount(gross - discount));
        setText(percentageDiscountTextFieldTag,
                formatPlainAmount(cartmath::quotient(100, cartmath::quotient(gross, discount))));
    }
}

void PriceChangeDialog::applyTapped()
{
    const QString priceText = field(newPriceTextFieldTag) ? field(newPriceTextFieldTag)->text() : QString();
    const QString percentageText =
        field(percentageDiscountTextFieldTag) ? field(percentageDiscountTextFieldTag)->text() : QString();
    const QString discountText = field(valueDiscountTextFieldTag) ? field(valueDiscountTextFieldTag)->text() : QString();
    // With nothing entered the receiver is not called at all, neither with a result nor with a
    // cancel.
    if (priceText.isEmpty() && percentageText.isEmpty() && discountText.isEmpty())
        return;
    const std::optional<double> price = readNumber(priceText);
    const std::optional<double> discount = readNumber(discountText);
    // The three fields are filled together; a percentage that cannot be read means they were
    // not, and nothing half-read is reported.
    const std::optional<double> percentage = readNumber(percentageText);
    if (!price || !discount || !percentage)
        return;

    auto result = PriceChangeResult::initFromItem(*item);
    const double newPrice = roundToCents(*price);
    // One of the two values is overwritten and the other keeps what initFromItem gave it. With a
    // gross price of 50, an entered 55 becomes the new gross value, while 50 or less goes to the
    // net value.
    if (newPrice > item->grossUnitValue)
        result->grossUnitValueVatIncluded = newPrice;
    else
        result->netRowValueVatIncluded = newPrice;
    // Turns the discount per piece back into one for the row, the reverse of the division in the
    // constructor: 10 on a quantity of 3 is reported as 30.
    result->discountValue = roundToCents(*discount) * item->quantity;
    result->discountPercentage = roundToCents(*percentage);
    result->effectCategory = discountEffectCategory;
    result->canApplyPromotions = false;
    // The receiver is looked up at the moment of the tap; if there is none, the result is dropped.
    if (PriceChangeDelegate* receiver = delegate.get())
        receiver->priceChangeApplied(std::move(result));
}

void PriceChangeDialog::clearTapped()
{
    auto result = PriceChangeResult::initFromItem(*item);
    result->discountValue = 0;
    // Net and gross both return to the original price, so no difference between them is left to
    // read as a discount.
    result->netRowValueVatIncluded = item->originalPrice;
    result->grossUnitValueVatIncluded = item->originalPrice;
    result->canApplyPromotions = true;
    if (PriceChangeDelegate* receiver = delegate.get())
        receiver->priceChangeCleared(std::move(result));
}

void PriceChangeDialog::cancelTapped()
{
    if (PriceChangeDelegate* receiver = delegate.get())
        receiver->priceChangeCancelled();
}
