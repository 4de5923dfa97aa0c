/*
 * Builds the filter rows and their values from the product filter reply held by StateController,
 * and carries the user's marks back to the delegate. Each appearance runs loadFilters, so coming
 * back from a values screen also refreshes the chosen texts. A value has two marks:
 * shouldBeChecked is the pending choice that the rows display, isChecked the state that cancelling
 * falls back to. The value list holds shared pointers to the reply's own entries, which is why
 * marks survive a rebuild of the list and why cancelling has to undo them explicitly.
 */
#include "catalog/ProductFiltersViewController.h"

#include "catalog/CatalogImages.h"
#include "catalog/FilterCell.h"
#include "catalog/ProductFilterDetailsViewController.h"

#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/ProductSearchRecords.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ProductFiltersViewController::ProductFiltersViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("filterSelectorViewController"));
}

void ProductFiltersViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    btResetAllFilters = new QPushButton(this);
    btResetAllFilters->setObjectName(QStringLiteral("btResetAllFilters"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(16);
    layout->addWidget(tableView, 1);
    layout->addWidget(btResetAllFilters, 0, Qt::AlignHCenter);

    installBarButtons();
    decorateResetButton();
    // The row number can index availableFilters because loadFilters adds the table rows in that
    // list's order.
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    connect(btResetAllFilters, &QPushButton::clicked, this, &ProductFiltersViewController::btResetAllFilters_Click);
}

void ProductFiltersViewController::installBarButtons()
{
    btDismiss = new BarButtonItem(catalogimages::cancelButton(), [this] { dismissView(); }, this);
    btDismiss->setObjectName(QStringLiteral("dismissView"));
    btApply = new BarButtonItem(catalogimages::checkMark(), [this] { applyFilters(); }, this);
    btApply->setObjectName(QStringLiteral("applyFilters"));
    navigationItem()->setLeftBarButtonItem(btDismiss);
    navigationItem()->setRightBarButtonItem(btApply);
}

void ProductFiltersViewController::decorateResetButton()
{
    btResetAllFilters->setText(localized(QStringLiteral("Delete all filters")));
    btResetAllFilters->setMinimumWidth(280);
    btResetAllFilters->setStyleSheet(QStringLiteral("QPushButton { color: red; background-color: #F2F2F7;"
                                                    " border: 1px solid gray; border-radius: 10px; }"));
}

void ProductFiltersViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    loadFilters();
}

void ProductFiltersViewController::loadFilters()
{
    availableFilters.clear();
    availableDetailFilters.clear();
    // The brands row is not taken from the reply, so it is made here with the id -1, and values
    // whose filterParentId is -1 are shown under it. It is added even when there is no reply.
    availableFilters.append(std::make_shared<Brand>(-1, QStringLiteral("Brands"), 0));
    if (const auto reply = StateController::shared().productsFilterResponse) {
        for (const auto& feature : std::as_const(reply->featuresView)) {
            // Null entries are left out because the code that reads these lists dereferences their
            // entries without a check.
            if (feature)
                availableFilters.append(feature);
        }
        for (const auto& value : std::as_const(reply->featureValuesView)) {
            if (value)
                availableDetailFilters.append(value);
        }
        for (const auto& producer : std::as_const(reply->producersView)) {
            if (producer)
                availableDetailFilters.append(producer);
        }
    }
    // Before viewDidLoad there is no table yet; the lists are filled all the same.
    if (!tableView)
        return;
    tableView->clear();
    for (int row = 0; row < availableFilters.size(); ++row) {
        // The item adds itself to the table on construction, so the row exists before
        // FilterCell::of is asked for its cell.
        new QListWidgetItem(tableView);
        FilterCell* cell = FilterCell::of(tableView, row, kRowHeight);
        cell->textLabel->setText(rowText(row));
        cell->detailTextLabel->setText(rowDetailText(row));
    }
}

QString ProductFiltersViewController::rowText(int row) const
{
    return row >= 0 && row < availableFilters.size() ? availableFilters.at(row)->filterName() : QString();
}

QString ProductFiltersViewController::rowDetailText(int row) const
{
    if (row < 0 || row >= availableFilters.size())
        return {};
    // Values are matched by parent id, and a value without one belongs to no row. Two chosen
    // values Red and Blue give "(Red)(Blue)" with nothing in between; with none chosen the text is
    // empty.
    const qint64 id = availableFilters.at(row)->filterId();
    QString chosen;
    for (const auto& value : availableDetailFilters) {
        const std::optional<qint64> parent = value->filterParentId();
        if (parent && *parent == id && value->shouldBeChecked())
            chosen += QLatin1Char('(') + value->filterName() + QLatin1Char(')');
    }
    return chosen;
}

void ProductFiltersViewController::didSelectRow(int row)
{
    if (row < 0 || row >= availableFilters.size())
        return;
    auto* values = Storyboard::instantiate<ProductFilterDetailsViewController>(
        storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), QStringLiteral("productFilterDetailsViewController"));
    NavigationController* navigation = navigationController();
    // Without a navigation controller nothing would take over the new screen, so it is deleted
    // here; deleting null does nothing.
    if (!values || !navigation) {
        delete values;
        return;
    }
    // These are set before the push so that the screen has them by the time its view loads. Both
    // lists point to the same value objects, so a mark set over there shows here as well.
    values->parentFilter = availableFilters.at(row);
    values->delegate = this;
    values->setTitle(availableFilters.at(row)->filterName());
    values->availableDetailFilters = availableDetailFilters;
    navigation->pushViewController(values, true);
}

void ProductFiltersViewController::filterValuesSelected(const FilterList& filters)
{
    availableDetailFilters = filters;
}

// ---- Closing --------------------------------------------------------------------------------

void ProductFiltersViewController::dismissView()
{
    // What was chosen since the filters were last applied is dropped.
    for (const auto& value : std::as_const(availableDetailFilters))
        value->setShouldBeChecked(value->isChecked());
    // The delegate is not told. A value marked but not applied had isChecked false and
    // shouldBeChecked true, and is now false in both.
    dismiss(true);
}

void ProductFiltersViewController::applyFilters()
{
    // The callback may run when this screen is already gone, so it captures copies of the delegate
    // pointer and the list instead of this. The receiver is looked up only at that moment and
    // skipped if there is none.
    DelegatePointer<ProductFiltersViewControllerDelegate> receiver = delegate;
    const FilterList filters = availableDetailFilters;
    dismiss(true, [receiver, filters] {
        if (ProductFiltersViewControllerDelegate* list = receiver.get())
            list->filtersApplied(filters);
    });
}

void ProductFiltersViewController::btResetAllFilters_Click()
{
    // Both marks have to go: if isChecked stayed set, a later cancel would copy it back into
    // shouldBeChecked and the filter would return.
    for (const auto& value : std::as_const(availableDetailFilters)) {
        value->setChecked(false);
        value->setShouldBeChecked(false);
    }
    // The delegate is told before the dismissal, while this screen still exists, so no copies are
    // needed as in applyFilters.
    if (ProductFiltersViewControllerDelegate* list = delegate.get())
        list->filtersApplied(availableDetailFilters);
    dismiss(true);
}
