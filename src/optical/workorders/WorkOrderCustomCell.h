#pragma once
// A row of the work-order list: number, how long ago it was made, the customer's names, the net
// value, the state picture and the state's name. Its owner fills it.

#include <QLabel>
#include <QPointer>
#include <QWidget>

class WorkOrderCustomCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    explicit WorkOrderCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> wONumber;
    QPointer<QLabel> wODate;
    QPointer<QLabel> wOFirstName;
    QPointer<QLabel> wOLastName;
    QPointer<QLabel> wOPrice;
    QPointer<QLabel> wOStatus;
    QPointer<QLabel> wOState;
};
