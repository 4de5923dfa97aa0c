/*
 * Builds the strip of four buttons shown under a cart row and reports each press with the row's
 * number. The constructor lays the buttons out through addButton, which ties each click to one of
 * the handlers. A handler looks the delegate up at the moment of the press and does nothing when
 * there is none, so rowNumber and delegate must be current before the user can press. The pictures
 * are drawn in code and come from one table shared by all cells.
 */
#include "sale/CartItemEditCustomCell.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
enum class Glyph { Info, Minus, Plus, Discount };

// The buttons' pictures, drawn: a circled i, a minus, a plus and a percent tag.
QIcon paintIcon(Glyph glyph)
{
    // 64 pixels at a ratio of 2 give a drawing area of 32 by 32, so the coordinates below run from
    // 0 to 32 and fit the icon size set in addButton. The ratio must be set before the painter
    // opens on the pixmap.
    QPixmap pixmap(64, 64);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 122, 255);
    painter.setPen(QPen(blue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case Glyph::Info:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(16, 14), QPointF(16, 23));
        // Set only after the circle: an earlier brush would fill the circle with the same blue and
        // hide the stem and the dot.
        painter.setBrush(blue);
        painter.drawEllipse(QPointF(16, 9.5), 1.2, 1.2);
        break;
    case Glyph::Minus:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(10, 16), QPointF(22, 16));
        break;
    case Glyph::Plus:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(10, 16), QPointF(22, 16));
        painter.drawLine(QPointF(16, 10), QPointF(16, 22));
        break;
    case Glyph::Discount: {
        QPainterPath tag;
        tag.moveTo(4, 16);
        tag.lineTo(12, 6);
        tag.lineTo(28, 6);
        tag.lineTo(28, 26);
        tag.lineTo(12, 26);
        tag.closeSubpath();
        painter.drawPath(tag);
        // The percent sign has a thinner pen so that its rings stay open: radius 1.8 less half of
        // 2 leaves 0.8, where the 2.5 pen would leave 0.55.
        painter.setPen(QPen(blue, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(16, 22), QPointF(24, 10));
        painter.drawEllipse(QPointF(16.5, 11.5), 1.8, 1.8);
        painter.drawEllipse(QPointF(23.5, 20.5), 1.8, 1.8);
        break;
    }
    }
    return QIcon(pixmap);
}

// Each picture is drawn once: every row of the cart has its strip of buttons.
QIcon drawnIcon(Glyph glyph)
{
    // Built on first use and without a lock, as pixmaps belong to the GUI thread.
    static QHash<int, QIcon> icons;
    const int key = static_cast<int>(glyph);
    auto known = icons.constFind(key);
    // insert returns the place of the new entry, so known can be read below in both cases.
    if (known == icons.constEnd())
        known = icons.insert(key, paintIcon(glyph));
    return *known;
}
}

CartItemEditCustomCell::CartItemEditCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Cell2"));
    // The same 40 pixels as the buttons' height in the style sheet below; change them together.
    setFixedHeight(rowHeight);
    // Without this attribute a plain QWidget subclass does not paint the background and border of
    // its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "CartItemEditCustomCell { background-color: #F2F2F7; border-bottom: 1px solid #D1D1D6; }"
        "QToolButton { min-height: 40px; max-height: 40px; min-width: 88px; border: none; background: transparent; }"
        "QToolButton:pressed { background-color: #D1D1D6; }"));
    // Given the cell as parent, the layout becomes the cell's own; addButton reaches it through
    // layout(), so this comes before the first button.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    btInfo = addButton(QStringLiteral("btInfo"), QStringLiteral("Information"), drawnIcon(Glyph::Info),
                       &CartItemEditCustomCell::displayButton_Click);
    // This stretch and the equal one after btPlus share the free width, which keeps minus and plus
    // together between the two outer buttons.
    layout->addStretch(1);
    btMinus = addButton(QStringLiteral("btMinus"), QStringLiteral("Decrease quantity"), drawnIcon(Glyph::Minus),
                        &CartItemEditCustomCell::minusButton_Click);
    btPlus = addButton(QStringLiteral("btPlus"), QStringLiteral("Increase quantity"), drawnIcon(Glyph::Plus),
                       &CartItemEditCustomCell::plusButton_Click);
    layout->addStretch(1);
    btDiscount = addButton(QStringLiteral("btDiscount"), QStringLiteral("Discount"), drawnIcon(Glyph::Discount),
                           &CartItemEditCustomCell::discountButton_Click);
}

// Buttons line up in the order of the calls. The cell is their parent and deletes them; the texts
// are looked up once, here.
QToolButton* CartItemEditCustomCell::addButton(const QString& objectName, const QString& toolTipKey,
                                               const QIcon& icon, void (CartItemEditCustomCell::*action)())
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolTip(localized(toolTipKey));
    button->setAccessibleName(localized(toolTipKey));
    // A press leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, action);
    layout()->addWidget(button);
    return button;
}

void CartItemEditCustomCell::displayButton_Click()
{
    if (auto* receiver = delegate.get())
        receiver->rowInfoTapped(rowNumber);
}

void CartItemEditCustomCell::minusButton_Click()
{
    if (auto* receiver = delegate.get())
        receiver->rowQuantityDecreased(rowNumber);
}

void CartItemEditCustomCell::plusButton_Click()
{
    if (auto* receiver = delegate.get())
        receiver->rowQuantityIncreased(rowNumber);
}

void CartItemEditCustomCell::discountButton_Click()
{
    if (auto* receiver = delegate.get())
        receiver->rowDiscountTapped(rowNumber);
}
