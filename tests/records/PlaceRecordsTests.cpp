/*
 * Checks how country, fiscal code and geocoding replies are decoded, above all how an absent or
 * unusable value is kept apart from a real one. Scalar fields stay unset when their key is missing
 * or does not read, while the lists of the geocoding records exist from construction. The country
 * and geocoding tests also encode the decoded record and compare it with the JSON they started
 * from, so a key lost in either direction shows up.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/PlaceRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A geocoding reply as the service sends it, trimmed to one address.
const char* const geocodingReply = R"({
    "results": [{
        "formatted_address": "Via Roma, 12, 00184 Roma RM, Italy",
        "partial_match": true,
        "address_components": [
            {"long_name": "12", "short_name": "12", "types": ["street_number"]},
            {"long_name": "Roma", "short_name": "RM", "types": ["administrative_area_level_2", "political"]}
        ],
        "geometry": {
            "location": {"lat": 41.9, "lng": 12.5},
            "location_type": "ROOFTOP",
            "viewport": {"northeast": {"lat": 41.91, "lng": 12.51}, "southwest": {"lat": 41.89, "lng": 12.49}}
        },
        "place_id": "ChIJ-abc",
        "types": ["street_address"]
    }],
    "status": "OK"
})";
}

class PlaceRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countryReadsOnlyTheKeysItIsSent()
    {
        // A single key must leave the other six fields unset, not filled with empty texts or zeros
        // that would look like data from the service.
        auto country = decodeRecord<Country>(object(R"({"IsUE": true})"));
        QCOMPARE(country->IsUE, true);
        QVERIFY(!country->Code && !country->NumericCode && !country->CountryId && !country->Name
                && !country->CurrencyId && !country->CodeISO2);

        auto italy = decodeRecord<Country>(object(R"({"Code": "ITA", "NumericCode": 380, "IsUE": true,
            "CountryId": 1, "Name": "Italia", "CurrencyId": "EUR", "CodeISO2": "IT"})"));
        // QJsonObject compares by key and value, so the order in which the keys are written does
        // not matter.
        QCOMPARE(toJSONObject(*italy), object(R"({"Code": "ITA", "NumericCode": 380, "IsUE": true,
            "CountryId": 1, "Name": "Italia", "CurrencyId": "EUR", "CodeISO2": "IT"})"));
    }

    void checkDigitVerdictFalseIsKeptApartFromNoVerdict()
    {
        auto refused = decodeRecord<ValidateFiscalCodeCheckDigitResponse>(object(R"({"value": false})"));
        // The verdict has three states. A received false is a set value that equals false, whereas
        // the two checks below pass only when nothing is set.
        QCOMPARE(refused->isFiscalCodeValid, false);
        QVERIFY(!decodeRecord<ValidateFiscalCodeCheckDigitResponse>(object("{}"))->isFiscalCodeValid);
        // The text "true" is not converted to a boolean; it leaves the verdict unset, as an empty
        // object does.
        QVERIFY(!decodeRecord<ValidateFiscalCodeCheckDigitResponse>(object(R"({"value": "true"})"))
                     ->isFiscalCodeValid);
    }

    void fiscalCodeBirthDateReadsItsFirstNineteenCharacters()
    {
        // The characters read are "1980-03-05T00:00:00". The fraction and the "+01:00" after them
        // are dropped, so the result is midnight local time and the offset cannot move the birth
        // date to another day.
        auto decoded = decodeRecord<DecodeFiscalCodeResponse>(object(
            R"({"BirthDate": "1980-03-05T00:00:00.0000000+01:00", "BirthCity": "ROMA", "Region": "RM", "Gender": "M"})"));
        QCOMPARE(decoded->birthDate, QDateTime(QDate(1980, 3, 5), QTime(0, 0)));
        QCOMPARE(decoded->gender, QStringLiteral("M"));

        // A date in another layout costs only the date: the fields beside it are still read.
        auto unreadable = decodeRecord<DecodeFiscalCodeResponse>(object(
            R"({"BirthDate": "05/03/1980", "BirthCity": "ROMA", "Region": "RM", "Gender": "F"})"));
        QVERIFY(!unreadable->birthDate);
        QCOMPARE(unreadable->birthCity, QStringLiteral("ROMA"));
        QCOMPARE(unreadable->region, QStringLiteral("RM"));
        QCOMPARE(unreadable->gender, QStringLiteral("F"));
    }

    void geocodingReplyTravelsBothWays()
    {
        auto address = decodeRecord<GoogleAddress>(object(geocodingReply));
        QCOMPARE(address->results->size(), 1);
        const auto& first = address->results->first();
        QCOMPARE(first->address_components->size(), 2);
        QCOMPARE(first->address_components->at(1)->short_name, QStringLiteral("RM"));
        QCOMPARE(first->address_components->at(1)->types,
                 QStringList({QStringLiteral("administrative_area_level_2"), QStringLiteral("political")}));
        QCOMPARE(first->geometry->location->lat, 41.9);
        QCOMPARE(first->geometry->viewport->southwest->lng, 12.49);
        QVERIFY(!first->geometry->bounds);
        // The whole reply has to come back, so the bounds that were not sent must be left out, not
        // written as null.
        QCOMPARE(toJSONObject(*address), object(geocodingReply));
    }

    void geocodingListsStartEmpty()
    {
        // With no "results" key the list from construction remains, so callers can go through it
        // without a null check. geometry has no such default and must be checked before use.
        QVERIFY(decodeRecord<GoogleAddress>(object(R"({"status": "ZERO_RESULTS"})"))->results->isEmpty());
        GoogleAddressContent content;
        QVERIFY(content.address_components->isEmpty());
        QVERIFY(content.types->isEmpty());
        QVERIFY(!content.geometry);
        QVERIFY(Address_Component().types->isEmpty());
    }
};

BREVAN_TEST(PlaceRecordsTests)
#include "PlaceRecordsTests.moc"
