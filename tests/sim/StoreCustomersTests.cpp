// The simulated back office's customers: what the app writes is kept as sent and read back
// through the list, the head office's customers come into the store only when copied, and a
// request the real service would refuse is refused here too.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/AuthorizationRecords.h"
#include "records/Contact.h"
#include "records/CustomerCompanionRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "sim/FiscalCodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace sim_testing;

namespace {
// A new customer as the editors write it: every key, unset ones as null.
std::shared_ptr<Contact> newCustomer()
{
    auto contact = std::make_shared<Contact>();
    contact->FirstName = QStringLiteral("Nora");
    // The apostrophe matters: it has to come through the write, the list and the search unchanged.
    contact->LastName = QStringLiteral("D'Amico");
    // listedCustomer filters by this same code, so the two must change together. It agrees with
    // the data below: 90 for the year, E for May, and 57 for day 17 plus the 40 added for a woman.
    contact->FiscalCode = QStringLiteral("DMCNRO90E57C933O");
    contact->Email = QStringLiteral("nora.damico@mail.example");
    contact->Mobile = QStringLiteral("+39 333 7654321");
    contact->StreetName = QStringLiteral("Via Vittorio Emanuele II");
    contact->StreetNumber = QStringLiteral("12");
    contact->PostalCode = QStringLiteral("22100");
    contact->City = QStringLiteral("Como");
    contact->RegionCode = QStringLiteral("CO");
    contact->CountryId = 1;
    contact->BirthDate = QDateTime(QDate(1990, 5, 17), QTime(0, 0));
    contact->BirthCity = QStringLiteral("Como");
    contact->Gender = QStringLiteral("F");
    contact->IsUe = true;
    contact->IsLegalPerson = false;
    contact->AuthSensitiveData = true;
    contact->NumericId = 5051;
    contact->CreateStoreId = 1;
    return contact;
}

// The body the app would send for this contact. Tests use it both to know what should be kept and
// as a valid starting point for requests to be refused.
QJsonObject savedBodyOf(Contact& contact)
{
    QJsonObject body = toJSONObject(*contact.copyForSave(), true);
    // These three are sent as null: a customer's write does not carry the linked records, and a
    // card put there is refused (see refusedRequests_data).
    for (const char* key : {"FidelityCards", "Countries", "ContactClusterDetails"})
        body.insert(QLatin1String(key), QJsonValue::Null);
    return body;
}

// Used bare for a POST, with a query for the list and with a key in brackets for a PATCH.
const QByteArray contactsPath = sim::BackOffice::odataBase.toUtf8() + "Contacts";

// The store's customer with that id, as a list reply gives it.
QJsonObject listedCustomer(BackOffice& office, const QString& contactId)
{
    // Asks through the list request and not the store's data, so the filter and the expanded
    // country are tested along the way. The filter has spaces and quotes and must be
    // percent-encoded.
    const auto reply = askOffice(office, "GET", contactsPath + "?$expand=Countries&$filter=" +
                                                    QUrl::toPercentEncoding(QStringLiteral("FiscalCode eq 'DMCNRO90E57C933O'")));
    for (const QJsonValue& value : QJsonDocument::fromJson(reply.body).object().value(QLatin1String("value")).toArray()) {
        // Guids are compared without their case, as both spellings name the same customer. If none
        // matches, the empty object returned makes the callers' comparisons fail.
        if (value.toObject().value(QLatin1String("ContactId")).toString().compare(contactId, Qt::CaseInsensitive) == 0)
            return value.toObject();
    }
    return {};
}
}

