/*
 * Maps the records of the product editor: the product itself, the features it can have with their
 * values, the links between the two, and the reply to a save. A CustomProduct can start in two
 * ways. Its constructor takes the store from the device settings, while RecordFactory hands out
 * one with that store removed, so a store id found in such a record was put there afterwards, by
 * mapping or by a caller.
 */
#include "records/ProductEditorRecords.h"

#include "records/DeviceSettings.h"

CustomProduct::CustomProduct()
{
    // The result is kept as it comes, with no fallback number: a store id that the settings do not
    // give stays unset, where WorkOrderReportRequest would hold 0.
    storeId = DeviceSettings::storeId(unreadableSetting);
}

std::shared_ptr<CustomProduct> RecordFactory<CustomProduct>::make()
{
    auto record = std::make_shared<CustomProduct>();
    // make_shared has already run the constructor, which read the device's settings, so its two
    // results are undone here. A further device value set in the constructor would have to be
    // cleared here too, or records from the factory would carry it.
    record->storeId.reset();
    record->unreadableSetting.clear();
    return record;
}

void CustomProduct::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("ProductId", productId);
    map("StyleId", styleId);
    // Several fields have shorter names than their keys: code for "ProductCode", name for
    // "ProductName", and further down acqPrice for "AcquisitionPrice" and stockQty for
    // "AvailableStockQuantity". The key is what counts in the JSON, so a field can be renamed
    // freely but its key cannot.
    map("ProductCode", code);
    map("ProductName", name);
    map("Barcode", barcode);
    map("ProducerId", producerId);
    map("ProducerCode", producerCode);
    map("ProducerName", producerName);
    map("ProducerLineId", producerLineId);
    map("ProducerLineName", producerLineName);
    map("SupplierId", supplierId);
    map("SupplierName", supplierName);
    map("SeasonId", seasonId);
    map("SeasonName", seasonName);
    map("MaterialId", materialId);
    map("MaterialName", materialName);
    map("ColorGroupId", colorGroupId);
    map("ColorGroupName", colorGroupName);
    map("ColorId", colorId);
    map("ColorName", colorName);
    map("ProductSubfamilyId", productSubfamilyId);
    map("ProductSubfamilyName", productSubfamilyName);
    map("ProductFamilyName", productFamilyName);
    map("ProductFamilyId", productFamilyId);
    map("SizeClassId", sizeClassId);
    map("SizeClassName", sizeClassName);
    map("SizeId", sizeId);
    map("SizeCode", sizeCode);
    map("SeasonalityName", seasonalityName);
    map("ProductTypeName", productTypeName);
    map("ProductGroupName", productGroupName);
    map("CompositionName", compositionName);
    map("ThemeName", themeName);
    map("EventName", eventName);
    map("LinkageName", linkageName);
    map("UnitOfMeasureName", unitOfMeasureName);
    map("OriginCountryName", originCountryName);
    map("VatCode", vatCode);
    map("VatName", vatName);
    map("CustomCode", customCode);
    map("Description", description);
    map("IsPriceChangeRequired", isPriceChangeRequired);
    map("IsManualVoucher", isManualVoucher);
    map("HasSerialNumber", hasSerialNumber);
    map("MedicalDevice", medicalDevice);
    map("IsSensitive", isSensitive);
    map("IsReplenishable", isReplenishable);
    map("IsReorderable", isReorderable);
    map("IsNickelFree", isNickelFree);
    map("IsPosSaleEnabled", isPosSaleEnabled);
    map("IsWorkOrderSaleEnabled", isWorkOrderSaleEnabled);
    map("IsOutOfStockEnabled", isOutOfStockEnabled);
    map("IsDiscountEnabled", isDiscountEnabled);
    map("IsSyncEnabled", isSyncEnabled);
    map("VolumeInCm3", volumeInCm3);
    map("WeightInGrams", weightInGrams);
    map("MinReorderQty", minReorderQty);
    // The two prices go through amountTransform, unlike the measures and quantities around them,
    // which are bound directly.
    map("SalePrice", salePrice, amountTransform);
    map("AcquisitionPrice", acqPrice, amountTransform);
    map("AvailableStockQuantity", stockQty);
    // The server spells attribute 5's identifier key with a doubled "A".
    map("Attribute0Id", attribute0Id);
    map("Attribute0Name", attribute0Name);
    map("Attribute0Code", attribute0Code);
    map("Attribute1Id", attribute1Id);
    map("Attribute1Name", attribute1Name);
    map("Attribute1Code", attribute1Code);
    map("Attribute2Id", attribute2Id);
    map("Attribute2Name", attribute2Name);
    map("Attribute2Code", attribute2Code);
    map("Attribute3Id", attribute3Id);
    map("Attribute3Name", attribute3Name);
    map("Attribute3Code", attribute3Code);
    map("Attribute4Id", attribute4Id);
    map("Attribute4Name", attribute4Name);
    map("Attribute4Code", attribute4Code);
    // Attribute 5's name and code keys have the usual spelling, so keys built from the attribute
    // number in a loop would miss this one.
    map("Aattribute5Id", attribute5Id);
    map("Attribute5Name", attribute5Name);
    map("Attribute5Code", attribute5Code);
    map("Attribute6Id", attribute6Id);
    map("Attribute6Name", attribute6Name);
    map("Attribute6Code", attribute6Code);
    map("Attribute7Id", attribute7Id);
    map("Attribute7Name", attribute7Name);
    map("Attribute7Code", attribute7Code);
    map("Attribute8Id", attribute8Id);
    map("Attribute8Name", attribute8Name);
    map("Attribute8Code", attribute8Code);
    map("Attribute9Id", attribute9Id);
    map("Attribute9Name", attribute9Name);
    map("Attribute9Code", attribute9Code);
    map("ProductImages", productImages);
    map("FeaturesForProduct", featuresForProduct);
}

