/*
 * Paints list rows in two layers: the widget's style draws the background, then the title and
 * optional subtitle are drawn over it by hand. The texts come from the model index at paint time
 * and the delegate keeps no state per row, so one instance can serve a whole list. Both delegates
 * edit a copy of the style option, leaving the view's own option untouched.
 */
#include "platform/ListRowDelegate.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>

void TouchRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    row.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, row, index);
}

ListRowDelegate::ListRowDelegate(Kind kind, int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent)
    , kind_(kind)
    , rowHeight_(rowHeight)
{
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style's background of the row (selection, hover), without its text.
    QStyleOptionViewItem background = option;
    // This fills in the text and icon from the index, so it must run before they are cleared
    // below; in the other order the style would draw the title a second time under ours.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool details = kind_ == Kind::TitlesOverDetails;
    const QString title = index.data(Qt::DisplayRole).toString();
    const QRect area = option.rect.adjusted(kInset, 8, -kInset, -8);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->save();
    QFont titleFont = option.font;
    titleFont.setPixelSize(17);
    titleFont.setBold(details);
    painter->setFont(titleFont);
    painter->setPen(QColor(0x1c, 0x1c, 0x1e));
    // With details, a 60 pixel row leaves an area 44 high after the 8 pixel insets: the title gets
    // the upper 22 and the subtitle the lower 22. A row without a subtitle keeps its title in the
    // upper half.
    const QRect titleArea = details ? area.adjusted(0, 0, 0, -area.height() / 2) : area;
    painter->drawText(titleArea, flags, QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, area.width()));
    const QString subtitle = details ? index.data(kSubtitleRole).toString() : QString();
    if (!subtitle.isEmpty()) {
        QFont subtitleFont = option.font;
        subtitleFont.setPixelSize(14);
        painter->setFont(subtitleFont);
        painter->setPen(QColor(0x6d, 0x6d, 0x72));
        painter->drawText(area.adjusted(0, area.height() / 2, 0, 0), flags,
                          QFontMetrics(subtitleFont).elidedText(subtitle, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height is the one given at construction, whatever the font or content; only the width
    // depends on the item.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_);
}
