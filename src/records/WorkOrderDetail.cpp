/*
 * Holds the behaviour of a single order row: binding it to JSON, choosing its pictures and state
 * name, preparing the input of the price-change dialog and copying it. Pictures and names depend
 * on RowType and SaleState, and the same state number means different things to the icon and to
 * the name. The two price-change methods differ in their unit value and discount: one passes the
 * row's stored figures, the other rebuilds them from the net value and the list of discounts. None
 * of the methods that return a picture, a text, a dialog item or a copy changes the row.
 */
#include "records/WorkOrderDetail.h"

#include "platform/Localization.h"
#include "platform/UuidSource.h"

#include <cmath>
#include <limits>

// The OrderId generated here is only a starting value and matches no order until it is replaced
// with the id of the order that takes the row.
WorkOrderDetail::WorkOrderDetail()
    : OrderDetailId(UuidTransform::text(UuidSource::next()))
    , OrderId(UuidTransform::text(UuidSource::next()))
{
}

// cartItems, isChecked, canApplyPromotions, itemTemplateCode, Effects and discountCutFrom have no
// key, so they neither travel nor change when a reply is bound. applyPromoEngine does travel,
// unlike the similarly named canApplyPromotions.
void WorkOrderDetail::mapping(JsonMap& map)
{
    map("OrderDetailId", OrderDetailId);
    map("OrderId", OrderId);
    map("ParentOrderDetailId", ParentOrderDetailId);
    map("OrderDetailRowNumber", OrderDetailRowNumber);
    map("RowType", RowType);
    map("Barcode", Barcode);
    map("ProductCode", ProductCode);
    map("ProductName", ProductName);
    map("ProductFamilyName", productFamilyName);
    map("ProductFamilyCode", productFamilyCode);
    map("ProductSubfamilyName", productSubfamilyName);
    map("ProductSubfamilyCode", productSubfamilyCode);
    map("StyleId", StyleId);
    map("OrderedQuantity", OrderedQuantity, quantityTransform);
    map("UnitOfMeasureName", UnitOfMeasureName);
    map("GrossUnitValueVatIncluded", GrossUnitValueVatIncluded, amountTransform);
    map("DiscountValue", DiscountValue, amountTransform);
    map("NetRowValueVatIncluded", NetRowValueVatIncluded, amountTransform);
    map("VatId", VatId);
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
    map("OriginalPrice", OriginalPrice, amountTransform);
    map("FiscalPrinterDepartment", FiscalPrinterDepartment);
    map("OperationType", OperationType);
    map("PrintType", PrintType);
    map("FiscalExpenseTypeId", FiscalExpenseTypeId);
    map("MedicalDevice", MedicalDevice);
    map("FiscalExpenseTypes", FiscalExpenseType);
    map("ItemTemplateId", itemTemplateId);
    map("ItemTemplates", itemTemplate);
    map("OrderDetailDiscounts", discounts);
    map("OrderDetailGlasses", orderDetailGlasses);
    map("ApplyPromoEngine", applyPromoEngine);
    map("OrderDetailCustomizations", Customizations);
}

QString WorkOrderDetail::productImage() const
{
    // An unset RowType compares unequal to any text, so a row without a type gets the default
    // picture.
    return RowType == QLatin1String("GL") ? QStringLiteral("glasses.png")
                                          : QStringLiteral("defaultProduct.png");
}

std::optional<QString> WorkOrderDetail::componentImage() const
{
    if (RowType == QLatin1String("SRV"))
        return QStringLiteral("services.png");
    if (RowType == QLatin1String("FRM"))
        return QStringLiteral("frame.png");
    if (RowType == QLatin1String("LNR") || RowType == QLatin1String("LNL"))
        return QStringLiteral("lens.png");
    return std::nullopt;
}

std::optional<QString> WorkOrderDetail::saleStateImage() const
{
    // Tested before the state, so a service has no icon whatever its SaleState is.
    if (RowType == QLatin1String("SRV"))
        return std::nullopt;
    // These numbers are not read as in saleStateText: 4 gives the cancel icon here but the name
    // "Preparing" there. Use this method for component rows and that one for top-level rows.
    switch (SaleState) {
    case 4: return QStringLiteral("Cancel.png");
    case 5: return QStringLiteral("GreenBag.png");
    case 6:
    case 7: return QStringLiteral("Ok.png");
    default: return std::nullopt;
    }
}