void Features::mapping(JsonMap& map)
{
    map("FeatureId", featureId);
    map("ProductFamilyId", productFamilyId);
    map("ProductSubfamilyId", productSubfamilyId);
    map("Name", name);
    map("Code", code);
    map("EditorType", editorType);
    map("IsVisible", isVisible);
    map("IsRequired", isRequired);
    map("DefaultValueId", defaultValueId);
    map("FeatureValues", featureValues);
}

QString Features::displayName() const
{
    // A feature without a name gives the empty text; calling value() on the unset optional would
    // throw instead.
    return name.value_or(QString());
}

void FeatureValues::mapping(JsonMap& map)
{
    map("FeatureValueId", featureValueId);
    map("FeatureId", featureId);
    map("Value", value);
    map("SortIndex", sortIndex);
    map("IsVisible", isVisible);
}

QString FeatureValues::displayName() const
{
    // The text shown is the value itself; the ids and the sort index do not appear in it.
    return value.value_or(QString());
}

void FeaturesForProduct::mapping(JsonMap& map)
{
    // Carries the feature's name and value beside their ids, so a link can be shown without
    // looking either of them up.
    map("ProductFeatureId", productFeatureId);
    map("FeatureId", featureId);
    map("FeatureName", featureName);
    map("FeatureValueId", featureValueId);
    map("FeatureValue", featureValue);
}

void ProductFeatures::mapping(JsonMap& map)
{
    // The same kind of link by ids alone: it adds the product's id and leaves out the name and
    // value texts that FeaturesForProduct has.
    map("ProductFeatureId", productFeatureId);
    map("ProductId", productId);
    map("FeatureValueId", featureValueId);
    map("FeatureId", featureId);
}

void SaveProductResponse::mapping(JsonMap& map)
{
    // The reply is flat: the product's values stand beside the metadata key, not under a "value"
    // key like the fiscal code verdict. Only two ids and two codes are read, so the other fields
    // of a CustomProduct cannot be refreshed from it.
    map("odata.metadata", odataMetadata);
    map("ProductId", productId);
    map("ProductCode", productCode);
    map("Barcode", barcode);
    map("StyleId", styleId);
}
