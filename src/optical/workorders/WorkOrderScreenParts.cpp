/*
 * Gives the work-order screens their common pieces: amounts as text, pictures by file name,
 * labels, screens made by identifier, and discounts fitted to a changed quantity. bundleImage
 * picks a drawing function by name and hands it to cartimages::bundleImageOr as the stand-by for
 * the picture. The drawing functions keep no state and work in coordinates from 0 to 100, so they
 * fit a painter set up for that square.
 */
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Storyboard.h"
#include "platform/ViewController.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderDetail.h"
#include "sale/CartImages.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>

namespace workorderscreen {

namespace {
// drawArc counts in sixteenths of a degree from three o'clock, anticlockwise, so 0 and 180 * 16
// give the upper half: the bridge runs from x 42 to 58 and overlaps the lenses, which end at 44
// and begin at 56.
void drawSpectacles(QPainter& painter, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // lighter(190) multiplies the colour's brightness by 1.9: the brown of "frame.png", brightness
    // 94, is filled with about 178.
    painter.setBrush(colour.lighter(190));
    painter.drawEllipse(QRectF(8, 36, 36, 30));
    painter.drawEllipse(QRectF(56, 36, 36, 30));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(42, 38, 16, 14), 0, 180 * 16);
    painter.drawLine(QPointF(8, 46), QPointF(2, 36));
    painter.drawLine(QPointF(92, 46), QPointF(98, 36));
}

void drawLens(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x00, 0x7A, 0xFF), 6));
    painter.setBrush(QColor(0xD6, 0xEA, 0xFF));
    painter.drawEllipse(QRectF(18, 12, 64, 76));
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    // A white gleam at the upper left, from 100 to 160 degrees.
    painter.drawArc(QRectF(30, 24, 40, 52), 100 * 16, 60 * 16);
}

void drawServices(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8E, 0x8E, 0x93), 10, Qt::SolidLine, Qt::RoundCap));
    // The line ends at (64, 36), about 10 from the ring's centre (71, 29). The ring's stroke
    // covers 10 to 20 from there, so the two join without a gap.
    painter.drawLine(QPointF(24, 76), QPointF(64, 36));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(56, 14, 30, 30));
}

// The disc is drawn without a pen, then the white sign over it: a tick, or a cross when `tick` is
// false.
void drawMark(QPainter& painter, const QColor& colour, bool tick)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(8, 8, 84, 84));
    painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        painter.drawPolyline(QPolygonF({QPointF(28, 52), QPointF(44, 68), QPointF(72, 34)}));
    } else {
        painter.drawLine(QPointF(32, 32), QPointF(68, 68));
        painter.drawLine(QPointF(68, 32), QPointF(32, 68));
    }
}

void drawBag(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1E, 0x8E, 0x3E), 6));
    painter.setBrush(QColor(0x34, 0xC7, 0x59));
    painter.drawRoundedRect(QRectF(16, 34, 68, 56), 8, 8);
    painter.setBrush(Qt::NoBrush);
    // The handle's box is centred on y = 34, the bag's top edge, so the upper half of the arc ends
    // exactly on it.
    painter.drawArc(QRectF(32, 12, 36, 44), 0, 180 * 16);
}

void drawEye(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.moveTo(6, 50);
    // A quadratic curve goes only halfway to its control point: from y 50 towards 6 it peaks at
    // 28, and below at 72. The iris, from 34 to 66, therefore fits inside.
    outline.quadTo(50, 6, 94, 50);
    outline.quadTo(50, 94, 6, 50);
    painter.setPen(QPen(QColor(0x00, 0x7A, 0xFF), 6));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.setBrush(QColor(0x00, 0x7A, 0xFF));
    painter.drawEllipse(QPointF(50, 50), 16, 16);
}
}

// Without login settings the symbol is empty and the text ends with the space.
QString amountText(double value)
{
    const auto login = SettingsController::shared().userSettings();
    return formatAmount(value) + QLatin1Char(' ') + (login ? currencySymbol(login->currencyId) : QString());
}

// Names are compared with their case, so "ok.png" is not "Ok.png". A name with no branch here,
// "defaultProduct.png" among them, gets the default product picture.
QImage bundleImage(const QString& name)
{
    if (name == QLatin1String("glasses.png") || name == QLatin1String("glasses50.png") || name == QLatin1String("frame.png"))
        return cartimages::bundleImageOr(name, [name](QPainter& painter) {
            drawSpectacles(painter, name == QLatin1String("frame.png") ? QColor(0x5E, 0x3A, 0x1E) : QColor(0x1C, 0x1C, 0x1E));
        });
    if (name == QLatin1String("lens.png"))
        return cartimages::bundleImageOr(name, drawLens);
    if (name == QLatin1String("services.png"))
        return cartimages::bundleImageOr(name, drawServices);
    if (name == QLatin1String("Cancel.png"))
        return cartimages::bundleImageOr(name, [](QPainter& painter) { drawMark(painter, QColor(0xFF, 0x95, 0x00), false); });
    if (name == QLatin1String("Ok.png"))
        return cartimages::bundleImageOr(name, [](QPainter& painter) { drawMark(painter, QColor(0x34, 0xC7, 0x59), true); });
    if (name == QLatin1String("GreenBag.png"))
        return cartimages::bundleImageOr(name, drawBag);
    if (name == QLatin1String("eye50.png"))
        return cartimages::bundleImageOr(name, drawEye);
    if (name == QLatin1String("defaultProduct50.png"))
        return cartimages::defaultProduct50();
    return cartimages::defaultProduct();
}

QPixmap bundlePicture(const QString& name)
{
    return QPixmap::fromImage(bundleImage(name));
}

QLabel* plainLabel(QWidget* parent, const QString& name, int pixelSize, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Otherwise QLabel guesses the format, and a name or note containing tags would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

ViewController* instantiate(const ViewController* opener, const QString& identifier)
{
    const QString storyboard = opener && !opener->storyboardName().isEmpty() ? opener->storyboardName()
                                                                             : QStringLiteral("Main");
    return Storyboard::instantiate(storyboard, identifier);
}

// Asks the registry first and returns null for an unknown screen, so callers must check the result
// before pushing it.
ViewController* instantiateIfRegistered(const ViewController* opener, const QString& identifier)
{
    const QString storyboard = opener && !opener->storyboardName().isEmpty() ? opener->storyboardName()
                                                                             : QStringLiteral("Main");
    return Storyboard::isRegistered(storyboard, identifier) ? Storyboard::instantiate(storyboard, identifier) : nullptr;
}

// `done` runs on both paths, even for a null row: before this returns when no cause is named,
// otherwise when the causes have been answered.
void fitDiscountsToQuantity(const std::shared_ptr<WorkOrderDetail>& row, std::function<void()> done)
{
    const bool namesACause = row && row->discounts
        && std::any_of(row->discounts->cbegin(), row->discounts->cend(),
                       [](const auto& discount) { return discount && discount->DiscountCauseId; });
    if (!namesACause) {
        if (row)
            row->fitDiscountsToQuantity({});
        done();
        return;
    }
    // The callback holds `row` and `done` itself, so the row lives until the answer. It needs no
    // null check, since namesACause is true only for a row that exists.
    StateController::shared().loadDiscountCauses(
        std::nullopt, [row, done = std::move(done)](std::optional<QList<std::shared_ptr<DiscountCauses>>> causes) {
            row->fitDiscountsToQuantity(causes.value_or(QList<std::shared_ptr<DiscountCauses>>()));
            done();
        });
}

}
