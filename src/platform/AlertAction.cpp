/*
 * Holds what an alert button needs and reports changes of its enabled state or picture through
 * changed(), so that a button on screen can follow.
 */
#include "platform/AlertAction.h"

#include <QPainter>

AlertAction::AlertAction(const QString& title, Style style, std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , title_(title)
    , style_(style)
    , handler_(std::move(handler))
{
}

void AlertAction::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit changed();
}

void AlertAction::setImage(const QImage& image)
{
    if (image.isNull()) {
        image_ = QPixmap();
        emit changed();
        return;
    }
    // Drawn at twice the points so that it stays sharp on a dense screen.
    constexpr qreal ratio = 2.0;
    const int side = int(kImageSize * ratio);
    QPixmap drawn(side, side);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is given its ratio and copied into
        // image_.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        // An image of 100 x 50 fits the 50-pixel square as 50 x 25 and is drawn at (0, 12); a
        // smaller one is enlarged the same way.
        const QSize fitted = image.size().scaled(side, side, Qt::KeepAspectRatio);
        const QRect target((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, image);
    }
    drawn.setDevicePixelRatio(ratio);
    image_ = drawn;
    emit changed();
}
