/*
 * Draws a row of equal segments from a title list and one selected index, without child widgets.
 * segmentRect() gives the painting its cells, and mouseReleaseEvent() uses the same proportional
 * split to turn an x position into an index. Inserting and removing segments keeps selected_ at
 * kNoSegment or a valid index, then asks for a new layout as well as a repaint, since the size
 * hint depends on the titles.
 */
#include "platform/SegmentedControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPadding = 14;
constexpr int kMinimumSegmentWidth = 44;
// The tap target reaches beyond the drawn control to a finger's size.
constexpr int kTouchHeight = 44;
}

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : SegmentedControl(parent)
{
    titles_ = titles;
}

void SegmentedControl::setTitle(const QString& title, int index)
{
    if (index < 0 || index >= titles_.size())
        return;
    titles_[index] = title;
    updateGeometry();
    update();
}

void SegmentedControl::insertSegment(const QString& title, int index, bool)
{
    index = qBound(0, index, int(titles_.size()));
    titles_.insert(index, title);
    // The selection stays with its segment: with 1 selected, inserting at 0 or 1 moves it to 2,
    // inserting at 2 leaves it. kNoSegment is below any clamped index and so is untouched.
    if (selected_ >= index)
        ++selected_;
    updateGeometry();
    update();
}

void SegmentedControl::removeSegment(int index, bool)
{
    if (index < 0 || index >= titles_.size())
        return;
    titles_.removeAt(index);
    // With 2 selected, removing 0 gives 1, and removing 2 itself leaves nothing selected. No
    // signal is sent.
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
    updateGeometry();
    update();
}

void SegmentedControl::removeAllSegments()
{
    titles_.clear();
    selected_ = kNoSegment;
    updateGeometry();
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    selected_ = index >= 0 && index < titles_.size() ? index : kNoSegment;
    update();
}

QRect SegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= titles_.size())
        return {};
    const int count = int(titles_.size());
    // Centres the drawn band in the taller touch area: a height of 44 puts it at 4.
    const int top = (height() - kHeight) / 2;
    // Both edges use one formula, so neighbours meet without gap or overlap: width 100 in three
    // segments gives edges 0, 33, 66 and 100.
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return {left, top, right - left, kHeight};
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = kMinimumSegmentWidth;
    for (const QString& title : titles_)
        widest = qMax(widest, metrics.horizontalAdvance(title) + 2 * kPadding);
    // An empty control still asks for the width of one segment.
    return {widest * int(qMax<qsizetype>(1, titles_.size())), kTouchHeight};
}

QSize SegmentedControl::minimumSizeHint() const
{
    return {kMinimumSegmentWidth * int(qMax<qsizetype>(1, titles_.size())), kTouchHeight};
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this widget the one that gets the release; QWidget's default would
    // pass it to the parent.
    event->accept();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!isEnabled() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const int count = int(titles_.size());
    if (count == 0 || width() <= 0)
        return;
    // At width 300 with three segments, x = 150 gives 1.5 and so segment 1.
    const int index = qBound(0, int(event->position().x() * count / width()), count - 1);
    if (index == selected_)
        return;
    // Stored before the signal, so a slot that asks for the selection gets the new one.
    selected_ = index;
    update();
    emit valueChanged(index);
}

void SegmentedControl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The half-pixel inset puts the one-pixel outline on whole pixels instead of smearing it over
    // two.
    const QRectF frame = QRectF(0, (height() - kHeight) / 2.0, width(), kHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 6, 6);
    painter.fillPath(outline, Qt::white);
    painter.save();
    // Keeps the end segments' fill inside the rounded corners; the clip is lifted before the
    // outline is drawn, or it would cut off half the pen.
    painter.setClipPath(outline);
    for (int index = 0; index < titles_.size(); ++index) {
        const QRect segment = segmentRect(index);
        const bool selected = index == selected_;
        if (selected)
            painter.fillRect(segment, tint_);
        if (index > 0) {
            painter.setPen(QPen(tint_, 1));
            painter.drawLine(QPointF(segment.left() + 0.5, frame.top()), QPointF(segment.left() + 0.5, frame.bottom()));
        }
        painter.setPen(selected ? Qt::white : tint_);
        painter.drawText(segment.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(titles_.at(index), Qt::ElideRight, segment.width() - 8));
    }
    painter.restore();
    painter.setPen(QPen(tint_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
