/*
 * Supplies the pictures of the sale screens, taking each from the bundle or drawing it with
 * QPainter when the bundle has none that loads. Each picture function passes a file name and a
 * drawing to bundleImageOr, which keeps the result in a cache keyed by that name, so the drawing
 * runs once at most. The drawings use fixed coordinates on a 100 x 100 canvas.
 */
#include "sale/CartImages.h"

#include "platform/Resources.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {
// The drawings do not scale with this value: their coordinates are written for 100, so a smaller
// side would cut them off and a larger one leave them in the corner.
constexpr int kSide = 100;
const QColor blue(0, 122, 255);

QImage bundleOr(const QString& name, const std::function<void(QPainter&)>& draw)
{
    return cartimages::bundleImageOr(name, draw);
}

// A box seen from the front and above: a product.
void drawBox(QPainter& painter, const QColor& colour)
{
    // The three faces share the corner (50, 48), so they meet without a gap; one pen outlines them
    // all.
    QPainterPath top;
    top.moveTo(50, 12);
    top.lineTo(88, 30);
    top.lineTo(50, 48);
    top.lineTo(12, 30);
    top.closeSubpath();
    painter.setPen(QPen(colour.darker(130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Three shades of one colour give the depth: a lighter top, the plain colour on the left and a
    // slightly darker right side.
    painter.setBrush(colour.lighter(150));
    painter.drawPath(top);
    QPainterPath left;
    left.moveTo(12, 30);
    left.lineTo(50, 48);
    left.lineTo(50, 90);
    left.lineTo(12, 72);
    left.closeSubpath();
    painter.setBrush(colour);
    painter.drawPath(left);
    QPainterPath right;
    right.moveTo(88, 30);
    right.lineTo(50, 48);
    right.lineTo(50, 90);
    right.lineTo(88, 72);
    right.closeSubpath();
    painter.setBrush(colour.darker(115));
    painter.drawPath(right);
}
}

namespace cartimages {

QImage bundleImageOr(const QString& name, const std::function<void(QPainter&)>& draw)
{
    // The name alone is the key: a second call with the same name gets the first picture, whatever
    // drawing it passes.
    static QHash<QString, QImage> cache;
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    // Called before the path is looked up, as the bundle's images are found through Qt's resource
    // system.
    initBrevanResources();
    QImage image;
    const QString path = QStringLiteral(":/images/") + name;
    if (QFile::exists(path))
        image = QImage(path);
    // Covers both a missing file and one that does not decode, as either leaves the image null.
    if (image.isNull()) {
        image = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before painting. The painter
        // ends with this block, before the image is cached and returned.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    cache.insert(name, image);
    return image;
}

QImage defaultProduct()
{
    return bundleOr(QStringLiteral("defaultProduct.png"), [](QPainter& painter) {
        // The pale tile has no outline; drawBox then sets a pen of its own.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(242, 242, 247));
        painter.drawRoundedRect(QRectF(2, 2, 96, 96), 14, 14);
        drawBox(painter, QColor(174, 174, 178));
    });
}

QImage defaultProduct50()
{
    // The box alone, without the tile, and on the same 100 x 100 canvas despite the 50 in the
    // name.
    return bundleOr(QStringLiteral("defaultProduct50.png"),
                    [](QPainter& painter) { drawBox(painter, QColor(0, 122, 255)); });
}

QImage gift()
{
    return bundleOr(QStringLiteral("gift.png"), [](QPainter& painter) {
        const QColor red(255, 59, 48);
        painter.setPen(QPen(red.darker(130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(red);
        // Painted from back to front: the lid (y 30 to 46) overlaps the body (from y 44) by 2, and
        // the ribbon then crosses both. The two loops meet at x 50, the middle of the ribbon.
        painter.drawRoundedRect(QRectF(14, 44, 72, 46), 4, 4);
        painter.setBrush(red.lighter(120));
        painter.drawRoundedRect(QRectF(8, 30, 84, 16), 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 204, 0));
        painter.drawRect(QRectF(44, 30, 12, 60));
        painter.setPen(QPen(QColor(255, 204, 0), 6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(28, 12, 22, 18));
        painter.drawEllipse(QRectF(50, 12, 22, 18));
    });
}

QImage customer()
{
    return bundleOr(QStringLiteral("customer.png"), [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        // Plain white on transparent, so it shows only on a coloured background.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(32, 10, 36, 36));
        QPainterPath body;
        body.moveTo(14, 92);
        // The curve peaks halfway, at y = (92 + 3 x 58 + 3 x 58 + 92) / 8 = 66.5, which leaves a
        // gap below the head, whose lower edge is at y 46.
        body.cubicTo(14, 58, 86, 58, 86, 92);
        body.closeSubpath();
        painter.drawPath(body);
    });
}

QImage loyaltyCard()
{
    // The bundle's file name differs from the function's; it is the name looked up and cached.
    return bundleOr(QStringLiteral("fidelityCard.png"), [](QPainter& painter) {
        painter.setPen(QPen(Qt::white, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(8, 22, 84, 56), 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(8, 36, 84, 10));
        painter.drawRoundedRect(QRectF(18, 58, 30, 8), 3, 3);
    });
}

QImage camera()
{
    return bundleOr(QStringLiteral("camera.png"), [](QPainter& painter) {
        painter.setPen(QPen(blue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(10, 28, 80, 56), 10, 10);
        painter.drawRect(QRectF(36, 18, 28, 10));
        // The lens is centred on the body: 10 + 80 / 2 = 50 and 28 + 56 / 2 = 56.
        painter.drawEllipse(QPointF(50, 56), 15, 15);
    });
}

QImage transactionOk()
{
    return bundleOr(QStringLiteral("Transaction-Ok.png"), [](QPainter& painter) {
        const QColor green(52, 199, 89);
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        // The disc goes first, so that the white tick lies on top of it.
        painter.drawEllipse(QRectF(4, 4, 92, 92));
        painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(28, 52);
        tick.lineTo(44, 68);
        tick.lineTo(73, 35);
        painter.drawPath(tick);
    });
}

QImage receiptDetails()
{
    return bundleOr(QStringLiteral("receiptDetails.png"), [](QPainter& painter) {
        QPainterPath paper;
        paper.moveTo(22, 6);
        paper.lineTo(78, 6);
        paper.lineTo(78, 94);
        // Cuts the lower edge into seven teeth from right to left: from x 78 the points are (74,
        // 88) and (70, 94), and the last step, x 30, ends at (22, 94), from where closing the path
        // draws the left side.
        for (int x = 78; x > 22; x -= 8) {
            paper.lineTo(x - 4, 88);
            paper.lineTo(x - 8, 94);
        }
        paper.closeSubpath();
        painter.setPen(QPen(blue.darker(120), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(242, 242, 247));
        painter.drawPath(paper);
        painter.setPen(QPen(blue, 5, Qt::SolidLine, Qt::RoundCap));
        // Four lines of text at y 24, 40, 56 and 72; the last stops at x 52 instead of 68, like
        // the end of a paragraph.
        for (int y = 24; y <= 72; y += 16)
            painter.drawLine(QPointF(32, y), QPointF(y == 72 ? 52 : 68, y));
    });
}

}
