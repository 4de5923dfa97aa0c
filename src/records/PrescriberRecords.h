#pragma once
// The prescriber of a prescription, and the small requests and replies of the work-order
// report and of the work-order notification SMS.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PlaceholderId.h"
#include "records/Report.h"

// A prescriber (doctor, optometrist …), from "Prescribers"; `type` is the server's short
// code of the kind of prescriber.
class Prescriber : public Record, public INameable
{
public:
    Prescriber();

    QUuid prescriberId;
    std::optional<QString> type;
    std::optional<QString> name;
    std::optional<qint64> storeId;
    std::optional<QString> address;
    std::optional<QString> region;
    std::optional<QString> tel;
    std::optional<QString> notes;
    std::optional<qint64> countryId;
    // Kept on the device only; nothing sets it.
    std::optional<QDateTime> transferType;
    std::optional<QString> city;

    void mapping(JsonMap& map) override;
    // The name, then " - " and the region when there is one.
    QString displayName() const override;
};
using PrescriberResponse = ODataListResponse<Prescriber>;

// The body of "GetWorkOrderReport": the printable report of one work order. Only the
// store and the order travel.
class WorkOrderReportRequest : public Record, public Report
{
    PlaceholderId madeWith_;

public:
    // Job name "Order_Report", the device's store, a fresh order id to be replaced by the
    // caller. (A request read from JSON has no job name.)
    WorkOrderReportRequest();

    qint64 storeId = 0;
    QUuid orderId = madeWith_.id();
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;

    // False while orderId still holds the random placeholder it was made with: the request
    // then names no real order and must not be sent.
    bool hasReferenceId() const { return madeWith_.isReplacedIn(orderId); }
};

using WorkOrderReportResult = ReportResult;

// The shape shared by the two SMS requests of a work order: the store, the till and the
// order; each adds its own fourth value.
class WorkOrderSMSRequestBase : public Record
{
public:
    qint64 StoreId = 0;
    qint64 CashRegister = 0;
    QString OrderId;

    void mapping(JsonMap& map) override;
};

// The body of "WorkOrder/GetSMSMessage": the server proposes the text for one row.
class WOSMSMessageRequest : public WorkOrderSMSRequestBase
{
public:
    QString OrderDetailId;

    void mapping(JsonMap& map) override;
};

// The body of "WorkOrder/SendSMSNotification": the server sends this text.
class WOSendSMSRequest : public WorkOrderSMSRequestBase
{
public:
    QString Message;

    void mapping(JsonMap& map) override;
};

// The reply of "WorkOrder/GetSMSMessage".
class WOSMSMessageResponse : public Record
{
public:
    QString Message;
    qint64 ResultCode = 0;
    QString ResultMessage;

    void mapping(JsonMap& map) override;
};
