// Prescription operations: the prescriptions (clinical statuses) of a customer or of the
// store, the values of the prescription editor's pickers and the prescribers.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/ClinicalOperations.h"
#include "backoffice/CustomerRequests.h"
#include "backoffice/JsonBody.h"
#include "backoffice/NumericOrdering.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "records/ClinicalStatus.h"
#include "records/PrescriberRecords.h"
#include "records/WorkOrderSupportRecords.h"


namespace {
// The text begins with " &", so it can only follow an address whose query is already open; both
// users append it after a "?$filter=" clause. The descending CreateTime puts the newest
// prescription first, and getContactClinicalStatuses relies on that when it takes the first row as
// its answer.
const QStringView expandAndOrder = u" &$expand=Contacts,Prescribers,SecuritySystemUser1&$orderby=CreateTime desc";

// The prescription without its customer, prescriber and optician, every key written.
std::optional<QString> clinicalStatusBody(ClinicalStatus& status)
{
    // Create and update both hand this function to request_records::send, so the two write the
    // same shape of body. When the nested form can't be made there is no text at all, rather than
    // a partial one.
    const auto nested = status.toNested();
    return nested ? jsonText(*nested, true, /*writeNulls*/ true) : std::nullopt;
}
}

// Works in two modes. With a customer, the filter names customer and store, the type narrows it
// further, and no page limits are sent. Without one, the store's prescriptions are read page by
// page and prescriptionType is ignored. In both modes the rows end up in _clinicalStatus.
void StateController::loadClinicalStatuses(const std::optional<QString>& contactId,
                                           const std::optional<QString>& prescriptionType, int pageSize, int offset,
                                           std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::loadClinicalStatuses);
    if (contactId) {
        url.fixed(u"?$filter=ContactId eq (guid'").guid(*contactId).fixed(u"') and StoreId eq ");
        url.wholeNumber(DeviceSettings::storeId());
        if (prescriptionType)
            url.fixed(u" and PrescriptionType eq '").literal(*prescriptionType).fixed(u"'");
    } else {
        // Paging belongs to this branch alone: a pageSize of 20 with an offset of 40 asks for
        // $top=20 and $skip=40, which is the third page.
        url.fixed(u"?$filter=StoreId eq ");
        url.wholeNumber(DeviceSettings::storeId()).fixed(u" &$top=").wholeNumber(pageSize).fixed(u"&$skip=").wholeNumber(offset);
    }
    url.fixed(expandAndOrder);
    // The offset also decides how the rows are stored: 0 replaces the list, anything else appends
    // to it. This holds for the customer branch too, although its address carries no offset, so a
    // customer's list has to be asked for with offset 0 if it is to replace what is there.
    sendQuery(operations::loadClinicalStatuses, url,
              completion::storedCountFlag<ClinicalStatusResponse>(
                  offset == 0 ? completion::replacing(&StateController::_clinicalStatus)
                              : completion::appending(&StateController::_clinicalStatus),
                  std::move(completion)));
}

// Hands the customer's newest prescription of one type to the caller and leaves _clinicalStatus
// alone. Null means either that nothing could be read or that the customer has no such
// prescription; the caller gets no sign of which.
void StateController::getContactClinicalStatuses(const QString& contactId, const QString& prescriptionType,
                                                 std::function<void(std::shared_ptr<ClinicalStatus>)> completion)
{
    UrlText url = address(operations::getContactClinicalStatuses);
    url.fixed(u"?$filter=ContactId eq (guid'").guid(contactId).fixed(u"') and StoreId eq ");
    url.wholeNumber(DeviceSettings::storeId())
        .fixed(u" and PrescriptionType eq '")
        .literal(prescriptionType)
        .fixed(u"' ")
        .fixed(expandAndOrder);
    sendQuery(operations::getContactClinicalStatuses, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // The checks run in this order because first() on an empty list is not allowed:
                  // the reply must decode, its list must be present, and the list must hold
                  // something.
                  const auto response = completion::decoded<ClinicalStatusResponse>(reply);
                  completion(response && response->value && !response->value->isEmpty() ? response->value->first()
                                                                                         : nullptr);
              });
}

