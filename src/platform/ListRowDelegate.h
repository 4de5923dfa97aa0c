#pragma once
// The plain row of a list, drawn alike on every list, from 16 pixels in, each text on one line
// and cut with "…" when too long, as plain text whatever it holds. Two kinds of list:
// - titles alone (a list of names to choose from): the title in the regular weight, centred;
// - titles over details (a customer over her city, an appointment over its hours): the title
//   in bold in the upper half, the detail in grey below, on every row of the list alike.

#include <QStyledItemDelegate>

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
