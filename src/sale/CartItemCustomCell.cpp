/*
 * Builds and styles the read-only widget that shows one cart row. The constructor makes the labels
 * through addLabel and sets them in a grid; the owner then fills them and calls the methods here
 * for the quantity, the strike-through, the colours and the selection. Each label keeps its base
 * style in the "cellStyle" property, from which setTextColour builds the full sheet. Colours and
 * selection are applied only when they change, because restyling a widget costs time.
 */
#include "sale/CartItemCustomCell.h"

#include "records/NumberText.h"
#include "records/Transforms.h"
#include "ui/StrikeLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {
// A one-line label whose text, when it does not fit, ends with an ellipsis rather than being
// cut through a letter; text() keeps the whole text.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Shortened anew at each paint to the current width, so the name grows back when the cell
        // widens. The base paintEvent is not called: only plain text is drawn here.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

QLabel* addLabel(QWidget* cell, const QString& objectName, const QString& style)
{
    // The object name decides the label's class: setGrossStruckThrough and isGrossStruckThrough
    // cast "grossUnitValue" to StrikeLabel unchecked, so that name and class must stay paired.
    QLabel* label = nullptr;
    if (objectName == QLatin1String("grossUnitValue"))
        label = new StrikeLabel(cell);
    else if (objectName == QLatin1String("productName"))
        label = new ElidingLabel(cell);
    else
        label = new QLabel(cell);
    label->setObjectName(objectName);
    // Kept apart from the live style sheet so that setTextColour can start from the style without
    // a colour.
    label->setProperty("cellStyle", style);
    label->setStyleSheet(style);
    // Taps go through to the table row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps Qt from reading a product text that contains tags as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
}

CartItemCustomCell::CartItemCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Cell"));
    // A QWidget subclass does not paint its style sheet's background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CartItemCustomCell { background: transparent; border-bottom: 1px solid #E5E5EA; }"
                                 "CartItemCustomCell[selected=\"true\"] { background: #D1D1D6; }"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(0);

    imageIcon = addLabel(this, QStringLiteral("imageIcon"), QString());
    imageIcon->setFixedSize(56, 56);
    imageIcon->setScaledContents(true);
    productName = addLabel(this, QStringLiteral("productName"), QStringLiteral("font-size: 17px; font-weight: bold;"));
    productCode = addLabel(this, QStringLiteral("productCode"), QStringLiteral("font-size: 14px;"));
    sizeCode = addLabel(this, QStringLiteral("sizeCode"), QStringLiteral("font-size: 14px;"));
    productColor = addLabel(this, QStringLiteral("productColor"), QStringLiteral("font-size: 14px;"));
    quantity = addLabel(this, QStringLiteral("quantity"), QStringLiteral("font-size: 17px;"));
    grossUnitValue = addLabel(this, QStringLiteral("grossUnitValue"), QStringLiteral("font-size: 15px;"));
    netRowValue = addLabel(this, QStringLiteral("netRowValue"), QStringLiteral("font-size: 17px; font-weight: bold;"));
    for (QLabel* right : {quantity.data(), grossUnitValue.data(), netRowValue.data()})
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quantity->setMinimumWidth(70);
    grossUnitValue->setMinimumWidth(110);
    netRowValue->setMinimumWidth(120);
    // With the Ignored policy a long name does not ask for more width; the name takes what column
    // 1, the only one that stretches, has left, but at least 80 pixels.
    productName->setMinimumWidth(80);
    productName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    btDeleteRow = new QPushButton(this);
    btDeleteRow->setObjectName(QStringLiteral("btDeleteRow"));
    // Tapping the button leaves the keyboard focus where it was.
    btDeleteRow->setFocusPolicy(Qt::NoFocus);
    btDeleteRow->setStyleSheet(QStringLiteral("QPushButton { background-color: #FF3B30; color: white; }"));
    btDeleteRow->hide();

    auto* details = new QHBoxLayout;
    details->setSpacing(12);
    details->addWidget(sizeCode);
    details->addWidget(productColor);
    details->addStretch(1);
    // Name, code and details fill the three lines of column 1; the picture, numbers and button
    // span all three. The hidden button takes no room until it is shown.
    layout->addWidget(imageIcon, 0, 0, 3, 1, Qt::AlignVCenter);
    layout->addWidget(productName, 0, 1);
    layout->addWidget(productCode, 1, 1);
    layout->addLayout(details, 2, 1);
    layout->addWidget(quantity, 0, 2, 3, 1);
    layout->addWidget(grossUnitValue, 0, 3, 3, 1);
    layout->addWidget(netRowValue, 0, 4, 3, 1);
    layout->addWidget(btDeleteRow, 0, 5, 3, 1, Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
}

QString CartItemCustomCell::quantityText(double value)
{
    // A value that decimalText gives no text for leaves only " x ".
    return decimalText(value).value_or(QString()) + QStringLiteral(" x ");
}

void CartItemCustomCell::showQuantity()
{
    // Changing quantityVar does not touch the label, so call this after each change.
    quantity->setText(quantityText(quantityVar));
}

void CartItemCustomCell::setGrossStruckThrough(bool struck)
{
    auto* label = static_cast<StrikeLabel*>(grossUnitValue.data());
    if (struck)
        label->strikeWholeText(StrikeLabel::kThick);
    else
        label->clearStrikethrough();
}

bool CartItemCustomCell::isGrossStruckThrough() const
{
    return static_cast<const StrikeLabel*>(grossUnitValue.data())->isStruckThrough();
}

void CartItemCustomCell::setTextColour(QLabel* label, const QColor& colour)
{
    if (!label)
        return;
    // A stylesheet set again, even the same, styles the label anew: only a change is set.
    const QString sheet = label->property("cellStyle").toString() + QStringLiteral(" color: %1;").arg(colour.name());
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

void CartItemCustomCell::setSelected(bool selected)
{
    // A property never set reads as false, so a new cell ignores setSelected(false).
    if (property("selected").toBool() == selected)
        return;
    setProperty("selected", selected);
    // Style sheet selectors on a property are not checked again when it changes; unpolish and
    // polish make the selected="true" rule take effect or lapse.
    style()->unpolish(this);
    style()->polish(this);
    update();
}
