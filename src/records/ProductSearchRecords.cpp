/*
 * Maps the body and the reply of the faceted product search, and answers the IFilters questions
 * for each facet type. A search goes out as a ProductsFilterRequest and comes back as a
 * ProductsFilterResponse with one page of products and the facet lists. The filter tree is not
 * stored anywhere: it follows from comparing one facet's filterParentId() with another's
 * filterId(), so the two must stay in step.
 */
#include "records/ProductSearchRecords.h"

#include "platform/Clock.h"
#include "platform/Localization.h"

void ProductsFilterRequest::mapping(JsonMap& map)
{
    // unreadableSetting has no key here, so the body alone cannot show that storeId failed to
    // read; the sender has to check that field first.
    map("StoreId", storeId);
    map("Top", top);
    // Counts products, not pages: with top 50, the third page needs skip 100.
    map("Skip", skip);
    map("OrderBy", orderBy);
    map("FilterString", filterString);
    map("SelectedProductFamilyIds", selectedFamilyIds);
    map("SelectedProductFamilyCodes", selectedFamilyCodes);
    map("SelectedProductSubfamilyIds", selectedSubfamilyIds);
    map("SelectedProductSubfamilyCodes", selectedSubfamilyCodes);
    map("CriteriaXPO", criteriaXPO);
    map("SelectedProducerIds", selectedProducerIds);
    map("SelectedProducerLineIds", selectedProducerLineIds);
    map("SelectedFeatureIds", selectedFeatureIds);
    map("SelectedFeatureValueIds", selectedFeatureValueIds);
    map("ShouldLoadFilters", shouldLoadFilters);
}

ProductsView::ProductsView()
    : CreateTime(Clock::now())
{
}

void ProductsView::mapping(JsonMap& map)
{
    map("ProductId", ProductId);
    map("ProductCode", Code);
    map("ProductName", Name);
    map("ImageIcon", ImageIcon, imageTransform);
    map("CreateTime", CreateTime, dateTransform);
    map("SalePrice", SalePrice, amountTransform);
    map("SoldQuantity", SoldQuantity);
    map("Barcode", Barcode);
}

// ---- Facets -------------------------------------------------------------------------------

void ProducersView::mapping(JsonMap& map)
{
    map("ProducerId", producerId);
    map("ProducerName", producerName);
    map("ProductsNumber", countProducts);
}

// -1 is the filterId of the "Brands" heading, which is how a brand finds its place under it.
std::optional<qint64> ProducersView::filterParentId() const { return -1; }
// The interface wants a plain number, so facets without an id all answer 0 and cannot be told
// apart by it.
qint64 ProducersView::filterId() const { return producerId.value_or(0); }
QString ProducersView::filterName() const { return producerName.value_or(QString()); }
qint64 ProducersView::productCount() const { return countProducts; }

void ProducerLinesView::mapping(JsonMap& map)
{
    map("ProducerId", producerId);
    map("ProducerLineId", producerLineId);
    map("ProducerLineName", producerLineName);
    map("ProductsNumber", countProducts);
}

// A line of brand 7 answers 7, the filterId of that brand. With no producerId the answer is unset,
// the same as for a top-level feature.
std::optional<qint64> ProducerLinesView::filterParentId() const { return producerId; }
qint64 ProducerLinesView::filterId() const { return producerLineId.value_or(0); }
QString ProducerLinesView::filterName() const { return producerLineName.value_or(QString()); }
qint64 ProducerLinesView::productCount() const { return countProducts; }

void FeaturesView::mapping(JsonMap& map)
{
    map("FeatureId", featureId);
    map("FeatureName", featureName);
    map("ProductsNumber", countProducts);
}

std::optional<qint64> FeaturesView::filterParentId() const { return std::nullopt; }
qint64 FeaturesView::filterId() const { return featureId.value_or(0); }
QString FeaturesView::filterName() const { return featureName.value_or(QString()); }
qint64 FeaturesView::productCount() const { return countProducts; }

void FeatureValuesView::mapping(JsonMap& map)
{
    map("FeatureId", featureId);
    map("FeatureValueId", featureValueId);
    map("FeatureValue", featureValue);
    map("ProductsNumber", countProducts);
}

// A value of feature 7 and a line of brand 7 both answer 7, so a parent id is only meaningful
// together with the kind of facet.
std::optional<qint64> FeatureValuesView::filterParentId() const { return featureId; }
qint64 FeatureValuesView::filterId() const { return featureValueId.value_or(0); }
QString FeatureValuesView::filterName() const { return featureValue.value_or(QString()); }
qint64 FeatureValuesView::productCount() const { return countProducts; }

// Parameters and fields share their names; the initialiser list keeps them apart, whereas a plain
// assignment in the body would set a parameter to itself.
Brand::Brand(qint64 producerId, const QString& producerName, qint64 countProducts)
    : producerId(producerId)
    , producerName(producerName)
    , countProducts(countProducts)
{
}

// The heading has -1 as its own id and as its parent's, so code that climbs the tree must stop
// there.
std::optional<qint64> Brand::filterParentId() const { return -1; }
qint64 Brand::filterId() const { return producerId; }
// producerName keeps the key; the translation is looked up at each call.
QString Brand::filterName() const { return localized(producerName); }
qint64 Brand::productCount() const { return countProducts; }

void ProductsFilterResponse::mapping(JsonMap& map)
{
    map("ProductsView", productsView);
    map("ProducersView", producersView);
    map("ProducerLinesView", producerLinesView);
    map("FeaturesView", featuresView);
    map("FeatureValuesView", featureValuesView);
    map("ProductsCount", productsCount);
}
