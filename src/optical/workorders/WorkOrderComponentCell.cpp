/*
 * Lays out one component's row from left to right: a picture, the name above the code, the net
 * value, then the state picture. The constructor only builds empty labels, which the owner reaches
 * through the public pointers and fills.
 */
#include "optical/workorders/WorkOrderComponentCell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WorkOrderComponentCell::WorkOrderComponentCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellWorkOrderDetails"));
    // Clicks pass through to the widget beneath, so the row cannot react to them itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    wODState = new QLabel(this);
    wODState->setObjectName(QStringLiteral("wODState"));
    wODState->setFixedSize(30, 30);
    wODState->setScaledContents(true);
    wODcode = new QLabel(this);
    wODcode->setObjectName(QStringLiteral("wODcode"));
    wODcode->setStyleSheet(QStringLiteral("color: #8E8E93; font-size: 13px;"));
    wODname = new QLabel(this);
    wODname->setObjectName(QStringLiteral("wODname"));
    wODname->setStyleSheet(QStringLiteral("font-size: 15px;"));
    wODprice = new QLabel(this);
    wODprice->setObjectName(QStringLiteral("wODprice"));
    wODprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wODprice->setStyleSheet(QStringLiteral("font-size: 15px;"));
    wOOStatus = new QLabel(this);
    wOOStatus->setObjectName(QStringLiteral("wOOStatus"));
    wOOStatus->setFixedSize(24, 24);
    wOOStatus->setScaledContents(true);
    // Plain text keeps a name holding something like "<b>" from being rendered as markup.
    for (QLabel* label : {wODcode.data(), wODname.data(), wODprice.data()})
        label->setTextFormat(Qt::PlainText);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(wODname);
    texts->addWidget(wODcode);
    auto* layout = new QHBoxLayout(this);
    // The left margin indents the row: the picture spans 56 to 86 and the texts start at 96.
    layout->setContentsMargins(56, 2, 12, 2);
    layout->setSpacing(10);
    layout->addWidget(wODState);
    layout->addLayout(texts, 1);
    layout->addWidget(wODprice);
    layout->addWidget(wOOStatus);
}
