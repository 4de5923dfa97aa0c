#pragma once
#include <QList>
#include <memory>

class IFilters;

// Filter entries as the filter screens hold them: the shared search reply's own facet records
// (and the "Brands" heading), by reference, so that a mark set on a screen is set in the reply.
using FilterList = QList<std::shared_ptr<IFilters>>;

// How the filters screen hands its values back to the product list (applied or all deleted).
class ProductFiltersViewControllerDelegate
{
public:
    virtual ~ProductFiltersViewControllerDelegate() = default;
    virtual void filtersApplied(const FilterList& filters) = 0;
};

// How the values screen hands its values back to the filters screen as it closes.
class ProductFilterDetailsViewControllerDelegate
{
public:
    virtual ~ProductFilterDetailsViewControllerDelegate() = default;
    virtual void filterValuesSelected(const FilterList& filters) = 0;
};
