/*
 * Lays out one row of a container, texts on the left, quantity field and stepper on the right, and
 * passes quantity changes on to the delegate. The cell changes no record itself: the delegate gets
 * the cell along with the value and finds out which row it stands for.
 */
#include "catalog/containers/ProductContainerDetailCell.h"

#include "platform/Stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ProductContainerDetailCell::ProductContainerDetailCell(QWidget* parent)
    : QuantityRowCell(parent)
    , lfTitle(new QLabel(this))
    , lfSubtitle(new QLabel(this))
    , tfQuantity(new QLineEdit(this))
    , stQuantity(new Stepper(this))
{
    lfTitle->setObjectName(QStringLiteral("lfTitle"));
    lfSubtitle->setObjectName(QStringLiteral("lfSubtitle"));
    tfQuantity->setObjectName(QStringLiteral("tfQuantity"));
    stQuantity->setObjectName(QStringLiteral("stQuantity"));
    // Plain text, so that a product name with angle brackets in it shows as written instead of
    // being read as rich text.
    for (QLabel* label : {lfTitle, lfSubtitle})
        label->setTextFormat(Qt::PlainText);
    lfSubtitle->setStyleSheet(QStringLiteral("font-size: 15px; color: rgb(90, 90, 96);"));
    tfQuantity->setAlignment(Qt::AlignCenter);
    tfQuantity->setFixedSize(90, 44);
    tfQuantity->setStyleSheet(QStringLiteral("font-size: 19px;"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(lfTitle);
    texts->addWidget(lfSubtitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(12);
    // The stretch of 1 gives the spare width to the texts; the field keeps its fixed 90.
    layout->addLayout(texts, 1);
    layout->addWidget(tfQuantity);
    layout->addWidget(stQuantity);
    setMinimumHeight(72);
    setUpQuantityInputs(tfQuantity, stQuantity);
}

void ProductContainerDetailCell::reportStepper(qint64 value)
{
    // The delegate is null until the screen fills the cell; a report before that is dropped.
    if (delegate)
        delegate->quantityStepperChanged(this, value);
}

void ProductContainerDetailCell::reportTyped(qint64 value)
{
    if (delegate)
        delegate->quantityTyped(this, value);
}

void ProductContainerDetailCell::reportEditingBegan()
{
    if (delegate)
        delegate->quantityEditingBegan(this);
}
