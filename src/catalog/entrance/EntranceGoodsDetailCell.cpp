/*
 * Lays out one goods row and passes its input on to a delegate. The texts stand on the left,
 * followed by the declared quantity, the entry field and the stepper. The field and the stepper
 * are handed to the base class, whose report hooks are overridden here to forward each value
 * together with the cell itself. The cell changes no record: the delegate finds the row from the
 * cell pointer and writes the value back.
 */
#include "catalog/entrance/EntranceGoodsDetailCell.h"

#include "platform/Stepper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

EntranceGoodsDetailCell::EntranceGoodsDetailCell(QWidget* parent)
    : QuantityRowCell(parent)
    , lfProductName(new QLabel(this))
    , lfProductCode(new QLabel(this))
    , lfProductPrice(new QLabel(this))
    , lfProductQuantity(new QLabel(this))
    , tfProductQuantity(new QLineEdit(this))
    , stProductQuantity(new Stepper(this))
{
    lfProductName->setObjectName(QStringLiteral("lfProductName"));
    lfProductCode->setObjectName(QStringLiteral("lfProductCode"));
    lfProductPrice->setObjectName(QStringLiteral("lfProductPrice"));
    lfProductQuantity->setObjectName(QStringLiteral("lfProductQuantity"));
    tfProductQuantity->setObjectName(QStringLiteral("tfProductQuantity"));
    stProductQuantity->setObjectName(QStringLiteral("stProductQuantity"));
    // Plain text keeps names and codes that contain markup characters from being rendered as rich
    // text.
    for (QLabel* label : {lfProductName, lfProductCode, lfProductPrice, lfProductQuantity})
        label->setTextFormat(Qt::PlainText);
    lfProductName->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    lfProductCode->setStyleSheet(QStringLiteral("font-size: 14px; color: rgb(90, 90, 96);"));
    lfProductPrice->setStyleSheet(QStringLiteral("font-size: 15px;"));
    lfProductQuantity->setStyleSheet(QStringLiteral("font-size: 19px;"));
    lfProductQuantity->setAlignment(Qt::AlignCenter);
    lfProductQuantity->setMinimumWidth(60);
    tfProductQuantity->setAlignment(Qt::AlignCenter);
    tfProductQuantity->setFixedSize(90, 44);
    tfProductQuantity->setStyleSheet(QStringLiteral("font-size: 19px;"));

    auto* texts = new QGridLayout;
    texts->setSpacing(2);
    texts->addWidget(lfProductName, 0, 0, 1, 2);
    texts->addWidget(lfProductCode, 1, 0);
    texts->addWidget(lfProductPrice, 1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(12);
    layout->addLayout(texts, 1);
    layout->addWidget(lfProductQuantity);
    layout->addWidget(tfProductQuantity);
    layout->addWidget(stProductQuantity);
    // StockTable::reload reads this minimum when it sizes the row, so it also sets the least
    // height of the list item.
    setMinimumHeight(72);
    // This comes last because both widgets must exist and be configured before the base class
    // receives them.
    setUpQuantityInputs(tfProductQuantity, stProductQuantity);
}

// Without a delegate the report is dropped, as in the two hooks below, so a cell that is still
// being filled stays silent.
void EntranceGoodsDetailCell::reportStepper(qint64 value)
{
    if (delegate)
        delegate->countedQuantityStepperChanged(this, value);
}

void EntranceGoodsDetailCell::reportTyped(qint64 value)
{
    if (delegate)
        delegate->countedQuantityTyped(this, value);
}

void EntranceGoodsDetailCell::reportEditingBegan()
{
    if (delegate)
        delegate->countedQuantityEditingBegan(this);
}
