#pragma once
// The catalogue's faceted product search: the request (chosen families, brands, lines,
// features, a text, a sort order and a page), the reply (one page of products, the total
// and the facets still open), and IFilters, through which the filter screens show and tick
// any facet alike.

#include "records/Mapper.h"

// A facet as the filter screens treat it. Facets form a tree through filterParentId: brands
// under the "Brands" heading (filterId -1), producer lines under their brand, feature values
// under their feature; features stand at the top.
class IFilters
{
public:
    virtual ~IFilters() = default;

    virtual std::optional<qint64> filterParentId() const = 0;
    virtual qint64 filterId() const = 0;
    virtual QString filterName() const = 0;
    virtual qint64 productCount() const = 0;

    // Part of the search.
    bool isChecked() const { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }
    // Ticked on the filter screen but not applied yet.
    bool shouldBeChecked() const { return shouldBeChecked_; }
    void setShouldBeChecked(bool shouldBeChecked) { shouldBeChecked_ = shouldBeChecked; }

    // The facet record itself.
    IFilters* filterObject() { return this; }

private:
    // Never travel.
    bool checked_ = false;
    bool shouldBeChecked_ = false;
};

// The search body; written only, never read.
class ProductsFilterRequest : public Record
{
public:
    qint64 storeId = 0;
    // Never sent: the key of the device setting that did not read when the request was filled
    // (storeId is then 0); empty when every one read. Such a request is not sent.
    QString unreadableSetting;
    // Page size and the number of products before the page.
    qint64 top = 0;
    qint64 skip = 0;
    QString orderBy;
    std::optional<QString> filterString;
    QList<qint64> selectedFamilyIds;
    QStringList selectedFamilyCodes;
    QList<qint64> selectedSubfamilyIds;
    QStringList selectedSubfamilyCodes;
    // Passed to the server as given.
    QString criteriaXPO;
    QList<qint64> selectedProducerIds;
    QList<qint64> selectedProducerLineIds;
    QList<qint64> selectedFeatureIds;
    QList<qint64> selectedFeatureValueIds;
    // Only then does the reply's facet lists count.
    bool shouldLoadFilters = false;

    void mapping(JsonMap& map) override;
};

// One product of the page.
class ProductsView : public Record
{
public:
    // Created now, until the reply's "CreateTime" replaces it.
    ProductsView();

    QString ProductId;
    // "ProductCode" and "ProductName" on the wire.
    QString Code;
    QString Name;
    std::optional<QImage> ImageIcon;
    QDateTime CreateTime;
    double SalePrice = 0;
    std::optional<qint64> SoldQuantity;
    std::optional<QString> Barcode;

    void mapping(JsonMap& map) override;
};

// A brand; listed under the "Brands" heading.
class ProducersView : public Record, public IFilters
{
public:
    std::optional<qint64> producerId;
    std::optional<QString> producerName;
    qint64 countProducts = 0;

    void mapping(JsonMap& map) override;
    std::optional<qint64> filterParentId() const override;
    qint64 filterId() const override;
    QString filterName() const override;
    qint64 productCount() const override;
};

// A line of a brand; listed under its brand.
class ProducerLinesView : public Record, public IFilters
{
public:
    std::optional<qint64> producerId;
    std::optional<qint64> producerLineId;
    std::optional<QString> producerLineName;
    qint64 countProducts = 0;

    void mapping(JsonMap& map) override;
    std::optional<qint64> filterParentId() const override;
    qint64 filterId() const override;
    QString filterName() const override;
    qint64 productCount() const override;
};

// A feature; a top-level facet.
class FeaturesView : public Record, public IFilters
{
public:
    std::optional<qint64> featureId;
    std::optional<QString> featureName;
    qint64 countProducts = 0;

    void mapping(JsonMap& map) override;
    std::optional<qint64> filterParentId() const override;
    qint64 filterId() const override;
    QString filterName() const override;
    qint64 productCount() const override;
};

// A value of a feature; listed under its feature.
class FeatureValuesView : public Record, public IFilters
{
public:
    std::optional<qint64> featureId;
    std::optional<qint64> featureValueId;
    std::optional<QString> featureValue;
    qint64 countProducts = 0;

    void mapping(JsonMap& map) override;
    std::optional<qint64> filterParentId() const override;
    qint64 filterId() const override;
    QString filterName() const override;
    qint64 productCount() const override;
};

// A facet group made by the application, not the server: the filter screen's "Brands"
// heading is Brand{-1, "Brands", 0}. Its name is a localisation key.
class Brand : public IFilters
{
public:
    Brand() = default;
    Brand(qint64 producerId, const QString& producerName, qint64 countProducts);

    qint64 producerId = 0;
    QString producerName;
    qint64 countProducts = 0;

    std::optional<qint64> filterParentId() const override;
    qint64 filterId() const override;
    QString filterName() const override;
    qint64 productCount() const override;
};

// The search reply: a page of products, the count over all pages and the open facets.
class ProductsFilterResponse : public Record
{
public:
    QList<std::shared_ptr<ProductsView>> productsView;
    QList<std::shared_ptr<ProducersView>> producersView;
    QList<std::shared_ptr<ProducerLinesView>> producerLinesView;
    QList<std::shared_ptr<FeaturesView>> featuresView;
    QList<std::shared_ptr<FeatureValuesView>> featureValuesView;
    qint64 productsCount = 0;

    void mapping(JsonMap& map) override;
};
