// The detail screen's table: two table rows per order row (the row, then its edit line), the
// cells, the row heights that open and close edit lines, selection with its checkmarks, and the
// "Remove" and "Edit" actions of a row in editing mode.
#include "optical/workorders/WorkOrderDetailViewContoller.h"

#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "optical/workorders/WorkOrderComponentCell.h"
#include "optical/workorders/WorkOrderPricing.h"
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using workorderscreen::amountText;

namespace {
// The value as the row writes it: two decimals read back, so that binary leftovers of a product
// do not count as a discount.
double asWrittenAmount(double value)
{
    // The amount is compared as text would show it: a product of 30.000000000000004 is written as
    // 30.00 and read back as 30. Text that cannot be read back counts as 0.
    return AmountTransform::parseNumberText(formatPlainAmount(value)).value_or(0);
}

QPushButton* rowActionButton(QWidget* parent, const QString& name, const QString& title, const QColor& colour)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                                         " padding: 4px 10px; font-size: 15px; }")
                              .arg(colour.name()));
    return button;
}
}

// Both table rows of a pair lead to the same order row, since the division drops the remainder: 6
// and 7 both give 3. The test for a negative number is needed because -1 / 2 is 0 and would return
// the first row. Past the end, value() gives a null pointer, so callers test the result instead of
// the range.
std::shared_ptr<WorkOrderDetail> WorkOrderDetailViewContoller::orderRowAt(int tableRow) const
{
    const auto current = order();
    return current && tableRow >= 0 ? current->OrderDetail.value(tableRow / 2) : nullptr;
}

// Counts the components under a top-level row; a missing row and a component both give 0. The
// selection code treats the next rows, up to this count, as the components, so in OrderDetail they
// have to follow their parent directly.
int WorkOrderDetailViewContoller::groupSize(int orderRow) const
{
    const auto current = order();
    const auto row = current ? current->OrderDetail.value(orderRow) : nullptr;
    if (!row || !workorder_pricing::isTopLevel(*row))
        return 0;
    return int(workorder_pricing::componentsOf(*current, *row).size());
}

QWidget* WorkOrderDetailViewContoller::cellAt(int tableRow) const
{
    return tableView ? tableView->cellWidget(tableRow, 0) : nullptr;
}

// Brings the table in line with the order in memory and reads nothing from the server. It can run
// at any time: without an order the table becomes empty, and before the view is built it does
// nothing.
void WorkOrderDetailViewContoller::reloadTable()
{
    if (!tableView)
        return;
    const auto current = order();
    const int rows = current ? int(current->OrderDetail.size()) * 2 : 0;
    // The selection holds table row numbers, not records, so a reload can only drop numbers past
    // the new end. Code that shifts rows has to clear the selection itself, as removeRow does.
    selected_.removeIf([rows](int row) { return row >= rows; });
    tableView->setRowCount(rows);
    // Editing needs room for the Remove and Edit buttons; otherwise the column holds just a
    // checkmark.
    tableView->setColumnWidth(1, isEditing() ? 190 : 44);
    for (int row = 0; row < rows; ++row) {
        fillRowCell(row);
        fillAccessory(row);
    }
    // Heights come last because rowHeight reads the tag that fillRowCell puts on the cell.
    updateRowHeights();
}

