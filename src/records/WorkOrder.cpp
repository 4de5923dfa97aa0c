/*
 * Builds a work order with an id, a customer and a sale of its own, binds its fields to JSON keys,
 * copies it for separate editing and names its state. The constructor creates the customer and
 * sale objects, and mapping puts the earlier ones back when binding leaves either pointer null.
 * copy starts member by member and then replaces only the rows, leaving each row to its own copy
 * method.
 */
#include "records/WorkOrder.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/UuidSource.h"

WorkOrder::WorkOrder()
    : OrderId(UuidTransform::text(UuidSource::next()))
    , CreateTime(Clock::now())
    , contact(std::make_shared<Contact>())
    , workOrderSale(std::make_shared<WorkOrderSale>())
{
}

// The device-only members (isRecalculated, totalPayed, change, voucherInfo, isVoucherCumulative)
// and the pricing round have no key here, so binding a reply leaves them as they were. Some keys
// differ from the member's name: "Contacts" holds the single customer object, not a list.
void WorkOrder::mapping(JsonMap& map)
{
    // The customer and the sale are never unset: a reply without an object for them keeps
    // the ones the order has.
    const std::shared_ptr<Contact> keptContact = contact;
    const std::shared_ptr<WorkOrderSale> keptSale = workOrderSale;

    map("OrderId", OrderId);
    map("OrderNumber", OrderNumber);
    map("Name", Name);
    map("ExternalCode", ExternalCode);
    map("Barcode", Barcode);
    map("CreateContactId", CreateContactId);
    map("CreateStoreId", CreateStoreId);
    map("CreateCompanyId", CreateCompanyId);
    map("AlternativeAddressId", AlternativeAddressId);
    map("DestinationStoreId", DestinationStoreId);
    map("DeliveryStoreId", DeliveryStoreId);
    map("CreateTime", CreateTime, dateTransform);
    map("CreateUserId", CreateUserId);
    map("DeliveryDate", DeliveryDate);
    map("OrderTypeId", OrderTypeId);
    map("PaymentTypeId", PaymentTypeId);
    map("CertifyTime", CertifyTime, dateTransform);
    map("Notes", Notes);
    map("CloseTime", CloseTime);
    map("SupplierCompanyId", SupplierCompanyId);
    map("ExpireTime", ExpireTime);
    map("IsInvoiceMandatory", IsInvoiceMandatory);
    map("PrintInvoice", PrintInvoice);
    map("CancelTime", CancelTime);
    map("VoucherValue", VoucherValue, amountTransform);
    map("NetValueVatIncluded", NetValueVatIncluded, amountTransform);
    map("LastActionIndex", LastActionIndex);
    map("TotalGrossValueVatExcluded", TotalGrossValueVatExcluded);
    map("TrackingNumber", TrackingNumber);
    map("GrossValueVatIncluded", GrossValueVatIncluded, amountTransform);
    map("DiscountValue", DiscountValue, amountTransform);
    map("AdvanceRequiredValue", AdvanceRequiredValue, amountTransform);
    map("AdvancePayedValue", AdvancePayedValue, amountTransform);
    map("CurrencyId", CurrencyId);
    map("SaleState", SaleState);
    map("ModifyTime", ModifyTime, dateTransform);
    map("TransferTime", TransferTime, dateTransform);
    map("ReceivedTime", ReceivedTime, dateTransform);
    map("ReceivedState", ReceivedState);
    map("VatId", VatId);
    map("Contacts", contact, JsonMap::KeepWhenNull);
    map("OrderDetails", OrderDetail);
    map("OrderActions", OrderAction);
    map("Payments", payments);
    map("AllowSendToHealthInsurance", AllowSendToHealthInsurance);
    map("PosAllowModifyContact", posAllowModifyContact);
    map("PosAllowAddProducts", posAllowAddProducts);
    map("PosAllowChangePrices", posAllowChangePrices);
    map("PosAllowApplyPromotions", posAllowApplyPromotions);
    map("VoucherCode", VoucherCode);
    map("VoucherUnlockCode", VoucherUnlockCode);
    map("OrderSale", workOrderSale, JsonMap::KeepWhenNull);

    // Must come after the bindings. The local pointers keep the earlier objects alive even if
    // binding resets the members, so the order gets back the same instance that other holders may
    // be using.
    if (!contact)
        contact = keptContact;
    if (!workOrderSale)
        workOrderSale = keptSale;
}

std::shared_ptr<WorkOrder> WorkOrder::copy() const
{
    // Member-wise: the plain values, the customer, the sale and the voucher; the action and
    // payment lists are new lists of the same objects. Rows are copied one by one.
    auto order = std::make_shared<WorkOrder>(*this);
    // The member-wise copy still points to this order's rows, so editing one would change both
    // orders. Clearing affects the new list only. Copied rows keep their ids, so
    // ParentOrderDetailId still links components to their header inside the copy, and a null entry
    // stays null in its place.
    order->OrderDetail.clear();
    order->OrderDetail.reserve(OrderDetail.size());
    for (const auto& row : OrderDetail)
        order->OrderDetail.append(row ? row->copy() : nullptr);
    return order;
}

QString WorkOrder::saleStateText() const
{
    static const char* const keys[] = {"Quotation", "Not confirmed", "Preparing", "Partially ready",
                                       "Ready", "Closed", "Canceled"};
    // The state is the index into keys, so the order of the names matters: 0 gives "Quotation", 5
    // "Closed" and 6 "Canceled", while -1 or 7 gives an empty string. The size is cast to a signed
    // type so that both sides compare as signed numbers.
    if (SaleState < 0 || SaleState >= qint64(std::size(keys)))
        return QString();
    return localized(QString::fromLatin1(keys[SaleState]));
}
