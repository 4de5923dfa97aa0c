#pragma once
#include "platform/BarButtonItem.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;

// A navigation-bar button with a round count badge in its top corner (the cart's row count on a
// shopping-bag button, for instance):
//   auto* bag = new MJBadgeBarButton(screen);
//   bag->setupBadge(bagButton);            // a 35 x 35 button
//   bag->setBadgeOrigin(20, -4);
//   bag->setBadgeValue(QString::number(rows));
// The badge may stick out of the button. A value of "0" hides it while shouldHideBadgeAtZero is on,
// an empty value always; a change of value bounces it.
class MJBadgeBarButton : public BarButtonItem
{
    Q_OBJECT
public:
    explicit MJBadgeBarButton(QObject* parent = nullptr);

    // Puts `view` inside the bar button and the badge over it; sets the badge defaults.
    virtual void setupBadge(QWidget* view);
    // Sizes the badge around its text: a circle for one character, a pill for more.
    virtual void updateBadgeFrame();
    // Shows badgeValue, bouncing when `animated`, bouncing is on and the text changes.
    virtual void updateBadge(bool animated);

    QString badgeValue() const { return badgeValue_; }
    void setBadgeValue(const QString& value);
    qreal badgeOriginX() const { return originX_; }
    qreal badgeOriginY() const { return originY_; }
    void setBadgeOriginX(qreal x);
    void setBadgeOriginY(qreal y);
    void setBadgeOrigin(qreal x, qreal y);

    QColor badgeBGColor = Qt::red;
    QColor badgeTextColor = Qt::white;
    QFont badgeFont;
    qreal badgePadding = 0;
    qreal badgeMinSize = 0;
    bool shouldHideBadgeAtZero = true;
    bool shouldAnimateBadge = true;

    QLabel* badgeLabel() const { return badgeLabel_; }
    // The badge's frame in the content view's coordinates (it may stick out of the view).
    QRect badgeFrame() const { return frame_; }
    // The view given to setupBadge().
    QWidget* contentView() const { return content_; }
    // How many bounces have started (each change of the shown value adds one).
    int bounceCount() const { return bounces_; }

private:
    void applyBadgeStyle();
    void placeBadge(const QRect& frameInView);
    void bounce();

    QString badgeValue_;
    qreal originX_ = 0;
    qreal originY_ = 0;
    QPointer<QLabel> badgeLabel_;
    QPointer<QWidget> content_;
    int bounces_ = 0;
    QRect frame_;
};
