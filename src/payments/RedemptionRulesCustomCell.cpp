/*
 * Lays out one rule as two labels, with the points taking the spare width and the value at the
 * right edge, and fades both by restyling them.
 */
#include "payments/RedemptionRulesCustomCell.h"

#include <QHBoxLayout>
#include <QLabel>

RedemptionRulesCustomCell::RedemptionRulesCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RedemptionRulesCell"));
    lbRequiredPoints = new QLabel(this);
    lbRequiredPoints->setObjectName(QStringLiteral("lbRequiredPoints"));
    lbRedemptionValue = new QLabel(this);
    lbRedemptionValue->setObjectName(QStringLiteral("lbRedemptionValue"));
    lbRedemptionValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(lbRequiredPoints, 1);
    layout->addWidget(lbRedemptionValue);
    // Must follow the creation of both labels, which it dereferences.
    setLabelsOpacity(1.0);
}

void RedemptionRulesCustomCell::setLabelsOpacity(double opacity)
{
    const QString style = QStringLiteral("color: rgba(0, 0, 0, %1); font-size: 17px;").arg(opacity);
    lbRequiredPoints->setStyleSheet(style);
    // Each call replaces the whole style sheet, so the bold weight has to be added again here.
    lbRedemptionValue->setStyleSheet(style + QStringLiteral(" font-weight: bold;"));
}
