/*
 * Builds a list in which a holder widget sits on each row, with the caller's cell inside it and,
 * where allowed, a Delete button beside it. The holder remembers its cell in a dynamic property,
 * and the lookups from row to cell and from cell to row both go through that property. Row numbers
 * hold only until the next reload, which throws the old items away and makes new ones. A tapped
 * button is therefore turned into a row number at the moment of the tap and sent out as a signal,
 * leaving the data to the receiver.
 */
#include "catalog/containers/StockTable.h"

#include "platform/ListRowDelegate.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>

namespace {
// A row's holder: the cell, then the Delete button when the row may be deleted.
const char* const kStockCellProperty = "stockCell";
}

StockTable::StockTable(QWidget* parent)
    : QListWidget(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    // Selecting a row never scrolls by itself: the screens scroll where they mean to.
    setAutoScroll(false);
    setItemDelegate(new TouchRowDelegate(this));
}

void StockTable::reload(int count, const std::function<QWidget*(int)>& fill, const std::function<bool(int)>& deletable)
{
    const int selected = currentRow();
    const int offset = verticalScrollBar()->value();
    // While the rows are replaced, listeners must not hear the current row change through clear()
    // and the reselection.
    blockSignals(true);
    clear();
    for (int row = 0; row < count; ++row) {
        auto* rowItem = new QListWidgetItem(this);
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 8, 0);
        layout->setSpacing(8);
        QWidget* cell = fill(row);
        layout->addWidget(cell, 1);
        holder->setProperty(kStockCellProperty, QVariant::fromValue<QObject*>(cell));
        if (deletable && deletable(row)) {
            auto* button = new QPushButton(localized(QStringLiteral("Delete")), holder);
            button->setObjectName(QStringLiteral("btDeleteRow"));
            button->setMinimumSize(88, 44);
            button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255, 59, 48); color: white;"
                                                 " border: none; border-radius: 5px; font-size: 17px; }"));
            layout->addWidget(button);
            // The row is searched by holder when the tap comes. The return straight after the
            // signal matters, because a receiver may reload the table and so replace the rows this
            // loop walks.
            connect(button, &QPushButton::clicked, this, [this, holder] {
                for (int r = 0; r < this->count(); ++r) {
                    if (itemWidget(item(r)) == holder) {
                        Q_EMIT deleteRequested(r);
                        return;
                    }
                }
            });
        }
        // The cell's minimum height is a floor for the row: a cell with a minimum of 72 beside a
        // 44 high button still gets at least 72.
        rowItem->setSizeHint(QSize(0, qMax(holder->sizeHint().height(), cell->minimumHeight())));
        setItemWidget(rowItem, holder);
    }
    // A selection past the new end is dropped: with row 4 selected and four rows left, nothing is
    // reselected.
    if (selected >= 0 && selected < count)
        selectRowQuietly(selected);
    blockSignals(false);
    // The layout has to run now, since the scroll bar clamps a value to its range and that range
    // must already fit the new rows when the offset is put back.
    doItemsLayout();
    verticalScrollBar()->setValue(offset);
}

QWidget* StockTable::cellAt(int row) const
{
    QListWidgetItem* entry = item(row);
    QWidget* holder = entry ? itemWidget(entry) : nullptr;
    return holder ? qobject_cast<QWidget*>(holder->property(kStockCellProperty).value<QObject*>()) : nullptr;
}

int StockTable::rowOf(const QWidget* cell) const
{
    if (!cell)
        return -1;
    for (int row = 0; row < count(); ++row) {
        if (cellAt(row) == cell)
            return row;
    }
    return -1;
}

int StockTable::firstVisibleRow() const
{
    const QRect shown = viewport()->rect();
    for (int row = 0; row < count(); ++row) {
        if (visualItemRect(item(row)).intersects(shown))
            return row;
    }
    return 0;
}

int StockTable::lastVisibleRow() const
{
    const QRect shown = viewport()->rect();
    for (int row = count() - 1; row >= 0; --row) {
        if (visualItemRect(item(row)).intersects(shown))
            return row;
    }
    return 0;
}

void StockTable::selectRowQuietly(int row)
{
    QListWidgetItem* entry = item(row);
    if (!entry)
        return;
    setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
}

void StockTable::setBottomInset(int bottom)
{
    bottomInset_ = qMax(0, bottom);
    setViewportMargins(0, 0, 0, bottomInset_);
}
