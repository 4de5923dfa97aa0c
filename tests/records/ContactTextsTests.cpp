/*
 * Checks the texts and derived values a customer record offers: names, address and birth lines,
 * country, consents, heading, list entry, the invoice check and the loyalty enrolment. Most tests
 * are tables in which each row holds a customer as JSON and the exact result, so spaces, commas
 * and line breaks matter. Some results also depend on the cached countries, the login country, the
 * language, the clock or the device settings. These are shared by the whole process, so tests set
 * them before asking for a result and cleanup() puts them back.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/RecordContext.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

using OptionalText = std::optional<QString>;
// QtTest keeps column values in QVariant, so the optional text has to be a metatype. The macro
// must stand outside any namespace, and the columns and QFETCH must use this same type.
Q_DECLARE_METATYPE(OptionalText)

namespace {
// Decoding starts from a new contact, so a key left out of the JSON leaves that field at its
// default.
std::shared_ptr<Contact> contact(const QByteArray& json)
{
    return decodeRecord<Contact>(object(json));
}

std::shared_ptr<Country> country(const char* json)
{
    return decodeRecord<Country>(object(json));
}

const OptionalText nothing;

// Optional texts as QCOMPARE shows them.
QString shown(const OptionalText& text)
{
    // The quotes keep an empty text, shown as "", apart from no text at all, which matters because
    // several methods return one and not the other.
    return text ? u'"' + *text + u'"' : QStringLiteral("nothing");
}
}

class ContactTextsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // No list at all means that the countries aren't loaded, which is a different state from a
        // loaded list with no entries.
        RecordContext::setCountries(std::nullopt);
        RecordContext::setLoginCountryCode(QString());
        Localization::setLanguage(QStringLiteral("en"));
        Clock::setSource(nullptr);
        // Clears all settings, among them the store and cash register that the enrolment test
        // writes.
        UserDefaults::standard().removeAll();
    }

    void fullNameJoinsThePresentNames_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fullName");
        QTest::newRow("both") << QByteArray(R"({"FirstName": "Anna", "LastName": "Rossi"})") << "Anna Rossi";
        QTest::newRow("first only") << QByteArray(R"({"FirstName": "Anna"})") << "Anna";
        QTest::newRow("last only") << QByteArray(R"({"LastName": "Rossi"})") << "Rossi";
        // The result is an empty text, not a missing one, and has no stray space from the join.
        QTest::newRow("neither") << QByteArray("{}") << "";
    }
    void fullNameJoinsThePresentNames()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fullName);
        QCOMPARE(contact(json)->fullName(), fullName);
    }

    void addressAndBirthLinesLeaveOutMissingParts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OptionalText>("birthInfo");
        QTest::addColumn<OptionalText>("streetAddress");
        QTest::addColumn<OptionalText>("cityLine");
        // Shows all the separators at once: a comma after the gender, the date as day/month/year,
        // so 1980-03-05 becomes 05/03/1980, and city and region in brackets.
        QTest::newRow("everything")
            << QByteArray(R"({"Gender": "M", "BirthDate": "1980-03-05T00:00:00", "BirthCity": "Roma",
                             "StreetName": "Via Roma", "StreetNumber": "12", "PostalCode": "00184", "City": "Roma",
                             "RegionCode": "RM"})")
            << OptionalText("M, 05/03/1980 (Roma)") << OptionalText("Via Roma, 12") << OptionalText("00184, Roma (RM)");
        // A separator goes with the part it introduces: without a number the street has no
        // trailing comma, and without a date the gender has none.
        QTest::newRow("gender and city, street without number, postal code and region")
            << QByteArray(R"({"Gender": "F", "BirthCity": "Roma", "StreetName": "Via Roma", "PostalCode": "00184",
                             "RegionCode": "RM"})")
            << OptionalText("F (Roma)") << OptionalText("Via Roma") << OptionalText("00184 (RM)");
        QTest::newRow("date and city, city and region")
            << QByteArray(R"({"BirthDate": "1980-03-05T00:00:00", "BirthCity": "Roma", "City": "Roma", "RegionCode": "RM"})")
            << OptionalText("05/03/1980 (Roma)") << nothing << OptionalText("Roma (RM)");
        QTest::newRow("single parts")
            << QByteArray(R"({"Gender": "M", "PostalCode": "00184"})") << OptionalText("M") << nothing
            << OptionalText("00184");
        // A birth city with nothing before it loses its brackets, but a region alone keeps both
        // brackets and leading space, giving " (RM)".
        QTest::newRow("city alone, region alone")
            << QByteArray(R"({"BirthCity": "Roma", "RegionCode": "RM"})") << OptionalText("Roma") << nothing
            << OptionalText(" (RM)");
        // A street number without a street name is not shown, so "12" here still yields no address
        // line.
        QTest::newRow("empty texts count as missing")
            << QByteArray(R"({"Gender": "", "BirthCity": "", "StreetName": "", "StreetNumber": "12", "City": ""})")
            << nothing << nothing << nothing;
    }
    void addressAndBirthLinesLeaveOutMissingParts()
    {
        QFETCH(QByteArray, json);
        QFETCH(OptionalText, birthInfo);
        QFETCH(OptionalText, streetAddress);
        QFETCH(OptionalText, cityLine);
        auto customer = contact(json);
        QCOMPARE(shown(customer->birthInfo()), shown(birthInfo));
        QCOMPARE(shown(customer->streetAddress()), shown(streetAddress));
        QCOMPARE(shown(customer->cityLine()), shown(cityLine));
    }

    void countryNameComesFromTheCachedList()
    {
        // One contact has a country id and the other has none, because the name is looked up
        // differently for each.
        auto withCountry = contact(R"({"CountryId": 2})");
        auto withoutCountry = contact("{}");
        QCOMPARE(shown(withCountry->countryName()), shown(nothing)); // list not loaded
        RecordContext::setCountries(QList<std::shared_ptr<Country>>{});
        QCOMPARE(shown(withCountry->countryName()), shown(nothing));

        // The first entry has no id and can be reached by its code alone, two entries share id 2
        // to show which one wins, and the last has an id but no name.
        RecordContext::setCountries(QList<std::shared_ptr<Country>>{
            country(R"({"Code": "ITA", "Name": "Italia"})"),
            country(R"({"CountryId": 2, "Code": "FRA", "Name": "Francia"})"),
            country(R"({"CountryId": 2, "Name": "Second"})"),
            country(R"({"CountryId": 3})"),
        });
        RecordContext::setLoginCountryCode(QStringLiteral("ITA"));
        // Both entries with id 2 match, and the first in list order supplies the name.
        QCOMPARE(shown(withCountry->countryName()), shown(QStringLiteral("Francia")));
        // Without a country id the login country is used instead, found by its code ITA.
        QCOMPARE(shown(withoutCountry->countryName()), shown(QStringLiteral("Italia")));
        QCOMPARE(contact(R"({"CountryId": 3})")->countryName(), nothing); // a country without a name
        // An id that isn't in the list gives nothing. It does not fall back to the login country,
        // which is still ITA at this point.
        QCOMPARE(contact(R"({"CountryId": 9})")->countryName(), nothing);
        RecordContext::setLoginCountryCode(QStringLiteral("DEU"));
        QCOMPARE(shown(withoutCountry->countryName()), shown(nothing));
    }

    void findCountryLooksUpByCodeElseByName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<OptionalText>("name");
        QTest::addColumn<QString>("found"); // the country's Code; empty for none
        // The code takes precedence: the name given belongs to another country and is ignored. Two
        // entries have the code FR, and the first one is returned.
        QTest::newRow("code") << "FR" << OptionalText("Italia") << "FRA";
        // Nothing is found for "fr", as case matters and there is no second attempt by another
        // field.
        QTest::newRow("code is exact") << "fr" << nothing << "";
        QTest::newRow("name when no code") << "" << OptionalText("Italia") << "ITA";
        QTest::newRow("name is exact") << "" << OptionalText("italia") << "";
        // One listed country has neither code nor name. A missing search name must not match its
        // missing name, which a plain comparison of two empty optionals would do.
        QTest::newRow("no code, no name") << "" << nothing << "";
        QTest::newRow("no code, empty name") << "" << OptionalText("") << "";
        QTest::newRow("unknown code") << "DE" << nothing << "";
    }
    void findCountryLooksUpByCodeElseByName()
    {
        QFETCH(QString, code);
        QFETCH(OptionalText, name);
        QFETCH(QString, found);
        RecordContext::setCountries(QList<std::shared_ptr<Country>>{
            country(R"({"Code": "NUL"})"), // neither code nor name set
            country(R"({"Code": "ITA", "CodeISO2": "IT", "Name": "Italia"})"),
            country(R"({"Code": "FRA", "CodeISO2": "FR", "Name": "Francia"})"),
            country(R"({"Code": "FR2", "CodeISO2": "FR", "Name": "Italia"})"),
        });
        // From here on this variable hides the country() helper, so the list has to be built
        // before it.
        const auto country = findCountry(code, name);
        // The result is identified by Code because CodeISO2 is FR for two entries. All four
        // entries have a Code, so an empty text can only mean that none was found.
        QCOMPARE(country ? country->Code.value_or(QString()) : QString(), found);
    }

    void consentTextsSayYesOrNoInTheDeviceLanguage()
    {
        auto customer = contact(R"({"AuthMarketingNotifications": true, "AuthMarketingAnalysis": false,
                                     "AuthSensitiveData": true})");
        QCOMPARE(shown(customer->marketingNotificationsText()), shown(QStringLiteral("Marketing notification: Yes")));
        QCOMPARE(shown(customer->marketingAnalysisText()), shown(QStringLiteral("Marketing analysis: No")));
        // This consent is absent from the JSON. An unanswered question gives no text, which is
        // different from answering No.
        QCOMPARE(shown(customer->thirdPartyAnalysisText()), shown(nothing));
        QCOMPARE(shown(customer->sensitiveDataText()), shown(QStringLiteral("Sensitive data: Yes")));
        // The same contact is asked again after the switch, so the texts must be built at each
        // call and not kept from the first.
        Localization::setLanguage(QStringLiteral("it"));
        QCOMPARE(shown(customer->marketingAnalysisText()), shown(QStringLiteral("Analisi di marketing: No")));
        QCOMPARE(shown(customer->sensitiveDataText()), shown(QStringLiteral("Dati sensibili: Sì")));
    }

    // The rows vary one requirement at a time. A person needs both names, and an Italian also a
    // fiscal code; a company needs a VAT code and one of the names; both need the full address.
    void invoiceDataNeedsNamesCodesAndAFullAddress_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasInvoiceData");
        // The street fragment leaves out the number and the country id so that the last rows can
        // drop either one. The person fragment ends in a comma and must be followed by another
        // field.
        const QByteArray street = R"("StreetName": "Via Roma", "PostalCode": "00184", "RegionCode": "RM", "City": "Roma")";
        const QByteArray address = street + R"(, "StreetNumber": "12", "CountryId": 1)";
        const QByteArray person = R"("IsLegalPerson": false, "FirstName": "Anna", "LastName": "Rossi", )";
        QTest::newRow("Italian without fiscal code")
            << "{" + person + address + R"(, "Countries": {"CodeISO2": "IT"}})" << false;
        QTest::newRow("Italian with fiscal code")
            << "{" + person + address + R"(, "FiscalCode": "RSSNNA", "Countries": {"CodeISO2": "IT"}})" << true;
        // Without the nested country there is no telling that the customer is Italian, so the
        // fiscal code isn't demanded even though a country id is set.
        QTest::newRow("country not loaded needs no fiscal code") << "{" + person + address + "}" << true;
        QTest::newRow("foreigner needs no fiscal code")
            << "{" + person + address + R"(, "Countries": {"CodeISO2": "FR"}})" << true;
        QTest::newRow("person without last name")
            << "{" + address + R"(, "IsLegalPerson": false, "FirstName": "Anna"})" << false;
        // IsLegalPerson is unset here, and a customer known to be neither person nor company
        // doesn't pass, however complete the rest is.
        QTest::newRow("kind unknown") << "{" + address + R"(, "FirstName": "Anna", "LastName": "Rossi"})" << false;
        // The last name alone is enough for a company, while the person above fails for having
        // just one name.
        QTest::newRow("company with last name and VAT code")
            << "{" + address + R"(, "IsLegalPerson": true, "LastName": "Ottica Srl", "VatCode": "0123"})" << true;
        QTest::newRow("company without VAT code")
            << "{" + address + R"(, "IsLegalPerson": true, "FirstName": "Ottica Srl", "VatCode": ""})" << false;
        QTest::newRow("company without name")
            << "{" + address + R"(, "IsLegalPerson": true, "VatCode": "0123"})" << false;
        QTest::newRow("empty street number")
            << "{" + person + street + R"(, "StreetNumber": "", "CountryId": 1})" << false;
        QTest::newRow("no country id")
            << "{" + person + street + R"(, "StreetNumber": "12"})" << false;
    }
    void invoiceDataNeedsNamesCodesAndAFullAddress()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasInvoiceData);
        // Rows are glued together from fragments. If a mistake there produced an empty object, the
        // rows expecting false would pass for the wrong reason, so this is checked first and
        // prints the JSON.
        QVERIFY2(!object(json).isEmpty(), json.constData());
        QCOMPARE(contact(json)->hasInvoiceData(), hasInvoiceData);
    }

    // Ages are worked out against the time set in the test, 5 March 2026 at noon. A birth on 5
    // March 1980 at midnight gives 46, and one on 6 March still gives 45.
    void headingShowsNameGenderAndAge_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("heading");
        QTest::newRow("everything")
            << QByteArray(R"({"FirstName": "Anna", "LastName": "Rossi", "Gender": "F", "BirthDate": "1980-03-05T00:00:00"})")
            << "Anna Rossi, F, 46";
        QTest::newRow("birthday tomorrow")
            << QByteArray(R"({"FirstName": "Anna", "BirthDate": "1980-03-06T00:00:00"})") << "Anna, 45";
        // The time of day counts: 13:00 has not been reached at noon, so the year isn't complete
        // yet.
        QTest::newRow("birthday later today")
            << QByteArray(R"({"FirstName": "Anna", "BirthDate": "1980-03-05T13:00:00"})") << "Anna, 45";
        QTest::newRow("born this year") << QByteArray(R"({"FirstName": "Bimbo", "BirthDate": "2026-01-01T00:00:00"})")
                                        << "Bimbo, 0";
        // The heading keeps the space between the names even when the first is empty, unlike
        // fullName(), which gives "Rossi" for the same contact.
        QTest::newRow("last name only") << QByteArray(R"({"LastName": "Rossi", "Gender": "F"})") << " Rossi, F";
        // With no name at all the whole heading is empty, although gender and birth date are
        // known.
        QTest::newRow("no names")
            << QByteArray(R"({"Gender": "F", "BirthDate": "1980-03-05T00:00:00"})") << "";
    }
    void headingShowsNameGenderAndAge()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, heading);
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); });
        QCOMPARE(contact(json)->nameGenderAge(), heading);
    }

    void listDescriptionStacksThePresentLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("description");
        // Both codes are given, and a person is listed with the fiscal code while the VAT code is
        // left out.
        QTest::newRow("person")
            << QByteArray(R"({"FirstName": "Anna", "LastName": "Rossi", "FiscalCode": "RSSNNA", "VatCode": "0123",
                             "Email": "a@b.it", "Mobile": "333"})")
            << "Anna Rossi\nRSSNNA\na@b.it\n333";
        // For a company it is the other way round: the VAT code is shown, and the last name is
        // ignored. The empty email adds no line.
        QTest::newRow("company")
            << QByteArray(R"({"IsLegalPerson": true, "FirstName": "Ottica Srl", "LastName": "x", "FiscalCode": "RSSNNA",
                             "VatCode": "0123", "Email": ""})")
            << "Ottica Srl\n0123";
        QTest::newRow("company without name") << QByteArray(R"({"IsLegalPerson": true, "LastName": "x"})") << "";
        // A card that is present adds its line even when the barcode is empty, which leaves a line
        // break at the end. An empty email doesn't do that.
        QTest::newRow("card without barcode")
            << QByteArray(R"({"FirstName": "Anna", "FidelityCards": {"CardBarcode": ""}})") << "Anna\n";
        QTest::newRow("card") << QByteArray(R"({"LastName": "Rossi", "Mobile": "333", "FidelityCards": {"CardBarcode": "29"}})")
                              << "Rossi\n333\n29";
    }
    void listDescriptionStacksThePresentLines()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, description);
        QCOMPARE(contact(json)->listDescription(), description);
    }

    void loyaltyEnrolmentCarriesTheCustomer()
    {
        // Both settings are stored as text and must be in place before the request is made, as it
        // turns them into numbers; "+12" is read as 12.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("+12"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("1"));
        auto customer = contact(R"({"FirstName": "Anna", "LastName": "Rossi", "Gender": "m",
            "BirthDate": "1980-03-05T00:00:00", "StreetName": "Via Roma", "PostalCode": "00184", "City": "Roma",
            "RegionCode": "RM", "Mobile": "333", "Email": "a@b.it", "FiscalCode": "RSSNNA",
            "AuthMarketingNotifications": true, "AuthThirdPartiesAnalysis": true, "FidelityCustomerId": "L-77"})");
        auto request = customer->toRegisterClientFidelityRequest();
        QCOMPARE(request->storeId, 12);
        QCOMPARE(request->cashRegister, 1);
        // Stays empty because both settings could be read as numbers.
        QVERIFY(request->unreadableSetting.isEmpty());
        QCOMPARE(request->barcode, QString());
        // The loyalty request takes the date alone, so the time part of the birth date is cut off.
        QCOMPARE(request->birthDate, QStringLiteral("1980-03-05"));
        QCOMPARE(request->gender, 2); // only an exact "M" is a man
        QCOMPARE(request->streetName, QStringLiteral("Via Roma"));
        // A missing part of the address is passed on as missing, not as an empty text.
        QCOMPARE(request->streetNumber, nothing);
        QCOMPARE(request->region, QStringLiteral("RM"));
        QCOMPARE(request->fiscalCode, QStringLiteral("RSSNNA"));
        QVERIFY(request->marketingContent);
        // An unset consent becomes false here. The consent for third-party analysis is true in
        // this contact and still doesn't set the profiling flag.
        QVERIFY(!request->profilingContent);
        QVERIFY(!request->sensitiveData);
        QCOMPARE(request->fidelityCustomerId, QStringLiteral("L-77"));
        QVERIFY(!request->repositoryType);

        auto man = contact(R"({"Gender": "M"})")->toRegisterClientFidelityRequest();
        QCOMPARE(man->gender, 1);
        // A missing birth date gives an empty text, whereas the missing street number above stays
        // unset.
        QCOMPARE(man->birthDate, QString());
        // There is no separate value for an unknown gender: a contact without one gets 2, the same
        // as the lower-case "m" above.
        QCOMPARE(contact("{}")->toRegisterClientFidelityRequest()->gender, 2);
    }
};

BREVAN_TEST(ContactTextsTests)
#include "ContactTextsTests.moc"
