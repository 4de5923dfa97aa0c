#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

// The row of a redemption rule on the loyalty panel: the points it takes and the money they
// are worth. The panel fills it.
class RedemptionRulesCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit RedemptionRulesCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> lbRequiredPoints;
    QPointer<QLabel> lbRedemptionValue;

    // Full or 0.2 opacity of both labels.
    void setLabelsOpacity(double opacity);
};
