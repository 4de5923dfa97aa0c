/*
 * Binds kit templates, feature values and clinical parameters to their JSON keys, and builds a
 * template's display text. A template carries its rows as a nested list.
 */
#include "records/WorkOrderSupportRecords.h"
#include "records/RequiredRecord.h"

#include "platform/Clock.h"

void ItemTemplateDetail::mapping(JsonMap& map)
{
    map("ItemTemplateDetailId", itemTemplateDetailId);
    map("ItemTemplateId", itemTemplateId);
    map("RowType", rowType);
    map("MinQuantity", minQuantity, amountTransform);
    map("Quantity", quantity, amountTransform);
    map("ProductsCriteria", productsCriteria);
    map("Price", price, amountTransform);
}

// A new template starts with the current time, so modifyTime is valid even before a reply is
// mapped into it.
ItemTemplate::ItemTemplate()
    : modifyTime(Clock::now())
{
}

void ItemTemplate::mapping(JsonMap& map)
{
    map("ItemTemplateId", itemTemplateId);
    map("Code", code);
    map("Name", name);
    map("ProductId", productId);
    map("Price", price, amountTransform);
    map("ModifyTime", modifyTime, dateTransform);
    map("IsEnabled", isEnabled);
    map("ItemTemplateDetails", itemTemplateDetails);
    // A whole percentage, so it goes without the amount transform used for the price.
    map("MinimumAdvanceRequired", minimumAdvanceRequired);
}

QString ItemTemplate::displayName() const
{
    // Name "Basic" with code "K1" gives "Basic - K1"; the separator stays even if one of them is
    // empty.
    return name + QLatin1String(" - ") + code;
}

void WorkOrderDetailCustomizations::mapping(JsonMap& map)
{
    map("OrderDetailCustomizationId", OrderDetailCustomizationId);
    map("OrderDetailId", OrderDetailId);
    map("FeatureId", FeatureId);
    map("FeatureValue", FeatureValue);
    mapRequired(map, "Features", Feature);
}

void ClinicalParameter::mapping(JsonMap& map)
{
    map("ClinicalParameterId", clinicalParameterId);
    map("Name", name);
    map("Value", value);
}
