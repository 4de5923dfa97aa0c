#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

// A row of the commissions: the day, the orders, the sales and the day's total. The column
// titles row uses the same cell with its own texts.
class CommissionCustomCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int headerHeight = 44;
    static constexpr int rowHeight = 30;

    explicit CommissionCustomCell(bool header, QWidget* parent = nullptr);

    QPointer<QLabel> lfDay;
    QPointer<QLabel> lfOrdersAmount;
    QPointer<QLabel> lfSalesAmount;
    QPointer<QLabel> lfTotalDay;
};
