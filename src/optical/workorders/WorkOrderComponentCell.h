#pragma once
// The row of a glasses component under its pair in the work-order detail: the component's
// picture, code, name, net value and state picture. Its owner fills it; it takes no touches.

#include <QLabel>
#include <QPointer>
#include <QWidget>

class WorkOrderComponentCell : public QWidget
{
    Q_OBJECT
public:
    explicit WorkOrderComponentCell(QWidget* parent = nullptr);

    QPointer<QLabel> wODState;
    QPointer<QLabel> wODcode;
    QPointer<QLabel> wODname;
    QPointer<QLabel> wODprice;
    QPointer<QLabel> wOOStatus;
};
