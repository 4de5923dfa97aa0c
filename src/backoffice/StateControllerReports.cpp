// Documents rendered by the server (invoices, privacy, conformity, work-order and
// prescription reports) and the mails it sends.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/JsonBody.h"
#include "backoffice/ReportOperations.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "records/AuthorizationRecords.h"
#include "records/ClinicalStatus.h"
#include "records/PrescriberRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrderRequests.h"

namespace {
// A report: the reply as it came, else `empty` (ResultCode -1), also when the request may
// not be sent.
template <class Request, class Result>
void requestReport(StateController& state, const BackOfficeOperation& operation,
                   const std::shared_ptr<Request>& request, std::shared_ptr<Result> empty,
                   std::function<void(std::shared_ptr<Result>)> completion,
                   const request_records::BodyOf<Request>& bodyOf = {})
{
    // The handler owns both the completion and the fallback, so each report method passes a newly
    // made empty record; with a shared one, a screen that changed its result would change what the
    // next failed report returns. A bodyOf left out arrives here as an empty function, and
    // getDataReport is the one caller that supplies its own.
    request_records::send(state, operation, request,
                          completion::recordResult<Result>(std::move(completion), std::move(empty)), bodyOf);
}
}

void StateController::getInvoice(std::shared_ptr<InvoiceRequest> request,
                                 std::function<void(std::shared_ptr<InvoiceResult>)> completion)
{
    // The empty reply carries a fresh InvoiceId of its own.
    requestReport(*this, operations::getInvoice, request, std::make_shared<InvoiceResult>(), std::move(completion));
}

// Works like the other reports except for the body, which it writes itself through the lambda
// instead of leaving it to request_records::send.
void StateController::getDataReport(std::shared_ptr<DataReportRequest> request,
                                    std::function<void(std::shared_ptr<ReportResult>)> completion)
{
    // The service reads this body's keys in their order.
    requestReport(*this, operations::getDataReport, request, std::make_shared<ReportResult>(), std::move(completion),
                  [](DataReportRequest& body) {
                      // A QJsonObject keeps its keys sorted by name, which would put ContactId
                      // first and StoreId fourth, so the order is spelled out here. A member added
                      // to DataReportRequest needs its place in this list decided too.
                      return jsonTextInKeyOrder(body, {QStringLiteral("StoreId"), QStringLiteral("ContactId"),
                                                       QStringLiteral("UserId"), QStringLiteral("Signature"),
                                                       QStringLiteral("ReportType")});
                  });
}

// Fetches a report by its attachment id, with a query instead of a request record. It answers with
// the same ReportResult as getDataReport, including the empty one on failure, so a caller can
// treat both alike.
void StateController::loadDataReport(const QString& attachmentId,
                                     std::function<void(std::shared_ptr<ReportResult>)> completion)
{
    UrlText url = address(operations::loadDataReport);
    // The id goes in through value() without quotes around it, unlike the literal() texts
    // elsewhere, which stand between quotes added by fixed().
    url.fixed(u"?AttachmentId=").value(attachmentId);
    sendQuery(operations::loadDataReport, url,
              completion::recordResult<ReportResult>(std::move(completion), std::make_shared<ReportResult>()));
}

void StateController::getConformityReport(std::shared_ptr<ConformityReportRequest> request,
                                          std::function<void(std::shared_ptr<ReportResult>)> completion)
{
    requestReport(*this, operations::getConformityReport, request, std::make_shared<ReportResult>(),
                  std::move(completion));
}

void StateController::getWorkOrderReport(std::shared_ptr<WorkOrderReportRequest> request,
                                         std::function<void(std::shared_ptr<WorkOrderReportResult>)> completion)
{
    requestReport(*this, operations::getWorkOrderReport, request, std::make_shared<WorkOrderReportResult>(),
                  std::move(completion));
}

void StateController::getClinicalStatusReport(std::shared_ptr<ClinicalStatusReportRequest> request,
                                              std::function<void(std::shared_ptr<ClinicalStatusReportResult>)> completion)
{
    requestReport(*this, operations::getClinicalStatusReport, request, std::make_shared<ClinicalStatusReportResult>(),
                  std::move(completion));
}

// Sending a mail yields no document, so the caller gets a WriteOutcome instead of a record with a
// fallback.
void StateController::sendEmail(std::shared_ptr<EmailRequest> request, std::function<void(WriteOutcome)> completion)
{
    // Success is judged by the reply's result code, which has to be 0; an HTTP success status
    // alone is not enough.
    request_records::send(*this, operations::sendEmail, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Follows the same success rule as sendEmail, with its own operation and request type.
void StateController::sendWorkOrderEmail(std::shared_ptr<EmailWORequest> request, std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::sendWorkOrderEmail, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}
