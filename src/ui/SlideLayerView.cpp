/*
 * Paints a background colour whose strength is a separate opacity, and turns clipping and shadow
 * settings into a Qt drop shadow effect. A change of clipping or shadow goes through one update
 * that installs, adjusts or removes the effect, while colour and opacity only ask for a repaint.
 */
#include "ui/SlideLayerView.h"

#include "platform/ViewController.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QResizeEvent>

SlideLayerView::SlideLayerView(QWidget* parent)
    : QWidget(parent)
{
}

void SlideLayerView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
}

void SlideLayerView::setLayerOpacity(double opacity)
{
    // Both sides are raised by 1 because qFuzzyCompare() is relative and does not work near 0.
    if (qFuzzyCompare(opacity_ + 1.0, opacity + 1.0))
        return;
    opacity_ = opacity;
    update();
}

void SlideLayerView::setClipsToBounds(bool clips)
{
    clips_ = clips;
    updateShadow();
}

void SlideLayerView::setShadow(double opacity, double radius, const QSizeF& offset, const QRectF& path)
{
    shadowOpacity_ = opacity;
    shadowRadius_ = radius;
    shadowOffset_ = offset;
    shadowPath_ = path;
    updateShadow();
}

void SlideLayerView::updateShadow()
{
    // A shadow shows only outside the bounds: not while clipping, and not at all when transparent.
    const bool visible = !clips_ && shadowOpacity_ > 0.0;
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (!visible) {
        // Setting null also deletes the effect, which the widget owns.
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setBlurRadius(shadowRadius_ * 2.0);
    effect->setOffset(shadowOffset_.width(), shadowOffset_.height());
    QColor color(Qt::black);
    color.setAlphaF(float(qBound(0.0, shadowOpacity_, 1.0)));
    effect->setColor(color);
}

void SlideLayerView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (background_.alpha() == 0 || opacity_ <= 0.0)
        return;
    QColor color = background_;
    // The two opacities multiply: a colour of alpha 0.5 at layer opacity 0.4 is painted at 0.2.
    color.setAlphaF(float(background_.alphaF() * qBound(0.0, opacity_, 1.0)));
    QPainter painter(this);
    painter.fillRect(rect(), color);
}

void SlideLayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Direct children only: a screen nested inside another one is not resized here.
    const QList<ViewController*> screens = findChildren<ViewController*>(Qt::FindDirectChildrenOnly);
    for (ViewController* screen : screens)
        screen->setGeometry(rect());
}
