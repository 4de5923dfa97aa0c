/*
 * Paints a product's picture with QPainter and gives it as PNG bytes, or as Base64 text broken
 * into lines. productPicturePng() takes a colour from colourOf() and picks a drawing function by
 * ProductFamilyId; productPictureText() encodes what it returns. The drawing functions measure in
 * fractions of the side s, so a shape keeps its proportions at any size. Nothing is stored between
 * calls: each one paints anew.
 */
#include "sim/ProductPictures.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace sim {
namespace {

QColor colourOf(const QJsonObject& product)
{
    const QByteArray hash = QCryptographicHash::hash(product.value(QLatin1String("ProductId")).toString().toUtf8(),
                                                     QCryptographicHash::Sha1);
    // The casts matter because a char may be signed and would give a negative hue. The ranges are
    // hue 0 to 358, saturation 120 to 219 and value 90 to 209; three bytes of 128 give 180, 148
    // and 98.
    return QColor::fromHsv(quint8(hash.at(0)) * 360 / 256, 120 + quint8(hash.at(1)) % 100, 90 + quint8(hash.at(2)) % 120);
}

// Glasses seen from the front: two rims and a bridge; dark lenses for sunglasses.
void drawGlasses(QPainter& painter, qreal s, const QColor& frame, bool sun)
{
    painter.setPen(QPen(frame, s * 0.05));
    painter.setBrush(sun ? QColor(40, 40, 50, 220) : QColor(200, 225, 240, 90));
    painter.drawRoundedRect(QRectF(s * 0.08, s * 0.36, s * 0.36, s * 0.28), s * 0.1, s * 0.1);
    painter.drawRoundedRect(QRectF(s * 0.56, s * 0.36, s * 0.36, s * 0.28), s * 0.1, s * 0.1);
    // The bridge is an open curve between the inner edges of the rims, at 0.44 and 0.56; with the
    // lens brush still set it would be filled.
    painter.setBrush(Qt::NoBrush);
    QPainterPath bridge;
    bridge.moveTo(s * 0.44, s * 0.44);
    bridge.quadTo(s * 0.5, s * 0.38, s * 0.56, s * 0.44);
    painter.drawPath(bridge);
}

void drawLens(QPainter& painter, qreal s, const QColor& tint)
{
    // The centre lies up and left of the middle of the disc, which makes the white look like a
    // reflection.
    QRadialGradient glass(QPointF(s * 0.42, s * 0.4), s * 0.4);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, tint.lighter(160));
    painter.setPen(QPen(tint.darker(130), s * 0.03));
    painter.setBrush(glass);
    painter.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
}

void drawContactLens(QPainter& painter, qreal s, const QColor& tint)
{
    painter.setPen(QPen(tint.darker(120), s * 0.03));
    painter.setBrush(QColor(tint.red(), tint.green(), tint.blue(), 70));
    // drawChord() counts in sixteenths of a degree, so this is the upper half of the ellipse: a
    // dome from 0.3 down to its flat side at 0.6.
    painter.drawChord(QRectF(s * 0.15, s * 0.3, s * 0.7, s * 0.6), 0, 180 * 16);
}

void drawBottle(QPainter& painter, qreal s, const QColor& tint)
{
    painter.setPen(QPen(tint.darker(140), s * 0.03));
    painter.setBrush(tint.lighter(130));
    painter.drawRoundedRect(QRectF(s * 0.32, s * 0.3, s * 0.36, s * 0.58), s * 0.06, s * 0.06);
    painter.setBrush(tint.darker(110));
    // The cap ends at 0.3, where the body begins.
    painter.drawRect(QRectF(s * 0.42, s * 0.14, s * 0.16, s * 0.16));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.36, s * 0.48, s * 0.28, s * 0.2));
}

void drawService(QPainter& painter, qreal s, const QColor& tint)
{
    // A small screwdriver, for the laboratory's services.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The origin moves to the middle first, so that the turn is about the centre. The transform is
    // not undone: whatever is painted afterwards would be turned too.
    painter.translate(s / 2, s / 2);
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-s * 0.08, -s * 0.4, s * 0.16, s * 0.34), s * 0.05, s * 0.05);
    painter.setBrush(QColor(120, 120, 130));
    painter.drawRect(QRectF(-s * 0.025, -s * 0.06, s * 0.05, s * 0.44));
}

}

QByteArray productPicturePng(const QJsonObject& product, int size, int view)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Hues step by 70 degrees and wrap around: view 1 has 70, view 6 has 60.
    image.fill(view == 0 ? QColor(Qt::white) : QColor::fromHsv((view * 70) % 360, 18, 250));
    {
        // The painter has a block of its own, so that it is finished with the image before the
        // image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = colourOf(product);
        const qreal s = size;
        if (view != 0) {
            // Turns the drawing about its centre, 24 degrees for view 2, and shrinks it to make
            // room for the turned corners. The last translate acts first on what is drawn.
            painter.translate(s / 2, s / 2);
            painter.rotate(view * 12.0);
            painter.scale(0.85, 0.85);
            painter.translate(-s / 2, -s / 2);
        }
        // A missing family reads as 0 and falls to the default, like any number outside 1 to 5.
        switch (product.value(QLatin1String("ProductFamilyId")).toInt()) {
        case 1:
            drawGlasses(painter, s, tint, false);
            break;
        case 2:
            drawGlasses(painter, s, tint, true);
            break;
        case 3:
            drawLens(painter, s, tint);
            break;
        case 4:
            drawContactLens(painter, s, tint);
            break;
        case 5:
            drawBottle(painter, s, tint);
            break;
        default:
            drawService(painter, s, tint);
            break;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString productPictureText(const QJsonObject& product, int size, int view)
{
    const QByteArray base64 = productPicturePng(product, size, view).toBase64();
    QByteArray lines;
    // CR LF stands between lines and not after the last: 100 characters give lines of 64 and 36.
    for (qsizetype i = 0; i < base64.size(); i += 64) {
        if (i > 0)
            lines += "\r\n";
        lines += base64.mid(i, 64);
    }
    return QString::fromLatin1(lines);
}

}
