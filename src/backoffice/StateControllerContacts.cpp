// Customer operations: the customer and prospect records, the store's and the head
// office's customer searches, duplicate checks, the fiscal code, the next customer number,
// countries, cities and the geocoding of a place.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/ContactOperations.h"
#include "backoffice/CustomerRequests.h"
#include "backoffice/DefaultsController.h"
#include "backoffice/JsonBody.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "records/Contact.h"
#include "records/CustomerCompanionRecords.h"
#include "records/GenericResponses.h"
#include "records/PlaceRecords.h"

using customer_requests::given;

namespace {
// The body of create and update: every key of the save copy, null for what is unset,
// the card, country and cluster links included (the save copy never carries them).
std::optional<QString> contactSaveBody(const Contact& contact)
{
    const auto copy = contact.copyForSave();
    // Writing unset fields as null makes the body complete: a field the user has emptied arrives
    // as a null instead of silently missing.
    QJsonObject object = toJSONObject(*copy, /*writeUnsetAsNull*/ true);
    // These links are missing from the save copy, so their keys have to be added by hand. The
    // contains test matters because insert would overwrite a value that is already there.
    for (const char* key : {"FidelityCards", "Countries", "ContactClusterDetails"}) {
        if (!object.contains(QLatin1String(key)))
            object.insert(QLatin1String(key), QJsonValue(QJsonValue::Null));
    }
    return jsonObjectText(object, true);
}

// Contacts(guid'…') of the contact, or an invalid address when its id is not a GUID.
UrlText contactAddress(const BackOfficeOperation& operation, const QString& contactId)
{
    // Find, update, delete and the read with cards all address the record through here, and the
    // last of them appends its own query after the closing bracket.
    UrlText url = StateController::address(operation);
    url.fixed(u"(guid'").guid(contactId).fixed(u"')");
    return url;
}

// The geocoding service's address of one question ("place_id" or "address") with the
// store's key; both values go in as query values.
UrlText geocodingAddress(const BackOfficeOperation& operation, QStringView question, const QString& value)
{
    // The service configured in the settings wins; the default from DefaultsController is used
    // when the settings have none.
    const QString service = SettingsController::shared()
                                .text(SettingsController::Keys::geocodingService)
                                .value_or(DefaultsController::shared().defaultGeocodingService);
    UrlText url = StateController::address(operation);
    // For the question "place_id" the address ends in
    // "/maps/api/geocode/json?place_id=<value>&key=<key>". The question is a literal chosen by the
    // code and goes in as it is, while the value can be text typed by a user and must go through
    // value() so that characters such as "&" do not break the query.
    url.fixed(service)
        .fixed(u"/maps/api/geocode/json?")
        .fixed(question)
        .fixed(u"=")
        .value(value)
        .fixed(u"&key=")
        .value(DefaultsController::shared().googleApiKey);
    return url;
}

// Shared by the two downloads from the head office. A reply that can't be decoded and one without
// a value both give no answer, which is different from an explicit false.
StateController::ReplyHandler booleanValue(std::function<void(std::optional<bool>)> completion)
{
    return [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
        const auto response = completion::decoded<BooleanResponse>(reply);
        completion(response ? response->value : std::nullopt);
    };
}
}

