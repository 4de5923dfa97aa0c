#pragma once
// The flat rows of the back office's work-order views, the discounts of a work-order row
// with their types, the lens-treatment tree of a producer line and the pickable kinds of
// clinical status.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

class WSWorkOrderDetailView;

// One work order as a list row, with the customer's name and contacts copied in.
class WSWorkOrderView : public Record
{
public:
    // A fresh order id, number 1, created now.
    WSWorkOrderView();

    QString OrderId;
    qint64 OrderNumber = 1;
    std::optional<QString> Barcode;
    std::optional<QString> CreateContactId;
    QDateTime CreateTime;
    // The four dates bound without a date transform never travel.
    std::optional<QDateTime> DeliveryDate;
    std::optional<qint64> OrderTypeId;
    std::optional<QDateTime> CertifyTime;
    std::optional<QString> Notes;
    std::optional<QDateTime> CloseTime;
    std::optional<QDateTime> ExpireTime;
    std::optional<QDateTime> CancelTime;
    std::optional<double> VoucherValue; // a plain JSON number
    double NetValueVatIncluded = 0;
    std::optional<QString> TrackingNumber;
    double GrossValueVatIncluded = 0;
    std::optional<double> DiscountValue;
    std::optional<double> AdvanceRequiredValue;
    std::optional<double> AdvancePayedValue;
    std::optional<QString> CurrencyId;
    // The work order's sale state (WorkOrder::saleStateText).
    std::optional<qint64> SaleState;
    std::optional<qint64> VatId;
    std::optional<QString> ContactFirstName;
    std::optional<QString> ContactLastName;
    std::optional<QString> ContactFiscalCode;
    std::optional<QString> ContactMobile;
    std::optional<QString> ContactEmail;
    // Device only.
    std::optional<qint64> PurchaseState;
    std::optional<QList<std::shared_ptr<WSWorkOrderDetailView>>> WSWorkOrderDetailsView;
    std::optional<QString> paymentType;
    std::optional<qint64> CreateStoreId;

    void mapping(JsonMap& map) override;
};
using WSWorkOrdersViewResponse = ODataListResponse<WSWorkOrderView>;

// One work-order row of the view.
class WSWorkOrderDetailView : public Record
{
public:
    // Fresh row and order ids.
    WSWorkOrderDetailView();

    QString OrderDetailId;
    QString OrderId;
    std::optional<QString> ParentOrderDetailId;
    std::optional<qint64> OrderDetailRowNumber;
    std::optional<QString> RowType;
    std::optional<QString> Barcode;
    std::optional<QString> ProductCode;
    std::optional<QString> ProductName;
    qint64 StyleId = 0;
    double OrderedQuantity = 0;
    std::optional<QString> UnitOfMeasureName;
    std::optional<double> GrossUnitValueVatIncluded;
    std::optional<double> DiscountValue;
    std::optional<double> NetRowValueVatIncluded;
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
    std::optional<qint64> SaleState;
    std::optional<qint64> PurchaseState;
    std::optional<QString> Notes;
    std::optional<double> OriginalPrice; // a plain JSON number
    std::optional<qint64> FiscalPrinterDepartment;
    // Selection mark of a list on screen.
    bool isChecked = false;

    void mapping(JsonMap& map) override;
};
using WSWorkOrderDetailsViewResponse = ODataListResponse<WSWorkOrderDetailView>;

// The kinds of a row discount, in their order; a discount stores the code.
enum class WorkOrderDiscountType {
    PR = 0, // engine promotion on a "GL", "CL" or "OTH" row
    PC = 1, // engine promotion on any other row
    MA = 2, // manual
    MC = 3, // manual
    KT = 4, // engine effect of category "KT"
    FP = 5,
    FK = 6,
    KC = 7, // engine effect of category "KC"
    VC = 8, // engine effect of a voucher
};

QString workOrderDiscountTypeCode(WorkOrderDiscountType type);
std::optional<WorkOrderDiscountType> workOrderDiscountTypeFromCode(const QString& code);

// One discount of one work-order row (the row's "OrderDetailDiscounts").
class WorkOrderDetailDiscounts : public Record
{
public:
    // Two fresh ids, an empty type.
    WorkOrderDetailDiscounts();

    QUuid OrderDiscountId;
    QUuid OrderDetailId;
    // The code of a WorkOrderDiscountType ("PR", "MA" …).
    QString DiscountType;
    std::optional<double> DiscountValue;
    std::optional<qint64> PromotionId;
    // For a discount set by hand, the DiscountCauses record chosen.
    std::optional<qint64> DiscountCauseId;

    void mapping(JsonMap& map) override;
    // The same six values, ids included.
    std::shared_ptr<WorkOrderDetailDiscounts> copy() const;
};
using WorkOrderDetailDiscountsResponse = ODataListResponse<WorkOrderDetailDiscounts>;

// One entry of the lens-treatment tree of a producer line ("WSTreatmentsProducerLinesView"):
// root entries have no parent; children carry their parent's keyId.
class WSTreatmentsProducerLinesView : public Record, public INameable
{
public:
    std::optional<qint64> parentId;
    std::optional<qint64> keyId;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using WSTreatmentsProducerLinesViewResponse = ODataListResponse<WSTreatmentsProducerLinesView>;

// A pickable kind of clinical status; never travels.
class ClinicalStatusType : public INameable
{
public:
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<QString> customSubtitle;

    QString displayName() const override;
};
