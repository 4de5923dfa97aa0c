/*
 * Draws the catalogue's pictures with QPainter in a square of 100 by 100 units, the square that
 * defaultPhoto() fills edge to edge. Each picture is a routine handed to cartimages::bundleImageOr
 * together with the file name it belongs to. Nothing is kept between calls, so a caller that needs
 * a picture often should hold on to the result. The functions that give a QIcon go through
 * QPixmap, which needs a running QGuiApplication; the two that give a QImage do not take that
 * step.
 */
#include "catalog/CatalogImages.h"

#include "sale/CartImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// QColor is a plain value, so it can be built before the application object exists; a QPixmap or
// QIcon at this place could not.
const QColor catalogBlue(0, 122, 255);
}

namespace catalogimages {

QImage glasses50()
{
    return cartimages::bundleImageOr(QStringLiteral("glasses50.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(8, 38, 34, 28));
        painter.drawEllipse(QRectF(58, 38, 34, 28));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn. It runs from
        // the right end over the top to the left end and bridges the lenses, whose inner edges are
        // at 8 + 34 = 42 and at 58.
        painter.drawArc(QRectF(42, 42, 16, 12), 0, 180 * 16);
        painter.drawLine(QPointF(8, 48), QPointF(2, 36));
        painter.drawLine(QPointF(92, 48), QPointF(98, 36));
    });
}

QImage shoppingBag()
{
    return cartimages::bundleImageOr(QStringLiteral("shoppingBag.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath bag;
        bag.moveTo(18, 34);
        bag.lineTo(82, 34);
        bag.lineTo(88, 92);
        bag.lineTo(12, 92);
        // Closing the subpath draws the left side and gives its corner the same round join as the
        // others.
        bag.closeSubpath();
        painter.drawPath(bag);
        // The arc's ends lie at half the height of its rectangle, 10 + 22 = 32, so the handle
        // meets the rim drawn at 34 within the width of the pen.
        painter.drawArc(QRectF(34, 10, 32, 44), 0, 180 * 16);
    });
}

QIcon filter()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("filter.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // drawPolygon joins the last point to the first, which gives the funnel its left slope.
        painter.drawPolygon(QPolygonF{{12, 18}, {88, 18}, {58, 54}, {58, 84}, {42, 92}, {42, 54}});
    })));
}

QIcon sort()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("sort.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(32, 14), QPointF(32, 86));
        painter.drawPolyline(QPolygonF{{16, 30}, {32, 14}, {48, 30}});
        painter.drawLine(QPointF(68, 14), QPointF(68, 86));
        painter.drawPolyline(QPolygonF{{52, 70}, {68, 86}, {84, 70}});
    })));
}

QIcon colorItem()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("colorItem.png"), [](QPainter& painter) {
        const QColor drops[] = {QColor(255, 59, 48), QColor(52, 199, 89), QColor(0, 122, 255), QColor(255, 204, 0)};
        // The centres are 32 apart and the radius is 15, so a gap of 2 units stays between
        // neighbouring drops.
        const QPointF centres[] = {{34, 34}, {66, 34}, {34, 66}, {66, 66}};
        painter.setPen(Qt::NoPen);
        for (int index = 0; index < 4; ++index) {
            painter.setBrush(drops[index]);
            painter.drawEllipse(centres[index], 15, 15);
        }
    })));
}

QIcon sizeItem()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("sizeItem.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(8, 34, 84, 32), 5, 5);
        // The marks fall at 24, 37, 50, 63 and 76. The step is odd, so even and odd positions
        // alternate: 24, 50 and 76 get the long mark, 37 and 63 the short one. An even step would
        // make them all alike.
        for (int x = 24; x <= 76; x += 13)
            painter.drawLine(QPointF(x, 34), QPointF(x, x % 2 == 0 ? 50 : 44));
    })));
}

QIcon actionItem()
{
    // Built from shoppingBag(), so a change to that picture changes this icon too.
    return QIcon(QPixmap::fromImage(shoppingBag()));
}

QIcon cancelButton()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("cancelButton.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 9, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(26, 26), QPointF(74, 74));
        painter.drawLine(QPointF(74, 26), QPointF(26, 74));
    })));
}

QIcon checkMark()
{
    return QIcon(QPixmap::fromImage(cartimages::bundleImageOr(QStringLiteral("checkMark.png"), [](QPainter& painter) {
        painter.setPen(QPen(catalogBlue, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF{{22, 52}, {42, 72}, {80, 28}});
    })));
}

QImage defaultPhoto()
{
    return cartimages::bundleImageOr(QStringLiteral("defaultImage.png"), [](QPainter& painter) {
        painter.fillRect(QRectF(0, 0, 100, 100), QColor(239, 239, 244));
        painter.setPen(QPen(QColor(174, 174, 178), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(22, 30, 56, 42), 6, 6);
        // The lens sits in the middle of the body: 22 + 56 / 2 = 50 and 30 + 42 / 2 = 51.
        painter.drawEllipse(QPointF(50, 51), 11, 11);
        painter.drawLine(QPointF(38, 30), QPointF(42, 24));
        painter.drawLine(QPointF(42, 24), QPointF(58, 24));
        painter.drawLine(QPointF(58, 24), QPointF(62, 30));
    });
}

}
