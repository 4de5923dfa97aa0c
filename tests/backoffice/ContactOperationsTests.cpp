// Customer operations against the fake back office on 127.0.0.1: the exact requests, what
// each completion receives on success, HTTP error, a body that does not decode and no
// answer, and what the searches and loads keep.
#include "BackOfficeTestSupport.h"
#include "OperationTableSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/WriteOutcome.h"
#include "records/Contact.h"
#include "records/CustomerCompanionRecords.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/PlaceRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Names one operation together with the arguments start() gives it. Some methods appear more than
// once because their arguments change the request: loadCities with a text, with an empty one and
// with none, searchContacts with a text or as a later page, searchContactDuplicates with all its
// keys or with one.
enum class ContactCall {
    CreateContact,
    UpdateContact,
    FindContact,
    DeleteContact,
    CreateProspect,
    FindProspect,
    GetContactWithCard,
    SearchContacts,
    SearchContactsPage,
    SearchContactOnCentralDB,
    DownloadContactFromCentralDB,
    DownloadContactByContactId,
    SearchContactDuplicates,
    SearchContactDuplicatesByMail,
    GetFiscalCode,
    DecodeFiscalCode,
    ValidateFiscalCodeCheckDigit,
    GetNextContactProgressive,
    LoadCountries,
    LoadCities,
    LoadCitiesEmptyText,
    LoadCitiesWithoutText,
    GeocodePlace,
    FindPlacePredictions,
};

// Written in upper case; some replies below return it in lower case to check that the comparison
// of customers ignores the difference.
const QString contactId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Returns a new customer on every call, with five plain fields set and three linked records
// attached. The count of five matters to createAndUpdateWriteEveryKeyWithNulls, so a field added
// here changes the sum expected there.
std::shared_ptr<Contact> fixtureContact()
{
    auto contact = std::make_shared<Contact>();
    contact->ContactId = contactId;
    contact->FirstName = QStringLiteral("Anna");
    // The apostrophe checks that a quote in a name reaches a JSON body unchanged.
    contact->LastName = QStringLiteral("D'Amico");
    contact->Email = QStringLiteral("anna@shop.it");
    contact->CreateTime = QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc());
    // The card, the country and the cluster links are attached so the tests can tell a link kept
    // out of the body from one that was not there. They must also still be on the record after an
    // update.
    contact->FidelityCard = std::make_shared<FidelityCard>();
    contact->Country = std::make_shared<Country>();
    contact->contactClusterDetails = QList<std::shared_ptr<ContactClusterDetails>>{std::make_shared<ContactClusterDetails>()};
    return contact;
}

// Makes a value that is present even when it is empty. text("") and std::nullopt are thus two
// different inputs, and searchContactDuplicates has to leave out both.
std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}
}

// Needed for addColumn and QFETCH to carry the enum in a QVariant; it stands at global scope
// because it specialises a Qt template.
Q_DECLARE_METATYPE(ContactCall)

class ContactOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ContactCall;

    // A new server for every test: the rules of one test never answer another's requests.
    std::unique_ptr<FakeHttpServer> server_;

    // The controller is shared and keeps its contacts, countries and cities from test to test, so
    // the tests that check those lists fill them first.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; `done` gets what its completion received, as a text.
    void start(Call call, std::function<void(QString)> done)
    {
        // For operations that can also answer "cannot be told": an empty optional gives "null",
        // apart from "true" and "false".
        const auto flag = [done](std::optional<bool> value) { done(describe(value)); };
        // For operations with a plain flag, where a failure and a "no" both arrive as "false".
        const auto plain = [done](bool value) { done(describe(value)); };
        const auto written = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        switch (call) {
        case Call::CreateContact:
            return state().createContact(fixtureContact(), written);
        case Call::UpdateContact:
            return state().updateContact(fixtureContact(), written);
        case Call::FindContact:
            return state().findContact(contactId, flag);
        case Call::DeleteContact:
            return state().deleteContact(fixtureContact(), flag);
        case Call::CreateProspect: {
            // Sets the first name alone, so deleteAndProspectSendTheRecordWithoutNulls can check
            // that unset fields stay out of the body.
            auto prospect = std::make_shared<Prospect>();
            prospect->FirstName = QStringLiteral("Luca");
            return state().createProspect(prospect, written);
        }
        case Call::FindProspect:
            return state().findProspect(contactId, flag);
        case Call::GetContactWithCard:
            // Tells three answers apart: no optional means the reading failed, an optional holding
            // a null pointer means there is no such customer, and otherwise the card is shown, or
            // "-" for a customer without one. The outer test has to come first, because *read
            // needs a value.
            return state().getContactWithCard(contactId, [done](std::optional<std::shared_ptr<Contact>> read) {
                if (!read)
                    done(QStringLiteral("null"));
                else if (!*read)
                    done(QStringLiteral("none"));
                else
                    done(QStringLiteral("card '%1'").arg((*read)->FidelityCard ? (*read)->FidelityCard->cardBarcode : QStringLiteral("-")));
            });
        case Call::SearchContacts:
            // The text has a quote, a blank, an ampersand and an equals sign, the characters that
            // could end the literal or start another parameter.
            return state().searchContacts(100, 0, QStringLiteral("D'Amico &x=1"), flag);
        case Call::SearchContactsPage:
            // 20 rows starting from the hundredth, without a text: the arguments of a later page
            // of the plain list.
            return state().searchContacts(20, 100, QString(), flag);
        case Call::SearchContactOnCentralDB:
            // An unencoded # would start the fragment, and the rest of the address would not be
            // sent.
            return state().searchContactOnCentralDB(QStringLiteral("O'Neil #1"), plain);
        case Call::DownloadContactFromCentralDB:
            return state().downloadContactFromCentralDB(QStringLiteral("RSS'&A=1"), flag);
        case Call::DownloadContactByContactId:
            return state().downloadContactByContactId(contactId, flag);
        case Call::SearchContactDuplicates:
            // Gives a value for each key, so the row can check names, order and encoding in one
            // line.
            return state().searchContactDuplicates(contactId, text("RSSMRA80A01H501U"), text("IT01234567890"),
                                                   text("CARD 1"), text("a+b@shop.it"), text("333 1234567"), 110,
                                                   true, true, [done](auto list) { done(describe(list)); });
        case Call::SearchContactDuplicatesByMail:
            // Mixes missing keys with an empty VAT code; both kinds have to vanish from the
            // request, leaving the mail address.
            return state().searchContactDuplicates(std::nullopt, text(""), std::nullopt, std::nullopt,
                                                   text("o'neil@shop.it"), std::nullopt, std::nullopt, false, false,
                                                   [done](auto list) { done(describe(list)); });
        case Call::GetFiscalCode:
            // The texts carry blanks and a line feed to be trimmed. The birth time is 00:30 local
            // time: converted to UTC in a zone east of Greenwich, it would fall on 31 December
            // 1979 and change the date sent.
            return state().getFiscalCode(QStringLiteral(" Anna\n"), QStringLiteral("D'Amico "), QStringLiteral(" Roma"),
                                         QStringLiteral("F"), QDateTime(QDate(1980, 1, 1), QTime(0, 30)),
                                         [done](std::optional<QString> code) { done(describe(code)); });
        case Call::DecodeFiscalCode:
            return state().decodeFiscalCode(QStringLiteral("RSSMRA80A01H501U"), [done](auto decoded) {
                // "?" marks a reply that was decoded but has no city, apart from "null" for no
                // reply at all.
                done(describe(decoded, [](const DecodeFiscalCodeResponse& r) { return r.birthCity.value_or("?"); }));
            });
        case Call::ValidateFiscalCodeCheckDigit:
            return state().validateFiscalCodeCheckDigit(QStringLiteral("RSSMRA80A01H501U"), plain);
        case Call::GetNextContactProgressive:
            return state().getNextContactProgressive([done](auto reply) {
                // -99 marks a reply without a result code, so it cannot be mistaken for a
                // progressive number such as 42.
                done(describe(reply, [](const DefaultResponse& r) { return QString::number(r.resultCode.value_or(-99)); }));
            });
        case Call::LoadCountries:
            return state().loadCountries(plain);
        case Call::LoadCities:
            return state().loadCities(QStringLiteral("Reggio d'Emilia"), plain);
        case Call::LoadCitiesEmptyText:
            // An empty text is not the same as none: this one still sends a filter, the next case
            // sends no filter at all.
            return state().loadCities(QString(""), plain);
        case Call::LoadCitiesWithoutText:
            return state().loadCities(std::nullopt, plain);
        case Call::GeocodePlace:
            // The ampersand in the place id would begin a second key parameter if it were not
            // encoded.
            return state().geocodePlace(QStringLiteral("ChIJ&key=x"), [done](auto address) {
                done(describe(address, [](const GoogleAddress& a) { return a.status.value_or("?"); }));
            });
        case Call::FindPlacePredictions:
            return state().findPlacePredictions(QStringLiteral("Via Roma 12&x"), [done](auto address) {
                done(describe(address, [](const GoogleAddress& a) { return a.status.value_or("?"); }));
            });
        }
    }

    // The server's address for the geocoding service.
    QString geocodingService() const { return QString::fromLatin1(server_->baseUrl()); }

