/*
 * Puts a small text badge over a bar button's content view and keeps it sized to its text.
 * setupBadge() places the content in a holder widget and builds the label. setBadgeValue() hides
 * the label or shows it and goes through updateBadge(), which may start a bounce, sets the text
 * and has updateBadgeFrame() size and style it. The frame and the bounce measure with the same
 * font, padding and origin, so the bounce ends on the resting frame.
 */
#include "ui/BadgeBarButton.h"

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

BadgeBarButton::BadgeBarButton(QObject* parent)
    : BarButtonItem(makeHolder(), parent), badgeLabel_(new QLabel(customView()))
{
    badgeLabel_->hide();
}

void BadgeBarButton::setupBadge(QWidget* view)
{
    QWidget* holder = customView();
    content_ = view;
    if (view && holder) {
        view->setParent(holder);
        view->move(0, 0);
        view->show();
        holder->setFixedSize(view->size());
    }
    // Font, padding, minimum size and origin return to their defaults here, so a caller's own
    // values must be set after this call.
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

void BadgeBarButton::setBadgeValue(const QString& value)
{
    badgeValue_ = value;
    if (!badgeLabel_)
        return;
    // The label keeps its old text while hidden. With hiding at zero, the values "3", "0", "3"
    // bring the badge back without a bounce, as its text never changed.
    if (value.isEmpty() || (value == QLatin1String("0") && shouldHideBadgeAtZero)) {
        badgeLabel_->hide();
        return;
    }
    badgeLabel_->show();
    badgeLabel_->raise();
    updateBadge(true);
}

void BadgeBarButton::setBadgeOriginX(qreal x)
{
    originX_ = x;
    updateBadgeFrame();
}

void BadgeBarButton::setBadgeOriginY(qreal y)
{
    originY_ = y;
    updateBadgeFrame();
}

void BadgeBarButton::setBadgeOrigin(qreal x, qreal y)
{
    originX_ = x;
    originY_ = y;
    updateBadgeFrame();
}

void BadgeBarButton::updateBadgeFrame()
{
    if (!badgeLabel_)
        return;
    const QFontMetrics metrics(badgeFont);
    const qreal textWidth = metrics.horizontalAdvance(badgeLabel_->text());
    const qreal textHeight = metrics.height();
    // The width is never less than the height, so short texts give a square. With a text 8 wide
    // and 17 high, both sides become 17, then 21 with a padding of 4.
    const qreal height = qMax(textHeight, badgeMinSize);
    const qreal width = qMax(textWidth, height);
    badgeLabel_->setGeometry(qRound(originX_), qRound(originY_), qRound(width + badgePadding),
                             qRound(height + badgePadding));
    // Must follow setGeometry(), because the corner radius is taken from the label's new width.
    applyBadgeStyle();
}

void BadgeBarButton::updateBadge(bool animated)
{
    if (!badgeLabel_)
        return;
    // Compared before setText() below, which would make the two texts equal and stop every bounce.
    if (animated && shouldAnimateBadge && badgeLabel_->text() != badgeValue_)
        bounce();
    badgeLabel_->setText(badgeValue_);
    updateBadgeFrame();
}

void BadgeBarButton::applyBadgeStyle()
{
    if (!badgeLabel_)
        return;
    badgeLabel_->setFont(badgeFont);
    // Rounded by half the width, so that a square badge is a circle.
    badgeLabel_->setStyleSheet(QStringLiteral("QLabel#badgeLabel { background-color: %1; color: %2; border-radius: %3px; }")
                                   .arg(badgeBGColor.name(QColor::HexArgb), badgeTextColor.name(QColor::HexArgb))
                                   .arg(badgeLabel_->width() / 2));
}

void BadgeBarButton::bounce()
{
    ++bounces_;
    if (!ViewController::animationsEnabled())
        return;
    // Scales the badge from 1.5 down to 1 around its centre over 0.2 seconds.
    QPointer<QLabel> label = badgeLabel_;
    auto* animation = new QVariantAnimation(label);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies above 1, so the curve overshoots and the badge shrinks slightly
    // below its resting size before settling.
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
        // The centre stays fixed while the size scales: a badge 21 wide at origin 0 starts 31.5
        // wide, from -5.25 to 26.25.
        const QPointF centre(originX_ + width / 2, originY_ + (height + badgePadding) / 2);
        const QSizeF size(width * scale, (height + badgePadding) * scale);
        label->setGeometry(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toRect());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
