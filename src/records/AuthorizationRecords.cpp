/*
 * Ties the fields of the consent request and of the privacy report request to their JSON names.
 */
#include "records/AuthorizationRecords.h"

void AuthorizationRequest::mapping(JsonMap& map)
{
    // signatureImage has no entry, so the drawn image stays local and only the signature text is
    // exchanged.
    map("AuthorizationRequestId", authorizationRequestId);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Reason", reason);
    map("Signature", signature);
    map("Document", document);
    map("AuthMarketingNotifications", AuthMarketingNotifications);
    map("AuthMarketingAnalysis", AuthMarketingAnalysis);
    map("AuthSensitiveData", AuthSensitiveData);
    map("AuthThirdPartiesAnalysis", AuthThirdPartiesAnalysis);
}

std::shared_ptr<DataReportRequest> DataReportRequest::init()
{
    auto request = std::make_shared<DataReportRequest>();
    request->jobName = QStringLiteral("Sensitive_Data");
    return request;
}

void DataReportRequest::mapping(JsonMap& map)
{
    // Maps the inherited fields; without this call only "ReportType" would be mapped.
    PrivacyReportRequest::mapping(map);
    map("ReportType", reportType);
}
