#pragma once
// What follows a work order on the server: its action rows (advances, delivery,
// cancellation, returns, SMS), the payment transaction it carries under "OrderSale", and the
// request that has the server e-mail a customer about one of its rows.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"

// One action row of a work order, from "OrderActions". Every field may be unset.
class WorkOrderAction : public Record
{
public:
    std::optional<QString> OrderActionId;
    std::optional<QString> OrderId;
    std::optional<qint64> ActionIndex;
    std::optional<qint64> ActionIndexRowNumber;
    // "RA1" first advance, "RAN" further advance, "RVS" delivery, "CCC" cancellation,
    // "ENB" return, "EBC" return of an advance, "SMS" notification.
    std::optional<QString> ActionType;
    std::optional<QDateTime> CreateTime;
    std::optional<QDateTime> ExpiryTime; // never travels
    std::optional<qint64> VoucherGeneratorId;
    std::optional<double> VoucherValue;
    // 1 marks an action that counts.
    std::optional<qint64> ActionState;
    std::optional<QString> ReceiptId;
    std::optional<QString> Description;
    std::optional<QDateTime> TransferTime; // never travels
    std::optional<QDateTime> ModifyTime;   // never travels
    std::optional<double> Amount;
    std::optional<QString> CreateUserId;
    // The action's receipt with its payments, when a reply expands "Receipts".
    std::shared_ptr<Receipt> receipt;

    void mapping(JsonMap& map) override;
    // The localised name of the action code; empty for no or an unknown code.
    QString actionTypeText() const;
};
using WorkOrderActionsResponse = ODataListResponse<WorkOrderAction>;

// The payment transaction of a work order: an advance ("RA1") or the sale at delivery ("RVS").
class WorkOrderSale : public Record
{
public:
    QList<std::shared_ptr<Payment>> payments;
    qint64 StoreId = 0;
    qint64 CashRegister = 0;
    QString ActionType;
    std::optional<bool> AllowSendToHealthInsurance;
    // At delivery, the row being delivered.
    std::optional<QString> ParentOrderDetailId;
    QString CashierUserId;
    QString ContactId;
    QString ContactFiscalCode;
    double TotalAmount = 0;
    double RestValue = 0;
    qint64 TransactionNumber = 0;
    qint64 TransactionSign = 0;
    qint64 ReceiptFiscalNumber = 0;
    // The receipt text when a non-fiscal printer printed it, lines joined by CR.
    QString receiptLines;
    std::optional<qint64> zReportNumber;
    std::optional<QString> fiscalPrinterSN;
    std::optional<double> VoucherValue;
    // "yyyyMMddHHmmss" local time; only outside Italy.
    std::optional<QString> transactionTime;
    bool hasLotteryCode = false;
    std::optional<QUuid> fidelityCardId;
    std::shared_ptr<PaybackCard> paybackCard;

    void mapping(JsonMap& map) override;
};

// The body of "SendWorkOrderEmail".
class EmailWORequest : public Record
{
public:
    // The device's store and cash register, no order.
    EmailWORequest();
    EmailWORequest(const QString& orderId, const QString& orderDetailId);

    qint64 storeId = 0;
    qint64 cashRegister = 0;
    QString orderId;
    QString orderDetailId;
    // Never sent: the key of the setting that did not read when the request was made (its
    // field is then 0); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};
