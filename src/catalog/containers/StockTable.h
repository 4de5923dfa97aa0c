#pragma once
#include <QListWidget>
#include <QPointer>
#include <functional>

class QPushButton;

// The one-section table of the stock screens (containers, their rows, goods entrances, their
// rows): one widget per row, a "Delete" button on the rows that may be deleted while the
// screen is editing (the swipe's delete), a bottom inset for the keyboard, and the range of
// rows in view.
class StockTable : public QListWidget
{
    Q_OBJECT
public:
    // tableView:commitEditingStyle:forRowAtIndexPath:'s styles.
    enum class EditingStyle { None, Delete, Insert };

    explicit StockTable(QWidget* parent = nullptr);

    // Replaces every row: `count` rows, each filled by `fill` (its cell) and given the Delete
    // button when `deletable` says so. Selection and scroll position are kept where they fit.
    void reload(int count, const std::function<QWidget*(int row)>& fill, const std::function<bool(int row)>& deletable);
    // The cell shown at `row`, or null.
    QWidget* cellAt(int row) const;
    template <class Cell>
    Cell* cellAt(int row) const
    {
        return qobject_cast<Cell*>(cellAt(row));
    }
    // The row that shows `cell`; none (-1) when it is no longer in the table.
    int rowOf(const QWidget* cell) const;
    // The first and last rows at least partly in view; 0 and 0 when none is.
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    // Selects `row` without scrolling (no animation).
    void selectRowQuietly(int row);

    // The content and scroll-indicator insets' bottom (the keyboard's height while it shows).
    int bottomInset() const { return bottomInset_; }
    void setBottomInset(int bottom);

Q_SIGNALS:
    // The Delete button of a row was tapped.
    void deleteRequested(int row);

private:
    int bottomInset_ = 0;
};
