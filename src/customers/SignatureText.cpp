/*
 * Redraws a signature at a fixed width in points and turns it into PNG and then Base64 text, all
 * in memory.
 */
#include "customers/SignatureText.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kSignatureWidthPoints = 200.0;
}

QString privacySignatureText(const QImage& signature)
{
    if (signature.isNull() || signature.width() <= 0 || signature.height() <= 0)
        return {};
    const double scale = signature.devicePixelRatio() > 0 ? signature.devicePixelRatio() : 1.0;
    // A 600 x 250 drawing gives 200 * 250 / 600 = 83.3, so 84 points; at scale 2 the image is 400
    // x 168 pixels.
    const double heightPoints =
        std::ceil(kSignatureWidthPoints * double(signature.height()) / double(signature.width()));
    QImage drawn(QSize(qRound(kSignatureWidthPoints * scale), qRound(heightPoints * scale)), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    // Set before painting, so that the painter below measures in points, not pixels.
    drawn.setDevicePixelRatio(scale);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kSignatureWidthPoints, heightPoints), signature);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawn.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}