// Fills column 0 with one of three cell kinds: an edit line on odd rows, a component cell, or a
// header cell for a top-level row. A cell of the right class is reused. When a row changes its
// kind, the cast gives null and setCellWidget puts a new cell in place, with the table deleting
// the old one.
void WorkOrderDetailViewContoller::fillRowCell(int tableRow)
{
    QWidget* existing = tableView->cellWidget(tableRow, 0);
    if (tableRow % 2 == 1) {
        auto* line = qobject_cast<CartItemEditCustomCell*>(existing);
        if (!line) {
            line = new CartItemEditCustomCell;
            line->setProperty("tag", kEditLineTag);
            tableView->setCellWidget(tableRow, 0, line);
        }
        // Set again on each fill, also for a reused line, so that the line reports the table row
        // it stands in now.
        line->rowNumber = tableRow;
        line->delegate = this;
        line->btDiscount->setVisible(pricesChangeable());
        return;
    }
    const auto row = orderRowAt(tableRow);
    if (!row)
        return;
    if (!workorder_pricing::isTopLevel(*row)) {
        auto* cell = qobject_cast<WorkOrderComponentCell*>(existing);
        if (!cell) {
            cell = new WorkOrderComponentCell;
            cell->setProperty("tag", kComponentCellTag);
            tableView->setCellWidget(tableRow, 0, cell);
        }
        cell->wODcode->setText(row->ProductCode.value_or(QString()));
        cell->wODname->setText(row->ProductName.value_or(QString()));
        cell->wODprice->setText(amountText(row->NetRowValueVatIncluded));
        // A component may have no picture for its state; the empty pixmap then wipes what a reused
        // cell showed before.
        const auto picture = row->componentImage();
        cell->wODState->setPixmap(picture ? workorderscreen::bundlePicture(*picture) : QPixmap());
        const auto state = row->saleStateImage();
        cell->wOOStatus->setPixmap(state ? workorderscreen::bundlePicture(*state) : QPixmap());
        return;
    }
    auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(existing);
    if (!cell) {
        cell = new WorkOrderDetailCustomCell;
        cell->setProperty("tag", kHeaderCellTag);
        // The light grey of an order row.
        cell->setAttribute(Qt::WA_StyledBackground, true);
        cell->setStyleSheet(QStringLiteral("WorkOrderDetailCustomCell { background: #F2F2F7; }"));
        tableView->setCellWidget(tableRow, 0, cell);
    }
    cell->wOHcode->setText(row->ProductCode.value_or(QString()));
    cell->wOHname->setText(row->ProductName.value_or(QString()));
    cell->quantityVar = row->OrderedQuantity;
    cell->showQuantity();
    // A reused cell may still carry the strikethrough, colours and row price of its previous
    // content, so these are reset before the price rules below apply.
    cell->wOHprice->clearStrikethrough();
    cell->wOHprice->setStyleSheet(QString());
    cell->wOHprice->setText(amountText(row->NetRowValueVatIncluded));
    cell->wOHrowPrice->clear();
    cell->wOHrowPrice->setStyleSheet(QString());
    cell->wOHState->setPixmap(workorderscreen::bundlePicture(row->productImage()));
    cell->wOHStatus->setStyleSheet(QString());
    cell->wOHStatus->setText(row->saleStateText());
    // Rows of this type show the unit price, with the row price beside it when the two tell
    // different things. With a unit price of 10.00 and quantity 3, a net of 27.00 is below 30.00:
    // 10.00 is struck through and 27.00 stands in bold red. A net of 30.00 shows plainly, because
    // the quantity is above 1. With quantity 1 and no discount there is no second price.
    if (row->RowType == QLatin1String("OTH")) {
        const QString unit = amountText(row->GrossUnitValueVatIncluded);
        cell->wOHprice->setText(unit);
        // Both sides go through the same rounding before the comparison; otherwise a net of 0.30
        // against a product of 0.30000000000000004 would look like a discount.
        const double net = asWrittenAmount(row->NetRowValueVatIncluded);
        const double gross = asWrittenAmount(row->GrossUnitValueVatIncluded * row->OrderedQuantity);
        if (net < gross) {
            cell->wOHprice->setStyleSheet(QStringLiteral("color: black;"));
            cell->wOHprice->setStrikethrough(0, int(unit.size()), StrikeLabel::kThick);
            cell->wOHrowPrice->setText(amountText(row->NetRowValueVatIncluded));
            cell->wOHrowPrice->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        } else if (row->OrderedQuantity > 1) {
            cell->wOHrowPrice->setText(amountText(row->NetRowValueVatIncluded));
        }
    }
    cell->wOHrowPrice->setVisible(!cell->wOHrowPrice->text().isEmpty());
    cell->showDiscountCut(*row);
}

