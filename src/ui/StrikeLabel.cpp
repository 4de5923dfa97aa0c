/*
 * Paints the label as usual and then lays a filled bar over part of the text. The range and
 * thickness are only stored; the bar is worked out from the current text, font and alignment at
 * each paint, so it follows later changes without another call.
 */
#include "ui/StrikeLabel.h"

#include <QPainter>
#include <QStyle>
#include <cmath>

StrikeLabel::StrikeLabel(QWidget* parent)
    : QLabel(parent)
{
    // Plain text keeps character positions in text() equal to those on screen; markup would shift
    // them.
    setTextFormat(Qt::PlainText);
}

void StrikeLabel::setStrikethrough(int start, int length, double thickness)
{
    start_ = std::max(0, start);
    length_ = length;
    thickness_ = std::isfinite(thickness) ? std::max(0.0, thickness) : 0.0;
    update();
}

void StrikeLabel::clearStrikethrough()
{
    setStrikethrough(0, 0, 0);
}

QRect StrikeLabel::strikeRect() const
{
    const QString shown = text();
    if (thickness_ <= 0 || length_ == 0 || start_ >= shown.size())
        return {};
    // A range past the end is cut: start 3 and length 10 in a text of 8 strikes characters 3 to 7.
    const int end = length_ < 0 ? int(shown.size()) : std::min<int>(int(shown.size()), start_ + length_);
    const QFontMetrics metrics = fontMetrics();
    const QRect drawn = style()->itemTextRect(metrics, contentsRect(), int(alignment()), true, shown);
    const int left = drawn.left() + metrics.horizontalAdvance(shown.left(start_));
    const int width = metrics.horizontalAdvance(shown.mid(start_, end - start_));
    const int height = std::max(1, int(std::lround(thickness_)));
    // Where the font strikes out, a little above the middle of the lower-case letters.
    const int middle = drawn.top() + metrics.ascent() - metrics.strikeOutPos();
    return QRect(left, middle - height / 2, width, height);
}

void StrikeLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    const QRect line = strikeRect();
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(line, palette().color(foregroundRole()));
}
