#pragma once
// Privacy consents: the authorization request a customer signs (pending while it has no
// signature) and the sensitive-data report request made with that signature.

#include "records/DocumentRecords.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// A request for a customer's four privacy consents ("AuthorizationRequests"). The consent
// fields keep the server's names.
class AuthorizationRequest : public Record
{
public:
    qint64 authorizationRequestId = 0;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    // The consent screen's title.
    std::optional<QString> reason;
    // Base64 of a PNG; unset while the request is pending.
    std::optional<QString> signature;
    std::optional<QString> document;
    std::optional<bool> AuthMarketingNotifications;
    std::optional<bool> AuthMarketingAnalysis;
    std::optional<bool> AuthThirdPartiesAnalysis;
    std::optional<bool> AuthSensitiveData;
    // Local: the signature as drawn.
    std::optional<QImage> signatureImage;

    void mapping(JsonMap& map) override;
};
using AuthorizationRequestResponse = ODataListResponse<AuthorizationRequest>;

// The request for a customer's privacy report of one type ("SNS" sensitive data, "MRK"
// marketing, …): a privacy report request with its type. init() also names the print job
// "Sensitive_Data".
class DataReportRequest : public PrivacyReportRequest
{
public:
    static std::shared_ptr<DataReportRequest> init();

    QString reportType = QStringLiteral("SNS");

    void mapping(JsonMap& map) override;
};

using DataReportResult = ReportResult;
