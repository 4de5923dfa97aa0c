/*
 * Lays out one table row of seven labels on a two-line grid and lets its owner recolour and dim
 * it. The constructor makes the labels through one helper, and labels() then hands the same seven
 * to setLabelAlpha, which gives each its own opacity effect. No text is set here; the last colour
 * and opacity are kept for the getters.
 */
#include "documents/ReceiptCustomCell.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>

namespace {
QLabel* receiptCellLabel(QWidget* cell, const QString& name, int pixelSize, bool bold = false)
{
    auto* label = new QLabel(cell);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    // Mouse events pass through the text to the cell beneath, so a tap on a label acts like a tap
    // beside it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Size 17 with bold gives "font-size: 17px; font-weight: bold; color: ..."; without bold the
    // second place is filled with nothing.
    label->setStyleSheet(QStringLiteral("font-size: %1px;%2 color: #1C1C1E; background: transparent;")
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return label;
}
}

ReceiptCustomCell::ReceiptCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellReceiptDetail"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(2);
    lfReceiptNumber = receiptCellLabel(this, QStringLiteral("lfReceiptNumber"), 17, true);
    lfCreateTime = receiptCellLabel(this, QStringLiteral("lfCreateTime"), 14);
    lfFirstName = receiptCellLabel(this, QStringLiteral("lfFirstName"), 17);
    lfLastName = receiptCellLabel(this, QStringLiteral("lfLastName"), 17);
    lfInvoiceNo = receiptCellLabel(this, QStringLiteral("lfInvoiceNo"), 14);
    lfInvoiceNr = receiptCellLabel(this, QStringLiteral("lfInvoiceNr"), 14, true);
    lfTotal = receiptCellLabel(this, QStringLiteral("lfTotal"), 18, true);
    lfTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lfTotal->setMinimumWidth(140);
    layout->addWidget(lfReceiptNumber, 0, 0);
    layout->addWidget(lfCreateTime, 1, 0);
    layout->addWidget(lfFirstName, 0, 1);
    layout->addWidget(lfLastName, 1, 1);
    layout->addWidget(lfInvoiceNo, 0, 2);
    layout->addWidget(lfInvoiceNr, 1, 2);
    // The total spans both lines of the fourth column, so it stands centred beside the two-line
    // texts.
    layout->addWidget(lfTotal, 0, 3, 2, 1);
    layout->setColumnMinimumWidth(0, 120);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(2, 1);
    // Comes last, because labels() must find all seven labels already made.
    setLabelAlpha(1.0);
}

QList<QLabel*> ReceiptCustomCell::labels() const
{
    // A label left out of this list would keep full opacity in a dimmed row.
    return {lfReceiptNumber, lfTotal, lfCreateTime, lfFirstName, lfLastName, lfInvoiceNr, lfInvoiceNo};
}

void ReceiptCustomCell::setBackground(const QColor& colour)
{
    background_ = colour;
    // The class selector keeps the background and the bottom line off the child labels.
    setStyleSheet(QStringLiteral("ReceiptCustomCell { background: %1; border-bottom: 1px solid #D1D1D6; }")
                      .arg(colour.name()));
}

void ReceiptCustomCell::setLabelAlpha(double alpha)
{
    alpha_ = alpha;
    for (QLabel* label : labels()) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
        // The effect is made on the first call and reused afterwards; the label owns it.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(label);
            label->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}
