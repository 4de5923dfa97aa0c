#pragma once
// The plain row of a list, drawn alike on every list, from 16 pixels in, each text on one line
// and cut with "…" when too long, as plain text whatever it holds. Two kinds of list:
// - titles alone (a list of names to choose from): the title in the regular weight, centred;
// - titles over details (a customer over her city, an appointment over its hours): the title
//   in bold in the upper half, the detail in grey below, on every row of the list alike.
// As every touch row, without the keyboard focus frame.

#include <QStyledItemDelegate>

// The rows of a touch list as the style draws them (selected, hovered), but never with the frame
// of the keyboard focus: the row a list makes current when it takes the focus (its first, on
// opening) is not one anybody chose, and must look like the others.
class TouchRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ListRowDelegate : public QStyledItemDelegate
{
public:
    // Where every list's rows start their text.
    static constexpr int kInset = 16;
    // The item's subtitle; none when empty.
    static constexpr int kSubtitleRole = Qt::UserRole + 1;

    enum class Kind { Titles, TitlesOverDetails };

    ListRowDelegate(Kind kind, int rowHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Kind kind_;
    int rowHeight_;
};
