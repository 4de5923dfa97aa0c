#pragma once
#include "catalog/containers/QuantityRowCell.h"

#include <QPointer>

class ProductContainerDetailCell;
class QLabel;
class QLineEdit;
class Stepper;

// What a container row reports to its screen, which updates the row, the cell's other control
// and the totals.
class ProductContainerDetailCellDelegate
{
public:
    virtual ~ProductContainerDetailCellDelegate() = default;
    virtual void quantityStepperChanged(ProductContainerDetailCell* cell, qint64 quantity) = 0;
    // Typing ended: the field's whole number, 1 when it holds none.
    virtual void quantityTyped(ProductContainerDetailCell* cell, qint64 quantity) = 0;
    virtual void quantityEditingBegan(ProductContainerDetailCell* cell) = 0;
};

// One row of a product container: the barcode as title, the product as subtitle, the counted
// quantity in a field and a stepper.
class ProductContainerDetailCell : public QuantityRowCell
{
    Q_OBJECT
public:
    explicit ProductContainerDetailCell(QWidget* parent = nullptr);

    QLabel* lfTitle;
    QLabel* lfSubtitle;
    QLineEdit* tfQuantity;
    Stepper* stQuantity;
    // Set by the screen each time it fills the cell; not owned.
    ProductContainerDetailCellDelegate* delegate = nullptr;

protected:
    void reportStepper(qint64 value) override;
    void reportTyped(qint64 value) override;
    void reportEditingBegan() override;
};
