#pragma once
// One row of a work order, from "OrderDetails". A top-level row is a product sold with the
// order or the header of a pair of glasses ("GL"); a component row points to its header
// through ParentOrderDetailId: frame "FRM", right lens "LNR", left lens "LNL", service
// "SRV". The row carries its discounts, the technical data of the glasses, the kit template
// it was built from and the custom feature values chosen for it.

#include "records/CatalogueLookupRecords.h"
#include "records/Mapper.h"
#include "records/Money.h"
#include "records/ODataListResponse.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrderDetailGlasses.h"
#include "records/WorkOrderSupportRecords.h"
#include "records/WorkOrderViews.h"

// A cart-style description of a row, kept in WorkOrderDetail::cartItems; never travels.
class DetailItem
{
public:
    std::shared_ptr<WSBarcodeInfo> barcodeInfo;
    bool canApplyPromotions = true;
    double Quantity = 0;
    double GrossUnitValue = 0;
    std::optional<qint64> PromotionId;
    double DiscountValue = 0;
    double DiscountPercentage = 0;
    double DistributedDiscount = 0;
    double NetRowValue = 0;
    qint64 RowNumber = 0;
    std::optional<QList<std::shared_ptr<Effect>>> Effects;
    std::optional<qint64> fiscalExpenseTypeId;
    std::optional<QString> fiscalExpenseTypeCode;
    std::optional<QString> serialNumber;
    qint64 rowTypeId = 0;
};

class WorkOrderDetail : public Record
{
public:
    // A new row: fresh row and order ids (the work order sets its own), quantity and values
    // 0, state 0 (quotation), taking part in promotions.
    WorkOrderDetail();

    QList<std::shared_ptr<DetailItem>> cartItems; // device only
    QString OrderDetailId;
    QString OrderId;
    std::optional<QString> ParentOrderDetailId;
    qint64 OrderDetailRowNumber = 0;
    std::optional<QString> RowType;
    std::optional<QString> Barcode;
    std::optional<QString> ProductCode;
    std::optional<QString> ProductName;
    std::optional<QString> productFamilyName;
    std::optional<QString> productFamilyCode;
    std::optional<QString> productSubfamilyName;
    std::optional<QString> productSubfamilyCode;
    qint64 StyleId = 0;
    double OrderedQuantity = 0;
    std::optional<QString> UnitOfMeasureName;
    double GrossUnitValueVatIncluded = 0;
    std::optional<double> DiscountValue;
    double NetRowValueVatIncluded = 0;
    std::optional<qint64> VatId;
    std::optional<double> VatRate;
    std::optional<double> VatValue;
    std::optional<double> ApprovedQuantity;
    std::optional<double> WorkApprovedQuantity; // a plain JSON number
    // Bound without a date transform: never travel.
    std::optional<QDateTime> ApproveTime;
    std::optional<QDateTime> ProcessTime;
    std::optional<QDateTime> CloseTime;
    std::optional<QString> SN;
    std::optional<bool> IsOriginalPriceChanged;
    std::optional<double> DeliveredQuantity;
    std::optional<double> ReturnedQuantity;
    // The row's state, 0 to 11 (saleStateText); not the work order's numbering.
    qint64 SaleState = 0;
    std::optional<qint64> PurchaseState;
    std::optional<QString> Notes;
    std::optional<double> OriginalPrice;
    std::optional<qint64> FiscalPrinterDepartment;
    std::optional<QString> OperationType;
    std::optional<QString> PrintType;
    bool isChecked = false; // selection mark on screen, device only
    std::optional<qint64> FiscalExpenseTypeId;
    std::optional<bool> MedicalDevice;
    std::shared_ptr<FiscalExpenseTypes> FiscalExpenseType;
    bool canApplyPromotions = true; // device only
    std::optional<qint64> itemTemplateId;
    std::shared_ptr<ItemTemplate> itemTemplate;
    std::optional<QList<std::shared_ptr<WorkOrderDetailDiscounts>>> discounts;
    std::shared_ptr<WorkOrderDetailGlasses> orderDetailGlasses;
    QString itemTemplateCode; // device-only copy of the kit template's code
    bool applyPromoEngine = true;
    QList<std::shared_ptr<WorkOrderDetailCustomizations>> Customizations;
    std::optional<QList<std::shared_ptr<Effect>>> Effects; // device only
    // Device only: the row's manual discount was cut to fit after its quantity changed; this is
    // the amount it had before (fitDiscountsToQuantity). Setting the discount again clears it.
    std::optional<double> discountCutFrom;

    void mapping(JsonMap& map) override;

    // Bundle image names: "glasses.png" for a glasses header, else "defaultProduct.png".
    QString productImage() const;
    // The picture of a component row: "services.png", "frame.png", "lens.png"; none for
    // another or no row type.
    std::optional<QString> componentImage() const;
    // The state icon of a component row; never for a service.
    std::optional<QString> saleStateImage() const;
    // The localised state name of a top-level row; empty for states without a name.
    QString saleStateText() const;

    // The input of the price-change dialog; none when the row has no product name or code.
    std::shared_ptr<PriceChangeItem> toPriceChangeItem() const;
    // The same for a glasses header: the unit value from before its promotion ("PR") and
    // manual ("MA") discounts, whose sum is the discount. A row without quantity keeps its
    // own unit value.
    std::shared_ptr<PriceChangeItem> toPriceChangeItemBeforeDiscounts() const;

    // The same row (same ids): discounts copied one by one; fiscal expense type, kit
    // template, glasses data and customizations shared; no cart items, no effects.
    std::shared_ptr<WorkOrderDetail> copy() const;

    // Removes the row's own discounts of a type code ("PR" …); when its DiscountValue is set,
    // each one's value comes off it and the net value and VAT follow, the discount held to
    // the row's value (WorkOrderLines.cpp).
    void removeOwnDiscounts(const QString& code);

    // The row's value: unit price × quantity, in cents; 0 when it is no amount.
    Money value() const;
    // DiscountValue becomes `discount` held to 0 … the row's value; the net value (the value
    // less it) and the VAT follow. No net below 0, none above the value.
    void setHeldDiscount(Money discount);
    // The row's own discounts held to its value, for a row whose discounts are amounts for all
    // its units (a product, a service) after its quantity went down: from the last back, each
    // gives up what no longer fits and one left at nothing goes; a discount that fits stays as
    // given. Then setHeldDiscount of what is left.
    void holdDiscountsToValue();
    // The row's own discounts after "−" or "+" changed its quantity (a product, a service). A
    // discount whose cause (found by DiscountCauseId among `causes`) has a fixed percentage is
    // worked out again for the new quantity, as fixedDiscountCauseResult gives it. Any other is
    // an amount for all the units: it stays while it fits the row's value and its cause's
    // largest share of it, and is cut to fit otherwise, discountCutFrom then keeping the amount
    // it had. Then holdDiscountsToValue.
    void fitDiscountsToQuantity(const QList<std::shared_ptr<DiscountCauses>>& causes);

    // Appends a discount of `type` for `value` in cents and adds it to the row's DiscountValue;
    // the net value and the VAT are left as they are (WorkOrderLines.cpp).
    void addDiscount(qint64 discountCauseId, WorkOrderDiscountType type, std::optional<qint64> promotionId,
                     double value);
};
using WorkOrderDetailsResponse = ODataListResponse<WorkOrderDetail>;
