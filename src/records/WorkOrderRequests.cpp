/*
 * Binds work-order actions, the payment transaction and the e-mail request to their JSON keys,
 * turns an action code into localised text and fills the e-mail request from the device's
 * settings. Each mapping() gives the map a key, the field itself and, where the value needs
 * converting, a transform. An e-mail request reads its settings once, when it is built, so later
 * changes to the device do not reach it.
 */
#include "records/WorkOrderRequests.h"

#include "platform/Localization.h"
#include "records/DeviceSettings.h"

void WorkOrderAction::mapping(JsonMap& map)
{
    map("OrderActionId", OrderActionId);
    map("OrderId", OrderId);
    map("ActionIndex", ActionIndex);
    map("ActionIndexRowNumber", ActionIndexRowNumber);
    map("ActionType", ActionType);
    // The only date here bound with a transform; the other three have none and so stay out of the
    // JSON.
    map("CreateTime", CreateTime, dateTransform);
    map("ExpiryTime", ExpiryTime);
    map("VoucherGeneratorId", VoucherGeneratorId);
    map("VoucherValue", VoucherValue, amountTransform);
    map("ActionState", ActionState);
    map("ReceiptId", ReceiptId);
    map("Description", Description);
    map("TransferTime", TransferTime);
    map("ModifyTime", ModifyTime);
    map("Amount", Amount, amountTransform);
    map("CreateUserId", CreateUserId);
    map("Receipts", receipt);
}

// Codes are compared exactly, case included: "RA1" finds the key "Advance", which is then
// localised, while "ra1" finds nothing.
QString WorkOrderAction::actionTypeText() const
{
    if (!ActionType)
        return QString();
    static const std::pair<const char*, const char*> names[] = {
        {"RA1", "Advance"},  {"RAN", "UlteriorAdvance"}, {"RVS", "Delivery"},
        {"CCC", "Cancellation"}, {"ENB", "Return"},       {"EBC", "ReturnAdvance"},
        {"SMS", "SMS"},
    };
    for (const auto& [code, key] : names) {
        if (*ActionType == QLatin1String(code))
            return localized(QString::fromLatin1(key));
    }
    return QString();
}

void WorkOrderSale::mapping(JsonMap& map)
{
    map("Payments", payments);
    map("StoreId", StoreId);
    map("CashRegister", CashRegister);
    map("ActionType", ActionType);
    map("AllowSendToHealthInsurance", AllowSendToHealthInsurance);
    map("ParentOrderDetailId", ParentOrderDetailId);
    map("CashierUserId", CashierUserId);
    map("ContactId", ContactId);
    map("ContactFiscalCode", ContactFiscalCode);
    map("TotalAmount", TotalAmount, amountTransform);
    map("RestValue", RestValue, amountTransform);
    map("TransactionNumber", TransactionNumber);
    map("TransactionSign", TransactionSign);
    map("ReceiptFiscalNumber", ReceiptFiscalNumber);
    map("ReceiptLines", receiptLines);
    map("ZReportNumber", zReportNumber);
    map("FiscalPrinterSN", fiscalPrinterSN);
    map("VoucherValue", VoucherValue, amountTransform);
    // Already formatted text, hence no date transform.
    map("TransactionTime", transactionTime);
    map("HasLotteryCode", hasLotteryCode);
    map("FidelityCardId", fidelityCardId, uuidTransform);
    map("PaybackCard", paybackCard);
}

// The settings are read in the body, not in an initialiser list: unreadableSetting is declared
// after both numbers and would not be constructed yet when they were initialised.
EmailWORequest::EmailWORequest()
{
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(0);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(0);
}

// Delegates first, so store, register and unreadableSetting are filled the same way as without an
// order.
EmailWORequest::EmailWORequest(const QString& orderId, const QString& orderDetailId)
    : EmailWORequest()
{
    this->orderId = orderId;
    this->orderDetailId = orderDetailId;
}

void EmailWORequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("OrderId", orderId);
    map("OrderDetailId", orderDetailId);
}
