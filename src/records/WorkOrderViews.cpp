/*
 * Binds the flat work-order views, row discounts and treatment entries to their JSON keys, and
 * converts discount types to and from their text codes. New orders, rows and discounts get fresh
 * ids on construction, which mapping or the caller may then replace. The two code conversions
 * share one table, so they agree as long as it follows the enum's order.
 */
#include "records/WorkOrderViews.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"

WSWorkOrderView::WSWorkOrderView()
    : OrderId(UuidTransform::text(UuidSource::next()))
    , CreateTime(Clock::now())
{
}

// A field's transform decides how it travels: CreateTime and CertifyTime have the date transform,
// the other dates have none. Adding or dropping a transform changes the JSON exchanged with the
// server.
void WSWorkOrderView::mapping(JsonMap& map)
{
    map("OrderId", OrderId);
    map("OrderNumber", OrderNumber);
    map("Barcode", Barcode);
    map("CreateContactId", CreateContactId);
    map("CreateTime", CreateTime, dateTransform);
    map("DeliveryDate", DeliveryDate);
    map("OrderTypeId", OrderTypeId);
    map("CertifyTime", CertifyTime, dateTransform);
    map("Notes", Notes);
    map("CloseTime", CloseTime);
    map("ExpireTime", ExpireTime);
    map("CancelTime", CancelTime);
    map("VoucherValue", VoucherValue);
    map("NetValueVatIncluded", NetValueVatIncluded, amountTransform);
    map("TrackingNumber", TrackingNumber);
    map("GrossValueVatIncluded", GrossValueVatIncluded, amountTransform);
    map("DiscountValue", DiscountValue, amountTransform);
    map("AdvanceRequiredValue", AdvanceRequiredValue, amountTransform);
    map("AdvancePayedValue", AdvancePayedValue, amountTransform);
    map("CurrencyId", CurrencyId);
    map("SaleState", SaleState);
    map("VatId", VatId);
    map("ContactFirstName", ContactFirstName);
    map("ContactLastName", ContactLastName);
    map("ContactFiscalCode", ContactFiscalCode);
    map("ContactMobile", ContactMobile);
    map("ContactEmail", ContactEmail);
    map("CreateStoreId", CreateStoreId);
}

// The two ids are drawn separately, so a new row belongs to no existing order until OrderId is set
// to that order's id.
WSWorkOrderDetailView::WSWorkOrderDetailView()
    : OrderDetailId(UuidTransform::text(UuidSource::next()))
    , OrderId(UuidTransform::text(UuidSource::next()))
{
}

void WSWorkOrderDetailView::mapping(JsonMap& map)
{
    map("OrderDetailId", OrderDetailId);
    map("OrderId", OrderId);
    map("ParentOrderDetailId", ParentOrderDetailId);
    map("OrderDetailRowNumber", OrderDetailRowNumber);
    map("RowType", RowType);
    map("Barcode", Barcode);
    map("ProductCode", ProductCode);
    map("ProductName", ProductName);
    map("StyleId", StyleId);
    map("OrderedQuantity", OrderedQuantity, amountTransform);
    map("UnitOfMeasureName", UnitOfMeasureName);
    map("GrossUnitValueVatIncluded", GrossUnitValueVatIncluded, amountTransform);
    map("DiscountValue", DiscountValue, amountTransform);
    map("NetRowValueVatIncluded", NetRowValueVatIncluded, amountTransform);
    map("VatRate", VatRate, amountTransform);
    map("VatValue", VatValue, amountTransform);
    map("ApprovedQuantity", ApprovedQuantity, amountTransform);
    map("WorkApprovedQuantity", WorkApprovedQuantity);
    map("ApproveTime", ApproveTime);
    map("ProcessTime", ProcessTime);
    map("CloseTime", CloseTime);
    map("SN", SN);
    map("IsOriginalPriceChanged", IsOriginalPriceChanged);
    map("DeliveredQuantity", DeliveredQuantity, amountTransform);
    map("ReturnedQuantity", ReturnedQuantity, amountTransform);
    map("SaleState", SaleState);
    map("PurchaseState", PurchaseState);
    map("Notes", Notes);
    map("OriginalPrice", OriginalPrice);
    map("FiscalPrinterDepartment", FiscalPrinterDepartment);
}

namespace {
// The position in the table is the enum's numeric value: MC is 3 and "MC" stands at index 3. A new
// type must be added at the same place in both, or codes would be given to the wrong types.
constexpr const char* discountTypeCodes[] = {"PR", "PC", "MA", "MC", "KT", "FP", "FK", "KC", "VC"};
}

QString workOrderDiscountTypeCode(WorkOrderDiscountType type)
{
    // The cast to an unsigned type lets one comparison cover both ends: 9 is past the table's nine
    // entries, and a negative value turns into a huge index. Either gives a null string.
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(discountTypeCodes) ? QString::fromLatin1(discountTypeCodes[index]) : QString();
}

// Returns the index of an exact, case-sensitive match as the type, so "KC" at index 7 gives KC. An
// empty or unknown code gives no value and does not fall back to PR, the type numbered 0.
std::optional<WorkOrderDiscountType> workOrderDiscountTypeFromCode(const QString& code)
{
    for (int i = 0; i < int(std::size(discountTypeCodes)); ++i) {
        if (code == QLatin1String(discountTypeCodes[i]))
            return static_cast<WorkOrderDiscountType>(i);
    }
    return std::nullopt;
}

// OrderDetailId is a random id as well, so it has to be set to the row's own id before the
// discount refers to that row.
WorkOrderDetailDiscounts::WorkOrderDetailDiscounts()
    : OrderDiscountId(UuidSource::next())
    , OrderDetailId(UuidSource::next())
{
}

void WorkOrderDetailDiscounts::mapping(JsonMap& map)
{
    // Both ids are QUuid values here, not text as in the views above, and need the transform to
    // become JSON strings.
    map("OrderDiscountId", OrderDiscountId, uuidTransform);
    map("OrderDetailId", OrderDetailId, uuidTransform);
    map("DiscountType", DiscountType);
    map("DiscountValue", DiscountValue, amountTransform);
    map("PromotionId", PromotionId);
    map("DiscountCauseId", DiscountCauseId);
}

// Makes a separate object, so changing the copy leaves the original alone. As the ids are kept, a
// copy meant as a new discount needs a new OrderDiscountId.
std::shared_ptr<WorkOrderDetailDiscounts> WorkOrderDetailDiscounts::copy() const
{
    return std::make_shared<WorkOrderDetailDiscounts>(*this);
}

void WSTreatmentsProducerLinesView::mapping(JsonMap& map)
{
    map("ParentId", parentId);
    map("KeyId", keyId);
    map("Name", name);
}

// An unset name shows as an empty string.
QString WSTreatmentsProducerLinesView::displayName() const
{
    return name.value_or(QString());
}

QString ClinicalStatusType::displayName() const
{
    return name.value_or(QString());
}