QString WorkOrderDetail::saleStateText() const
{
    const char* key = nullptr;
    // States 5 to 8 and anything outside 0 to 11 have no name and return before key is used, so
    // key is never null at the lookup. The numbering also differs from the order's: 4 is
    // "Preparing" for a row but "Ready" for a WorkOrder.
    switch (SaleState) {
    case 0: key = "Quotation"; break;
    case 1: key = "Not confirmed"; break;
    case 2: key = "Delivered"; break;
    case 3: key = "Returned"; break;
    case 4: key = "Preparing"; break;
    case 9: key = "Ready"; break;
    case 10: key = "Partially ready"; break;
    case 11: key = "Canceled"; break;
    default: return QString();
    }
    return localized(QString::fromLatin1(key));
}

std::shared_ptr<PriceChangeItem> WorkOrderDetail::toPriceChangeItem() const
{
    // The dialog item needs both texts, which are dereferenced below without another check;
    // callers must expect null.
    if (!ProductName || !ProductCode)
        return nullptr;
    auto item = std::make_shared<PriceChangeItem>();
    item->rowNumber = OrderDetailRowNumber;
    item->name = *ProductName;
    item->code = *ProductCode;
    // An unset original price or discount becomes 0 in the item, so the dialog cannot tell "not
    // set" from zero.
    item->originalPrice = OriginalPrice.value_or(0);
    item->netRowValue = NetRowValueVatIncluded;
    item->grossUnitValue = GrossUnitValueVatIncluded;
    item->quantity = OrderedQuantity;
    item->discountValue = DiscountValue.value_or(0);
    return item;
}

std::shared_ptr<PriceChangeItem> WorkOrderDetail::toPriceChangeItemBeforeDiscounts() const
{
    if (!ProductName || !ProductCode)
        return nullptr;
    auto item = std::make_shared<PriceChangeItem>();
    item->rowNumber = OrderDetailRowNumber;
    item->name = *ProductName;
    item->code = *ProductCode;
    item->originalPrice = OriginalPrice.value_or(0);
    // The net value is passed as it stands, with the discounts still taken off; only the unit
    // value below is rebuilt.
    item->netRowValue = NetRowValueVatIncluded;

    // In cents, each discount read once.
    Money promotionAndManual;
    // Only "PR" and "MA" are summed. A discount of another type is not added back, so its effect
    // stays inside the rebuilt unit value. An unset list, a null entry or a discount without a
    // value adds nothing.
    if (discounts) {
        for (const auto& discount : *discounts) {
            if (discount && (discount->DiscountType == QLatin1String("PR")
                             || discount->DiscountType == QLatin1String("MA")))
                promotionAndManual += Money::fromAmountOr(discount->DiscountValue.value_or(0));
        }
    }
    // Without a quantity, or with one so small that the division overflows, there is no unit
    // value to rebuild: an infinite or undefined price is no price, and no body can carry it.
    // The row's own unit value stands.
    const std::optional<Money> unitNet = OrderedQuantity != 0
        ? Money::fromAmount(Money::fromAmountOr(NetRowValueVatIncluded).amount() / OrderedQuantity)
        : std::nullopt;
    // For a header of quantity 1 with net value 270.00, a promotion of 20.00 and a manual discount
    // of 10.00, the unit value becomes 270.00 + 30.00 = 300.00 and the discount 30.00. When the
    // row's own unit value is used instead, the discount is still the sum of the two types.
    item->grossUnitValue = unitNet ? (*unitNet + promotionAndManual).amount() : GrossUnitValueVatIncluded;
    item->quantity = OrderedQuantity;
    item->discountValue = promotionAndManual.amount();
    return item;
}

std::shared_ptr<WorkOrderDetail> WorkOrderDetail::copy() const
{
    auto row = std::make_shared<WorkOrderDetail>(*this);
    // The member-wise copy shares the discount objects, so changing an amount on the copy would
    // also change this row; each one is therefore replaced by its own copy. An unset list stays
    // unset and an empty one stays empty, which keeps the two cases distinct.
    if (discounts) {
        QList<std::shared_ptr<WorkOrderDetailDiscounts>> copied;
        copied.reserve(discounts->size());
        for (const auto& discount : *discounts)
            copied.append(discount ? discount->copy() : nullptr);
        row->discounts = std::move(copied);
    }
    // Cleared on the new row only; this row keeps its cart items and effects. The other
    // device-only values, such as isChecked and discountCutFrom, are carried over.
    row->cartItems.clear();
    row->Effects.reset();
    return row;
}
