// What a customer carries besides the record: documents, privacy-consent requests, customer
// clusters, the hand-over of privacy data to the consent service, and appointments.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/ConsentOperations.h"
#include "backoffice/CustomerRequests.h"
#include "backoffice/JsonBody.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "records/AuthorizationRecords.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DocumentRecords.h"
#include "records/GenericResponses.h"

namespace {
// From a month before now to a month after, in the device's calendar and time zone (a day
// the month lacks becomes its last day): the part of the filter up to the end date's quote.
UrlText& appointmentWindow(UrlText& url)
{
    // The clock is read once, so both ends of the window are counted from the same moment even
    // around midnight. On 31 March 2023 the window runs from 2023-02-28 to 2023-04-30, because
    // addMonths falls back to the last day of a shorter month.
    const QDateTime now = Clock::now().toLocalTime();
    const QString format = QStringLiteral("yyyy-MM-dd");
    url.fixed(u"?$filter=StoreId eq ");
    // Returns the same url it was given, so a caller may go on chaining or ignore the result. The
    // filter is left open at its end: further conditions can be joined with "and" before another
    // query option starts.
    return url.wholeNumber(DeviceSettings::storeId())
        .fixed(u" and StartDate ge datetime'")
        .fixed(now.addMonths(-1).date().toString(format))
        .fixed(u"' and EndDate le datetime'")
        .fixed(now.addMonths(1).date().toString(format))
        .fixed(u"'");
}

// A copy of the appointment without its customer, so that the body carries none.
std::optional<QString> appointmentBody(const Appointment& appointment)
{
    // The customer is removed from a copy because the caller's appointment may still be on show
    // and must keep its contact.
    const auto copy = appointment.copy();
    copy->contact = nullptr;
    return jsonText(*copy);
}

// Appointments(<UniqueID>); an appointment without one gives an invalid address.
UrlText appointmentAddress(const BackOfficeOperation& operation, const std::shared_ptr<Appointment>& appointment)
{
    // Shared by update and delete. An appointment whose UniqueId is 42 gives an address ending in
    // "(42)". A null appointment and one without an id take the same path, where an empty text
    // instead of a number spoils the address on purpose.
    UrlText url = StateController::address(operation);
    url.fixed(u"(");
    if (appointment && appointment->UniqueId)
        url.wholeNumber(*appointment->UniqueId);
    else
        url.wholeNumber(QString());
    return url.fixed(u")");
}
}

// Success is decided in two steps: the general reading of status and result code comes first, then
// a stricter test for the message. The second step can only turn a done outcome into a lost one;
// it never improves a refusal.
void StateController::saveAttachments(std::shared_ptr<Attachment> attachment, std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::saveAttachments, attachment,
                          [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                              // An error status or a result code other than 0 is a refusal,
                              // whatever the message; the upload is done only with a message.
                              WriteOutcome outcome = writeoutcome::read(reply, WriteSuccess::resultCodeIfAny(0));
                              // The message must be a JSON string. A missing key, a null or a
                              // number fails the test, while an empty string passes it.
                              if (outcome.isDone() && !outcome.body.value(QLatin1String("ResultMessage")).isString()) {
                                  outcome = WriteOutcome::lost();
                                  // The outcome has just been replaced by a fresh one, so the
                                  // reply's status is put back for the caller to see.
                                  outcome.status = reply.status;
                              }
                              completion(outcome);
                          });
}

// Reads the store's requests that have no signature yet. The completion carries no result and is
// called whether or not the read worked, so it says that the attempt is over, not that the list is
// new.
void StateController::loadAuthorizationRequests(bool showProgress, std::function<void()> completion)
{
    UrlText url = address(operations::loadAuthorizationRequests);
    url.fixed(u"?$filter=Signature eq null and StoreId eq ").wholeNumber(DeviceSettings::storeIdText());
    sendQuery(
        operations::loadAuthorizationRequests, url,
        [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
            const auto response = completion::decoded<AuthorizationRequestResponse>(reply);
            // The stored list changes only when a list was really read. After a failed read the
            // earlier requests stay in place, whereas a readable empty list clears them.
            if (response && response->value)
                sender._authorizationRequests = *response->value;
            completion();
        },
        showProgress);
}