private Q_SLOTS:
    // Runs before each test and each data row, so changes a test makes to the store id, the
    // geocoding address or the key do not reach the next one.
    void init()
    {
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->isListening());
        useFakeBackOffice(*server_, QStringLiteral("12"), QStringLiteral("3"));
        // Points the geocoding calls at the same fake server; they have a setting of their own,
        // separate from the back office address.
        UserDefaults::standard().setString(SettingsController::Keys::geocodingService, geocodingService());
        // The plus sign has to leave as %2B, since a bare plus in a query can be read as a blank.
        // That makes the key a check of the encoding as well.
        DefaultsController::shared().googleApiKey = QStringLiteral("K3y+secret");
    }

    void cleanup()
    {
        // Waits for the overlay's count to return to zero, because a hold left by one test would
        // be counted in the next.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    // The key sits in a shared object that outlives this class, so it is removed for the tests
    // that follow.
    void cleanupTestCase() { DefaultsController::shared().googleApiKey.clear(); }

    void sendsItsRequestLine_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");

        // The part common to the searches, ending at $top= so that a row can append its page size
        // and offset.
        const QByteArray contacts = "GET " + odataPath
            + "Contacts?$expand=FidelityCards/FidelityCardTypes,Countries,ContactClusterDetails/ContactClusters"
              "&$orderby=CreateTime%20desc,LastName&$top=";
        // {t} stands for the search text in its eight places, so the encoded form is written once.
        // The full name is searched in both orders, first name first and last name first; the
        // other fields have to match exactly.
        QByteArray filter = "&$filter=((substringof('{t}',concat(concat(FirstName,'%20'),LastName))%20or%20"
                            "(substringof('{t}',concat(concat(LastName,'%20'),FirstName))))%20or%20Mobile%20eq%20'{t}'"
                            "%20or%20FiscalCode%20eq%20'{t}'%20or%20VatCode%20eq%20'{t}'%20or%20Email%20eq%20'{t}'"
                            "%20or%20Tel%20eq%20'{t}'%20or%20FidelityCards/CardBarcode%20eq%20'{t}')";
        // "D'Amico &x=1" after both steps: the quote is doubled, as an OData literal requires,
        // then the blank becomes %20, the ampersand %26 and the equals sign %3D. The doubled quote
        // itself is not percent-encoded.
        filter.replace("{t}", "D''Amico%20%26x%3D1");

        QTest::newRow("createContact") << Call::CreateContact << "POST " + odataPath + "Contacts HTTP/1.1";
        // The record is addressed by its GUID in the path, in the form Contacts(guid'...'), which
        // findContact and deleteContact share.
        QTest::newRow("updateContact")
            << Call::UpdateContact << "PATCH " + odataPath + "Contacts(guid'" + contactId.toLatin1() + "') HTTP/1.1";
        QTest::newRow("findContact")
            << Call::FindContact << "GET " + odataPath + "Contacts(guid'" + contactId.toLatin1() + "') HTTP/1.1";
        QTest::newRow("deleteContact")
            << Call::DeleteContact << "DELETE " + odataPath + "Contacts(guid'" + contactId.toLatin1() + "') HTTP/1.1";
        QTest::newRow("createProspect") << Call::CreateProspect << "POST " + odataPath + "Prospects HTTP/1.1";
        QTest::newRow("findProspect")
            << Call::FindProspect << "GET " + odataPath + "Prospects(guid'" + contactId.toLatin1() + "') HTTP/1.1";
        // The expansion brings the card with the customer, so one request is enough.
        QTest::newRow("getContactWithCard")
            << Call::GetContactWithCard
            << "GET " + odataPath + "Contacts(guid'" + contactId.toLatin1() + "')?$expand=FidelityCards/FidelityCardTypes HTTP/1.1";
        QTest::newRow("searchContacts: quotes doubled in all eight places, text cannot add parameters")
            << Call::SearchContacts << contacts + "100&$skip=0" + filter + " HTTP/1.1";
        // With an empty text the $filter parameter is missing altogether and the line ends after
        // $skip=100.
        QTest::newRow("searchContacts: an empty text sends no filter")
            << Call::SearchContactsPage << contacts + "20&$skip=100 HTTP/1.1";
        // The quote of O'Neil is doubled and the # becomes %23, so the number after it still
        // belongs to the text. The store id comes from the settings, not from the caller.
        QTest::newRow("searchContactOnCentralDB")
            << Call::SearchContactOnCentralDB
            << "GET " + odataPath + "SearchContactOnCentralDB?storeId=12&searchString='O''Neil%20%231' HTTP/1.1";
        // RSS'&A=1 has to stay one value: the doubled quote keeps the literal open and %26 keeps
        // the query from starting a parameter A.
        QTest::newRow("downloadContactFromCentralDB")
            << Call::DownloadContactFromCentralDB
            << "GET " + odataPath + "DownloadContactFromCentralDB?StoreId=12&FiscalCode='RSS''%26A%3D1' HTTP/1.1";
        QTest::newRow("downloadContactByContactId")
            << Call::DownloadContactByContactId
            << "GET " + odataPath + "DownloadContactByContactId?StoreId=12&ContactId=guid'" + contactId.toLatin1()
                   + "' HTTP/1.1";
        // The plus in the mail address leaves as %2B and the blanks in the card and the phone
        // number as %20. Texts stand in quotes, the contact id as a guid literal, and the number
        // and the flags bare.
        QTest::newRow("searchContactDuplicates: every key, at the head office")
            << Call::SearchContactDuplicates
            << "GET " + odataPath + "SearchContactDuplicates?storeId=12&cashRegister=3&searchOnCentralDB=true"
                   "&contactId=guid'" + contactId.toLatin1() + "'&fiscalCode='RSSMRA80A01H501U'"
                   "&vatCode='IT01234567890'&fidelityCard='CARD%201'&email='a%2Bb@shop.it'&mobile='333%201234567'"
                   "&countryId=110&isLegalPerson=true HTTP/1.1";
        // Store, cash register and the two flags are sent in both rows, the flags as false here;
        // the other keys appear when they have a value.
        QTest::newRow("searchContactDuplicates: empty and missing keys left out")
            << Call::SearchContactDuplicatesByMail
            << "GET " + odataPath + "SearchContactDuplicates?storeId=12&cashRegister=3&searchOnCentralDB=false"
                   "&email='o''neil@shop.it'&isLegalPerson=false HTTP/1.1";
        // " Anna\n" becomes 'Anna' and "D'Amico " becomes 'D''Amico', so trimming and quoting both
        // apply. The date has no time part and stays 1 January although the time given was 00:30.
        QTest::newRow("getFiscalCode: texts trimmed, local birth date")
            << Call::GetFiscalCode
            << "GET " + odataPath + "GetFiscalCode?FirstName='Anna'&LastName='D''Amico'&BirthCity='Roma'&Gender='F'"
                   "&BirthDate=datetime'1980-01-01' HTTP/1.1";
        QTest::newRow("decodeFiscalCode")
            << Call::DecodeFiscalCode << "GET " + odataPath + "DecodeFiscalCode?FiscalCode='RSSMRA80A01H501U' HTTP/1.1";
        QTest::newRow("validateFiscalCodeCheckDigit")
            << Call::ValidateFiscalCodeCheckDigit
            << "GET " + odataPath + "ValidateFiscalCodeCheckDigit?FiscalCode='RSSMRA80A01H501U' HTTP/1.1";
        // Asking for the number also advances it, going by the address called, so the operation is
        // not a plain reading even though it is a GET.
        QTest::newRow("getNextContactProgressive")
            << Call::GetNextContactProgressive
            << "GET " + odataPath + "GetContactsNextProgressiveAndIncrement?StoreId=12 HTTP/1.1";
        QTest::newRow("loadCountries") << Call::LoadCountries << "GET " + odataPath + "Countries HTTP/1.1";
        QTest::newRow("loadCities with a text")
            << Call::LoadCities
            << "GET " + odataPath + "Cities?$orderby=Name&$filter%20=%20substringof('Reggio%20d''Emilia',Name) HTTP/1.1";
        // The filter is there with an empty literal, which is what separates this row from the one
        // without a text.
        QTest::newRow("loadCities with an empty text")
            << Call::LoadCitiesEmptyText
            << "GET " + odataPath + "Cities?$orderby=Name&$filter%20=%20substringof('',Name) HTTP/1.1";
        QTest::newRow("loadCities without a text")
            << Call::LoadCitiesWithoutText << "GET " + odataPath + "Cities?$orderby=Name HTTP/1.1";
        // The geocoding address is not under the OData path. The & in the place id becomes %26 and
        // the = becomes %3D, so the service sees one place id and one key.
        QTest::newRow("geocodePlace: place id and key are query values")
            << Call::GeocodePlace << QByteArray("GET /maps/api/geocode/json?place_id=ChIJ%26key%3Dx&key=K3y%2Bsecret HTTP/1.1");
        // Uses the same address as geocodePlace, with address= in place of place_id=.
        QTest::newRow("findPlacePredictions: the typed text and the key are query values")
            << Call::FindPlacePredictions
            << QByteArray("GET /maps/api/geocode/json?address=Via%20Roma%2012%26x&key=K3y%2Bsecret HTTP/1.1");
    }
    // Sets no rule on the server, so the reply is its default one. The completion has to come, but
    // its value is left to completesWithWhatCameBack.
    void sendsItsRequestLine()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        auto done = outcome<QString>();
        start(call, done->completion());
        QVERIFY(server_->waitForRequests(1));
        QVERIFY(done->wait());
        const auto request = server_->requests().first();
        // An exact comparison: a change in the order or the encoding of a parameter fails the row.
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void completesWithWhatCameBack_data()
    {
        // A row reads: when this operation runs and the server answers this method and path with
        // this reply, the completion receives this text. The path leaves out the query, which the
        // server's rule does not need.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");

        const Reply noAnswer = Reply::closeWithoutAnswer();
        // A success status with a body that is not JSON. Writes accept it, readings do not.
        const Reply notJson = Reply::withStatus(200, "<html>", "text/html");
        const Reply error = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"boom"}}})");
        // Valid JSON without a "value" member, a different failure from a body that cannot be
        // parsed.
        const Reply noList = Reply::json(200, R"({"odata.metadata":"m"})");

        // The part of a row that stays the same while the replies change, so that a loop can give
        // several operations the same set of rows.
        struct Operation
        {
            const char* name;
            Call call;
            QByteArray method;
            // The path as the server's rule expects it, without a query.
            QByteArray path;
        };
        // The address of the one customer, shared by the rows that find, read with a card and
        // update.
        const QByteArray byKey = odataPath + "Contacts(guid'" + contactId.toLatin1() + "')";
        // The writes read as every write is: a 2xx is done whatever its body, an error says why,
        // no answer may have been carried out.
        for (const Operation& op : {Operation{"createContact", Call::CreateContact, "POST", odataPath + "Contacts"},
                                    Operation{"updateContact", Call::UpdateContact, "PATCH", byKey},
                                    Operation{"createProspect", Call::CreateProspect, "POST", odataPath + "Prospects"}}) {
            // Turned into a QByteArray so that a suffix can be appended for each row's name.
            const QByteArray name(op.name);
            newRow(name + ": 204") << op.call << op.method << op.path << Reply::withStatus(204) << "done";
            // The body cannot be read and the write is still "done", because the status alone
            // decides.
            newRow(name + ": 201 with any body") << op.call << op.method << op.path
                                                        << Reply::withStatus(201, "<x>", "text/html") << "done";
            // 300 is the first status past the successful ones, which fixes the upper limit.
            newRow(name + ": 300") << op.call << op.method << op.path << Reply::withStatus(300) << "lost 300";
            newRow(name + ": 500") << op.call << op.method << op.path << error << "lost 500";
            // A 409 is a definite answer that the write was not carried out, so it reads "refused"
            // and passes on the text found in odata.error.message.value. The 500 above has a
            // message too, but stays "lost".
            newRow(name + ": 409 of a key taken")
                << op.call << op.method << op.path
                << Reply::json(409, R"({"odata.error":{"code":"","message":{"lang":"it","value":"Chiave esistente"}}})")
                << "refused 409: Chiave esistente";
            // Without a reply there is no status to report, so the text is "lost" with no number
            // behind it.
            newRow(name + ": no answer") << op.call << op.method << op.path << noAnswer << "lost";
        }
        // Found by its key: the customer named, none (404), or it cannot be told.
        newRow("findContact: kept") << Call::FindContact << QByteArray("GET") << byKey
                                    << Reply::json(200, QJsonDocument(QJsonObject{{"ContactId", contactId.toLower()}}).toJson())
                                    << "true";
        // A 404 is a definite "no". The failures below leave the question open and give "null", so
        // a caller must not take them for a missing customer.
        newRow("findContact: none kept") << Call::FindContact << QByteArray("GET") << byKey << Reply::json(404, "{}") << "false";
        // The record that comes back is compared with the id asked for. A different GUID gives
        // neither "true" nor "false", because the reply does not answer the question.
        newRow("findContact: another customer")
            << Call::FindContact << QByteArray("GET") << byKey
            << Reply::json(200, R"({"ContactId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})") << "null";
        newRow("findContact: 500") << Call::FindContact << QByteArray("GET") << byKey << error << "null";
        newRow("findContact: not JSON") << Call::FindContact << QByteArray("GET") << byKey << notJson << "null";
        newRow("findContact: no answer") << Call::FindContact << QByteArray("GET") << byKey << noAnswer << "null";
        const QByteArray prospectByKey = odataPath + "Prospects(guid'" + contactId.toLatin1() + "')";
        // A prospect is recognised by ProspectsId, not by ContactId.
        newRow("findProspect: kept")
            << Call::FindProspect << QByteArray("GET") << prospectByKey
            << Reply::json(200, QJsonDocument(QJsonObject{{"ProspectsId", contactId}}).toJson()) << "true";
        // A prospect that does not exist follows the same rule as a customer: 404 is "false",
        // silence is "null".
        newRow("findProspect: none kept") << Call::FindProspect << QByteArray("GET") << prospectByKey << Reply::json(404, "{}")
                                          << "false";
        newRow("findProspect: no answer") << Call::FindProspect << QByteArray("GET") << prospectByKey << noAnswer << "null";
        // The customer's card: the record asked for, none (404), or it cannot be told.
        newRow("getContactWithCard: with a card")
            << Call::GetContactWithCard << QByteArray("GET") << byKey
            << Reply::json(200, QJsonDocument(QJsonObject{{"ContactId", contactId.toLower()},
                                                          {"FidelityCards", QJsonObject{{"CardBarcode", "2980000000010"}}}})
                                    .toJson())
            << "card '2980000000010'";
        // QJsonValue() is written as null. The customer was read and has no card, which must not
        // look like a failed reading.
        newRow("getContactWithCard: without one")
            << Call::GetContactWithCard << QByteArray("GET") << byKey
            << Reply::json(200, QJsonDocument(QJsonObject{{"ContactId", contactId}, {"FidelityCards", QJsonValue()}}).toJson())
            << "card '-'";
        // "none" is the 404 case: the reading worked and there is no such customer.
        newRow("getContactWithCard: none kept") << Call::GetContactWithCard << QByteArray("GET") << byKey
                                                << Reply::json(404, "{}") << "none";
        // As in findContact, a record with another id counts as a failed reading, so a stranger's
        // card is not passed on.
        newRow("getContactWithCard: another customer")
            << Call::GetContactWithCard << QByteArray("GET") << byKey
            << Reply::json(200, R"({"ContactId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})") << "null";
        newRow("getContactWithCard: 500") << Call::GetContactWithCard << QByteArray("GET") << byKey << error << "null";
        newRow("getContactWithCard: no answer") << Call::GetContactWithCard << QByteArray("GET") << byKey << noAnswer << "null";
        // Status flags: the body is never read.
        for (const Operation& op : {Operation{"deleteContact", Call::DeleteContact, "DELETE", odataPath + "Contacts(guid'"
                                                                                              + contactId.toLatin1() + "')"}}) {
            // The loop has a single entry, but keeps the form used for the writes above, so
            // another status-only operation can be added as one line.
            const QByteArray name(op.name);
            newRow(name + ": 204") << op.call << op.method << op.path << Reply::withStatus(204) << "true";
            newRow(name + ": 201 with any body") << op.call << op.method << op.path
                                                        << Reply::withStatus(201, "<x>", "text/html") << "true";
            // Anything outside 2xx that did arrive is "false"; just the missing reply further down
            // is "null".
            newRow(name + ": 300") << op.call << op.method << op.path << Reply::withStatus(300) << "false";
            newRow(name + ": 500") << op.call << op.method << op.path << error << "false";
            newRow(name + ": no answer") << op.call << op.method << op.path << noAnswer << "null";
        }

        // Adds four rows for a GET under the OData path, with the expected texts in the order
        // success, HTTP error, undecodable, no answer.
        const auto rows = [&](const char* name, Call call, const QByteArray& path, const Reply& success,
                              const QString& onSuccess, const QString& onError, const QString& onNotJson,
                              const QString& onNoAnswer) {
            const QByteArray n(name);
            newRow(n + ": success") << call << QByteArray("GET") << odataPath + path << success << onSuccess;
            newRow(n + ": HTTP error") << call << QByteArray("GET") << odataPath + path << error << onError;
            newRow(n + ": undecodable") << call << QByteArray("GET") << odataPath + path << notJson << onNotJson;
            newRow(n + ": no answer") << call << QByteArray("GET") << odataPath + path << noAnswer << onNoAnswer;
        };
        // The ids are short texts and no GUIDs, so these rows also show that the items of a list
        // are accepted without checking the form of their ids.
        const Reply twoContacts = Reply::json(200, R"({"value":[{"ContactId":"a"},{"ContactId":"b"}]})");
        rows("searchContacts", Call::SearchContacts, "Contacts", twoContacts, "true", "null", "null", "null");
        // This search has a plain flag, so its failures read "false", where searchContacts reads
        // "null".
        rows("searchContactOnCentralDB", Call::SearchContactOnCentralDB, "SearchContactOnCentralDB", twoContacts,
             "true", "false", "false", "false");
        // The reply itself says false here, to show that a "no" from the server is passed on as
        // such and not confused with the "null" of a failure.
        rows("downloadContactFromCentralDB", Call::DownloadContactFromCentralDB, "DownloadContactFromCentralDB",
             Reply::json(200, R"({"value":false})"), "false", "null", "null", "null");
        rows("downloadContactByContactId", Call::DownloadContactByContactId, "DownloadContactByContactId",
             Reply::json(200, R"({"value":true})"), "true", "null", "null", "null");
        rows("searchContactDuplicates", Call::SearchContactDuplicates, "SearchContactDuplicates",
             Reply::json(200, R"({"value":[{"ContactId":"a","DuplicateKey":"Email"}]})"), "list of 1", "null", "null",
             "null");
        rows("getFiscalCode", Call::GetFiscalCode, "GetFiscalCode", Reply::json(200, R"({"value":"DMCNNA80A41H501X"})"),
             "'DMCNNA80A41H501X'", "null", "null", "null");
        // The error body is decoded whatever the status. As JSON without a BirthCity it gives an
        // empty record, hence "?" and not "null"; the HTML body cannot be decoded and does give
        // "null".
        rows("decodeFiscalCode", Call::DecodeFiscalCode, "DecodeFiscalCode",
             Reply::json(200, R"({"BirthCity":"Roma","Gender":"M"})"), "Roma", "?", "null", "null");
        rows("validateFiscalCodeCheckDigit", Call::ValidateFiscalCodeCheckDigit, "ValidateFiscalCodeCheckDigit",
             Reply::json(200, R"({"value":true})"), "true", "false", "false", "false");
        // The same rule as for decodeFiscalCode: the error JSON decodes to a reply without a code,
        // shown as -99. A reply that exists is therefore no proof that a number was given.
        rows("getNextContactProgressive", Call::GetNextContactProgressive, "GetContactsNextProgressiveAndIncrement",
             Reply::json(200, R"({"ResultCode":42})"), "42", "-99", "null", "null");
        rows("loadCountries", Call::LoadCountries, "Countries", Reply::json(200, R"({"value":[{"Code":"IT"}]})"),
             "true", "false", "false", "false");
        rows("loadCities", Call::LoadCities, "Cities", Reply::json(200, R"({"value":[{"Name":"Reggio Emilia"}]})"),
             "true", "false", "false", "false");

        // The JSON is readable, but without a "value" list the search counts as failed.
        QTest::newRow("searchContacts: no list") << Call::SearchContacts << QByteArray("GET") << odataPath + "Contacts"
                                                 << noList << "null";
        // A null value ends as "false" because this completion has no third state; the next row
        // shows the same reply giving "null" where there is one.
        QTest::newRow("validateFiscalCodeCheckDigit: null value")
            << Call::ValidateFiscalCodeCheckDigit << QByteArray("GET") << odataPath + "ValidateFiscalCodeCheckDigit"
            << Reply::json(200, R"({"value":null})") << "false";
        QTest::newRow("downloadContactFromCentralDB: null value")
            << Call::DownloadContactFromCentralDB << QByteArray("GET") << odataPath + "DownloadContactFromCentralDB"
            << Reply::json(200, R"({"value":null})") << "null";
        // An empty list of countries counts as a failure, while the empty list of cities in the
        // next row is a valid answer, since a search by name may find none.
        QTest::newRow("loadCountries: no country") << Call::LoadCountries << QByteArray("GET") << odataPath + "Countries"
                                                   << Reply::json(200, R"({"value":[]})") << "false";
        QTest::newRow("loadCities: no city") << Call::LoadCities << QByteArray("GET") << odataPath + "Cities"
                                             << Reply::json(200, R"({"value":[]})") << "true";

        const QByteArray geocode = "/maps/api/geocode/json";
        QTest::newRow("geocodePlace: success") << Call::GeocodePlace << QByteArray("GET") << geocode
                                               << Reply::json(200, R"({"results":[],"status":"OK"})") << "OK";
        // The body of an error status is read as well, so the service's own status text reaches
        // the caller in place of a null.
        QTest::newRow("geocodePlace: HTTP error") << Call::GeocodePlace << QByteArray("GET") << geocode
                                                  << Reply::json(400, R"({"status":"INVALID_REQUEST"})")
                                                  << "INVALID_REQUEST";
        QTest::newRow("geocodePlace: undecodable") << Call::GeocodePlace << QByteArray("GET") << geocode << notJson
                                                   << "null";
        QTest::newRow("geocodePlace: no answer") << Call::GeocodePlace << QByteArray("GET") << geocode << noAnswer
                                                 << "null";
        // ZERO_RESULTS is passed on as a reply; whether it counts as a success is left to the
        // caller.
        QTest::newRow("findPlacePredictions: success")
            << Call::FindPlacePredictions << QByteArray("GET") << geocode
            << Reply::json(200, R"({"results":[],"status":"ZERO_RESULTS"})") << "ZERO_RESULTS";
        QTest::newRow("findPlacePredictions: undecodable") << Call::FindPlacePredictions << QByteArray("GET") << geocode
                                                           << notJson << "null";
        QTest::newRow("findPlacePredictions: no answer") << Call::FindPlacePredictions << QByteArray("GET") << geocode
                                                         << noAnswer << "null";
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        // The rule has to be in place before the operation starts, since the request goes out as
        // part of the call.
        server_->on(method, path, reply);
        auto done = outcome<QString>();
        start(call, done->completion());
        // The overlay is up while the request is out, except for the geocoding, which lets it
        // go as soon as its request is out, and the place search's predictions, which show
        // none; every one has let it go before its completion runs.
        const bool held = call != Call::GeocodePlace && call != Call::FindPlacePredictions;
        // Checked before the event loop runs again, so the reply cannot yet have changed the
        // count.
        QCOMPARE(ProgressOverlay::current().count(), held ? 1 : 0);
        QVERIFY(done->wait());
        // The completion has to run exactly once, on failures too.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // The count seen from inside the completion. If it were 1, an overlay opened by the
        // completion would be stacked on the one of the finished operation.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void overlayTextsOfTheOperations_data()
    {
        // A sample of operations, one for each of the four texts plus geocodePlace, which uses a
        // text already in the table but lets the overlay go early.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("createContact") << Call::CreateContact << "Please wait";
        QTest::newRow("searchContacts") << Call::SearchContacts << "Loading...";
        QTest::newRow("getFiscalCode") << Call::GetFiscalCode << "Generating...";
        QTest::newRow("decodeFiscalCode") << Call::DecodeFiscalCode << "Please wait...";
        QTest::newRow("geocodePlace") << Call::GeocodePlace << "Please wait...";
    }
    void overlayTextsOfTheOperations()
    {
        QFETCH(Call, call);
        QFETCH(QString, overlay);
        auto done = outcome<QString>();
        start(call, done->completion());
        // The text remains readable after the overlay is hidden, which is why geocodePlace can be
        // checked here although its count is already 0.
        QCOMPARE(ProgressOverlay::current().text(), overlay);
        QCOMPARE(ProgressOverlay::current().count(), call == Call::GeocodePlace ? 0 : 1);
        QVERIFY(done->wait());
    }

    void placePredictionsAreNotAskedWithoutAKey()
    {
        DefaultsController::shared().googleApiKey.clear();
        // A failed check returns from the function at once, so the key is put back by a guard and
        // not by a last line that might not be reached.
        const auto restore = qScopeGuard([] { DefaultsController::shared().googleApiKey = QStringLiteral("K3y+secret"); });
        auto done = outcome<QString>();
        start(Call::FindPlacePredictions, done->completion());
        QVERIFY(done->wait());
        // The completion still comes, with the same "null" as a failed request, so a caller does
        // not wait for an answer that was not asked for.
        QCOMPARE(done->value, QStringLiteral("null"));
        QCOMPARE(server_->requests().size(), 0);
    }

    void createAndUpdateWriteEveryKeyWithNulls_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("createContact") << Call::CreateContact;
        QTest::newRow("updateContact") << Call::UpdateContact;
    }
    // Create and update send the whole record, with null for what is unset. In OData a null
    // empties the property, so a field the user cleared is cleared on the server too.
    void createAndUpdateWriteEveryKeyWithNulls()
    {
        QFETCH(Call, call);
        server_->setFallback(Reply::withStatus(204));
        auto done = outcome<QString>();
        start(call, done->completion());
        QVERIFY(done->wait());
        const QByteArray body = server_->requests().first().body;
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        // A line feed shows that the JSON is written indented and not in the compact form.
        QVERIFY(body.contains('\n'));
        QCOMPARE(object.value("ContactId").toString(), contactId);
        QCOMPARE(object.value("LastName").toString(), QStringLiteral("D'Amico"));
        QCOMPARE(object.value("Email").toString(), QStringLiteral("anna@shop.it"));
        // Every unset field is there as null, the card, country and cluster links too, though
        // the contact holds them.
        const QStringList nulls = nullKeys(object);
        // The first three are set on the fixture and still have to be null in the body; the others
        // are unset. On failure the message names the key concerned.
        for (const char* key : {"FidelityCards", "Countries", "ContactClusterDetails", "VatCode", "FiscalCode",
                                "BirthDate", "Notes", "CountryId", "IsLegalPerson", "PrivacySignTime"})
            QVERIFY2(nulls.contains(QLatin1String(key)), key);
        // The sum proves that nothing else carries a value. A new unset field on Contact adds one
        // to both sides and does not break it, while a sixth field with a value does.
        QCOMPARE(object.size(), nulls.size() + 5); // ContactId, FirstName, LastName, Email, CreateTime
    }

    void updateKeepsTheContactOnTheScreen()
    {
        server_->setFallback(Reply::withStatus(204));
        // Kept in a variable so the same object can be inspected after the call; start() would
        // build one of its own.
        const auto contact = fixtureContact();
        auto done = outcome<WriteOutcome>();
        state().updateContact(contact, done->completion());
        QVERIFY(done->wait());
        // The body has null for these three, so they must have been left out on the way and not
        // removed from the record the caller goes on using.
        QVERIFY(contact->FidelityCard && contact->Country && contact->contactClusterDetails);
    }

    void deleteAndProspectSendTheRecordWithoutNulls()
    {
        server_->setFallback(Reply::withStatus(204));
        // Delete is waited for before the prospect is created, which fixes the order of the
        // requests read below: 0 is the delete, 1 the prospect.
        auto deleted = outcome<QString>();
        start(Call::DeleteContact, deleted->completion());
        QVERIFY(deleted->wait());
        auto prospect = outcome<QString>();
        start(Call::CreateProspect, prospect->completion());
        QVERIFY(prospect->wait());
        const QJsonObject contact = QJsonDocument::fromJson(server_->requests().at(0).body).object();
        // The opposite of create and update: unset fields are missing, not null.
        QVERIFY(nullKeys(contact).isEmpty());
        QCOMPARE(contact.value("LastName").toString(), QStringLiteral("D'Amico"));
        QVERIFY(!contact.contains("FidelityCards") && !contact.contains("VatCode"));
        const QJsonObject sent = QJsonDocument::fromJson(server_->requests().at(1).body).object();
        QCOMPARE(sent.value("FirstName").toString(), QStringLiteral("Luca"));
        QVERIFY(nullKeys(sent).isEmpty() && !sent.contains("Email"));
    }

    void identifiersOfAnotherFormSendNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("storeId");
        // The quote in this id would end the guid literal and the rest would become part of the
        // address, so it has to be rejected before sending.
        QTest::newRow("contact id with a filter") << "x') or 1 eq 1 or ('" << "12";
        QTest::newRow("empty contact id") << "" << "12";
        // The id is valid here and the store id is not, which affects just the operation that puts
        // the store id in its address.
        QTest::newRow("store id that is not a number") << contactId << "12 or 1 eq 1";
    }
    void identifiersOfAnotherFormSendNothing()
    {
        QFETCH(QString, id);
        QFETCH(QString, storeId);
        // Replaces the 12 that init set; init sets it again before the next row.
        UserDefaults::standard().setString(Keys::storeId, storeId);
        auto contact = fixtureContact();
        contact->ContactId = id;
        auto update = outcome<WriteOutcome>();
        state().updateContact(contact, update->completion());
        auto remove = outcome<std::optional<bool>>();
        state().deleteContact(contact, remove->completion());
        auto download = outcome<std::optional<bool>>();
        // The one call of the three that needs both identifiers, so it has to stay unsent in each
        // row.
        state().downloadContactByContactId(id, download->completion());
        QVERIFY(update->wait() && remove->wait() && download->wait());
        const bool idWrong = id != contactId;
        // With a wrong id nothing is sent and the outcome is "unsent". With a good one the request
        // reaches a server without rules, whose answer makes it "refused". Just the first word is
        // compared, since a status and a message may follow.
        QCOMPARE(update->value.describe().section(QLatin1Char(' '), 0, 0), idWrong ? "unsent" : "refused");
        // Unsent gives an empty optional, as nothing can be told; the server's refusal gives a
        // definite false.
        QCOMPARE(remove->value, idWrong ? std::nullopt : std::optional<bool>(false));
        QVERIFY(!download->value);
        for (const auto& request : server_->requests())
            QVERIFY2(!request.target.contains("DownloadContactByContactId"), request.requestLine.constData());
        // With the valid id the update and the delete do go out, as neither names the store, which
        // makes 2.
        QCOMPARE(server_->requests().size(), idWrong ? 0 : 2);
    }

    void searchContactsKeepsPages_data()
    {
        // The offset decides between replacing and extending the kept list; the last column gives
        // the ids expected afterwards, in order.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QStringList>("contacts");
        QTest::newRow("first page replaces") << 0 << QString() << QByteArray(R"([{"ContactId":"n1"}])") << "true"
                                             << QStringList{"n1"};
        // The new customers go behind those already kept, so "old" stays first.
        QTest::newRow("later page extends") << 100 << QString() << QByteArray(R"([{"ContactId":"n1"}])") << "true"
                                            << QStringList{"old", "n1"};
        // "false" here is a valid answer meaning that there is nothing further to load, and the
        // customers already shown stay.
        QTest::newRow("empty later page: no more pages") << 100 << QString() << QByteArray("[]") << "false"
                                                         << QStringList{"old"};
        QTest::newRow("empty first page") << 0 << QString() << QByteArray("[]") << "false" << QStringList{};
        // With a search text an empty result is "true": the search worked and found no one. The
        // same empty list without a text gives "false" in the row above.
        QTest::newRow("search without hits") << 0 << QStringLiteral("Zz") << QByteArray("[]") << "true"
                                             << QStringList{};
    }
    void searchContactsKeepsPages()
    {
        QFETCH(int, offset);
        QFETCH(QString, searchText);
        QFETCH(QByteArray, list);
        QFETCH(QString, received);
        QFETCH(QStringList, contacts);
        auto old = std::make_shared<Contact>();
        old->ContactId = QStringLiteral("old");
        // One known customer in the list beforehand makes it visible whether the answer replaced
        // the list or extended it.
        state()._contacts = {old};
        // The list is inserted as raw JSON, so the table can hold just the part that varies.
        server_->on("GET", odataPath + "Contacts", Reply::json(200, R"({"value":)" + list + "}"));
        auto done = outcome<std::optional<bool>>();
        state().searchContacts(20, offset, searchText, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(describe(done->value), received);
        QStringList ids;
        // as_const keeps the loop from detaching, and so copying, the shared Qt list.
        for (const auto& contact : std::as_const(state()._contacts))
            ids << contact->ContactId;
        QCOMPARE(ids, contacts);
    }

    void centralSearchMarksItsHitsAndEmptiesOnFailure()
    {
        auto old = std::make_shared<Contact>();
        // The former customer has to disappear in the successful search, where the list must hold
        // exactly the two hits.
        state()._contacts = {old};
        server_->on("GET", odataPath + "SearchContactOnCentralDB",
                   Reply::json(200, R"({"value":[{"ContactId":"c1"},{"ContactId":"c2"}]})"));
        auto found = outcome<bool>();
        state().searchContactOnCentralDB(QStringLiteral("Rossi"), found->completion());
        QVERIFY(found->wait());
        QCOMPARE(state()._contacts.size(), 2);
        // The replies do not contain this mark, so it is set by the search itself.
        QVERIFY(state()._contacts.at(0)->IsFromCentralDB && state()._contacts.at(1)->IsFromCentralDB);

        // A later rule for the same method and path takes the place of the earlier one, which lets
        // one test go through a success and then a failure.
        server_->on("GET", odataPath + "SearchContactOnCentralDB", Reply::closeWithoutAnswer());
        auto lost = outcome<bool>();
        state().searchContactOnCentralDB(QStringLiteral("Rossi"), lost->completion());
        QVERIFY(lost->wait());
        QVERIFY(!lost->value);
        // The two hits from before are gone: a failed search here empties the list, whereas a
        // failed loadCountries or loadCities leaves its list as it was.
        QVERIFY(state()._contacts.isEmpty());
    }

    void countriesAreKeptOnlyWhenSomeCame_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("countries");
        QTest::newRow("two countries") << Reply::json(200, R"({"value":[{"Code":"IT"},{"Code":"FR"}]})")
                                       << QStringList{"IT", "FR"};
        // An empty answer is treated like a failed one, so a list of countries already loaded is
        // not lost.
        QTest::newRow("none: the former list stays") << Reply::json(200, R"({"value":[]})") << QStringList{"DE"};
        QTest::newRow("no answer: the former list stays") << Reply::closeWithoutAnswer() << QStringList{"DE"};
    }
    void countriesAreKeptOnlyWhenSomeCame()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, countries);
        auto former = std::make_shared<Country>();
        former->Code = QStringLiteral("DE");
        // Gives the state a list beforehand; the loop below dereferences countries(), so there has
        // to be one even when the load keeps nothing.
        state().setCountries(QList<std::shared_ptr<Country>>{former});
        server_->on("GET", odataPath + "Countries", reply);
        auto done = outcome<bool>();
        state().loadCountries(done->completion());
        QVERIFY(done->wait());
        QStringList codes;
        // A country without a code would show up as an empty text and make the comparison fail.
        for (const auto& country : *state().countries())
            codes << country->Code.value_or(QString());
        QCOMPARE(codes, countries);
    }

    void citiesFollowEveryListThatCame()
    {
        // A single city, so a size of 1 afterwards means that the error left the list alone.
        state()._cities = {std::make_shared<City>()};
        server_->on("GET", odataPath + "Cities", Reply::json(500, R"({"odata.error":{}})"));
        auto failed = outcome<bool>();
        state().loadCities(std::nullopt, failed->completion());
        QVERIFY(failed->wait());
        QCOMPARE(state()._cities.size(), 1);
        // Replaces the error rule from above, so the second load gets a valid but empty list.
        server_->on("GET", odataPath + "Cities", Reply::json(200, R"({"value":[]})"));
        auto empty = outcome<bool>();
        state().loadCities(std::nullopt, empty->completion());
        QVERIFY(empty->wait());
        // Unlike the countries, an empty list of cities is a success and does replace the former
        // list.
        QVERIFY(empty->value);
        QVERIFY(state()._cities.isEmpty());
    }

    void geocodingKeyNeverReachesTheConsole()
    {
        // Static because the message handler is a plain function pointer, so its lambda cannot
        // capture a local variable. It outlives the call and is therefore cleared before use.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
        // The handler belongs to the whole process, so the previous one has to come back even when
        // a check returns early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // Switches on the application's own log categories, so that lines which are normally
        // silent are examined too.
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.*=true"));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });

        // First kind of failure: the connection is made and then closed without a reply.
        server_->on("GET", "/maps/api/geocode/json", Reply::closeWithoutAnswer());
        auto lost = outcome<std::shared_ptr<GoogleAddress>>();
        state().geocodePlace(QStringLiteral("P1"), lost->completion());
        QVERIFY(lost->wait());
        // Second kind: no server listens on the port, so the connection itself is refused. Both
        // failures are tried because each may log a text of its own, and the address that such a
        // text might quote carries the key.
        UserDefaults::standard().setString(SettingsController::Keys::geocodingService,
                                           QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        auto refused = outcome<std::shared_ptr<GoogleAddress>>();
        state().geocodePlace(QStringLiteral("P1"), refused->completion());
        QVERIFY(refused->wait());
        QVERIFY(!lost->value && !refused->value);

        // Without a captured line the loop below would check nothing and pass, so this makes sure
        // that there was logging to look at.
        QVERIFY(!lines.isEmpty());
        // Searches for the start of the key and not the whole of it: in an address the plus is
        // written %2B, so "K3y+secret" would miss the encoded form, while "K3y" is the same in
        // both.
        for (const QString& line : std::as_const(lines))
            QVERIFY2(!line.contains(QLatin1String("K3y")), qPrintable(line));
    }
};

BREVAN_TEST(ContactOperationsTests)
#include "ContactOperationsTests.moc"
