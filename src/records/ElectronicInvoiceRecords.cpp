/*
 * Fills in the electronic-invoice requests and ties record fields to their JSON keys. Each request
 * constructor takes the company from the login and the store and cash register from the device
 * settings, leaving the caller to set the rest. mapping() then passes every key with its field to
 * the JsonMap, so a field without a line there stays out of the JSON.
 */
#include "records/ElectronicInvoiceRecords.h"

#include "platform/Clock.h"
#include "records/DeviceSettings.h"
#include "records/RecordContext.h"

// dateTo copies dateFrom, so a single clock reading gives both ends; this relies on dateFrom being
// declared first.
ElectronicInvoiceRequest::ElectronicInvoiceRequest()
    : companyId(RecordContext::loginCompanyId())
    , dateFrom(Clock::now())
    , dateTo(dateFrom)
{
    storeId = DeviceSettings::storeId(unreadableSetting);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting);
}

void ElectronicInvoiceRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("CompanyId", companyId);
    map("DateFrom", dateFrom, dateTransform);
    map("DateTo", dateTo, dateTransform);
    map("LoadType", loadType);
    map("Action", action);
}

void ElectronicInvoiceResponse::mapping(JsonMap& map)
{
    map("ElectronicInvoiceCount", electronicInvoiceCount);
    map("Name", name);
    map("FiscalCode", fiscalCode);
    map("Email", email);
    map("Telephone", telephone);
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
    map("SenderType", senderType);
}

EIAddSenderRequest::EIAddSenderRequest()
    : companyId(RecordContext::loginCompanyId())
{
    // Assigned in the body because unreadableSetting is declared after both fields and is not yet
    // constructed while they are initialized.
    storeId = DeviceSettings::storeId(unreadableSetting);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting);
}

void EIAddSenderRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("CompanyId", companyId);
    map("Name", name);
    map("FiscalCode", fiscalCode);
    map("Email", email);
    map("Telephone", telephone);
    map("SenderType", senderType);
}

void CertifyInvoice::mapping(JsonMap& map)
{
    map("TransactionSign", transactionSign);
    map("ReceiptId", receiptId);
    map("ContactId", contactId);
}