void StateController::updateAuthorizationRequest(std::shared_ptr<AuthorizationRequest> request,
                                                 std::function<void(WriteOutcome)> completion)
{
    UrlText url = address(operations::updateAuthorizationRequest);
    // The id is a whole number here, not a GUID. For a null request the address gets 0 and the
    // body is missing, so the pointer is never followed.
    url.fixed(u"(").wholeNumber(request ? request->authorizationRequestId : 0).fixed(u")");
    sendBody(operations::updateAuthorizationRequest, url, request ? jsonText(*request) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::loadContactClusters(
    std::function<void(std::optional<QList<std::shared_ptr<ContactClusters>>>)> completion)
{
    UrlText url = address(operations::loadContactClusters);
    // Inactive clusters are filtered out by the service, and the sorted list goes straight to the
    // caller; the controller keeps no copy.
    url.fixed(u"?$filter=IsActive eq true&$orderby=Name");
    sendQuery(operations::loadContactClusters, url,
              completion::listResult<ContactClustersResponse>(std::move(completion)));
}

void StateController::saveContactClusterDetails(std::shared_ptr<SaveContactClusterDetailsRequest> request,
                                                std::function<void(WriteOutcome)> completion)
{
    // Success is tied to a result code of 0, unlike the appointment writes below, which go by the
    // status alone.
    sendBody(operations::saveContactClusterDetails, address(operations::saveContactClusterDetails),
             request ? jsonText(*request) : std::nullopt,
             completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Checks the request before anything is sent. Refused or sent, the outcome passes through one and
// the same handler, so the caller has a single completion to deal with.
void StateController::postGDPRData(std::shared_ptr<RetrieveAndPostDataRequest> request,
                                   std::function<void(std::shared_ptr<RetrieveAndPostDataResponse>)> completion)
{
    // The handler is built first because both paths below need it. Each path moves it away, so it
    // must not be used again after either of them.
    auto handler = completion::recordResult<RetrieveAndPostDataResponse>(
        std::move(completion), std::make_shared<RetrieveAndPostDataResponse>());
    if (const auto reason = request_records::refusal(request.get())) {
        // Reports the refusal without a request to the service. The return that follows is
        // essential: the handler is already moved from at that point.
        failAtOnce(operations::postGDPRData, std::move(handler), *reason);
        return;
    }
    // The lambda borrows the local variables by reference and moves the handler out of them, so it
    // may run once at most and not after this method has returned.
    customer_requests::whileSending(operations::postGDPRData, [&] {
        request_records::send(*this, operations::postGDPRData, address(operations::postGDPRData), request,
                              std::move(handler), {}, /*showProgress*/ false);
    });
}

// Replaces _appointments with those of the two-month window, for one customer or for the whole
// store. The customers are expanded into the rows, latest start first.
void StateController::loadAppointments(const std::optional<QString>& contactId, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadAppointments);
    appointmentWindow(url);
    if (contactId)
        url.fixed(u"and ContactId eq (guid'").guid(*contactId).fixed(u"')");
    url.fixed(u"&$orderby=StartDate desc &$expand=Contacts");
    sendQuery(operations::loadAppointments, url,
              completion::storedListFlag<AppointmentsResponse>(completion::replacing(&StateController::_appointments),
                                                               std::move(completion)));
}

// Counts the customer's appointments in the window and stores nothing. Order and expansion are
// left out because only the size of the list matters. The flag separates "none" (true, 0) from
// "could not be read" (false, 0).
void StateController::getContactAppointments(const QString& contactId, std::function<void(bool, qint64)> completion)
{
    UrlText url = address(operations::getContactAppointments);
    appointmentWindow(url).fixed(u" and ContactId eq (guid'").guid(contactId).fixed(u"')");
    sendQuery(operations::getContactAppointments, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto response = completion::decoded<AppointmentsResponse>(reply);
                  if (response && response->value)
                      completion(true, response->value->size());
                  else
                      completion(false, 0);
              });
}

// Uses the caller's own dates in place of the window around today, and returns the list without
// touching _appointments. Both dates must be valid, since an invalid QDate formats to an empty
// text inside the filter. The order of the two dates is not checked.
void StateController::findAppointments(const QDate& from, const QDate& to, const std::optional<QString>& contactId,
                                       std::function<void(std::optional<QList<std::shared_ptr<Appointment>>>)> completion)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    UrlText url = address(operations::findAppointments);
    // The dates are plain calendar days, so no time zone conversion takes place here, in contrast
    // to appointmentWindow, which starts from a moment in time.
    url.fixed(u"?$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeId())
        .fixed(u" and StartDate ge datetime'")
        .fixed(from.toString(format))
        .fixed(u"' and EndDate le datetime'")
        .fixed(to.toString(format))
        .fixed(u"'");
    if (contactId)
        url.fixed(u" and ContactId eq (guid'").guid(*contactId).fixed(u"')");
    sendQuery(operations::findAppointments, url, completion::listResult<AppointmentsResponse>(std::move(completion)));
}

void StateController::createAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion)
{
    // The address carries no id, and the body goes through appointmentBody, so the customer's own
    // record is not sent along with the appointment.
    sendBody(operations::createAppointment, address(operations::createAppointment),
             appointment ? appointmentBody(*appointment) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::updateAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion)
{
    // Address and body are both derived from the appointment, and each guards against null by
    // itself, because both arguments are evaluated before sendBody gets to run.
    sendBody(operations::updateAppointment, appointmentAddress(operations::updateAppointment, appointment),
             appointment ? appointmentBody(*appointment) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::deleteAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion)
{
    // Deletion sends the appointment as a body too, in the same form as an update; the two calls
    // differ in their operation alone.
    sendBody(operations::deleteAppointment, appointmentAddress(operations::deleteAppointment, appointment),
             appointment ? appointmentBody(*appointment) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}