// Uses contactSaveBody rather than plain jsonText, so a new customer is sent with the same
// complete set of keys as a changed one.
void StateController::createContact(std::shared_ptr<Contact> contact, std::function<void(WriteOutcome)> completion)
{
    sendBody(operations::createContact, address(operations::createContact),
             contact ? contactSaveBody(*contact) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::updateContact(std::shared_ptr<Contact> contact, std::function<void(WriteOutcome)> completion)
{
    // A null contact is guarded twice, once for the id in the address and once for the body, since
    // both are worked out before the call.
    sendBody(operations::updateContact, contactAddress(operations::updateContact, contact ? contact->ContactId : QString()),
             contact ? contactSaveBody(*contact) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::findContact(const QString& contactId, std::function<void(std::optional<bool>)> completion)
{
    // The same id goes to the address and to the handler, which also needs the name of the key
    // that holds it.
    const UrlText url = contactAddress(operations::findContact, contactId);
    sendQuery(operations::findContact, url,
              completion::entityFound(QStringLiteral("ContactId"), contactId, std::move(completion)));
}

// Sends the customer as it stands, without the save copy and the added null links of create and
// update. The result is judged by the reply's status and given as an optional flag, not as a
// WriteOutcome.
void StateController::deleteContact(std::shared_ptr<Contact> contact, std::function<void(std::optional<bool>)> completion)
{
    sendBody(operations::deleteContact, contactAddress(operations::deleteContact, contact ? contact->ContactId : QString()),
             contact ? jsonText(*contact) : std::nullopt, completion::completeWithStatus(std::move(completion)));
}

void StateController::createProspect(std::shared_ptr<Prospect> prospect, std::function<void(WriteOutcome)> completion)
{
    // A prospect is written with plain jsonText; the null-filling of contactSaveBody applies to
    // customers alone.
    sendBody(operations::createProspect, address(operations::createProspect),
             prospect ? jsonText(*prospect) : std::nullopt,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::findProspect(const QString& prospectsId, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::findProspect);
    // Prospects have an address and a key name of their own, so contactAddress is not used here.
    url.fixed(u"(guid'").guid(prospectsId).fixed(u"')");
    sendQuery(operations::findProspect, url,
              completion::entityFound(QStringLiteral("ProspectsId"), prospectsId, std::move(completion)));
}

// Gives three different answers: the customer with cards and card types, a null pointer when the
// service says there is no such customer, and an empty optional when nothing could be established.
// Callers must test the optional before the pointer.
void StateController::getContactWithCard(const QString& contactId,
                                         std::function<void(std::optional<std::shared_ptr<Contact>>)> completion)
{
    UrlText url = contactAddress(operations::getContactWithCard, contactId);
    url.fixed(u"?$expand=FidelityCards/FidelityCardTypes");
    sendQuery(operations::getContactWithCard, url,
              [contactId, completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // A 404 is a real answer and is treated before the general failure check, which
                  // would otherwise turn it into "unknown". The status is read only once arrived()
                  // has confirmed the reply.
                  if (reply.arrived() && *reply.status == 404) {
                      completion(std::shared_ptr<Contact>());
                      return;
                  }
                  // An error reply is not decoded at all, so its body can't be mistaken for a
                  // customer. The ids are then compared as QUuid values and not as text, so a
                  // difference in letter case or surrounding braces does not count as a mismatch.
                  const auto contact = reply.arrived() && *reply.status < 300 ? completion::decoded<Contact>(reply) : nullptr;
                  // Only the customer asked for tells anything.
                  if (!contact || QUuid::fromString(contact->ContactId) != QUuid::fromString(contactId)) {
                      completion(std::nullopt);
                      return;
                  }
                  completion(contact);
              });
}

// Reads one page of customers into _contacts, newest first and then by last name. The search text
// adds a filter but leaves order and paging as they are, so the caller has to send the same text
// for each following page.
void StateController::searchContacts(int pageSize, int offset, const std::optional<QString>& searchText,
                                     std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::searchContacts);
    url.fixed(u"?$expand=FidelityCards/FidelityCardTypes,Countries,ContactClusterDetails/ContactClusters"
              u"&$orderby=CreateTime desc,LastName&$top=")
        .wholeNumber(pageSize)
        .fixed(u"&$skip=")
        .wholeNumber(offset);
    const bool searching = given(searchText);
    if (searching) {
        const QString& t = *searchText;
        // The name is matched as a fragment in both orders: for Mario Rossi, "rio Ros" is found in
        // first-last order and "Rossi Mar" in last-first order. Mobile, codes, email, phone and
        // card barcode must be equal to the whole text. The outermost bracket opened here closes
        // after the barcode and holds all the alternatives together.
        url.fixed(u"&$filter=((substringof('").literal(t)
            .fixed(u"',concat(concat(FirstName,' '),LastName)) or (substringof('").literal(t)
            .fixed(u"',concat(concat(LastName,' '),FirstName)))) or Mobile eq '").literal(t)
            .fixed(u"' or FiscalCode eq '").literal(t)
            .fixed(u"' or VatCode eq '").literal(t)
            .fixed(u"' or Email eq '").literal(t)
            .fixed(u"' or Tel eq '").literal(t)
            .fixed(u"' or FidelityCards/CardBarcode eq '").literal(t)
            .fixed(u"')");
    }
    sendQuery(operations::searchContacts, url,
              [completion = std::move(completion), offset, searching](StateController& sender, const HttpResponse& reply) {
                  const auto response = completion::decoded<ContactsResponse>(reply);
                  if (!response || !response->value) {
                      // Without a readable list the stored customers stay as they were, and the
                      // caller gets no value instead of false.
                      completion(std::nullopt);
                      return;
                  }
                  // Taken from this page alone, not from the stored list, which may still hold
                  // earlier pages.
                  const bool any = !response->value->isEmpty();
                  // The first page starts the list afresh and later ones extend it; appending at
                  // offset 0 would leave the previous search's customers in the list.
                  if (offset == 0)
                      sender._contacts = *response->value;
                  else
                      sender._contacts.append(*response->value);
                  // While browsing, false means that this page brought no rows: at offset 40 an
                  // empty page gives false. With a search text the same empty page gives true,
                  // because a search without matches still counts as carried out.
                  completion(searching || any);
              });
}

// Puts the head office's matches into the same _contacts list that searchContacts fills, so the
// one replaces the results of the other. There is no paging here.
void StateController::searchContactOnCentralDB(const QString& searchText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::searchContactOnCentralDB);
    url.fixed(u"?storeId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&searchString='")
        .literal(searchText)
        .fixed(u"'");
    sendQuery(operations::searchContactOnCentralDB, url,
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto response = completion::decoded<ContactsResponse>(reply);
                  if (!response || !response->value) {
                      // Unlike searchContacts, a failed read empties the list, so customers from
                      // an earlier search are not left looking like results of this one.
                      sender._contacts.clear();
                      completion(false);
                      return;
                  }
                  // The mark is set on the device before the list is stored, so whoever reads
                  // _contacts finds it already in place. Null entries are skipped but remain in
                  // the list.
                  for (const auto& contact : std::as_const(*response->value)) {
                      if (contact)
                          contact->IsFromCentralDB = true;
                  }
                  sender._contacts = *response->value;
                  completion(true);
              });
}

// Asks the service to fetch the customer for this store and reports its yes or no. No customer
// record comes back through this call and _contacts is not changed.
void StateController::downloadContactFromCentralDB(const QString& fiscalCode,
                                                   std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::downloadContactFromCentralDB);
    url.fixed(u"?StoreId=");
    url.wholeNumber(DeviceSettings::storeId()).fixed(u"&FiscalCode='").literal(fiscalCode).fixed(u"'");
    sendQuery(operations::downloadContactFromCentralDB, url, booleanValue(std::move(completion)));
}

void StateController::downloadContactByContactId(const QString& contactId,
                                                 std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::downloadContactByContactId);
    url.fixed(u"?StoreId=");
    // The id is written as a GUID literal, without the brackets used in filters, because it is a
    // parameter of the call and not part of an expression.
    url.wholeNumber(DeviceSettings::storeId()).fixed(u"&ContactId=guid'").guid(contactId).fixed(u"'");
    sendQuery(operations::downloadContactByContactId, url, booleanValue(std::move(completion)));
}

