/*
 * Both buttons end in step(), which goes through setValue() to clamp the value and refresh the
 * buttons, and then signals only a real change. The bounds are plain fields, so a new bound shows
 * on the buttons at the next setValue() or step.
 */
#include "platform/Stepper.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

Stepper::Stepper(QWidget* parent)
    : QWidget(parent)
    , minus_(new QToolButton(this))
    , plus_(new QToolButton(this))
{
    setObjectName(QStringLiteral("stepper"));
    minus_->setObjectName(QStringLiteral("stepperMinus"));
    plus_->setObjectName(QStringLiteral("stepperPlus"));
    minus_->setText(QStringLiteral("\u2212"));
    plus_->setText(QStringLiteral("+"));
    // One control of its own size: a layout places it, but never pulls its buttons apart.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QToolButton* button : {minus_, plus_}) {
        button->setMinimumSize(47, 36);
        // A held button repeats clicked(), and so keeps stepping.
        button->setAutoRepeat(true);
        row->addWidget(button);
    }
    connect(minus_, &QToolButton::clicked, this, &Stepper::decrement);
    connect(plus_, &QToolButton::clicked, this, &Stepper::increment);
    refreshButtons();
}

void Stepper::setValue(double value)
{
    // std::clamp needs its lower bound not above its upper; with minimum 10 and maximum 5 the
    // value becomes 10.
    value_ = std::clamp(value, minimumValue, std::max(minimumValue, maximumValue));
    refreshButtons();
}

void Stepper::increment()
{
    step(stepValue);
}

void Stepper::decrement()
{
    step(-stepValue);
}

void Stepper::step(double by)
{
    const double before = value_;
    setValue(value_ + by);
    // From 99.5 a step of 1 stops at 100 and is signalled; at 100 another changes nothing and
    // stays silent.
    if (value_ != before)
        Q_EMIT valueChanged(value_);
}

void Stepper::refreshButtons()
{
    minus_->setEnabled(value_ > minimumValue);
    plus_->setEnabled(value_ < maximumValue);
}
