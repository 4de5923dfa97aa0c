/*
 * Draws a column of fixed-height rows with the selected one at the middle of the viewport.
 * selected_ holds the choice, and showSelection() highlights that row and scrolls to it. Resizing
 * or showing the wheel repeats that step, because the offset depends on the viewport's height.
 */
#include "platform/PickerWheel.h"

#include <QScrollBar>

PickerWheel::PickerWheel(QWidget* parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; border: none; outline: none; font-size: 20px; }"
        "QListWidget::item { min-height: %1px; max-height: %1px; color: #8E8E93; }"
        "QListWidget::item:selected { background: #E9E9EB; color: black; border-radius: 8px; }")
                      .arg(kRowHeight));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { tapRow(row(item)); });
}

void PickerWheel::setTitles(const QStringList& titles)
{
    // Rebuilding the list can move the current row, so the wheel's own signals are held back until
    // the new selection is in place.
    const QSignalBlocker blocker(this);
    clear();
    for (const QString& title : titles) {
        auto* item = new QListWidgetItem(title, this);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    // With row 5 selected, three new titles leave row 2; a selection of -1 becomes row 0.
    selected_ = titles.isEmpty() ? -1 : qBound(0, selected_, int(titles.size()) - 1);
    showSelection();
}

QStringList PickerWheel::titles() const
{
    QStringList titles;
    for (int i = 0; i < count(); ++i)
        titles.append(item(i)->text());
    return titles;
}

void PickerWheel::selectRow(int row, bool)
{
    if (row < 0 || row >= count())
        return;
    selected_ = row;
    showSelection();
}

void PickerWheel::tapRow(int row)
{
    if (row < 0 || row >= count())
        return;
    selectRow(row, true);
    emit rowChosen(row);
}

int PickerWheel::centringOffset(int row) const
{
    // With a height of 200, row 0 gives 18 - 100 = -82 and row 3 gives 126 - 100 = 26.
    return row * kRowHeight + kRowHeight / 2 - viewport()->height() / 2;
}

void PickerWheel::updateGeometries()
{
    // The base class sets a range of its own, so it has to run before the one below. With no rows,
    // std::max keeps the maximum from falling under the minimum.
    QListWidget::updateGeometries();
    // The list scrolls by pixels, from the first row at the middle to the last at the middle:
    // room above the first and below the last lets either turn there.
    verticalScrollBar()->setRange(centringOffset(0), std::max(centringOffset(0), centringOffset(count() - 1)));
}

void PickerWheel::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    showSelection();
}

void PickerWheel::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    showSelection();
}

void PickerWheel::showSelection()
{
    const QSignalBlocker blocker(this);
    if (selected_ < 0) {
        clearSelection();
        return;
    }
    setCurrentRow(selected_);
    // The selected row's middle at the wheel's middle; the list turns without sliding.
    updateGeometries();
    // The bar clamps the value to its range, so the range must be up to date first.
    verticalScrollBar()->setValue(centringOffset(selected_));
}