// Sends whatever identifying details are at hand and returns the possible duplicates to the caller
// without storing them. Store, cash register and the two flags go out in every call; the remaining
// details are added only when they are known, so an unfilled field does not become a search for an
// empty value.
void StateController::searchContactDuplicates(
    const std::optional<QString>& contactId, const std::optional<QString>& fiscalCode,
    const std::optional<QString>& vatCode, const std::optional<QString>& cardBarcode, const std::optional<QString>& email,
    const std::optional<QString>& mobile, std::optional<qint64> countryId, bool isLegalPerson, bool searchOnCentralDB,
    std::function<void(std::optional<QList<std::shared_ptr<ContactDuplicate>>>)> completion)
{
    UrlText url = address(operations::searchContactDuplicates);
    url.fixed(u"?storeId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&cashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText())
        .fixed(searchOnCentralDB ? u"&searchOnCentralDB=true" : u"&searchOnCentralDB=false");
    if (contactId)
        url.fixed(u"&contactId=guid'").guid(*contactId).fixed(u"'");
    // The name passed in already carries its "&", so a skipped detail leaves no trace in the
    // query. With "&vatCode" and the text 123 the lambda adds &vatCode='123'. It writes into the
    // url by reference, so the order of the calls below is the order of the parameters.
    const auto quoted = [&url](QStringView name, const std::optional<QString>& text) {
        if (given(text))
            url.fixed(name).fixed(u"='").literal(*text).fixed(u"'");
    };
    quoted(u"&fiscalCode", fiscalCode);
    quoted(u"&vatCode", vatCode);
    quoted(u"&fidelityCard", cardBarcode);
    quoted(u"&email", email);
    quoted(u"&mobile", mobile);
    // Tested for presence and not against zero, and written without quotes because it is a number.
    if (countryId)
        url.fixed(u"&countryId=").wholeNumber(*countryId);
    url.fixed(isLegalPerson ? u"&isLegalPerson=true" : u"&isLegalPerson=false");
    sendQuery(operations::searchContactDuplicates, url,
              completion::listResult<ContactDuplicatesResponse>(std::move(completion)));
}

// The code is worked out by the service from the personal details; nothing is calculated on the
// device. The completion gets no value both when the reply can't be read and when it carries no
// code.
void StateController::getFiscalCode(const QString& firstName, const QString& lastName, const QString& birthCity,
                                    const QString& gender, const QDateTime& birthDate,
                                    std::function<void(std::optional<QString>)> completion)
{
    UrlText url = address(operations::getFiscalCode);
    // Names and city are trimmed so that stray spaces from the input don't take part in the
    // calculation; gender is passed as given. The birth date is taken in local time: in a zone two
    // hours ahead of UTC, 10 May 22:00 UTC is already 11 May, and 11 May is what gets sent.
    url.fixed(u"?FirstName='")
        .literal(firstName.trimmed())
        .fixed(u"'&LastName='")
        .literal(lastName.trimmed())
        .fixed(u"'&BirthCity='")
        .literal(birthCity.trimmed())
        .fixed(u"'&Gender='")
        .literal(gender)
        .fixed(u"'&BirthDate=datetime'")
        .fixed(birthDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")))
        .fixed(u"'");
    sendQuery(operations::getFiscalCode, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto response = completion::decoded<FiscalCodeResponse>(reply);
                  completion(response ? response->value : std::nullopt);
              });
}

// The reverse of getFiscalCode: the service turns the code back into personal details, handed over
// as one record. The text is neither trimmed nor checked beforehand.
void StateController::decodeFiscalCode(const QString& fiscalCode,
                                       std::function<void(std::shared_ptr<DecodeFiscalCodeResponse>)> completion)
{
    UrlText url = address(operations::decodeFiscalCode);
    url.fixed(u"?FiscalCode='").literal(fiscalCode).fixed(u"'");
    sendQuery(operations::decodeFiscalCode, url,
              completion::recordResult<DecodeFiscalCodeResponse>(std::move(completion)));
}

void StateController::validateFiscalCodeCheckDigit(const QString& fiscalCode, std::function<void(bool)> completion)
{
    UrlText url = address(operations::validateFiscalCodeCheckDigit);
    url.fixed(u"?FiscalCode='").literal(fiscalCode).fixed(u"'");
    sendQuery(operations::validateFiscalCodeCheckDigit, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto response = completion::decoded<ValidateFiscalCodeCheckDigitResponse>(reply);
                  // True requires a decoded reply with an explicit true. A failed read, a missing
                  // value and an invalid code all give false, so false alone does not prove that
                  // the code is wrong.
                  completion(response && response->isFiscalCodeValid.value_or(false));
              });
}

