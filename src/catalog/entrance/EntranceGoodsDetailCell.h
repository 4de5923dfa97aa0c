#pragma once
#include "catalog/containers/QuantityRowCell.h"

class EntranceGoodsDetailCell;
class QLabel;
class QLineEdit;
class Stepper;

// What a goods-entrance row reports to the detail screen, which updates the row and the cell.
class EntranceGoodsDetailCellDelegate
{
public:
    virtual ~EntranceGoodsDetailCellDelegate() = default;
    virtual void countedQuantityStepperChanged(EntranceGoodsDetailCell* cell, qint64 value) = 0;
    // Typing ended: the field's whole number, 1 when it holds none.
    virtual void countedQuantityTyped(EntranceGoodsDetailCell* cell, qint64 value) = 0;
    virtual void countedQuantityEditingBegan(EntranceGoodsDetailCell* cell) = 0;
};

// One row of a goods entrance: the product, its price, the quantity the document declares, and
// the counted quantity in a field and a stepper.
class EntranceGoodsDetailCell : public QuantityRowCell
{
    Q_OBJECT
public:
    explicit EntranceGoodsDetailCell(QWidget* parent = nullptr);

    QLabel* lfProductName;
    QLabel* lfProductCode;
    QLabel* lfProductPrice;
    QLabel* lfProductQuantity;
    QLineEdit* tfProductQuantity;
    Stepper* stProductQuantity;
    // Set by the screen each time it fills the cell; not owned.
    EntranceGoodsDetailCellDelegate* delegate = nullptr;

protected:
    void reportStepper(qint64 value) override;
    void reportTyped(qint64 value) override;
    void reportEditingBegan() override;
};
