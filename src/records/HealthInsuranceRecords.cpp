/*
 * Binds the health-insurance request, receipt rows, settings and reply to their JSON keys, with
 * one mapping() per record. The request's mapping() serves both directions and has one extra step
 * when reading, which turns identifier texts back into QUuids. Dates and amounts pass through
 * transforms on the way. HealthInsuranceRequest::init() prepares a request from the device
 * settings and the login, while a reply carries its receipts and settings as nested records.
 */
#include "records/HealthInsuranceRecords.h"

#include "platform/Clock.h"
#include "records/DeviceSettings.h"
#include "records/RecordContext.h"
#include "records/RequiredRecord.h"

// The clock is asked once and dateTo copies dateFrom, so both hold the same instant. This relies
// on dateFrom being declared before dateTo, since members initialise in declaration order.
HealthInsuranceRequest::HealthInsuranceRequest()
    : dateFrom(Clock::now())
    , dateTo(dateFrom)
{
}

void HealthInsuranceRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("CompanyId", companyId);
    map("SenderCompanyId", senderCompanyId);
    map("DateFrom", dateFrom, dateTransform);
    map("DateTo", dateTo, dateTransform);
    map("LoadType", loadType);
    map("Action", action);
    // The identifiers travel as a list of texts. The list is filled from the current receipts
    // before the key is bound, so writing has its content ready; reading then rebuilds receipts
    // from whatever the list holds afterwards.
    QStringList texts;
    for (const QUuid& receipt : std::as_const(receipts))
        texts.append(UuidTransform::text(receipt));
    map("Receipts", texts);
    if (map.isReading()) {
        receipts.clear();
        for (const QString& text : std::as_const(texts)) {
            // A text that does not parse as an identifier is dropped, so three texts with one
            // malformed give two receipts.
            if (const auto receipt = UuidTransform::parse(text))
                receipts.append(*receipt);
        }
    }
}

std::shared_ptr<HealthInsuranceRequest> HealthInsuranceRequest::init()
{
    const auto storeId = DeviceSettings::storeId();
    const auto cashRegister = DeviceSettings::cashRegister();
    // Without both settings there is no request, so callers must check for null. The company is
    // not checked here and is passed on as the login gives it.
    if (!storeId || !cashRegister)
        return nullptr;
    auto request = std::make_shared<HealthInsuranceRequest>();
    request->storeId = storeId;
    request->cashRegister = cashRegister;
    request->companyId = RecordContext::loginCompanyId();
    return request;
}

void HealthInsuranceReceipt::mapping(JsonMap& map)
{
    map("HealthInsuranceReceiptId", healthInsuranceReceiptId);
    map("ReceiptId", receiptId);
    map("ExportTime", exportTime, dateTransform);
    map("ProtocolNumber", protocolNumber);
    map("IssueDate", issueDate, dateTransform);
    map("CashRegister", cashRegister);
    map("DocumentFiscalNumber", documentFiscalNumber);
    map("ContactFiscalCode", contactFiscalCode);
    map("AmountMedicalDevice", amountMedicalDevice, amountTransform);
    map("AmountOther", amountOther, amountTransform);
    map("CreateTime", createTime, dateTransform);
    map("TotalAmount", totalAmount, amountTransform);
    map("ContactName", contactName);
    map("PaymentDate", paymentDate, dateTransform);
    map("ReceiptNumber", receiptNumber);
    map("ResultMessage", resultMessage);
    map("SendStatus", sendStatus);
    map("RowType", rowType);
    map("ReferenceCashRegister", referenceCashRegister);
    map("ReferenceCreateTime", referenceCreateTime, dateTransform);
    map("ReferenceReceiptFiscalNumber", referenceReceiptFiscalNumber);
    map("StoreName", storeName);
    map("StoreCode", storeCode);
}

void HealthInsuranceSettings::mapping(JsonMap& map)
{
    map("HealthInsuranceSettingsId", healthInsuranceSettingsId);
    map("CompanyId", companyId);
    map("OwnerType", ownerType);
    map("Environment", environment);
    map("RegionCode", regionCode);
    map("ASLCode", aslCode);
    map("SSACode", ssaCode);
    map("User", user);
    map("Password", password);
    map("PIN", pin);
    map("SenderCompanyId", senderCompanyId);
    map("VatCode", vatCode);
    map("FiscalCode", fiscalCode);
}

std::shared_ptr<HealthInsuranceSettings> HealthInsuranceSettings::init()
{
    // Gives a blank record and never null, unlike HealthInsuranceRequest::init().
    return std::make_shared<HealthInsuranceSettings>();
}

void HealthInsuranceResponse::mapping(JsonMap& map)
{
    map("HealthInsuranceReceipts", receipts);
    mapRequired(map, "Settings", settings);
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
}

void HISetSettingsRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    // The key is "Settings", as in HealthInsuranceResponse, although the field has a longer name.
    mapRequired(map, "Settings", healthInsuranceSettings);
}
