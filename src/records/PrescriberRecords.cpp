#include "records/PrescriberRecords.h"

#include "platform/UuidSource.h"
#include "records/DeviceSettings.h"

Prescriber::Prescriber()
    : prescriberId(UuidSource::next())
{
}

void Prescriber::mapping(JsonMap& map)
{
    map("PrescriberId", prescriberId, uuidTransform);
    map("Type", type);
    map("Name", name);
    map("StoreId", storeId);
    map("Address", address);
    map("Region", region);
    map("Tel", tel);
    map("Notes", notes);
    map("CountryId", countryId);
    map("City", city);
}

QString Prescriber::displayName() const
{
    QString text = name.value_or(QString());
    if (region)
        text += QLatin1String(" - ") + *region;
    return text;
}

WorkOrderReportRequest::WorkOrderReportRequest()
    // A store-id setting that is not a whole number gives store 0.
    : storeId(DeviceSettings::storeId().value_or(0))
    , orderId(UuidSource::next())
    , placeholderOrderId_(orderId)
{
    jobName = QStringLiteral("Order_Report");
}

void WorkOrderReportRequest::mapping(JsonMap& map)
{
    if (map.isReading())
        jobName.clear();
    map("StoreId", storeId);
    map("OrderId", orderId, uuidTransform);
}

bool WorkOrderReportRequest::hasReferenceId() const
{
    return !orderId.isNull() && orderId != placeholderOrderId_;
}

void WorkOrderReportResult::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
    map("Document", document);
}

void WorkOrderSMSRequestBase::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("CashRegister", CashRegister);
    map("OrderId", OrderId);
}

void WOSMSMessageRequest::mapping(JsonMap& map)
{
    WorkOrderSMSRequestBase::mapping(map);
    map("OrderDetailId", OrderDetailId);
}

void WOSendSMSRequest::mapping(JsonMap& map)
{
    WorkOrderSMSRequestBase::mapping(map);
    map("Message", Message);
}

void WOSMSMessageResponse::mapping(JsonMap& map)
{
    map("Message", Message);
    map("ResultCode", ResultCode);
    map("ResultMessage", ResultMessage);
}
