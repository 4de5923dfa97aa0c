#include "optical/workorders/WorkOrderCustomCell.h"

#include "optical/workorders/WorkOrderScreenParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using workorderscreen::plainLabel;

WorkOrderCustomCell::WorkOrderCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellWorkOrders"));
    wOState = new QLabel(this);
    wOState->setObjectName(QStringLiteral("wOState"));
    wOState->setFixedSize(44, 44);
    wOState->setScaledContents(true);
    wONumber = plainLabel(this, QStringLiteral("wONumber"), 17, true);
    wODate = plainLabel(this, QStringLiteral("wODate"), 13);
    wODate->setStyleSheet(QStringLiteral("color: #8E8E93;"));
    wOFirstName = plainLabel(this, QStringLiteral("wOFirstName"), 17);
    wOLastName = plainLabel(this, QStringLiteral("wOLastName"), 17, true);
    wOPrice = plainLabel(this, QStringLiteral("wOPrice"), 17, true);
    wOPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wOStatus = plainLabel(this, QStringLiteral("wOStatus"), 13);
    wOStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* numberColumn = new QVBoxLayout;
    numberColumn->setSpacing(2);
    numberColumn->addWidget(wONumber);
    numberColumn->addWidget(wODate);
    auto* names = new QHBoxLayout;
    names->setSpacing(6);
    names->addWidget(wOLastName);
    names->addWidget(wOFirstName);
    names->addStretch();
    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(2);
    amountColumn->addWidget(wOPrice);
    amountColumn->addWidget(wOStatus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 16, 6);
    layout->setSpacing(12);
    layout->addWidget(wOState);
    layout->addLayout(numberColumn);
    layout->addSpacing(12);
    layout->addLayout(names, 1);
    layout->addLayout(amountColumn);
}