// The number is worked out by the service for this store, and the whole response goes to the
// caller. Nothing is kept or counted up on the device.
void StateController::getNextContactProgressive(std::function<void(std::shared_ptr<DefaultResponse>)> completion)
{
    UrlText url = address(operations::getNextContactProgressive);
    url.fixed(u"?StoreId=");
    url.wholeNumber(DeviceSettings::storeId());
    sendQuery(operations::getNextContactProgressive, url,
              completion::recordResult<DefaultResponse>(std::move(completion)));
}

void StateController::loadCountries(std::function<void(bool)> completion)
{
    sendQuery(operations::loadCountries, address(operations::loadCountries),
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto response = completion::decoded<CountriesResponse>(reply);
                  // An empty list counts as a failure here, in contrast to the customer search:
                  // the countries already held are kept and the caller gets false.
                  if (!response || !response->value || response->value->isEmpty()) {
                      completion(false);
                      return;
                  }
                  // Goes through the setter and not straight to a field, unlike the customer lists
                  // above, so whatever the setter does with a new list also happens here.
                  sender.setCountries(*response->value);
                  completion(true);
              });
}

// Replaces _cities with the cities whose name contains the text, or with the unfiltered list when
// no text is passed. A narrowed search therefore also narrows what other readers of _cities see.
void StateController::loadCities(const std::optional<QString>& nameText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadCities);
    url.fixed(u"?$orderby=Name");
    if (nameText)
        url.fixed(u"&$filter = substringof('").literal(*nameText).fixed(u"',Name)");
    sendQuery(operations::loadCities, url,
              completion::storedListFlag<CitiesResponse>(completion::replacing(&StateController::_cities),
                                                         std::move(completion)));
}

