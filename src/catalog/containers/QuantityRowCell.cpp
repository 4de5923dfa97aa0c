#include "catalog/containers/QuantityRowCell.h"

#include "catalog/containers/StockLooks.h"

#include "platform/Stepper.h"
#include "records/Formatting.h"

#include <QEvent>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <limits>

namespace stockrows {

std::optional<qint64> readWholeNumber(const QString& text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        at = 1;
    }
    if (at >= text.size())
        return std::nullopt;
    // Accumulated on the negative side, which holds the one value more.
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

qint64 typedQuantity(const QString& text)
{
    return readWholeNumber(text).value_or(1);
}

}

namespace {
// Holds the field to the change check whatever brings text in (typing, pasting, dropping):
// the edit's inserted part is found by comparing with the text before it.
class QuantityRowValidator : public QValidator
{
public:
    explicit QuantityRowValidator(QLineEdit* field)
        : QValidator(field)
        , previous_(field->text())
    {
        QObject::connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { previous_ = text; });
    }

    State validate(QString& input, int&) const override
    {
        if (input == previous_)
            return Acceptable;
        qsizetype prefix = 0;
        while (prefix < input.size() && prefix < previous_.size() && input.at(prefix) == previous_.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < input.size() - prefix && suffix < previous_.size() - prefix
               && input.at(input.size() - 1 - suffix) == previous_.at(previous_.size() - 1 - suffix))
            ++suffix;
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        return QuantityRowCell::shouldChangeCharacters(previous_, inserted) ? Acceptable : Invalid;
    }

private:
    QString previous_;
};
}

QuantityRowCell::QuantityRowCell(QWidget* parent)
    : QWidget(parent)
{
}

bool QuantityRowCell::shouldChangeCharacters(const QString& current, const QString& replacement)
{
    return replacement.isEmpty() || isValidQuantityAfterEdit(current, replacement);
}

void QuantityRowCell::setUpQuantityInputs(QLineEdit* field, Stepper* stepper)
{
    field_ = field;
    stepper_ = stepper;
    // The stepper steps through the whole range the field accepts: a typed 1 500 000 goes down
    // to 1 499 999, not to a lower ceiling of the stepper's own.
    stepper->minimumValue = 0;
    stepper->maximumValue = double(std::numeric_limits<qint64>::max());
    field->setValidator(new QuantityRowValidator(field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // Editing begins when the field takes the keyboard focus and ends when it loses it.
    field->installEventFilter(this);
    connect(stepper, &Stepper::valueChanged, this, &QuantityRowCell::quantityStepper_ValueChanged);
}

bool QuantityRowCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing();
    else if (watched == field_ && event->type() == QEvent::FocusOut)
        textFieldDidEndEditing();
    return QWidget::eventFilter(watched, event);
}

void QuantityRowCell::quantityStepper_ValueChanged(double value)
{
    if (!std::isfinite(value))
        return;
    // The top of the range as a double is 2^63, one past the largest count.
    constexpr double top = double(std::numeric_limits<qint64>::max());
    if (value >= top)
        reportStepper(std::numeric_limits<qint64>::max());
    else
        reportStepper(qint64(std::trunc(std::max(value, 0.0))));
}

void QuantityRowCell::textFieldDidBeginEditing()
{
    reportEditingBegan();
}

void QuantityRowCell::textFieldDidEndEditing()
{
    reportTyped(stockrows::typedQuantity(field_ ? field_->text() : QString()));
}

void QuantityRowCell::setInputEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    if (field_)
        field_->setEnabled(enabled);
    if (stepper_) {
        stepper_->setEnabled(enabled);
        stocklooks::setAlpha(stepper_, enabled ? 1.0 : 0.5);
    }
}
