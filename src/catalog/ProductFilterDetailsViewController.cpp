/*
 * Lists the values of one filter, each with its product count, and lets the user mark several.
 * loadValues picks the records out of the shared search reply by the type of the parent filter's
 * object, and makes one row for each, so a row number is also an index into
 * availableCustomDetailFilters. Taps change the marks on those shared records and rewrite the
 * row's text. As the screen goes, viewWillDisappear hands the list to the delegate.
 */
#include "catalog/ProductFilterDetailsViewController.h"

#include "catalog/FilterCell.h"

#include "backoffice/StateController.h"
#include "records/ProductSearchRecords.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

ProductFilterDetailsViewController::ProductFilterDetailsViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("productFilterDetailsViewController"));
}

void ProductFilterDetailsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    // Several values at once; a marked value's row is selected. No highlight: the mark says it.
    tableView->setSelectionMode(QAbstractItemView::MultiSelection);
    tableView->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: transparent; color: black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView);
    // A tap toggles the row's selection first: a row that ends selected was selected by it.
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = tableView->row(item);
        if (item->isSelected())
            didSelectRow(row);
        else
            didDeselectRow(row);
    });
    loadValues();
}

// Starts from an empty list, which stays empty when there is no reply, no parent object or a
// parent of another type.
void ProductFilterDetailsViewController::loadValues()
{
    availableCustomDetailFilters.clear();
    const auto reply = StateController::shared().productsFilterResponse;
    IFilters* parent = parentFilter ? parentFilter->filterObject() : nullptr;
    if (reply && dynamic_cast<Brand*>(parent)) {
        // A Brand with any id other than -1 gets no values, and does not fall through to the
        // features.
        if (parent->filterId() == -1) {
            for (const auto& producer : std::as_const(reply->producersView)) {
                if (producer)
                    availableCustomDetailFilters.append(producer);
            }
        }
    } else if (reply && dynamic_cast<FeaturesView*>(parent)) {
        for (const auto& value : std::as_const(reply->featureValuesView)) {
            // For a feature with id 7, only values whose featureId is 7 are taken; one without a
            // featureId is passed over before it is dereferenced.
            if (value && value->featureId && *value->featureId == parent->filterId())
                availableCustomDetailFilters.append(value);
        }
    }
    // The records are gathered even before the table exists; viewDidLoad calls this again once it
    // does.
    if (!tableView)
        return;
    tableView->clear();
    for (int row = 0; row < availableCustomDetailFilters.size(); ++row) {
        new QListWidgetItem(tableView);
        fillRow(row);
    }
}

void ProductFilterDetailsViewController::fillRow(int row)
{
    FilterCell* cell = FilterCell::of(tableView, row, kRowHeight);
    if (!cell)
        return;
    const auto& value = availableCustomDetailFilters.at(row);
    cell->textLabel->setText(rowText(row));
    cell->detailTextLabel->setText(rowDetailText(row));
    // The selection has to match the mark, because the next tap flips it and the click handler
    // chooses between select and deselect by the result. Setting it from code sends no
    // itemClicked, so no mark is toggled here.
    tableView->item(row)->setSelected(value->shouldBeChecked());
}

QString ProductFilterDetailsViewController::rowText(int row) const
{
    if (row < 0 || row >= availableCustomDetailFilters.size())
        return {};
    const auto& value = availableCustomDetailFilters.at(row);
    return (value->shouldBeChecked() ? kMarked : kUnmarked) + value->filterName();
}

QString ProductFilterDetailsViewController::rowDetailText(int row) const
{
    if (row < 0 || row >= availableCustomDetailFilters.size())
        return {};
    // A count of 12 is shown as "(12)".
    return QLatin1Char('(') + QString::number(availableCustomDetailFilters.at(row)->productCount()) + QLatin1Char(')');
}

// Flips the mark instead of setting it: a row that fillRow left unselected is unmarked, so the tap
// marks it. The checked flag is not touched.
void ProductFilterDetailsViewController::didSelectRow(int row)
{
    if (row < 0 || row >= availableCustomDetailFilters.size())
        return;
    const auto& value = availableCustomDetailFilters.at(row);
    value->setShouldBeChecked(!value->shouldBeChecked());
    if (FilterCell* cell = FilterCell::of(tableView, row, kRowHeight))
        cell->textLabel->setText(rowText(row));
}

// Clears the checked flag along with the mark, unlike didSelectRow, which changes the mark alone.
void ProductFilterDetailsViewController::didDeselectRow(int row)
{
    if (row < 0 || row >= availableCustomDetailFilters.size())
        return;
    const auto& value = availableCustomDetailFilters.at(row);
    value->setChecked(false);
    value->setShouldBeChecked(false);
    if (FilterCell* cell = FilterCell::of(tableView, row, kRowHeight))
        cell->textLabel->setText(rowText(row));
}

// Hands over all the listed values, marked or not, so the receiver has to read the marks itself.
// Without a delegate nothing is handed over, but the marks remain on the shared records.
void ProductFilterDetailsViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (ProductFilterDetailsViewControllerDelegate* filters = delegate.get())
        filters->filterValuesSelected(availableCustomDetailFilters);
}
