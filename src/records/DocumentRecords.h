#pragma once
// A customer's appointments, uploaded and stored documents and privacy data, and the
// conformity and privacy report requests whose replies carry a PDF.
//
// Where a record's construction for a reply differs from the one a screen makes, the
// default constructor is the reply's and init() is the screen's.

#include "records/Contact.h"
#include "records/GenericResponses.h"
#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PlaceholderId.h"
#include "records/Report.h"

// An appointment of the store ("Appointments"). Field names follow the server's keys.
class Appointment : public Record
{
public:
    // A new appointment holds a new, empty customer, also when read from a reply.
    Appointment();

    std::optional<qint64> UniqueId;
    std::optional<QDateTime> StartDate;
    std::optional<QDateTime> EndDate;
    std::optional<bool> IsAllDay;
    std::optional<QString> Subject;
    std::optional<QString> Location;
    std::optional<QString> Description;
    std::optional<qint64> Status;
    std::optional<qint64> Label;
    std::optional<qint64> StoreId;
    std::optional<QString> ContactId;
    // Local: the device-calendar event that shows the appointment.
    std::optional<QString> EventID;
    std::shared_ptr<Contact> contact;

    void mapping(JsonMap& map) override;

    // Every field copied, EventID included; the customer is the same object, not a copy.
    std::shared_ptr<Appointment> copy() const;
};
using AppointmentsResponse = ODataListResponse<Appointment>;

// A customer's document (a photo) for "Attachment/SaveAttachments". Store and user come
// from the settings whenever one is made, from JSON too; the user stays unset when the
// setting is not an identifier, and the store when it is not a whole number.
class Attachment : public Record
{
public:
    Attachment();

    std::optional<QString> Name;
    std::optional<QString> TableName;
    std::optional<QString> TableKey;
    std::optional<qint64> AttachmentTypeId;
    // Base64 of the JPEG.
    std::optional<QString> BinaryData;
    std::optional<qint64> StoreId;
    std::optional<QUuid> UserId;
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

// The upload counts as done when the reply carries a result message.
using AttachmentResponse = DefaultResponse;

// A stored document of a customer, a row of "WSDocumentsView".
class Document : public Record
{
public:
    std::optional<QString> documentId;
    std::optional<QString> name;
    std::optional<QDateTime> createTime;
    std::optional<QString> contactId;
    std::optional<qint64> documentType;
    std::optional<qint64> layoutId;
    std::optional<QString> layoutType;
    // Base64 of the document; only the query for one document selects it.
    std::optional<QString> binaryData;
    QString invoiceNumber;
    QString documentTypeName;

    void mapping(JsonMap& map) override;
};
using DocumentsResponse = ODataListResponse<Document>;

// A kind of document offered when one is added ("AttachmentTypes"); listed by description.
class DocumentType : public Record, public INameable
{
public:
    std::optional<qint64> attachmentTypeId;
    std::optional<QString> description;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using DocumentTypesResponse = ODataListResponse<DocumentType>;

// "GetConformityReport": the declaration of conformity of a glasses row. Only the two own
// fields travel; the Report part names the print job of the returned PDF.
class ConformityReportRequest : public Record, public Report
{
    PlaceholderId madeWith_;

public:
    // Store id from the settings, job name "Conformity".
    static std::shared_ptr<ConformityReportRequest> init();
    // Store id 0, a fresh orderDetailId, no Report texts: the request as read from JSON.
    ConformityReportRequest() = default;

    qint64 storeId = 0;
    QUuid orderDetailId = madeWith_.id();
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;

    // False while orderDetailId still holds the random placeholder it was made with: the
    // request then names no real row and must not be sent.
    bool hasReferenceId() const { return madeWith_.isReplacedIn(orderDetailId); }
};

using ConformityReportResult = ReportResult;

// A privacy report request. The user comes from the settings whenever one is made.
class PrivacyReportRequest : public Record, public Report
{
    PlaceholderId madeWith_;

public:
    PrivacyReportRequest();

    qint64 storeId = 0;
    QUuid contactId = madeWith_.id();
    // Null when the logged-in user setting is not an identifier.
    QUuid userId;
    QString signature;
    QImage signatureImage;
    double scale = 0;

    void mapping(JsonMap& map) override;

    // False while contactId is the random placeholder it was made with or no user is known:
    // the request then names no real customer or user and must not be sent.
    bool hasReferenceId() const { return madeWith_.isReplacedIn(contactId) && !userId.isNull(); }
};

using PrivacyReportResult = ReportResult;

// "Contacts/PostGDPRDataToZovazOzu": has the back office pass a customer's privacy data on.
class RetrieveAndPostDataRequest : public Record
{
    PlaceholderId madeWith_;

public:
    QUuid contactId = madeWith_.id();

    void mapping(JsonMap& map) override;

    // False while contactId is the random placeholder: the request names no real customer
    // and must not be sent.
    bool hasReferenceId() const { return madeWith_.isReplacedIn(contactId); }
};

// statusCode 200 means the data was passed on.
class RetrieveAndPostDataResponse : public Record
{
public:
    QString statusMessage;
    qint64 statusCode = 0;

    void mapping(JsonMap& map) override;
};