// Each test makes its own store, so customers written in one are not seen by the next. Most
// requests go through the app's StateController, which leaves lists in _contacts and
// _authorizationRequests; the others go straight to the back office with askOffice, to send what
// the app would not.
class StoreCustomersTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // POST keeps the customer as the app wrote it; PATCH changes what it carries; both read back
    // through the list, the country expanded; the customer is found by its key once kept.
    void writtenCustomersAreKeptAndListed()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const auto contact = newCustomer();
        auto before = outcome<std::optional<bool>>();
        state.findContact(contact->ContactId, before->completion());
        QVERIFY(before->wait());
        // False means that the service answered and has no such customer; an empty optional would
        // not pass.
        QCOMPARE(before->value, std::optional<bool>(false));
        auto created = outcome<WriteOutcome>();
        state.createContact(contact, created->completion());
        QVERIFY(created->wait());
        QCOMPARE(created->value.describe(), QStringLiteral("done"));
        auto found = outcome<std::optional<bool>>();
        state.findContact(contact->ContactId, found->completion());
        QVERIFY(found->wait());
        QCOMPARE(found->value, std::optional<bool>(true));

        QJsonObject listed = listedCustomer(*store.office, contact->ContactId);
        // What was sent is built again from the same contact, which must not be changed before the
        // comparison below.
        const QJsonObject sent = savedBodyOf(*contact);
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            // Sent as null but possibly filled in by the list, so they are not compared; the
            // country is checked by itself after the loop.
            if (it.key() == QLatin1String("Countries") || it.key() == QLatin1String("FidelityCards")
                || it.key() == QLatin1String("ContactClusterDetails"))
                continue;
            // A key missing from the list does not equal a null that was sent, so unset fields
            // must come back as null too. The message names the key that differs.
            QVERIFY2(listed.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        // Only CountryId 1 was written; the name comes from the country the list expands.
        QCOMPARE(listed.value(QLatin1String("Countries")).toObject().value(QLatin1String("Name")).toString(), QStringLiteral("Italia"));

        // One field is changed and one is set for the first time. The surname checked afterwards
        // shows that the update kept the rest.
        contact->Email = QStringLiteral("nora@mail.example");
        contact->Notes = QStringLiteral("Preferisce montature leggere");
        auto updated = outcome<WriteOutcome>();
        state.updateContact(contact, updated->completion());
        QVERIFY(updated->wait());
        QCOMPARE(updated->value.describe(), QStringLiteral("done"));
        listed = listedCustomer(*store.office, contact->ContactId);
        QCOMPARE(listed.value(QLatin1String("Email")).toString(), QStringLiteral("nora@mail.example"));
        QCOMPARE(listed.value(QLatin1String("Notes")).toString(), QStringLiteral("Preferisce montature leggere"));
        QCOMPARE(listed.value(QLatin1String("LastName")).toString(), QStringLiteral("D'Amico"));

        // The app's search finds her by her surname's apostrophe, her country expanded.
        auto searched = outcome<std::optional<bool>>();
        // Searched in small letters while the name is kept as D'Amico, so case must not matter. In
        // an OData text literal a quote is written twice, so an apostrophe passed on as it is
        // would break the request.
        state.searchContacts(100, 0, QStringLiteral("d'amico"), searched->completion());
        QVERIFY(searched->wait());
        QCOMPARE(state._contacts.size(), 1);
        QCOMPARE(state._contacts.first()->ContactId, contact->ContactId);
        // Stops the test here if the country was not expanded, before the next line reads through
        // the pointer.
        QVERIFY(state._contacts.first()->Country);
        QCOMPARE(state._contacts.first()->Country->Name, std::optional<QString>(QStringLiteral("Italia")));

        // Written a second time as new: the key is taken.
        auto again = outcome<WriteOutcome>();
        // The same contact keeps its ContactId, so the second POST meets the customer already
        // there and gets 409.
        state.createContact(contact, again->completion());
        QVERIFY(again->wait());
        QCOMPARE(again->value.describe(), QStringLiteral("refused 409: A customer with the key %1 already exists.").arg(contact->ContactId));
    }

    void listIsSortedByItsOrder_data()
    {
        // The order is what the request sends; keys and descending say the same again, position by
        // position, so the test need not parse it.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<bool>>("descending");
        // Mixed directions show that desc belongs to its own key and does not turn the whole order
        // round.
        QTest::newRow("surname, then name last first") << "LastName,FirstName desc" << QStringList{"LastName", "FirstName"}
                                                       << QList<bool>{false, true};
        QTest::newRow("newest first") << "CreateTime desc" << QStringList{"CreateTime"} << QList<bool>{true};
        QTest::newRow("by number") << "NumericId asc" << QStringList{"NumericId"} << QList<bool>{false};
    }
    // Every key of the order in turn, ascending or descending, letters without their case,
    // numbers as numbers.
    void listIsSortedByItsOrder()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, keys);
        QFETCH(QList<bool>, descending);
        SimulatedStore store;
        // The order holds spaces and commas, so it is encoded. The high $top asks for a long list,
        // so that the order is checked over many rows.
        const auto reply = askOffice(*store.office, "GET", contactsPath + "?$top=400&$orderby=" + QUrl::toPercentEncoding(order));
        QCOMPARE(reply.status, 200);
        const QJsonArray listed = QJsonDocument::fromJson(reply.body).object().value(QLatin1String("value")).toArray();
        // The loop below would pass on an empty or very short list without having compared much.
        QVERIFY(listed.size() >= 40);
        for (qsizetype at = 1; at < listed.size(); ++at) {
            const QJsonObject before = listed.at(at - 1).toObject();
            const QJsonObject after = listed.at(at).toObject();
            // Compares neighbours: negative when the earlier row belongs first. The loop stops at
            // the first key that differs, so FirstName counts only between equal surnames.
            int sign = 0;
            for (qsizetype key = 0; key < keys.size() && sign == 0; ++key) {
                const QJsonValue x = before.value(keys.at(key));
                const QJsonValue y = after.value(keys.at(key));
                // As text, 10 would come before 9; numbers are therefore compared by value.
                sign = x.isDouble() ? (x.toDouble() < y.toDouble() ? -1 : x.toDouble() > y.toDouble() ? 1 : 0)
                                    : QString::compare(x.toString(), y.toString(), Qt::CaseInsensitive);
                // For a descending key the result is turned round: Anna before Nora gives a
                // negative value, which becomes positive and fails.
                if (descending.at(key))
                    sign = -sign;
            }
            // Zero is allowed, as rows equal in every key may stand in either order.
            QVERIFY2(sign <= 0, qPrintable(QStringLiteral("row %1").arg(at)));
        }
    }

    // A customer found by her card's code comes with the card and its type.
    void aCustomerComesWithHerCard()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The card's code is read from the store's data, so the test holds whatever codes that
        // data has.
        const QJsonObject seeded = store.office->data().customers().at(7).toObject();
        const QString card = seeded.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
        auto searched = outcome<std::optional<bool>>();
        // The same search box call as for names: the text is matched against the card's code too,
        // and one customer must come back.
        state.searchContacts(100, 0, card, searched->completion());
        QVERIFY(searched->wait());
        QCOMPARE(state._contacts.size(), 1);
        const std::shared_ptr<Contact> found = state._contacts.first();
        QCOMPARE(found->LastName, seeded.value(QLatin1String("LastName")).toString());
        // The card and its type are pointers and each is checked before it is read through.
        QVERIFY(found->FidelityCard);
        QCOMPARE(found->FidelityCard->cardBarcode, card);
        QVERIFY(found->FidelityCard->fidelityCardType);
        QVERIFY(!found->FidelityCard->fidelityCardType->displayName().isEmpty());
    }

    // The consent requests waiting for a signature are listed; one signed from the list is kept
    // with its signature and consents and leaves the list; it cannot be signed again.
    void consentRequestsAreListedAndSignedOnce()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The load's callback carries no value, so it is wrapped to complete an outcome with true.
        // The result only tells that the callback came; what was loaded is in the state's list.
        const auto load = [&state] {
            auto loaded = outcome<bool>();
            state.loadAuthorizationRequests(false, [loaded] { loaded->completion()(true); });
            return loaded->wait();
        };
        QVERIFY(load());
        QCOMPARE(state._authorizationRequests.size(), 3);
        // Holding the pointer keeps this request alive after the second load has replaced the
        // list, which the second signing relies on.
        const std::shared_ptr<AuthorizationRequest> request = state._authorizationRequests.first();
        // The first request belongs to this customer of the store's data, which its reason proves
        // by the name.
        const QJsonObject customer = store.office->data().customers().at(2).toObject();
        QCOMPARE(request->reason, std::optional<QString>(QStringLiteral("Privacy - %1 %2")
                                                              .arg(customer.value(QLatin1String("FirstName")).toString(),
                                                                   customer.value(QLatin1String("LastName")).toString())));
        // It must start unsigned, or the checks after signing would prove nothing.
        QVERIFY(!request->signature);

        request->signature = QStringLiteral("iVBORw0KGgoAAAANSUhEUg==");
        request->AuthSensitiveData = true;
        request->AuthMarketingNotifications = false;
        // Sends the same request object each time it is called. A missing answer gives a text that
        // matches neither "done" nor a refusal, so it fails with a readable message.
        const auto sign = [&state, &request] {
            auto signedOnce = outcome<WriteOutcome>();
            state.updateAuthorizationRequest(request, signedOnce->completion());
            return signedOnce->wait() ? signedOnce->value.describe() : QStringLiteral("no completion");
        };
        QCOMPARE(sign(), QStringLiteral("done"));
        QCOMPARE(store.office->signedRequests().size(), 1);
        // The kept record is read from the back office itself: the signature and consent just
        // given, beside the id and reason the request already had.
        const QJsonObject kept = store.office->signedRequests().first().toObject();
        QCOMPARE(kept.value(QLatin1String("AuthorizationRequestId")).toInteger(), request->authorizationRequestId);
        QCOMPARE(kept.value(QLatin1String("Signature")).toString(), *request->signature);
        QCOMPARE(kept.value(QLatin1String("AuthSensitiveData")).toBool(), true);
        QCOMPARE(kept.value(QLatin1String("Reason")).toString(), *request->reason);

        // The list is loaded again to see what the service now holds; one of the three requests
        // has left it.
        QVERIFY(load());
        QCOMPARE(state._authorizationRequests.size(), 2);
        // The signed request is sent once more unchanged and meets a conflict, and the next check
        // shows that no second record was kept.
        QVERIFY(sign().startsWith(QStringLiteral("refused 409")));
        QCOMPARE(store.office->signedRequests().size(), 1);
    }

    // What the service refuses, whatever the app's screens would send.
    void refusedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // Laid over a body that would be accepted, so each row has one thing wrong. GET rows send
        // no body and leave it empty.
        QTest::addColumn<QJsonObject>("changes"); // to the app's body of a new customer; none: no body
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");

        const QByteArray base = sim::BackOffice::odataBase.toUtf8();
        const QJsonObject noBody;
        const auto change = [](const char* key, const QJsonValue& value) { return QJsonObject{{QLatin1String(key), value}}; };
        // newCustomer sets IsUe on the app's record, yet the service refuses a body that carries
        // it.
        QTest::newRow("a key the entity lacks") << QByteArray("POST") << contactsPath << change("IsUe", true) << 400 << "IsUe";
        QTest::newRow("a name that is a number") << QByteArray("POST") << contactsPath << change("FirstName", 7) << 400 << "FirstName";
        // The key is present but null, which a required field does not allow.
        QTest::newRow("no last name") << QByteArray("POST") << contactsPath << change("LastName", QJsonValue::Null) << 400 << "LastName";
        QTest::newRow("a date that is no date")
            << QByteArray("POST") << contactsPath << change("BirthDate", QStringLiteral("17/05/1990")) << 400 << "BirthDate";
        // An ordinary write sends this key as null; an object in its place is refused.
        QTest::newRow("a card written through the customer")
            << QByteArray("POST") << contactsPath << change("FidelityCards", QJsonObject{{QStringLiteral("CardBarcode"), QStringLiteral("29")}})
            << 400 << "FidelityCards";
        // Types are not converted: the text "1" is no number, although 1 would be accepted.
        QTest::newRow("a number as text") << QByteArray("POST") << contactsPath << change("CountryId", QStringLiteral("1")) << 400
                                          << "CountryId";
        // The key is a well-formed guid and the body carries the same id, so the only thing wrong
        // is that no such customer exists: 404, not 400.
        QTest::newRow("a customer not there") << QByteArray("PATCH")
                                              << contactsPath + "(guid'00000000-0000-4000-8000-000000000001')"
                                              << change("ContactId", QStringLiteral("00000000-0000-4000-8000-000000000001"))
                                              << 404 << "not found";
        // Refused for its form, with 400, and not looked up as a customer that is missing.
        QTest::newRow("a key that is no guid") << QByteArray("PATCH") << contactsPath + "('C00001')" << QJsonObject() << 400
                                               << "guid";
        // In an OData address quotes make a text, so 'false' is not the truth value false.
        QTest::newRow("duplicates: a truth value as text")
            << QByteArray("GET")
            << base + "SearchContactDuplicates?storeId=1&cashRegister=1&searchOnCentralDB='false'&isLegalPerson=false" << noBody
            << 400 << "searchOnCentralDB";
        // The simulated store is number 1; any request naming store 9 is refused, here and in the
        // head-office search below.
        QTest::newRow("duplicates: another store")
            << QByteArray("GET") << base + "SearchContactDuplicates?storeId=9&cashRegister=1&searchOnCentralDB=false&isLegalPerson=false"
            << noBody << 400 << "Unknown store";
        QTest::newRow("head office: another store")
            << QByteArray("GET") << base + "SearchContactOnCentralDB?storeId=9&searchString='Gatti'" << noBody << 400 << "Unknown store";
        QTest::newRow("duplicates: no legal-person flag")
            << QByteArray("GET") << base + "SearchContactDuplicates?storeId=1&cashRegister=1&searchOnCentralDB=false" << noBody << 400
            << "isLegalPerson";
        // A quoted date is a text here; the next row writes the datetime'...' form that the
        // service takes.
        QTest::newRow("fiscal code: a date as text")
            << QByteArray("GET")
            << base + "GetFiscalCode?FirstName='Nora'&LastName='Valli'&BirthCity='Como'&Gender='F'&BirthDate='1990-05-17'" << noBody
            << 400 << "BirthDate";
        // Everything but the town is right, so the refusal can only be about the town.
        QTest::newRow("fiscal code: a town unknown")
            << QByteArray("GET")
            << base + "GetFiscalCode?FirstName='Nora'&LastName='Valli'&BirthCity='Atlantide'&Gender='F'&BirthDate=datetime'1990-05-17'"
            << noBody << 400 << "Comune";
        // newCustomer's code with its last letter changed from O to A: the first fifteen
        // characters are good and only the check character fails.
        QTest::newRow("decoding: a wrong check character")
            << QByteArray("GET") << base + "DecodeFiscalCode?FiscalCode='DMCNRO90E57C933A'" << noBody << 400 << "non valido";
        QTest::newRow("list: sorted by what it cannot sort by")
            << QByteArray("GET") << contactsPath + "?$orderby=Password" << noBody << 400
            << "Could not find a property named 'Password' on type 'Contacts'.";
        // The geocoder answers 200 even when it refuses; the outcome is a status word in the body,
        // so the text is what this row really checks.
        QTest::newRow("geocoder: another key")
            << QByteArray("GET") << QByteArray("/maps/api/geocode/json?address=Via%20Dante&key=other") << noBody << 200
            << "REQUEST_DENIED";
        // The key is accepted here, so the answer is about the unknown place.
        QTest::newRow("geocoder: a place it does not know")
            << QByteArray("GET") << QByteArray("/maps/api/geocode/json?place_id=ChIJnone&key=sim-places-key-0001") << noBody << 200
            << "NOT_FOUND";
    }

    void refusedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QJsonObject, changes);
        QFETCH(int, status);
        QFETCH(QString, said);
        SimulatedStore store;
        store.connect();
        // Counted before the request, so the last check can show that a refused write left no
        // customer behind.
        const qsizetype before = store.office->data().customers().size();
        QByteArray body;
        // Starts from the body the app would send and replaces or adds only the row's changes, so
        // nothing else in it can cause the refusal.
        if (method != "GET") {
            QJsonObject sent = savedBodyOf(*newCustomer());
            for (auto it = changes.begin(); it != changes.end(); ++it)
                sent.insert(it.key(), it.value());
            body = QJsonDocument(sent).toJson(QJsonDocument::Compact);
        }
        const FakeHttpServer::Reply reply = askOffice(*store.office, method, target, body);
        QCOMPARE(reply.status, status);
        // On failure the whole body is printed, showing what the service said instead.
        QVERIFY2(QString::fromUtf8(reply.body).contains(said), reply.body.constData());
        QCOMPARE(store.office->data().customers().size(), before);
    }

    // A head-office customer is found by the duplicate search only when the head office is
    // asked, and is the store's once copied, by fiscal code or by id.
    void headOfficeCustomersComeInWhenCopied()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        auto found = outcome<bool>();
        // The search puts its hits in the state's _contacts, marked as coming from the head
        // office; the store's own customers are not touched yet.
        state.searchContactOnCentralDB(QStringLiteral("Brambilla"), found->completion());
        QVERIFY(found->wait());
        QCOMPARE(state._contacts.size(), 1);
        const std::shared_ptr<Contact> other = state._contacts.first();
        QVERIFY(other->IsFromCentralDB);
        const QString code = other->FiscalCode.value_or(QString());
        QVERIFY(sim::isValidFiscalCode(code));

        // Searches by fiscal code alone, the other criteria left empty; the flag says whether the
        // head office is asked too. A failed search gives a list holding one null, so that it
        // cannot pass for "no duplicates".
        const auto duplicates = [&](bool headOffice) {
            auto hits = outcome<std::optional<QList<std::shared_ptr<ContactDuplicate>>>>();
            state.searchContactDuplicates(std::nullopt, code, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, false,
                                          headOffice, hits->completion());
            return hits->wait() && hits->value ? *hits->value : QList<std::shared_ptr<ContactDuplicate>>{nullptr};
        };
        // Before the copy the store itself does not know this customer; the same search with the
        // head office asked finds exactly one.
        QVERIFY(duplicates(false).isEmpty());
        const auto atHeadOffice = duplicates(true);
        QCOMPARE(atHeadOffice.size(), 1);
        QCOMPARE(atHeadOffice.first()->DuplicateKey, std::optional<QString>(QStringLiteral("FiscalCode")));
        QCOMPARE(atHeadOffice.first()->LastName, QStringLiteral("Brambilla"));

        // An unknown code copies nothing and gives false. The known code is asked for twice and
        // gives true both times, while the count below shows that the second copy added no second
        // customer.
        for (const QString& asked : {QStringLiteral("ZZZZZZ00A00Z000Z"), code, code}) {
            auto copied = outcome<std::optional<bool>>();
            state.downloadContactFromCentralDB(asked, copied->completion());
            QVERIFY(copied->wait());
            QCOMPARE(copied->value, std::optional<bool>(asked == code));
        }
        // The same local search that was empty before now finds the copy.
        QCOMPARE(duplicates(false).size(), 1);
        // The copy keeps the head office's ContactId, so links to that id hold in the store.
        QVERIFY(store.office->data().customerById(other->ContactId));
        // Exactly one more than the demo data, which also shows that the unknown code left nothing
        // behind.
        QCOMPARE(store.office->data().customers().size(), sim::StoreData::demoCustomers + 1);
    }

    // The code the service makes of a person's data reads back as that person.
    void fiscalCodeReadsBack()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        auto made = outcome<std::optional<QString>>();
        // Spaces round the name, apostrophes and a time of day are all given on purpose of the
        // check: none of them may change the code.
        state.getFiscalCode(QStringLiteral(" Nora "), QStringLiteral("D'Amico"), QStringLiteral("L'Aquila"), QStringLiteral("F"),
                            QDateTime(QDate(1990, 5, 17), QTime(9, 30)), made->completion());
        QVERIFY(made->wait());
        // DMC from the surname's consonants, NRO from Nora's two consonants and a vowel, 90 E 57
        // for 17 May 1990 with 40 added to a woman's day, A345 for L'Aquila, and a check letter
        // last.
        QCOMPARE(made->value, std::optional<QString>(QStringLiteral("DMCNRO90E57A345F")));
        auto decoded = outcome<std::shared_ptr<DecodeFiscalCodeResponse>>();
        // The names cannot be had back from the code, so only town, province, gender and date are
        // compared.
        state.decodeFiscalCode(*made->value, decoded->completion());
        QVERIFY(decoded->wait());
        QVERIFY(decoded->value);
        QCOMPARE(decoded->value->birthCity, std::optional<QString>(QStringLiteral("L'Aquila")));
        QCOMPARE(decoded->value->region, std::optional<QString>(QStringLiteral("AQ")));
        QCOMPARE(decoded->value->gender, std::optional<QString>(QStringLiteral("F")));
        // Only the day is compared, as the code holds no time and the 9:30 given above is lost in
        // it.
        QCOMPARE(decoded->value->birthDate->date(), QDate(1990, 5, 17));
    }
};

BREVAN_TEST(StoreCustomersTests)
#include "StoreCustomersTests.moc"
