/*
 * Binds appointments, attachments, stored documents and the report and privacy requests to their
 * JSON keys, and fills in what comes from the device settings. Attachments and privacy report
 * requests take the user at construction, while the conformity request takes its store only in
 * init(). Requests that name a row or customer start with a placeholder identifier, which the
 * caller must replace before sending.
 */
#include "records/DocumentRecords.h"

#include "platform/UuidSource.h"
#include "records/DeviceSettings.h"

// ---- Appointment --------------------------------------------------------------------------

Appointment::Appointment()
    : contact(std::make_shared<Contact>())
{
}

void Appointment::mapping(JsonMap& map)
{
    // Some keys differ from their fields, here in case and below as "AllDay" for IsAllDay. EventID
    // is not bound, so the calendar link stays on the device.
    map("UniqueID", UniqueId);
    map("StartDate", StartDate, dateTransform);
    map("EndDate", EndDate, dateTransform);
    map("AllDay", IsAllDay);
    map("Subject", Subject);
    map("Location", Location);
    map("Description", Description);
    map("Status", Status);
    map("Label", Label);
    map("StoreId", StoreId);
    map("ContactId", ContactId);
    // The key is plural but holds a single customer.
    map("Contacts", contact);
}

std::shared_ptr<Appointment> Appointment::copy() const
{
    return std::make_shared<Appointment>(*this);
}

// ---- Attachment ---------------------------------------------------------------------------

Attachment::Attachment()
    : UserId(DeviceSettings::loggedInUserId())
{
    // Done in the body because the call writes to unreadableSetting, which is declared after
    // StoreId: in the initializer list that string would not be constructed yet. A user setting
    // that does not read is not noted there.
    StoreId = DeviceSettings::storeId(unreadableSetting);
}

void Attachment::mapping(JsonMap& map)
{
    map("Name", Name);
    map("TableName", TableName);
    map("TableKey", TableKey);
    map("AttachmentTypeId", AttachmentTypeId);
    map("BinaryData", BinaryData);
    map("StoreId", StoreId);
    map("UserId", UserId, uuidTransform);
}

// ---- Stored documents ---------------------------------------------------------------------

void Document::mapping(JsonMap& map)
{
    map("DocumentId", documentId);
    map("Name", name);
    map("CreateTime", createTime, dateTransform);
    map("ContactId", contactId);
    map("DocumentType", documentType);
    map("LayoutId", layoutId);
    map("LayoutType", layoutType);
    map("BinaryData", binaryData);
    map("InvoiceNumber", invoiceNumber);
    map("DocumentTypeName", documentTypeName);
}

void DocumentType::mapping(JsonMap& map)
{
    map("AttachmentTypeId", attachmentTypeId);
    map("Description", description);
}

QString DocumentType::displayName() const
{
    // An unset description and an empty one look the same to the list.
    return description.value_or(QString());
}

// ---- Conformity report --------------------------------------------------------------------

std::shared_ptr<ConformityReportRequest> ConformityReportRequest::init()
{
    auto request = std::make_shared<ConformityReportRequest>();
    // storeId is not optional, so a setting that does not read becomes 0. Check unreadableSetting,
    // not the number, to tell whether the store was found.
    request->storeId = DeviceSettings::storeId(request->unreadableSetting).value_or(0);
    request->jobName = QStringLiteral("Conformity");
    return request;
}

void ConformityReportRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("OrderDetailId", orderDetailId, uuidTransform);
}

// ---- Privacy report -----------------------------------------------------------------------

PrivacyReportRequest::PrivacyReportRequest()
    : userId(DeviceSettings::loggedInUserId().value_or(QUuid()))
{
}

// The constructor fills only the user, so storeId stays 0 until the caller sets it. signatureImage
// and scale are not bound; only the signature text travels.
void PrivacyReportRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("ContactId", contactId, uuidTransform);
    map("UserId", userId, uuidTransform);
    map("Signature", signature);
}

// ---- Privacy data -------------------------------------------------------------------------

void RetrieveAndPostDataRequest::mapping(JsonMap& map)
{
    map("ContactId", contactId, uuidTransform);
}

void RetrieveAndPostDataResponse::mapping(JsonMap& map)
{
    map("StatusMessage", statusMessage);
    // The code starts at 0, so a response nobody has filled does not pass for the 200 that means
    // success.
    map("StatusCode", statusCode);
}
