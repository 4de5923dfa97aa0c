#pragma once
#include "platform/DelegatePointer.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QToolButton;

// Receives the four buttons of an edit row, each with the row number its owner gave the cell
// (unset when the owner gave none).
class CartItemEditCustomCellDelegate
{
public:
    virtual ~CartItemEditCustomCellDelegate() = default;
    virtual void rowInfoTapped(std::optional<int> rowNumber) = 0;
    virtual void rowQuantityDecreased(std::optional<int> rowNumber) = 0;
    virtual void rowQuantityIncreased(std::optional<int> rowNumber) = 0;
    virtual void rowDiscountTapped(std::optional<int> rowNumber) = 0;
};

// The edit row under a cart or work-order row: information, minus, plus and discount, reported
// to the delegate with rowNumber. The cell changes nothing itself; its owner sets rowNumber and
// delegate each time it fills the cell, and may hide btDiscount.
class CartItemEditCustomCell : public QWidget
{
    Q_OBJECT
public:
    // The height of an open edit row.
    static constexpr int rowHeight = 40;

    explicit CartItemEditCustomCell(QWidget* parent = nullptr);

    QPointer<QToolButton> btInfo;
    QPointer<QToolButton> btDiscount;
    QPointer<QToolButton> btMinus;
    QPointer<QToolButton> btPlus;
    std::optional<int> rowNumber;
    DelegatePointer<CartItemEditCustomCellDelegate> delegate;

    void displayButton_Click();
    void minusButton_Click();
    void plusButton_Click();
    void discountButton_Click();

private:
    QToolButton* addButton(const QString& objectName, const QString& toolTipKey, const QIcon& icon,
                           void (CartItemEditCustomCell::*action)());
};