// Asks for a single row in descending number order, so the row that comes back carries the store's
// highest prescription number. Nothing is added to it here. An unreadable reply gives no number,
// while a readable but empty list gives 1.
void StateController::getLastClinicalStatusNumber(std::function<void(std::optional<qint64>)> completion)
{
    UrlText url = address(operations::getLastClinicalStatusNumber);
    url.fixed(u"?$select=ClinicalStatusNumber&$top=1&$filter=StoreId eq ");
    url.wholeNumber(DeviceSettings::storeId()).fixed(u" &$orderby=ClinicalStatusNumber desc");
    sendQuery(operations::getLastClinicalStatusNumber, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // Since $select names one column, the decoded record is good for its
                  // ClinicalStatusNumber and must not be used as a full prescription.
                  const auto response = completion::decoded<ClinicalStatusResponse>(reply);
                  if (!response || !response->value)
                      completion(std::nullopt); // nothing was read: not the same as no prescription
                  else if (response->value->size() == 1 && response->value->first())
                      completion(response->value->first()->ClinicalStatusNumber);
                  else
                      completion(1);
              });
}

// The body comes from clinicalStatusBody, which writes unset keys as null. A field left unset on
// the status therefore reaches the service as an explicit null instead of being absent.
void StateController::createClinicalStatus(std::shared_ptr<ClinicalStatus> status,
                                           std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::createClinicalStatus, status,
                          completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)), clinicalStatusBody);
}

void StateController::updateClinicalStatus(std::shared_ptr<ClinicalStatus> status,
                                           std::function<void(WriteOutcome)> completion)
{
    UrlText url = address(operations::updateClinicalStatus);
    // The address is built before the status is handed on, so a null status must be caught here;
    // it is given an empty id in place of a dereferenced pointer.
    url.fixed(u"(guid'").guid(status ? status->ClinicalStatusId : QString()).fixed(u"')");
    request_records::send(*this, operations::updateClinicalStatus, url, status,
                          completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)), clinicalStatusBody);
}

void StateController::findClinicalStatus(const QString& clinicalStatusId, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::findClinicalStatus);
    // The id is used twice: here to address the single record, and below, together with its key
    // name, by the handler that judges the reply.
    url.fixed(u"(guid'").guid(clinicalStatusId).fixed(u"')");
    sendQuery(operations::findClinicalStatus, url,
              completion::entityFound(QStringLiteral("ClinicalStatusId"), clinicalStatusId, std::move(completion)));
}

void StateController::loadClinicalParameters(std::function<void(bool)> completion)
{
    // The address is sent bare, with no filter or order, so any ordering has to happen on the
    // device once the list has arrived.
    sendQuery(operations::loadClinicalParameters, address(operations::loadClinicalParameters),
              completion::storedListFlag<ClinicalParameterResponse>(
                  [](StateController& sender, QList<std::shared_ptr<ClinicalParameter>> list) {
                      // Sorts by value read as a decimal number before storing, so that 2.5 comes
                      // before 10; compared as text, "10" would come first.
                      sender._clinicalParameters =
                          orderByNumericKey<ClinicalParameter>(list, &ClinicalParameter::value,
                                                               NumericKeyKind::DecimalNumber);
                  },
                  std::move(completion)));
}

// Gives the list to the caller without storing it in the controller. The records carry just the id
// and the name, because $select asks for nothing else.
void StateController::loadPrescribers(const std::optional<QString>& nameText,
                                      std::function<void(std::optional<QList<std::shared_ptr<Prescriber>>>)> completion)
{
    UrlText url = address(operations::loadPrescribers);
    // Opening the query with $select lets the optional name filter follow with "&". The filter
    // matches names that contain the text at any position, not just at the start.
    url.fixed(u"?$select=PrescriberId,Name&$orderby=Name");
    if (nameText)
        url.fixed(u"&$filter = substringof('").literal(*nameText).fixed(u"',Name)");
    sendQuery(operations::loadPrescribers, url, completion::listResult<PrescriberResponse>(std::move(completion)));
}

void StateController::createPrescriber(std::shared_ptr<Prescriber> prescriber, std::function<void(WriteOutcome)> completion)
{
    // A null prescriber results in a missing body rather than a dereference, and sendBody still
    // receives the handler through which the completion is answered.
    sendBody(operations::createPrescriber, address(operations::createPrescriber),
             prescriber ? jsonText(*prescriber) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}
