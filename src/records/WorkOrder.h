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

#include <functional>

class WorkOrder : public Record, public std::enable_shared_from_this<WorkOrder>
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

    // ---- Rows, totals and row discounts (WorkOrderLines.cpp) --------------------------------
    // Appends an "OTH" row for the product (its sale quantity, its till VAT), numbered after
    // the rows already there. The totals are not recomputed.
    void addProduct(const WSBarcodeInfo& product);
    // Removes the row at `index` with, for a top-level row, its children; then numbers the
    // rows 1, 2, 3 … in list order. An index outside the list does nothing.
    void removeDetail(qsizetype index);
    // Each top-level row followed by its frame, its lenses, its services, then any other
    // child of it; rows whose parent is not in the list come last. No row is dropped.
    void groupDetailsUnderParents();
    // Removes the row's discounts of `type` and recomputes its net value and VAT; then the
    // same on its children priced by the engine, and theirs. Each row is visited once, also
    // when the rows' parents name each other.
    void removeDetailDiscounts(WorkOrderDetail& row, WorkOrderDiscountType type);
    // ---- The rows a delivery hands over ---------------------------------------------------------
    // A delivery hands over a group: the row `groupId` with the rows whose parent it is, or,
    // when `groupId` is the order's own OrderId, every top-level row with the rows whose parent
    // it is (the whole order at once). Rows further down are not part of it.
    bool headsDeliveredGroup(const WorkOrderDetail& row, const QString& groupId) const;
    bool underDeliveredGroup(const WorkOrderDetail& row, const QString& groupId) const;
    // The rows the delivery of `groupId` sells, each once and tree by tree: a delivered tree's
    // components, or the tree's own row when it has none. Their values add up to what the
    // delivery is paid.
    QList<std::shared_ptr<WorkOrderDetail>> deliveredSaleRows(const QString& groupId) const;
    // The rows reduced, in place, to those the delivery of `groupId` hands over, in their order.
    void cutToDelivery(const QString& groupId);
    // The advance paid: counted actions (state 1, with a type and a value) "RA1" and "RAN"
    // add their value, "RVS" and "EBC" subtract it.
    double advancePaidTotal() const;
    // The loyalty points the order earns on the customer's card; 0 without a card type that
    // says how much to spend for a point.
    qint64 fidelityPoints() const;
    // Whether the row may go to the health-expense service: a customer with a fiscal code
    // who is not a legal person, and a fiscal expense type on the row or one of its children.
    bool canSendDetailToHealthInsurance(const WorkOrderDetail& row) const;

    // ---- Promotions (WorkOrderPromotions.cpp) ------------------------------------------------
    // Prices a cart; the completion gets the engine's reply, or null when no price came (no
    // answer, an error, a reply that could not be read). The back-office client installs its
    // own at start-up; tests put a fake in its place.
    using PromotionsEngine = std::function<void(std::shared_ptr<PromoShoppingCart> cart,
                                                std::function<void(std::shared_ptr<PromoEngineResponse>)> done)>;
    static void setPromotionsEngine(PromotionsEngine engine);
    static const PromotionsEngine& promotionsEngine();

    // Without the engine: the totals from the top-level rows (in cents), then the completion
    // (true). With it: the manual discounts of the rows that may take promotions go (only those
    // of the group `pricedGroupId` and its components when one is named), the component cart
    // is priced and the reply written into the rows; the totals stay 0. When the engine call fails (no reply, also for
    // a cart without rows, or no rows back for the rows sent) the manual discounts, the rows'
    // values and the totals are put back as they were, the order is not marked recalculated
    // and the completion gets false. With the engine the completion runs later, on the main
    // thread.
    //
    // Each call begins a pricing round (beginPricingRound): when a later round has begun by the
    // time the engine answers, this one's reply, or its failure, changes nothing and its
    // completion does not run; the later round's tells.
    void recalculate(bool useEngine, std::function<void(bool succeeded)> completion,
                     const QString& pricedGroupId = QString());
    // The order's pricing rounds (the engine asked over the order or a pair of its glasses):
    // only the newest one may write its reply into the rows, or put back what it took off when
    // no price came. A round begun later makes every earlier one stale.
    quint64 beginPricingRound() { return ++pricingRound_; }
    bool isCurrentPricingRound(quint64 round) const { return round == pricingRound_; }
    // What pricing may change on the rows and the order (the rows' discounts, discount, net
    // and VAT values, the order's totals), to put back when no price came.
    struct PricingSnapshot
    {
        struct RowValues
        {
            std::weak_ptr<WorkOrderDetail> row;
            std::optional<QList<std::shared_ptr<WorkOrderDetailDiscounts>>> discounts;
            std::optional<double> discountValue;
            double netRowValue = 0;
            std::optional<double> vatValue;
        };
        QList<RowValues> rows;
        double grossValue = 0;
        double netValue = 0;
        std::optional<double> discountValue;

        static PricingSnapshot of(const WorkOrder& order);
        void restore(WorkOrder& order) const;
    };
    // The engine cart of the components and products (every row but the "GL" headers);
    // removes the manual discounts of the rows that may take promotions: of every row, or,
    // when `pricedGroupId` names a group, of that group's rows only (the others keep theirs).
    std::shared_ptr<PromoShoppingCart> toPromoShoppingCart(const QString& pricedGroupId = QString());
    // The engine cart of the top-level rows with the order's voucher; the rows are unchanged.
    std::shared_ptr<PromoShoppingCart> toOrderPromoShoppingCart() const;
    // The cart's vouchers: the order's voucher, when it has a code.
    void fillPromoCartVouchers(PromoShoppingCart& cart) const;
    // Writes the reply's prices and effects into the rows of the same row number, marks the
    // order recalculated and calls the completion.
    void applyPromoEngineResponse(const PromoEngineResponse& response, const std::function<void()>& completion);
    void removeEffectDiscounts(const PromoCartItem& item, WorkOrderDetail& row);
    void addEffectDiscounts(const PromoCartItem& item, WorkOrderDetail& row);
    static WorkOrderDiscountType discountTypeForEffect(const Effect& effect, const WorkOrderDetail& row);

private:
    quint64 pricingRound_ = 0;
    // The cart's store, till, customer and loyalty card.
    void fillPromoCartCustomer(PromoShoppingCart& cart) const;
    // One cart row for an order row.
    static std::shared_ptr<PromoCartItem> promoCartItem(const WorkOrderDetail& row);
};
using WorkOrdersResponse = ODataListResponse<WorkOrder>;
