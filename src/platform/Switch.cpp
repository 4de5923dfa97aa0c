/*
 * Draws the switch by hand and leaves the on/off state to QAbstractButton's checked state. A click
 * flips that state first and then reaches valueChanged() with the new value, while setOn() sets it
 * silently.
 */
#include "platform/Switch.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The tap target reaches beyond the drawn track to a finger's size.
constexpr int kSwitchTouchHeight = 44;
}

Switch::Switch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this](bool on) { emit valueChanged(on); });
}

void Switch::setOn(bool on)
{
    // Holds back toggled() as well, which setChecked() would otherwise emit to listeners.
    const QSignalBlocker blocker(this);
    setChecked(on);
}

QSize Switch::sizeHint() const
{
    return {kSize.width(), kSwitchTouchHeight};
}

bool Switch::hitButton(const QPoint& position) const
{
    // The strips above and below the drawn track take taps too.
    return rect().contains(position);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // Centred in the widget: at a height of 44 the 31-high track starts at 6.5.
    const QRectF track((width() - kSize.width()) / 2.0, (height() - kSize.height()) / 2.0, kSize.width(),
                       kSize.height());
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOn() ? QColor(0x34, 0xC7, 0x59) : QColor(0xE9, 0xE9, 0xEA));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // The knob is 31 - 4 = 27 wide and keeps 2 from the track's edge: in a widget 51 wide x is 2
    // when off and 51 - 2 - 27 = 22 when on.
    const qreal x = isOn() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(0, 0, 0, 30));
    // The shadow, one unit lower than the knob, must be painted before it.
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
