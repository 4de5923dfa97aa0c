#pragma once
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <optional>

class Stepper;

namespace stockrows {
// A typed whole number: decimal digits after at most one "+" or "-", within 64 bits; none for
// an empty text, a lone sign, a blank, any other character or an overflow.
std::optional<qint64> readWholeNumber(const QString& text);
// What the row cells report when typing ends: the number read, or 1 when none reads.
qint64 typedQuantity(const QString& text);
}

// What the two stock row cells share (the goods-entrance row and the container row): a
// quantity field that takes only insertions after which it reads as a whole number of at
// least 0 (deleting is always allowed), and a stepper. The cell keeps no quantity: it reports
// a stepper change, the end of typing and its start to its delegate through the three hooks.
class QuantityRowCell : public QWidget
{
    Q_OBJECT
public:
    explicit QuantityRowCell(QWidget* parent = nullptr);

    // The field's change check before each edit: a deletion (empty replacement) always, any
    // other edit when the field's text followed by the replacement reads as a quantity.
    static bool shouldChangeCharacters(const QString& current, const QString& replacement);

    // The stepper's action (value changed), and the field's begin and end of editing.
    void quantityStepper_ValueChanged(double value);
    void textFieldDidBeginEditing();
    void textFieldDidEndEditing();

    // Enables the field and the stepper (alpha 1.0), or disables both (stepper at alpha 0.5)
    // and the cell's touches.
    void setInputEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Set up by the subclass with the outlet names it documents.
    void setUpQuantityInputs(QLineEdit* field, Stepper* stepper);
    // The delegate calls; nothing when the subclass has no delegate.
    virtual void reportStepper(qint64 value) = 0;
    virtual void reportTyped(qint64 value) = 0;
    virtual void reportEditingBegan() = 0;

private:
    QPointer<QLineEdit> field_;
    QPointer<Stepper> stepper_;
};
