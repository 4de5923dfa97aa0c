/*
 * Draws the documents screens' icons with QPainter instead of loading image files. Each picture
 * starts from blankPicture(); the send states also share circledMark(), which paints a coloured
 * disc and lets the caller add a white mark. Coordinates are pixels of the finished square.
 */
#include "documents/DocumentImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage blankPicture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted.
    image.fill(Qt::transparent);
    return image;
}

// The disc spans 4 to 40 both ways, so its centre is (22, 22) and a margin of 4 remains. `mark` is
// called with the white round-capped pen already set and needs to draw only its lines.
QImage circledMark(const QColor& colour, const std::function<void(QPainter&)>& mark)
{
    QImage image = blankPicture(44);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(4, 4, 36, 36));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    mark(painter);
    return image;
}

}

namespace documentimages {

QImage info()
{
    QImage image = blankPicture(44);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x00, 0x7A, 0xFF);
    painter.setPen(QPen(blue, 2.5));
    painter.drawEllipse(QRectF(8, 8, 28, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    // The dot and the bar below it both span 20 to 24 across, which centres the i on 22.
    painter.drawEllipse(QRectF(20, 13, 4, 4));
    painter.drawRoundedRect(QRectF(20, 19.5, 4, 11), 1.5, 1.5);
    return image;
}

QImage shoppingBag()
{
    QImage image = blankPicture(35);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x00, 0x7A, 0xFF);
    painter.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(6, 12, 23, 19), 2.5, 2.5);
    QPainterPath handle;
    // The handle starts and ends at 15, below the bag's top edge at 12, so that it joins the body
    // without a gap.
    handle.moveTo(12, 15);
    handle.lineTo(12, 9);
    handle.cubicTo(12, 3.5, 23, 3.5, 23, 9);
    handle.lineTo(23, 15);
    painter.drawPath(handle);
    return image;
}

QImage sendStatus(qint64 status)
{
    switch (status) {
    case 0:
        return circledMark(QColor(0x00, 0x7A, 0xFF), [](QPainter& painter) {
            painter.drawLine(QPointF(22, 13), QPointF(22, 31));
            painter.drawLine(QPointF(13, 22), QPointF(31, 22));
        });
    case 1:
        return circledMark(QColor(0x34, 0xC7, 0x59), [](QPainter& painter) {
            painter.drawPolyline(QPolygonF({QPointF(14, 22.5), QPointF(20, 28.5), QPointF(30, 16)}));
        });
    case 2:
        return circledMark(QColor(0x8E, 0x8E, 0x93), [](QPainter& painter) {
            painter.drawLine(QPointF(15, 15), QPointF(29, 29));
            painter.drawLine(QPointF(29, 15), QPointF(15, 29));
        });
    case 3:
        return circledMark(QColor(0xFF, 0x3B, 0x30), [](QPainter& painter) {
            painter.drawLine(QPointF(22, 12), QPointF(22, 25));
            // With a round cap and a width of 4, a single point comes out as the round dot of the
            // exclamation mark.
            painter.drawPoint(QPointF(22, 31));
        });
    default:
        return {};
    }
}

}