// Rebuilds column 1 for one table row: a checkmark outside editing, action buttons while editing,
// nothing on an edit line.
void WorkOrderDetailViewContoller::fillAccessory(int tableRow)
{
    // Buttons of an earlier editing mode go first, otherwise they would cover the checkmark text
    // of the item beneath.
    tableView->removeCellWidget(tableRow, 1);
    auto* item = tableView->item(tableRow, 1);
    if (!item) {
        item = new QTableWidgetItem;
        // Enabled without the selectable or editable flag: the cell still reports clicks, but Qt
        // neither selects it nor opens an editor in it.
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        tableView->setItem(tableRow, 1, item);
    }
    item->setText(QString());
    const auto row = orderRowAt(tableRow);
    if (tableRow % 2 == 1 || !row)
        return;
    if (!isEditing()) {
        // The checkmark of a ticked row.
        item->setText(row->isChecked ? QStringLiteral("\u2713") : QString());
        item->setForeground(QColor(0x00, 0x7A, 0xFF));
        return;
    }
    const QStringList actions = rowEditActions(tableRow);
    if (actions.isEmpty())
        return;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("rowActions"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 8, 8, 8);
    layout->setSpacing(6);
    const QPointer<WorkOrderDetailViewContoller> self(this);
    for (const QString& action : actions) {
        const bool remove = action == QLatin1String("Remove");
        auto* button = rowActionButton(box, remove ? QStringLiteral("btRemoveRow") : QStringLiteral("btEditRow"),
                                       localized(action), remove ? QColor(0xFF, 0x3B, 0x30) : QColor(0x00, 0x7A, 0xFF));
        // The row number is fixed when the button is made. That holds because removeRow reloads
        // the table, which replaces the buttons with ones that carry the new numbers.
        connect(button, &QPushButton::clicked, this, [self, tableRow, remove] {
            if (!self)
                return;
            if (remove)
                self->removeRow(tableRow);
            else
                self->editGlassesRow(tableRow);
        });
        layout->addWidget(button);
    }
    tableView->setCellWidget(tableRow, 1, box);
}

// Decides the height from the tag of the cell, or from odd and even when no cell is there yet. It
// is not a plain getter: it uses up a pending hide request, so asking twice can change state.
int WorkOrderDetailViewContoller::rowHeight(int tableRow)
{
    QWidget* cell = cellAt(tableRow);
    const int tag = cell ? cell->property("tag").toInt() : (tableRow % 2 == 1 ? kEditLineTag : kHeaderCellTag);
    if (tag == kHeaderCellTag)
        return kRowHeight;
    if (tag != kEditLineTag)
        return kComponentRowHeight;
    // A hide request works once and is then forgotten. indexToShow stays set instead, so an open
    // edit line remains open when the table is reloaded.
    if (indexToHide && *indexToHide == tableRow) {
        indexToHide.reset();
        return 0;
    }
    if (indexToShow && *indexToShow == tableRow)
        return kEditLineHeight;
    // An edit line that nobody asked to show is closed, with height 0.
    return tableRow % 2 == 1 ? 0 : kRowHeight;
}

// Applies rowHeight once to each table row, which is also how a pending show or hide request takes
// effect. Setting indexToShow or indexToHide alone changes nothing on screen.
void WorkOrderDetailViewContoller::updateRowHeights()
{
    if (!tableView)
        return;
    for (int row = 0; row < tableView->rowCount(); ++row) {
        const int height = rowHeight(row);
        tableView->setRowHeight(row, height);
        // A cell widget in a row of height 0 is hidden as well, so that none of its controls can
        // be drawn or take focus.
        if (QWidget* cell = cellAt(row))
            cell->setVisible(height > 0);
        if (QWidget* accessory = tableView->cellWidget(row, 1))
            accessory->setVisible(height > 0);
    }
}

