/*
 * Checks the catalogue lookup records: what they read from a reply, what they write back, and the
 * text they show in pickers. The function templates at the top hide the record type behind plain
 * signatures, so that one data table or list can cover many types. The broad round trip comes
 * first, and later cases pin what it can't show, such as defaults for missing keys, amounts and
 * dates that can't be read, and fields that stay on the device. No settings or other shared state
 * are involved.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/CatalogueLookupRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <utility>

using namespace records_testing;

namespace {
// Reads a reply object into a new record and writes the record back.
using RoundTrip = std::function<QJsonObject(const QJsonObject&)>;

// Each instantiation has the same signature whatever R is, which lets it be stored as a RoundTrip
// in a data row.
template <RecordType R>
QJsonObject roundTrip(const QJsonObject& reply)
{
    return toJSONObject(*decodeRecord<R>(reply));
}

// The ten attribute records: the id a reply of list N gives, from record N's mapping.
template <int N>
std::optional<qint64> attributeIdRead(const QJsonObject& reply)
{
    return decodeRecord<NumberedProductAttribute<N>>(reply)->id;
}

// Expands to one reader per index, in order, so that readers[n] belongs to list n. The list number
// is a template argument, so a loop variable can't select the record type at run time; this list
// makes that possible.
template <std::size_t... N>
QList<std::function<std::optional<qint64>(const QJsonObject&)>> attributeReaders(std::index_sequence<N...>)
{
    return {attributeIdRead<int(N)>...};
}

// Decodes at the time the row is added, so the table holds finished strings and needs no column
// for the record type.
template <RecordType R>
QString listedAs(const char* json)
{
    return decodeRecord<R>(object(json))->displayName();
}
}

// Lets the std::function be stored in a test data column. The macro specialises a Qt template, so
// it stands at file scope, outside the namespace above.
Q_DECLARE_METATYPE(RoundTrip)

class CatalogueLookupRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKeyOfAReplyIsReadAndWrittenBack_data()
    {
        QTest::addColumn<RoundTrip>("trip");
        QTest::addColumn<QByteArray>("reply");
        // Takes the literal as const char* and stores it as QByteArray, because a value streamed
        // into a row must have exactly the type its column declares.
        auto row = [](const char* name, RoundTrip trip, const char* json) {
            QTest::newRow(name) << trip << QByteArray(json);
        };
        row("Producer", roundTrip<Producer>,
            R"({"ProducerId": 4, "Code": "RB", "Name": "Rayburn", "ProducerTypeId": 2})");
        row("ProducerLine", roundTrip<ProducerLine>,
            R"({"ProducerLineId": 40, "Code": "AV", "Name": "Aviator", "ProducerId": 4})");
        row("WSLensProducerLinesView", roundTrip<WSLensProducerLinesView>,
            R"({"ParentId": 4, "KeyId": 41, "Name": "Progressive"})");
        row("WSFramesProducerLinesView", roundTrip<WSFramesProducerLinesView>,
            R"({"ParentId": 5, "KeyId": 51, "Name": "Titanium"})");
        row("ProductFamily", roundTrip<ProductFamily>,
            R"({"ProductFamilyId": 1, "Code": "SUN", "Name": "Sunglasses", "SizeClassId": 3, "VatId": 22})");
        row("ProductSubfamily", roundTrip<ProductSubfamily>,
            R"({"ProductSubfamilyId": 11, "Code": "POL", "Name": "Polarised", "ProductFamilyId": 1})");
        row("SizeClass", roundTrip<SizeClass>, R"({"SizeClassId": 3, "Name": "Letters"})");
        row("Size", roundTrip<Size>, R"({"SizeId": 31, "Code": "XL", "SizeClassId": 3})");
        row("ColorGroup", roundTrip<ColorGroup>, R"({"ColorGroupId": 6, "Name": "Blues"})");
        row("Color", roundTrip<Color>, R"({"ColorId": 61, "Code": "NV", "Name": "Navy", "ColorGroupId": 6})");
        // Code is a number for a season, while the other records with a Code send text. The dates
        // carry no zone or fraction, which is also the form they are written in.
        row("Season", roundTrip<Season>,
            R"({"SeasonId": 9, "Code": 2026, "Name": "Summer", "StartDate": "2026-03-01T00:00:00",
                "EndDate": "2026-08-31T23:59:59", "IsEnabled": true})");
        row("Material", roundTrip<Material>, R"({"MaterialId": 7, "Name": "Acetate", "Code": "ACE"})");
        row("Vat", roundTrip<Vat>, R"({"VatId": 22, "Code": "22", "Name": "Ordinary"})");
        row("CountryVat", roundTrip<CountryVat>,
            R"({"CountryVatId": 220, "Code": "22", "Name": "IVA 22%", "VatId": 22, "CountryId": 380,
                "Rate": 22, "FiscalPrinterDepartment": 1, "IsPosVisible": false})");
        row("ProductAttribute4", roundTrip<ProductAttribute4>,
            R"({"ProductAttribute4Id": 44, "Name": "Round", "Code": "R"})");
        row("FiscalExpenseTypes", roundTrip<FiscalExpenseTypes>,
            R"({"FiscalExpenseTypeId": 2, "Code": "AD", "Name": "Medical device"})");
        // The two maximums travel as strings and come back in the same short form, "0.1" and not
        // "0.10". CountryId is text here but a number in CountryVat.
        row("DiscountCauses", roundTrip<DiscountCauses>,
            R"({"DiscountCauseId": 3, "Code": "P10", "Name": "Promo", "CountryId": "IT", "MaxDiscount": "0.1",
                "MaxValoricDiscount": "25.5", "IsEnabled": true, "IsFixedDiscount": true})");
        row("StyleBarcode", roundTrip<StyleBarcode>,
            R"({"Barcode": "8001234567890", "StyleId": 15, "IsDefault": true, "BarcodeTypeId": 1})");
        row("BarcodeType", roundTrip<BarcodeType>, R"({"BarcodeTypeId": 1, "Code": "EAN13", "Name": "EAN 13"})");
        row("StyleAttribute", roundTrip<StyleAttribute>, R"({"AttributeId": 8, "Name": "Matte"})");
        row("ProducerView", roundTrip<ProducerView>,
            R"({"ProducerId": 4, "ProducerName": "Rayburn", "CountProducts": 120})");
    }
    void everyKeyOfAReplyIsReadAndWrittenBack()
    {
        QFETCH(RoundTrip, trip);
        QFETCH(QByteArray, reply);
        const QJsonObject in = object(reply.constData());
        // A key that is not read, is written under another name or changes its JSON type makes the
        // two sides differ. Key order in the literals has no effect, since QJsonObject sorts its
        // keys.
        QCOMPARE(compact(trip(in)), compact(in));
    }

    void pickersListRecordsByTheirDisplayName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // A size is listed by its code, unlike the producer further down, which has a code too but
        // shows its name.
        QTest::newRow("size by its code") << listedAs<Size>(R"({"Code": "XL", "SizeClassId": 3})") << "XL";
        QTest::newRow("style barcode by its barcode")
            << listedAs<StyleBarcode>(R"({"Barcode": "8001234567890"})") << "8001234567890";
        QTest::newRow("discount cause by name and code")
            << listedAs<DiscountCauses>(R"({"Name": "Promo", "Code": "P10"})") << "Promo - P10";
        // The separator stays when the code is missing, so the text ends in " - " with a trailing
        // space.
        QTest::newRow("discount cause without a code")
            << listedAs<DiscountCauses>(R"({"DiscountCauseId": 3, "Name": "Staff"})") << "Staff - ";
        QTest::newRow("producer by name") << listedAs<Producer>(R"({"Code": "RB", "Name": "Rayburn"})") << "Rayburn";
        QTest::newRow("attribute list by name")
            << listedAs<ProductAttribute9>(R"({"Name": "Clip-on", "Code": "C"})") << "Clip-on";
        // This one is built from an id and a name directly instead of being decoded.
        QTest::newRow("plain attribute pair")
            << ProductAttribute(5, QStringLiteral("Bridge")).displayName() << "Bridge";
    }
    void pickersListRecordsByTheirDisplayName()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void eachAttributeListReadsOnlyItsOwnIdentifierKey()
    {
        const auto readers = attributeReaders(std::make_index_sequence<10>());
        for (int n = 0; n < 10; ++n) {
            // The value differs per list, so a reader that returned another list's id would be
            // noticed: n = 4 sends ProductAttribute4Id as 74.
            QJsonObject reply{{QStringLiteral("ProductAttribute%1Id").arg(n), 70 + n}};
            QCOMPARE(readers[n](reply), 70 + n);
            // Picks a different list for each n, wrapping past 9: n = 8 gives 1. The offset of 3
            // can never land on n itself.
            const int other = (n + 3) % 10;
            const QJsonObject foreign{{QStringLiteral("ProductAttribute%1Id").arg(other), 99}};
            // The message carries the list number, since a failure inside the loop wouldn't
            // otherwise tell which list it was.
            QVERIFY2(!readers[n](foreign).has_value(), qPrintable(QString::number(n)));
        }

        auto reply = decodeRecord<ProductAttribute7Response>(object(
            R"({"value": [{"ProductAttribute7Id": 7, "Name": "Seven", "ProductAttribute3Id": 3}]})"));
        QCOMPARE(reply->items().size(), 1);
        QCOMPARE(reply->items().first()->id, 7);
        // The foreign key in the item is dropped on reading and so can't reappear when the record
        // is written.
        QVERIFY(!toJSONObject(*reply->items().first()).contains(QLatin1String("ProductAttribute3Id")));
    }

    void discountCauseKeepsItsDefaultsForMissingKeys()
    {
        auto cause = decodeRecord<DiscountCauses>(object(R"({"DiscountCauseId": 3, "Name": "Staff"})"));
        QCOMPARE(cause->discountCauseId, 3);
        // Without a MaxDiscount the limit is 1.0, the whole price, whereas a missing
        // MaxValoricDiscount stays unset. Code that reads the two has to treat absence
        // differently.
        QCOMPARE(cause->maxDiscount, 1.0);
        QVERIFY(!cause->isFixedDiscount);
        QVERIFY(!cause->isEnabled);
        QVERIFY(cause->code.isEmpty());
        QVERIFY(!cause->maxValoricDiscount.has_value());
    }

    void discountCauseReadsItsFractionsAsAmounts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("maxDiscount");
        QTest::addColumn<QString>("countryId");
        // Amounts are rounded to two decimals, so "0.155" becomes 0.16.
        QTest::newRow("rounded to cents") << QByteArray(R"({"MaxDiscount": "0.155"})") << 0.16 << "";
        // The comma isn't taken as a decimal separator, so the text can't be read and the field
        // keeps its default of 1.0.
        QTest::newRow("unreadable keeps the whole price")
            << QByteArray(R"({"MaxDiscount": "0,5"})") << 1.0 << "";
        // The value must be a string: 0.5 as a JSON number is ignored and doesn't halve the limit.
        QTest::newRow("a JSON number is not an amount") << QByteArray(R"({"MaxDiscount": 0.5})") << 1.0 << "";
        QTest::newRow("country as text") << QByteArray(R"({"CountryId": "IT"})") << 1.0 << "IT";
        // There is no conversion from number to text, so 380 leaves the country empty.
        QTest::newRow("country as number is not read") << QByteArray(R"({"CountryId": 380})") << 1.0 << "";
    }
    void discountCauseReadsItsFractionsAsAmounts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, maxDiscount);
        QFETCH(QString, countryId);
        auto cause = decodeRecord<DiscountCauses>(object(reply.constData()));
        // QCOMPARE compares doubles with a small tolerance, so 0.16 needn't match to the last bit.
        QCOMPARE(cause->maxDiscount, maxDiscount);
        QCOMPARE(cause->countryId, countryId);
    }

    void seasonDatesIgnoreFractionalSecondsAndBadDatesGiveNone()
    {
        // The start has seven fractional digits, which are dropped to leave 08:30:00. The end has
        // a space where the T belongs, which makes it unreadable.
        auto season = decodeRecord<Season>(
            object(R"({"StartDate": "2026-03-01T08:30:00.1234567", "EndDate": "2026-08-31 23:59:59"})"));
        QCOMPARE(season->startDate, QDateTime(QDate(2026, 3, 1), QTime(8, 30)));
        // A bad date empties its own field only; the record is still decoded and its start date
        // kept.
        QVERIFY(!season->endDate.has_value());
    }

    void selectionMarksNeverTravel()
    {
        // The reply offers the mark in two spellings, and neither may set it.
        auto producer = decodeRecord<Producer>(object(R"({"Name": "Rayburn", "IsChecked": true, "isChecked": true,
                                                         "ShouldBeChecked": true})"));
        QVERIFY(!producer->isChecked);
        QVERIFY(!producer->shouldBeChecked);
        producer->isChecked = producer->shouldBeChecked = true;
        // Passing true also writes keys that were never set, such as Code and ProducerId here. The
        // marks are therefore missing because they aren't mapped, not because they were empty.
        QCOMPARE(toJSONObject(*producer, true).keys(),
                 QStringList({"Code", "Name", "ProducerId", "ProducerTypeId"}));

        ProducerView view;
        view.isChecked = view.shouldBeChecked = true;
        QCOMPARE(toJSONObject(view, true).keys(), QStringList({"CountProducts", "ProducerId", "ProducerName"}));

        StyleBarcode barcode;
        // The type name is held on the record for use in memory; it isn't written even when it is
        // filled.
        barcode.barcodeTypeName = QStringLiteral("EAN 13");
        QVERIFY(!toJSONObject(barcode, true).contains(QLatin1String("BarcodeTypeName")));
    }

    void listReplyKeepsTheServersOrder()
    {
        // The items are out of order both by id (3, 1, 2) and by name (C, A, B), so sorting by
        // either would fail the comparison.
        auto reply = decodeRecord<ProducersResponse>(object(R"({"odata.metadata": "m", "value": [
            {"ProducerId": 3, "Name": "C"}, {"ProducerId": 1, "Name": "A"}, {"ProducerId": 2, "Name": "B"}]})"));
        // The list is optional and is dereferenced below; QVERIFY leaves the function on failure,
        // so the loop never runs on a missing list.
        QVERIFY(reply->value.has_value());
        QStringList names;
        for (const auto& producer : *reply->value)
            names << producer->displayName();
        QCOMPARE(names, QStringList({"C", "A", "B"}));
    }
};

BREVAN_TEST(CatalogueLookupRecordsTests)
#include "CatalogueLookupRecordsTests.moc"
