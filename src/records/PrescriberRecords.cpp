/*
 * Fills and maps the prescriber and the work-order report and SMS messages. The constructors
 * supply what a new record needs, a random id or the device's store, and mapping then ties the
 * fields to their JSON keys.
 */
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
{
    // The field is a plain number, so a store id that DeviceSettings does not give becomes 0.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(0);
    jobName = QStringLiteral("Order_Report");
}

void WorkOrderReportRequest::mapping(JsonMap& map)
{
    // The constructor has already set the job name, so reading has to clear it again; writing
    // leaves it alone.
    if (map.isReading())
        jobName.clear();
    map("StoreId", storeId);
    map("OrderId", orderId, uuidTransform);
}

void WorkOrderSMSRequestBase::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("CashRegister", CashRegister);
    map("OrderId", OrderId);
}

void WOSMSMessageRequest::mapping(JsonMap& map)
{
    // Binds the three shared keys; without this call only the order detail would be mapped.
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
