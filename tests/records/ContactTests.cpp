/*
 * Checks how a customer record is created, decoded from JSON, updated in place and prepared for
 * saving. The thread through the tests is that the loyalty card, the country and the cluster list
 * are read from JSON but not written back, and that copyForSave() drops them. A new contact stamps
 * its creation time, so init() fixes the clock before each test and cleanup() releases it. One
 * full sample customer serves as input and, without its three nested records, as the expected
 * output.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace records_testing;

namespace {
// A time in whole seconds, since the written JSON has no fraction and must match
// "2026-01-05T10:20:30" exactly.
const QDateTime constructionTime(QDate(2026, 1, 5), QTime(10, 20, 30));

// A customer as the expanded contact query sends it.
const char* const expandedContact = R"({
    "ContactId": "5D3E6F0A-1B2C-4D5E-8F90-A1B2C3D4E5F6", "NumericId": 1042, "ExternalCode": "EXT-9",
    "FirstName": "Anna", "LastName": "Rossi", "VatCode": "01234567890", "FiscalCode": "RSSNNA80C45H501X",
    "StreetName": "Via Roma", "StreetNumber": "12", "ApartmentNumber": 3, "PostalCode": "00184",
    "City": "Roma", "RegionCode": "RM", "CountryId": 1, "RestrictedTrafficZone": false, "Lift": true,
    "Tel": "06123456", "Mobile": "3331234567", "Fax": "06654321", "Email": "anna@example.com",
    "BirthDate": "1980-03-05T00:00:00", "BirthCity": "Roma", "Gender": "F",
    "CreateTime": "2020-01-02T09:30:00", "LastUpdateTime": "2024-06-07T18:00:00",
    "TransferTime": "2024-06-07T18:05:00", "Notes": "VIP", "CreateStoreId": 4, "IsUE": true,
    "IsLegalPerson": false, "AuthMarketingNotifications": true, "AuthMarketingAnalysis": false,
    "AuthSensitiveData": true, "AuthThirdPartiesAnalysis": false, "PublicAdministrationCode": "UFABCD",
    "EIDestinationCode": "0000000", "PrivacySignTime": "2020-01-02T09:35:00", "FidelityCustomerId": "L-77",
    "FidelityCards": {"ContactId": "5D3E6F0A-1B2C-4D5E-8F90-A1B2C3D4E5F6", "CardBarcode": "2900001"},
    "Countries": {"CountryId": 1, "CodeISO2": "IT", "Name": "Italia"},
    "ContactClusterDetails": [{"ContactClusterId": 7, "IsEnabled": true}, {"ContactClusterId": 8}]
})";
}

class ContactTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The constructor reads the clock, so setting it
    // inside a test after building a contact would be too late.
    void init()
    {
        Clock::setSource([] { return constructionTime; });
    }
    void cleanup()
    {
        Clock::setSource(nullptr);
    }

    void newContactHasAFreshIdentifierAndNothingElse()
    {
        Contact contact;
        // The anchors make the whole text count, which rules out braces, lower-case digits and
        // extra characters.
        static const QRegularExpression upperCaseIdentifier(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY(upperCaseIdentifier.match(contact.ContactId).hasMatch());
        QCOMPARE(contact.CreateTime, constructionTime);
        QVERIFY(!contact.IsFromCentralDB);
        // Unset fields are left out, yet both names appear as empty texts because they are plain
        // strings and not optionals. The generated identifier is spliced into the expected JSON as
        // it can't be known in advance.
        QCOMPARE(toJSONObject(contact), object(R"({"ContactId": ")" + contact.ContactId.toLatin1()
                                               + R"(", "FirstName": "", "LastName": "", "CreateTime": "2026-01-05T10:20:30"})"));
        QVERIFY(Contact().ContactId != contact.ContactId);
    }

    void decodingStartsFromANewContact()
    {
        // A null identifier and an unreadable date are both unusable, and the values set by the
        // constructor must survive them.
        auto contact = decodeRecord<Contact>(object(R"({"FirstName": "Anna", "IsUe": true, "ContactId": null,
                                                        "CreateTime": "not a date"})"));
        // The length of a full identifier: 32 hex digits and 4 hyphens.
        QCOMPARE(contact->ContactId.size(), 36);
        QCOMPARE(contact->CreateTime, constructionTime);
        QCOMPARE(contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(contact->LastName, QString());
        QVERIFY(!contact->IsUe); // only "IsUE" is its key
        QVERIFY(!contact->FidelityCard && !contact->Country && !contact->contactClusterDetails);
    }

    void expandedContactTravelsBackWithoutItsNestedRecords()
    {
        auto contact = decodeRecord<Contact>(object(expandedContact));
        QCOMPARE(contact->IsUe, true);
        QCOMPARE(contact->FidelityCard->cardBarcode, QStringLiteral("2900001"));
        QCOMPARE(contact->Country->CodeISO2, QStringLiteral("IT"));
        QCOMPARE(contact->contactClusterDetails->size(), 2);
        QCOMPARE(contact->contactClusterDetails->at(0)->contactClusterId, 7);

        QJsonObject expected = object(expandedContact);
        for (const char* readOnly : {"FidelityCards", "Countries", "ContactClusterDetails"})
            expected.remove(QLatin1String(readOnly));
        // The whole object is compared, so each remaining sample field has to come back with the
        // same key, type and text.
        QCOMPARE(toJSONObject(*contact), expected);
        // Saving writes unset fields as null, and still leaves the three out.
        QCOMPARE(toJSONObject(*contact, true), expected);
    }

    void savingWritesUnsetFieldsAsNullButNeverTheNestedRecords()
    {
        // The country is included so that the checks below have a nested record to leave out.
        auto contact = decodeRecord<Contact>(object(R"({"FirstName": "Anna", "Countries": {"CodeISO2": "IT"}})"));
        const QJsonObject plain = toJSONObject(*contact);
        QVERIFY(!plain.contains(QLatin1String("BirthDate")));
        // The body is encoded to bytes and parsed again, so the check covers what would be sent
        // and not just the object in memory.
        const QJsonObject withNulls = QJsonDocument::fromJson(encodeJSONBody(*contact->copyForSave(), true)).object();
        // These are the 38 keys of the sample customer left after its three nested records are
        // removed. A new written field changes this number and belongs in the sample as well.
        QCOMPARE(withNulls.size(), 38);
        for (const char* key : {"BirthDate", "NumericId", "Email", "IsUE", "PrivacySignTime", "FidelityCustomerId"})
            QVERIFY2(withNulls.value(QLatin1String(key)).isNull() && withNulls.contains(QLatin1String(key)), key);
        // IsFromCentralDB is a local flag and stays out of the JSON even when nulls are written.
        for (const char* key : {"FidelityCards", "Countries", "ContactClusterDetails", "IsFromCentralDB"})
            QVERIFY2(!withNulls.contains(QLatin1String(key)), key);
    }

    // Each row updates a complete contact and states which nested records must be the same as
    // before. Missing and null are treated alike, so a partial reply can't wipe them.
    void nestedRecordsKeepTheirValueWhenNullOrMissing_data()
    {
        QTest::addColumn<QByteArray>("update");
        QTest::addColumn<bool>("keepsCard");
        QTest::addColumn<bool>("keepsCountry");
        QTest::addColumn<bool>("keepsClusters");
        QTest::newRow("missing") << QByteArray("{}") << true << true << true;
        QTest::newRow("null") << QByteArray(R"({"FidelityCards": null, "Countries": null, "ContactClusterDetails": null})")
                              << true << true << true;
        // An empty array is a real value: it replaces the two clusters instead of counting as
        // missing.
        QTest::newRow("replaced")
            << QByteArray(R"({"FidelityCards": {"CardBarcode": "2"}, "Countries": {"Name": "X"}, "ContactClusterDetails": []})")
            << false << false << false;
    }
    void nestedRecordsKeepTheirValueWhenNullOrMissing()
    {
        QFETCH(QByteArray, update);
        QFETCH(bool, keepsCard);
        QFETCH(bool, keepsCountry);
        QFETCH(bool, keepsClusters);
        auto contact = decodeRecord<Contact>(object(expandedContact));
        // Holding the old pointer keeps the old card alive, so a new card can't reuse its address
        // and pass for the same one.
        const auto card = contact->FidelityCard;
        const auto country = contact->Country;
        const auto clusters = contact->contactClusterDetails;
        const QJsonObject updated = QJsonDocument::fromJson(update).object();
        JsonMap reader(updated);
        // Mapping is applied to the existing contact. decodeRecord would build a new one, with
        // nothing in it to keep.
        contact->mapping(reader);
        QVERIFY(contact->FidelityCard && contact->Country && contact->contactClusterDetails);
        // This compares addresses, so a card with equal content but newly created would count as
        // replaced.
        QCOMPARE(contact->FidelityCard == card, keepsCard);
        QCOMPARE(contact->Country == country, keepsCountry);
        QCOMPARE(*contact->contactClusterDetails == *clusters, keepsClusters);
    }

    void copyForSaveKeepsTheIdentityAndDropsTheNestedRecords()
    {
        auto contact = decodeRecord<Contact>(object(expandedContact));
        // The flag doesn't travel in JSON, so it is set by hand to show that copyForSave() carries
        // it over itself.
        contact->IsFromCentralDB = true;
        auto copy = contact->copyForSave();
        QVERIFY(copy != contact);
        QCOMPARE(copy->ContactId, contact->ContactId);
        // The clock is fixed in 2026, so a 2020 date proves that the copy keeps the original
        // creation time and not its own.
        QCOMPARE(copy->CreateTime, QDateTime(QDate(2020, 1, 2), QTime(9, 30)));
        QCOMPARE(copy->PrivacySignTime, contact->PrivacySignTime);
        QVERIFY(copy->IsFromCentralDB);
        QVERIFY(!copy->FidelityCard && !copy->Country && !copy->contactClusterDetails);
        // The two JSON forms are equal although the copy has lost its nested records, because
        // those are not written for either contact.
        QCOMPARE(toJSONObject(*copy), toJSONObject(*contact));

        // The copy's own fields are independent: changing or clearing them must leave the original
        // as it was.
        copy->FirstName = QStringLiteral("Maria");
        copy->Email.reset();
        QCOMPARE(contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(contact->Email, QStringLiteral("anna@example.com"));
        QVERIFY(contact->FidelityCard && contact->Country && contact->contactClusterDetails);
    }
};

BREVAN_TEST(ContactTests)
#include "ContactTests.moc"
