#pragma once
#include <QWidget>

class QToolButton;

// A touch-sized pair of "−" and "+" buttons, side by side at their own size, that step a value
// within its bounds. A tap changes the value by the step and emits valueChanged(); setValue()
// changes it without a signal, as the platform's stepper does.
class Stepper : public QWidget
{
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    double value() const { return value_; }
    // Kept within the bounds.
    void setValue(double value);
    double minimumValue = 0;
    double maximumValue = 100;
    double stepValue = 1;

    QToolButton* decrementButton() const { return minus_; }
    QToolButton* incrementButton() const { return plus_; }
    // A tap on either button (tests).
    void increment();
    void decrement();

Q_SIGNALS:
    void valueChanged(double value);

private:
    void step(double by);
    void refreshButtons();

    QToolButton* minus_;
    QToolButton* plus_;
    double value_ = 0;
};
