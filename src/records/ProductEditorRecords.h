#pragma once
// The product as the product editor reads and saves it, and the features (attributes that a
// family or subfamily defines, each with its allowed values) with the value a product has
// for each.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/ProductRecords.h"

// One allowed value of a feature, from "FeatureValues"; listed by its value.
class FeatureValues : public Record, public INameable
{
public:
    std::optional<qint64> featureValueId;
    std::optional<qint64> featureId;
    std::optional<QString> value;
    std::optional<qint64> sortIndex;
    std::optional<bool> isVisible;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using FeatureValuesResponse = ODataListResponse<FeatureValues>;

// One feature of a product family or subfamily, from "Features" (with its values).
class Features : public Record, public INameable
{
public:
    std::optional<qint64> featureId;
    std::optional<qint64> productFamilyId;
    std::optional<qint64> productSubfamilyId;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<QString> editorType;
    std::optional<bool> isVisible;
    std::optional<bool> isRequired;
    std::optional<qint64> defaultValueId;
    QList<std::shared_ptr<FeatureValues>> featureValues;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using FeaturesResponse = ODataListResponse<Features>;

// The value of one feature for one product, from "WSProductsGetFeaturesForProduct".
class FeaturesForProduct : public Record
{
public:
    std::optional<qint64> productFeatureId;
    std::optional<qint64> featureId;
    std::optional<QString> featureName;
    std::optional<qint64> featureValueId;
    std::optional<QString> featureValue;
    // Set by the editor on the entries it adds; never travels.
    std::optional<QString> productId;

    void mapping(JsonMap& map) override;
};
using FeaturesForProductResponse = ODataListResponse<FeaturesForProduct>;

// A product-to-feature-value link.
class ProductFeatures : public Record
{
public:
    std::optional<qint64> productFeatureId;
    std::optional<QString> productId;
    std::optional<qint64> featureValueId;
    std::optional<qint64> featureId;

    void mapping(JsonMap& map) override;
};
using ProductFeaturesResponse = ODataListResponse<ProductFeatures>;

// The editable product, read from "WSProductInfo" and sent whole by the product save.
class CustomProduct : public Record
{
public:
    // A new product for the editor: storeId is the device's store id when that setting is a
    // whole number, else unset; every flag has a value so that a new product sends them all.
    // Read from a reply, storeId is only what the reply carries.
    CustomProduct();

    std::optional<qint64> storeId;
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    std::optional<QString> productId;
    std::optional<qint64> styleId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<QString> barcode;
    std::optional<qint64> producerId;
    std::optional<QString> producerCode;
    std::optional<QString> producerName;
    std::optional<qint64> producerLineId;
    std::optional<QString> producerLineName;
    std::optional<qint64> supplierId;
    std::optional<QString> supplierName;
    std::optional<qint64> seasonId;
    std::optional<QString> seasonName;
    std::optional<qint64> materialId;
    std::optional<QString> materialName;
    std::optional<qint64> colorGroupId;
    std::optional<QString> colorGroupName;
    std::optional<qint64> colorId;
    std::optional<QString> colorName;
    std::optional<qint64> productSubfamilyId;
    std::optional<QString> productSubfamilyName;
    std::optional<QString> productFamilyName;
    std::optional<qint64> productFamilyId;
    std::optional<qint64> sizeClassId;
    std::optional<QString> sizeClassName;
    std::optional<qint64> sizeId;
    std::optional<QString> sizeCode;
    std::optional<QString> seasonalityName;
    std::optional<QString> productTypeName;
    std::optional<QString> productGroupName;
    std::optional<QString> compositionName;
    std::optional<QString> themeName;
    std::optional<QString> eventName;
    std::optional<QString> linkageName;
    std::optional<QString> unitOfMeasureName;
    std::optional<QString> originCountryName;
    std::optional<QString> vatCode;
    std::optional<QString> vatName;
    std::optional<QString> customCode;
    std::optional<QString> description;
    std::optional<bool> isPriceChangeRequired = false;
    std::optional<bool> isManualVoucher = false;
    std::optional<bool> hasSerialNumber = false;
    std::optional<bool> medicalDevice = false;
    std::optional<bool> isSensitive = false;
    std::optional<bool> isReplenishable = true;
    std::optional<bool> isReorderable = true;
    std::optional<bool> isNickelFree = false;
    std::optional<bool> isPosSaleEnabled = true;
    std::optional<bool> isWorkOrderSaleEnabled = true;
    std::optional<bool> isOutOfStockEnabled = true;
    std::optional<bool> isDiscountEnabled = true;
    std::optional<bool> isSyncEnabled = true;
    std::optional<qint64> volumeInCm3;
    std::optional<qint64> weightInGrams;
    std::optional<qint64> minReorderQty;
    std::optional<double> salePrice;
    std::optional<double> acqPrice;
    std::optional<qint64> stockQty = 0;
    // The product attribute lists 0 to 9.
    std::optional<qint64> attribute0Id;
    std::optional<QString> attribute0Name;
    std::optional<QString> attribute0Code;
    std::optional<qint64> attribute1Id;
    std::optional<QString> attribute1Name;
    std::optional<QString> attribute1Code;
    std::optional<qint64> attribute2Id;
    std::optional<QString> attribute2Name;
    std::optional<QString> attribute2Code;
    std::optional<qint64> attribute3Id;
    std::optional<QString> attribute3Name;
    std::optional<QString> attribute3Code;
    std::optional<qint64> attribute4Id;
    std::optional<QString> attribute4Name;
    std::optional<QString> attribute4Code;
    std::optional<qint64> attribute5Id;
    std::optional<QString> attribute5Name;
    std::optional<QString> attribute5Code;
    std::optional<qint64> attribute6Id;
    std::optional<QString> attribute6Name;
    std::optional<QString> attribute6Code;
    std::optional<qint64> attribute7Id;
    std::optional<QString> attribute7Name;
    std::optional<QString> attribute7Code;
    std::optional<qint64> attribute8Id;
    std::optional<QString> attribute8Name;
    std::optional<QString> attribute8Code;
    std::optional<qint64> attribute9Id;
    std::optional<QString> attribute9Name;
    std::optional<QString> attribute9Code;
    QList<std::shared_ptr<ProductImages>> productImages;
    QList<std::shared_ptr<FeaturesForProduct>> featuresForProduct;

    void mapping(JsonMap& map) override;
};

// Read from a reply, a product starts without the device's store id.
template <>
struct RecordFactory<CustomProduct>
{
    static std::shared_ptr<CustomProduct> make();
};

using CustomProductResponse = ODataListResponse<CustomProduct>;

// The identity of a saved product.
class SaveProductResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<QString> productId;
    std::optional<QString> productCode;
    std::optional<QString> barcode;
    std::optional<qint64> styleId;

    void mapping(JsonMap& map) override;
};
