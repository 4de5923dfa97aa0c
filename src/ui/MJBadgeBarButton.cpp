#include "ui/MJBadgeBarButton.h"

#include "platform/ViewController.h"

#include <QEasingCurve>
#include <QLabel>
#include <QVariantAnimation>

namespace {
// The button's own widget: holds the content view and lets the badge hang over its edges.
QWidget* makeHolder()
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("badgeButtonHolder"));
    return holder;
}
}

MJBadgeBarButton::MJBadgeBarButton(QObject* parent)
    : BarButtonItem(makeHolder(), parent), badgeLabel_(new QLabel(customView()))
{
    badgeLabel_->hide();
}

void MJBadgeBarButton::setupBadge(QWidget* view)
{
    QWidget* holder = customView();
    content_ = view;
    if (view && holder) {
        view->setParent(holder);
        view->move(0, 0);
        view->show();
        holder->setFixedSize(view->size());
        // Only the content view takes taps; the badge and the room around it do not.
    }
    badgeFont = QFont();
    badgeFont.setPixelSize(14);
    badgePadding = 4;
    badgeMinSize = 10;
    setBadgeOrigin(0, 0);

    delete badgeLabel_;
    badgeLabel_ = new QLabel(holder);
    badgeLabel_->setObjectName(QStringLiteral("badgeLabel"));
    badgeLabel_->setGeometry(int(originX_), int(originY_), 20, 20);
    badgeLabel_->setAlignment(Qt::AlignCenter);
    badgeLabel_->setFont(badgeFont);
    badgeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyBadgeStyle();
    badgeLabel_->show();
    badgeLabel_->raise();
    updateBadge(true);
}

void MJBadgeBarButton::setBadgeValue(const QString& value)
{
    badgeValue_ = value;
    if (!badgeLabel_)
        return;
    if (value.isEmpty() || (value == QLatin1String("0") && shouldHideBadgeAtZero)) {
        badgeLabel_->hide();
        return;
    }
    badgeLabel_->show();
    badgeLabel_->raise();
    updateBadge(true);
}

void MJBadgeBarButton::setBadgeOriginX(qreal x)
{
    originX_ = x;
    updateBadgeFrame();
}

void MJBadgeBarButton::setBadgeOriginY(qreal y)
{
    originY_ = y;
    updateBadgeFrame();
}

void MJBadgeBarButton::setBadgeOrigin(qreal x, qreal y)
{
    originX_ = x;
    originY_ = y;
    updateBadgeFrame();
}

void MJBadgeBarButton::updateBadgeFrame()
{
    if (!badgeLabel_)
        return;
    const QFontMetrics metrics(badgeFont);
    const qreal textWidth = metrics.horizontalAdvance(badgeLabel_->text());
    const qreal textHeight = metrics.height();
    const qreal height = qMax(textHeight, badgeMinSize);
    const qreal width = qMax(textWidth, height);
    frame_ = QRectF(originX_, originY_, width + badgePadding, height + badgePadding).toRect();
    placeBadge(frame_);
    applyBadgeStyle();
}

void MJBadgeBarButton::placeBadge(const QRect& frameInView)
{
    // A widget cannot draw outside its parent: the button's own widget grows to hold the content
    // view and the badge (with room for the bounce), and the content view moves inside it so that
    // the badge keeps its place relative to the content.
    QWidget* holder = customView();
    if (!holder || !badgeLabel_)
        return;
    const QSize viewSize = content_ ? content_->size() : QSize();
    const QPoint centre = frame_.center();
    const QRect bounce(centre - QPoint(frame_.width() * 3 / 4 + 1, frame_.height() * 3 / 4 + 1),
                       QSize(frame_.width() * 3 / 2 + 2, frame_.height() * 3 / 2 + 2));
    const QRect all = QRect(QPoint(0, 0), viewSize).united(frame_).united(bounce);
    const QPoint offset = -all.topLeft();
    if (content_)
        content_->move(offset);
    holder->setFixedSize(all.size());
    badgeLabel_->setGeometry(frameInView.translated(offset));
}

void MJBadgeBarButton::updateBadge(bool animated)
{
    if (!badgeLabel_)
        return;
    if (animated && shouldAnimateBadge && badgeLabel_->text() != badgeValue_)
        bounce();
    badgeLabel_->setText(badgeValue_);
    updateBadgeFrame();
}

void MJBadgeBarButton::applyBadgeStyle()
{
    if (!badgeLabel_)
        return;
    badgeLabel_->setFont(badgeFont);
    // Rounded by half the shorter side: a square badge is a circle, a wider one a pill. (A radius
    // beyond half the height is no rounding at all to the style engine: a square.)
    const int radius = qMin(badgeLabel_->width(), badgeLabel_->height()) / 2;
    badgeLabel_->setStyleSheet(QStringLiteral("QLabel#badgeLabel { background-color: %1; color: %2; border-radius: %3px; }")
                                   .arg(badgeBGColor.name(QColor::HexArgb), badgeTextColor.name(QColor::HexArgb))
                                   .arg(radius));
}

void MJBadgeBarButton::bounce()
{
    ++bounces_;
    if (!ViewController::animationsEnabled())
        return;
    // Scales the badge from 1.5 down to 1 around its centre over 0.2 seconds.
    QPointer<QLabel> label = badgeLabel_;
    auto* animation = new QVariantAnimation(label);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 1.3), QPointF(1, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(200);
    animation->setStartValue(1.5);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, label, [this, label](const QVariant& value) {
        if (!label)
            return;
        const qreal scale = value.toReal();
        const QFontMetrics metrics(badgeFont);
        const qreal height = qMax<qreal>(metrics.height(), badgeMinSize);
        const qreal width = qMax<qreal>(metrics.horizontalAdvance(label->text()), height) + badgePadding;
        const QPointF centre(originX_ + width / 2, originY_ + (height + badgePadding) / 2);
        const QSizeF size(width * scale, (height + badgePadding) * scale);
        placeBadge(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toRect());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
