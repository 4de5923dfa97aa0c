#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The read-only row of a cart row: the product's picture, name, code, size and colour, the
// quantity and the two prices. Its owner fills it, colours included, each time it shows it.
class CartItemCustomCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 72;

    explicit CartItemCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> imageIcon;
    QPointer<QLabel> productName;
    QPointer<QLabel> productCode;
    QPointer<QLabel> sizeCode;
    QPointer<QLabel> quantity;
    QPointer<QLabel> grossUnitValue;
    QPointer<QLabel> netRowValue;
    QPointer<QLabel> productColor;
    // The row's quantity, kept by the cell beside the label that shows it.
    double quantityVar = 1.0;
    // Shown while the table is being edited, for rows that may be deleted.
    QPointer<QPushButton> btDeleteRow;

    // "2.0 x ", "-1.0 x ", "0.75 x ": the shortest form that always shows a fraction.
    static QString quantityText(double value);
    // quantityVar written in the quantity label.
    void showQuantity();
    // The gross unit price struck through (a discounted row) or plain.
    void setGrossStruckThrough(bool struck);
    bool isGrossStruckThrough() const;
    // The colour of the texts, per label.
    static void setTextColour(QLabel* label, const QColor& colour);
    void setSelected(bool selected);
};