// Takes an order row, not a table row. The tick is kept on the order row's record, and the
// checkmark is redrawn on its first table row, so order row 3 redraws table row 6. The table may
// still be shorter than the order until the next reload, hence the bounds test.
void WorkOrderDetailViewContoller::setChecked(int orderRow, bool checked)
{
    const auto current = order();
    const auto row = current ? current->OrderDetail.value(orderRow) : nullptr;
    if (!row)
        return;
    row->isChecked = checked;
    if (tableView && 2 * orderRow < tableView->rowCount())
        fillAccessory(2 * orderRow);
}

// A tap means two things. Outside editing it ticks the row with its components and sets the
// buttons below the table; while editing it opens the edit line under a row without components.
void WorkOrderDetailViewContoller::selectRow(int tableRow)
{
    const auto row = orderRowAt(tableRow);
    if (!row)
        return;
    const int orderRow = tableRow / 2;
    selectedOrderDetail = row;
    const int group = groupSize(orderRow);
    if (!isEditing()) {
        if (!selected_.contains(tableRow))
            selected_.append(tableRow);
        // With order row 2 and three components, rows 2 to 5 get a tick, while selected_ holds
        // just the tapped table row. The button rules therefore count trees, not ticked rows.
        for (int k = orderRow; k <= orderRow + group; ++k)
            setChecked(k, true);
        updateButtonsForSelection();
        return;
    }
    if (group == 0) {
        // One edit line is open at a time, so the new row replaces the selection. The pending hide
        // is dropped too, or it could close the line that is being opened.
        selected_ = {tableRow};
        indexToShow = tableRow + 1;
        indexToHide.reset();
        index = tableRow;
        updateRowHeights();
        if (BarButtonItem* right = navigationItem()->rightBarButtonItem())
            right->setEnabled(true);
    } else if (!selected_.contains(tableRow)) {
        selected_.append(tableRow);
    }
}

// The reverse of selectRow: it unticks the row with its components, or closes the edit line while
// editing.
void WorkOrderDetailViewContoller::deselectRow(int tableRow)
{
    selected_.removeAll(tableRow);
    // The first row still selected takes over as the current one; with none left there is no
    // current row.
    selectedOrderDetail = selected_.isEmpty() ? nullptr : orderRowAt(selected_.first());
    const int orderRow = tableRow / 2;
    const int group = groupSize(orderRow);
    if (!isEditing()) {
        for (int k = orderRow; k <= orderRow + group; ++k)
            setChecked(k, false);
        updateButtonsForSelection();
        return;
    }
    if (group == 0 && selected_.isEmpty()) {
        indexToHide = tableRow + 1;
        indexToShow.reset();
        updateRowHeights();
        if (BarButtonItem* right = navigationItem()->rightBarButtonItem())
            right->setEnabled(true);
    }
}

// Closes the edit line opened last. index keeps its value, so a second call merely repeats the
// same hide; before a line has been opened there is nothing to do.
void WorkOrderDetailViewContoller::collapseEditLine()
{
    if (!index)
        return;
    selected_.removeAll(*index);
    indexToHide = *index + 1;
    indexToShow.reset();
    updateRowHeights();
}

// Actions belong to the first table row of a top-level order row, in editing mode. Components and
// rows in state 2 get none.
bool WorkOrderDetailViewContoller::canEditRow(int tableRow) const
{
    const auto row = orderRowAt(tableRow);
    return isEditing() && tableRow % 2 == 0 && row && workorder_pricing::isTopLevel(*row) && row->SaleState != 2;
}

