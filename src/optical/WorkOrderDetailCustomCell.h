#pragma once
// The header row of a work-order row or of a glasses service: state picture, code, name,
// quantity, unit price (struck through with the discount beside it when discounted) and net
// value. Its owner fills it; the cell only lays it out.

#include "ui/StrikeLabel.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class WorkOrderDetail;

class WorkOrderDetailCustomCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 72;

    explicit WorkOrderDetailCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> wOHState;
    QPointer<QLabel> wOHcode;
    QPointer<QLabel> wOHname;
    QPointer<QLabel> wOHquantity;
    QPointer<StrikeLabel> wOHprice;
    QPointer<QLabel> wOHStatus;
    // The row's net value beside its unit price (work-order detail); hidden while empty.
    QPointer<QLabel> wOHrowPrice;
    // Beside the prices when the row's discount was cut to fit fewer units: the amount it had.
    // Hidden otherwise.
    QPointer<QLabel> wOHdiscountCut;
    double quantityVar = 1.0;

    // "1.0 x ": the shortest decimal text of the quantity with a fraction digit, then " x ".
    static QString quantityText(double quantity);
    void showQuantity();
    // The row's unit price, discount and net value, the currency symbol after each.
    void showPrices(const WorkOrderDetail& row);
    // The note of a discount cut to fit (WorkOrderDetail::discountCutFrom), or none.
    void showDiscountCut(const WorkOrderDetail& row);
    void setSelected(bool selected);
};