void StateController::geocodePlace(const QString& placeId, std::function<void(std::shared_ptr<GoogleAddress>)> completion)
{
    // Built before the lambda below, which borrows it by reference. The lambda also moves the
    // completion away, so it must run no more than once and before this method ends.
    const UrlText url = geocodingAddress(operations::geocodePlace, u"place_id", placeId);
    customer_requests::whileSending(operations::geocodePlace, [&] {
        sendQuery(operations::geocodePlace, url, completion::recordResult<GoogleAddress>(std::move(completion)),
                  /*showProgress*/ false);
    });
}

// Despite the different purpose, this asks the same geocoding service as geocodePlace, with the
// typed text as "address" instead of a place id, and gets the same kind of record back. Progress
// display is off in both.
void StateController::findPlacePredictions(const QString& text,
                                           std::function<void(std::shared_ptr<GoogleAddress>)> completion)
{
    // Made before the key is checked, because a missing key must also be reported through it.
    auto handler = completion::recordResult<GoogleAddress>(std::move(completion));
    // Without a key no request is sent; the handler receives the failure at once. The return keeps
    // the moved handler from being used a second time below.
    if (DefaultsController::shared().googleApiKey.isEmpty()) {
        failAtOnce(operations::findPlacePredictions, std::move(handler), QStringLiteral("the store has no places key"));
        return;
    }
    sendQuery(operations::findPlacePredictions, geocodingAddress(operations::findPlacePredictions, u"address", text),
              std::move(handler), /*showProgress*/ false);
}