// The titles also serve as keys: fillAccessory translates them for display, while removeRow and
// editGlassesRow look for the untranslated words. A GL row with an advance of 50 offers Edit
// alone, and with none or 0 it offers Remove and Edit. An OTH row loses Remove once an advance is
// paid; other types keep it.
QStringList WorkOrderDetailViewContoller::rowEditActionTitles(const WorkOrder& order, const WorkOrderDetail& row)
{
    const bool paid = order.AdvancePayedValue && *order.AdvancePayedValue > 0;
    const QString type = row.RowType.value_or(QString());
    if (type == QLatin1String("GL") || type == QLatin1String("CL"))
        return paid ? QStringList{QStringLiteral("Edit")} : QStringList{QStringLiteral("Remove"), QStringLiteral("Edit")};
    if (type == QLatin1String("OTH"))
        return paid ? QStringList{} : QStringList{QStringLiteral("Remove")};
    return {QStringLiteral("Remove")};
}

QStringList WorkOrderDetailViewContoller::rowEditActions(int tableRow) const
{
    const auto current = order();
    const auto row = orderRowAt(tableRow);
    if (!canEditRow(tableRow) || !current || !row)
        return {};
    return rowEditActionTitles(*current, *row);
}

// Checks the right to remove again at the click, since the order may have changed after the button
// was made.
void WorkOrderDetailViewContoller::removeRow(int tableRow)
{
    const auto current = order();
    const auto row = orderRowAt(tableRow);
    if (!current || !row || !rowEditActions(tableRow).contains(QStringLiteral("Remove")))
        return;
    row->OrderedQuantity = 0;
    current->removeDetail(tableRow / 2);
    // The rows below move up after a removal, so a remembered row number would point at a
    // different row. They are dropped before the reload uses them.
    selected_.clear();
    indexToShow.reset();
    index.reset();
    reloadTable();
    recalculateOrder();
}

// Needs the item template first, so the configurator opens when the answer arrives. The callback
// holds the row by shared pointer, which keeps it alive even if it leaves the order meanwhile.
void WorkOrderDetailViewContoller::editGlassesRow(int tableRow)
{
    const auto row = orderRowAt(tableRow);
    if (!row || !rowEditActions(tableRow).contains(QStringLiteral("Edit")))
        return;
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadItemTemplates(
        row->itemTemplateId, std::nullopt, [self, row](std::optional<QList<std::shared_ptr<ItemTemplate>>> templates) {
            // No list, or an empty one: there is no kit to open the glasses with.
            if (!self || !templates || templates->isEmpty() || !templates->first())
                return;
            self->openGlassesForEdit(row, templates->first());
        });
}

void WorkOrderDetailViewContoller::openGlassesForEdit(const std::shared_ptr<WorkOrderDetail>& row,
                                                      const std::shared_ptr<ItemTemplate>& kit)
{
    auto* configurator = qobject_cast<WorkOrderConfiguratorViewController*>(
        workorderscreen::instantiate(this, QStringLiteral("workOrderConfiguratorViewController")));
    auto* tabs = qobject_cast<WOGlassesConfiguratorTabBarController*>(
        workorderscreen::instantiate(this, QStringLiteral("WOGlassesConfiguratorTabBarController")));
    // Either both controllers exist and can be shown or neither is kept; deleting a null pointer
    // does nothing.
    if (!configurator || !tabs || !row || !navigationController()) {
        delete configurator;
        delete tabs;
        return;
    }
    configurator->configuratorDelegate = this;
    GlassesConfiguration& configuration = configurator->configuration();
    configuration.isNewConfigurator = false;
    // The configurator gets copies of the row and its glasses data, so the row in the order stays
    // as it is while the user works there.
    configuration.glasses = row->copy();
    configuration.itemTemplate = kit;
    if (row->orderDetailGlasses)
        configuration.orderDetailGlasses = row->orderDetailGlasses->copy();
    tabs->workOrderConfiguratorViewController = configurator;
    tabs->technicalDataViewController = workorderscreen::instantiateIfRegistered(this, QStringLiteral("technicalDataViewController"));
    tabs->technicalDataSecondViewController =
        workorderscreen::instantiateIfRegistered(this, QStringLiteral("technicalDataSecondViewController"));
    navigationController()->pushViewController(tabs, true);
}
