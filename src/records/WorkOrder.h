#pragma once
// The customer order for optical goods ("Orders"): a pair of glasses built in the
// configurator, products sold with it, the advance payments taken on it and its final sale.
// Screens, the shared state and the work-order logic share one instance and see each
// other's changes; it travels whole as the body of the work-order save.

#include "records/Contact.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PromotionRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrderDetail.h"
#include "records/WorkOrderRequests.h"

class WorkOrder : public Record
{
public:
    // A new empty order: a fresh id, number 1, created now, state 0, totals 0, no rows,
    // actions or payments, a new empty customer and a new empty sale transaction.
    WorkOrder();

    QString OrderId;
    qint64 OrderNumber = 1;
    std::optional<QString> Name;
    std::optional<QString> ExternalCode;
    std::optional<QString> Barcode;
    std::optional<QString> CreateContactId;
    std::optional<qint64> CreateStoreId;
    std::optional<qint64> CreateCompanyId;
    std::optional<qint64> AlternativeAddressId;
    std::optional<qint64> DestinationStoreId;
    std::optional<qint64> DeliveryStoreId;
    QDateTime CreateTime;
    std::optional<QString> CreateUserId;
    std::optional<QDateTime> DeliveryDate; // bound without a date transform: never travels
    std::optional<qint64> OrderTypeId;
    std::optional<qint64> PaymentTypeId;
    std::optional<QDateTime> CertifyTime;
    std::optional<QString> Notes;
    std::optional<QDateTime> CloseTime;  // never travels
    std::optional<qint64> SupplierCompanyId;
    std::optional<QDateTime> ExpireTime; // never travels
    std::optional<bool> IsInvoiceMandatory;
    std::optional<bool> PrintInvoice;
    std::optional<QDateTime> CancelTime; // never travels
    // The value of the voucher applied to the order.
    std::optional<double> VoucherValue;
    // The total after discounts, VAT included.
    double NetValueVatIncluded = 0;
    std::optional<qint64> LastActionIndex;
    std::optional<double> TotalGrossValueVatExcluded; // a plain JSON number
    std::optional<QString> TrackingNumber;
    // The total before discounts, VAT included.
    double GrossValueVatIncluded = 0;
    // The total of the rows' discounts.
    std::optional<double> DiscountValue;
    std::optional<double> AdvanceRequiredValue;
    std::optional<double> AdvancePayedValue;
    std::optional<QString> CurrencyId;
    // The order's state (saleStateText); not the rows' numbering.
    qint64 SaleState = 0;
    std::optional<QDateTime> ModifyTime;
    std::optional<QDateTime> TransferTime;
    std::optional<QDateTime> ReceivedTime;
    std::optional<qint64> ReceivedState;
    std::optional<qint64> VatId;
    // The customer (never null).
    std::shared_ptr<Contact> contact;
    // The rows in display order: each top-level row followed by its components.
    QList<std::shared_ptr<WorkOrderDetail>> OrderDetail;
    QList<std::shared_ptr<WorkOrderAction>> OrderAction;
    // The payments of the transaction being taken on the order.
    QList<std::shared_ptr<Payment>> payments;
    std::optional<bool> AllowSendToHealthInsurance;
    // Permissions of the order.
    std::optional<bool> posAllowModifyContact;
    std::optional<bool> posAllowAddProducts;
    std::optional<bool> posAllowChangePrices;
    std::optional<bool> posAllowApplyPromotions;
    std::optional<QString> VoucherCode;
    std::optional<QString> VoucherUnlockCode;
    // Device only: a promotions-engine reply was applied; paid and change of the current
    // transaction; the applied voucher and its generator's "cumulative" flag (false: no
    // promotions on the rows).
    bool isRecalculated = false;
    double totalPayed = 0;
    double change = 0;
    std::shared_ptr<VoucherInfo> voucherInfo;
    std::optional<bool> isVoucherCumulative;
    // The sale or advance transaction being taken on the order (never null).
    std::shared_ptr<WorkOrderSale> workOrderSale;

    void mapping(JsonMap& map) override;

    // An order to edit apart: every value copied (same id), every row copied; the customer,
    // the sale transaction and the applied voucher shared; new lists of the same actions
    // and payments.
    std::shared_ptr<WorkOrder> copy() const;

    // The localised name of the order's state; empty for an unknown state.
    QString saleStateText() const;

    // Rows, totals, row discounts and promotions: WorkOrderLines.cpp, WorkOrderPromotions.cpp.
};
using WorkOrdersResponse = ODataListResponse<WorkOrder>;
