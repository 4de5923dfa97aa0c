#pragma once
#include "catalog/ProductFilterDelegates.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QPointer>

class BarButtonItem;
class QListWidget;
class QPushButton;

// The product list's filters: first "Brands", then one row per product feature of the shared
// search reply, each showing the values chosen for it. A row opens its values; the right bar
// button applies the choice, the left one drops what was chosen since the screen opened, and
// "Delete all filters" clears every mark and applies that. Marks live on the shared reply's
// entries: what the product list reads when the filters are applied.
//
// Made by identifier ("Main", "filterSelectorViewController") by the product list, which sets
// delegate, availableFilters, availableDetailFilters and the title, and presents it full screen
// as the root of a new navigation controller.
class ProductFiltersViewController : public ViewController, public ProductFilterDetailsViewControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit ProductFiltersViewController(QWidget* parent = nullptr);

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QListWidget> tableView;
    QPointer<QPushButton> btResetAllFilters;
    QPointer<BarButtonItem> btDismiss;
    QPointer<BarButtonItem> btApply;

    // ---- State ------------------------------------------------------------------------------
    DelegatePointer<ProductFiltersViewControllerDelegate> delegate;
    FilterList availableFilters;
    FilterList availableDetailFilters;

    // ---- Actions ----------------------------------------------------------------------------
    void dismissView();
    void applyFilters();
    void btResetAllFilters_Click();
    void didSelectRow(int row);
    void filterValuesSelected(const FilterList& filters) override;

    // Rebuilds both lists from the shared reply and reloads the table.
    void loadFilters();
    // A filter row's texts: the name, and its chosen values each in parentheses.
    QString rowText(int row) const;
    QString rowDetailText(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void installBarButtons();
    void decorateResetButton();
};
