/*
 * Pins down the rules by which records are read from JSON and written to it. Sample has a field of
 * every kind the mapper handles, and its single mapping() serves both directions, depending on the
 * JsonMap it is given. The first tests call the transforms for amounts, quantities, identifiers,
 * dates and pictures directly; later ones send whole records through decodeRecord, toJSONObject
 * and encodeJSONBody. The last part checks that the fast reader FlatJson and its fallback
 * QJsonDocument give the same records, and how list and single-value replies are decoded.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/GenericResponses.h"
#include "records/FlatJson.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>
#include <type_traits>

using namespace records_testing;

namespace {
enum class Colour { Red = 1, Blue = 2 };
}

// The specialization must be in place before Sample::mapping uses rawValueTransform with Colour,
// and it belongs to the namespace of the primary template. That is why the unnamed namespace is
// closed here and opened again below.
template <>
struct RawValues<Colour>
{
    // Pairs each enumerator with the JSON value that stands for it on the wire. A value without a
    // pair, such as 9, reads as unset. The list is built once, on the first call.
    static const QList<QPair<Colour, QJsonValue>>& table()
    {
        static const QList<QPair<Colour, QJsonValue>> values{{Colour::Red, 1}, {Colour::Blue, 2}};
        return values;
    }
};

namespace {
// A record with one field of every kind, the way record files declare theirs.
class Sample : public Record
{
public:
    // Fields that are not optional start with recognizable values, such as 7 and 1.5, so a test
    // can tell a default that was kept from a value that was read.
    QString name = QStringLiteral("default");
    std::optional<QString> note;
    qint64 count = 7;
    std::optional<qint64> maybeCount;
    bool flag = false;
    double price = 1.5;
    std::optional<double> discount;
    std::optional<double> quantity;
    std::optional<QUuid> id;
    QUuid localId;
    std::optional<QDateTime> when;
    std::optional<QDateTime> localWhen;
    std::optional<QImage> picture;
    std::optional<Colour> colour;
    std::optional<QString> kept;
    std::shared_ptr<Sample> child;
    std::optional<QList<std::shared_ptr<Sample>>> children;

    // Runs for reading and for writing alike, so a key is named only once. A plain field accepts
    // its own JSON kind; the third argument selects another wire form or a rule for null.
    void mapping(JsonMap& map) override
    {
        map("Name", name);
        map("Note", note);
        map("Count", count);
        map("MaybeCount", maybeCount);
        map("Flag", flag);
        map("Price", price, amountTransform);
        map("Discount", discount, amountTransform);
        map("Quantity", quantity, quantityTransform);
        map("Id", id, uuidTransform);
        // Bound without a transform, as is LocalWhen: the line compiles, but the mapper neither
        // reads nor writes the field. Adding uuidTransform would put the key on the wire.
        map("LocalId", localId);
        map("When", when, dateTransform);
        map("LocalWhen", localWhen);
        map("Picture", picture, imageTransform);
        map("Colour", colour, rawValueTransform<Colour>);
        // An explicit null normally unsets an optional field; this option keeps the value it
        // already has.
        map("Kept", kept, JsonMap::KeepWhenNull);
        map("Child", child);
        map("Children", children);
    }
};

std::shared_ptr<Sample> read(const char* json)
{
    return decodeRecord<Sample>(object(json));
}
}

class MappingContractTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void amountsAreRoundedToCentsAndBadTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<double>("value");
        QTest::newRow("half up") << "12.345" << true << 12.35;
        // As a double, 1.005 lies slightly below the half, and multiplying it by 100 gives just
        // under 100.5, which would round to 1.00. Rounding must follow the decimal text to reach
        // 1.01.
        QTest::newRow("a half on the decimal value, below it in binary") << "1.005" << true << 1.01;
        QTest::newRow("negative half away from zero") << "-0.125" << true << -0.13;
        // Scaling to cents would give 1e309, beyond the largest double of about 1.8e308. The value
        // must come back unchanged, not as infinity.
        QTest::newRow("huge but finite") << "1e307" << true << 1e307;
        QTest::newRow("exponent") << "1.5e2" << true << 150.0;
        QTest::newRow("decimal comma") << "12,50" << false << 0.0;
        QTest::newRow("trailing space") << "12.50 " << false << 0.0;
        QTest::newRow("leading space") << " 12.50" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // Common number parsers accept inf and nan, but neither is an amount, so both must read as
        // nothing.
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("beyond a double") << "1e400" << false << 0.0;
        QTest::newRow("currency sign") << "12.50€" << false << 0.0;
    }
    void amountsAreRoundedToCentsAndBadTextGivesNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasValue);
        QFETCH(double, value);
        const auto read = AmountTransform::read(QJsonValue(text));
        QCOMPARE(read.has_value(), hasValue);
        if (hasValue)
            QCOMPARE(*read, value);
        // A JSON number is not the wire form of an amount.
        QVERIFY(!AmountTransform::read(QJsonValue(12.5)).has_value());
    }

    void amountsAreWrittenShortestWithAFractionDigit_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << "10.0";
        QTest::newRow("cents") << 12.35 << "12.35";
        // Rounding to cents belongs to reading only. Writing uses the shortest text that gives the
        // same double again, so the error in the sum stays visible.
        QTest::newRow("unrounded sum") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative") << -3.0 << "-3.0";
        // The shortest form of this number could be 1e+05; the wire form spells the digits out and
        // always has one after the point.
        QTest::newRow("a hundred thousand") << 1e5 << "100000.0";
        QTest::newRow("large") << 1e16 << "10000000000000000.0";
        QTest::newRow("small") << 0.0001 << "0.0001";
    }
    void amountsAreWrittenShortestWithAFractionDigit()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(AmountTransform::write(value).toString(), text);
        QCOMPARE(QuantityTransform::write(value).toString(), text);
    }

    void numbersThatAreNotFiniteHaveNoText()
    {
        for (const double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            // Neither NaN nor infinity has a JSON number or an agreed text, so the result must not
            // be a string such as nan that a server would receive as an amount.
            QVERIFY(!AmountTransform::write(number).isString());
            QVERIFY(!QuantityTransform::write(number).isString());
        }
        // Amounts that overflow when multiplied by 100 are read and written back as they are.
        const auto sample = read(R"({"Price": "1e307", "Discount": "-1.7976931348623157e308"})");
        QCOMPARE(sample->price, 1e307);
        // The text is turned back into a double before comparing, because only the value matters
        // here and not how its long row of digits is laid out.
        QCOMPARE(toJSONObject(*sample).value(QLatin1String("Discount")).toString().toDouble(),
                 -1.7976931348623157e308);
    }

    void quantitiesKeepEveryDigit()
    {
        // The same text read as an amount gives 1.01. Quantities are not rounded, which is why
        // they have a transform of their own.
        QCOMPARE(*QuantityTransform::read(QJsonValue(QStringLiteral("1.005"))), 1.005);
        QCOMPARE(QuantityTransform::write(2.0).toString(), QStringLiteral("2.0"));
    }

    void readingWorksUnderACommaLocale()
    {
        // Qt adopts the environment's numeric locale; the wire always uses a point.
        const char* previous = setlocale(LC_NUMERIC, nullptr);
        // The name is copied because the pointer returned by setlocale may be invalid after the
        // next call to it.
        const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
        // setlocale returns null and changes nothing when the locale is not installed, so the test
        // can be skipped at this point without restoring anything.
        if (!setlocale(LC_NUMERIC, "it_IT.UTF-8"))
            QSKIP("no Italian locale installed");
        QCOMPARE(*AmountTransform::read(QJsonValue(QStringLiteral("12.345"))), 12.35);
        QCOMPARE(AmountTransform::write(12.35).toString(), QStringLiteral("12.35"));
        setlocale(LC_NUMERIC, saved.constData());
    }

    void identifiersReadEitherCaseAndWriteUpperCase()
    {
        const auto id = UuidTransform::read(QJsonValue(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789")));
        QVERIFY(id.has_value());
        QCOMPARE(UuidTransform::write(*id).toString(), QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
        // The first text has the right length and digits, but its first dash is one place late.
        // The second is in braces, a form QUuid itself accepts; the third ends in g, which is no
        // hexadecimal digit.
        for (const char* bad : {"0a1b2c3d4-e5f-6789-abcd-ef0123456789", "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}",
                                "0a1b2c3d-4e5f-6789-abcd-ef012345678g", ""})
            QVERIFY2(!UuidTransform::read(QJsonValue(QString::fromLatin1(bad))).has_value(), bad);
    }

    void datesReadTheFirstNineteenCharactersAsLocalTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("plain") << "2026-01-05T10:20:30" << true;
        QTest::newRow("fraction") << "2026-01-05T10:20:30.1234567" << true;
        // The text is cut after the seconds, so +01:00 is dropped, not converted: 10:20:30 stays
        // 10:20:30 in any local zone.
        QTest::newRow("zone") << "2026-01-05T10:20:30+01:00" << true;
        QTest::newRow("space for T") << "2026-01-05 10:20:30" << false;
        QTest::newRow("short") << "2026-01-05T10:20" << false;
        // The text has the right shape and length, but February has no 30th, so the calendar is
        // checked as well as the pattern.
        QTest::newRow("impossible day") << "2026-02-30T10:20:30" << false;
    }
    void datesReadTheFirstNineteenCharactersAsLocalTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasValue);
        const auto date = DateTransform::read(QJsonValue(text));
        QCOMPARE(date.has_value(), hasValue);
        if (hasValue) {
            QCOMPARE(*date, QDateTime(QDate(2026, 1, 5), QTime(10, 20, 30)));
            QCOMPARE(DateTransform::write(*date).toString(), QStringLiteral("2026-01-05T10:20:30"));
        }
    }

    void picturesAreWrittenInLinesOf64AndReadBack()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString text = ImageTransform::write(image).toString();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 2);
        // Every line but the last must be full; the last may be shorter because it holds the
        // remainder.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QCOMPARE(lines[i].size(), 64);
        QVERIFY(lines.last().size() <= 64);
        // The line breaks that write() inserts must be accepted here, although strictBase64
        // refuses them in the test below.
        const auto back = ImageTransform::read(QJsonValue(text));
        QVERIFY(back.has_value());
        QCOMPARE(back->size(), image.size());
        QCOMPARE(back->pixelColor(3, 3), QColor(Qt::red));
        QVERIFY(!ImageTransform::read(QJsonValue(QStringLiteral("not*base64"))).has_value());
    }

    void strictBase64TakesOnlyWhatAnEncoderWrites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes"); // "-": none
        QTest::newRow("two padding characters") << "QUI=" << "AB";
        QTest::newRow("one padding character") << "QUJD" << "ABC";
        // Four bytes need six characters of base64, and two padding characters bring the length to
        // eight, a multiple of 4.
        QTest::newRow("padded to a multiple of 4") << "QUJDRA==" << "ABCD";
        QTest::newRow("every alphabet character") << "+/09azAZ" << QString::fromLatin1(QByteArray::fromBase64("+/09azAZ"));
        // Empty input is valid and gives zero bytes. The dash used for no result keeps this case
        // apart from a refusal.
        QTest::newRow("empty text is empty bytes") << "" << "";
        QTest::newRow("unpadded") << "QUJDRA" << "-";
        // Five characters cannot come from an encoder: the last one carries six bits, too few for
        // a byte. A lenient decoder would return ABC and hide that the text was cut.
        QTest::newRow("length 5, cut in transit") << "QUJDR" << "-";
        QTest::newRow("length 1") << "Q" << "-";
        QTest::newRow("= inside") << "QU=DRA==" << "-";
        QTest::newRow("= third from the end") << "QUJD=A==" << "-";
        QTest::newRow("= before a letter at the end") << "QUJDR=A=" << "-";
        QTest::newRow("three padding characters") << "QUJDR===" << "-";
        QTest::newRow("padding alone") << "====" << "-";
        QTest::newRow("a line break") << "QUJD\r\nRA==" << "-";
        QTest::newRow("a blank") << "QUJD RA=" << "-";
        QTest::newRow("URL-safe alphabet") << "QUJD-_==" << "-";
        // The character also exists in Latin-1, as one byte above 127, so the byte version of the
        // function meets it too and has to refuse it.
        QTest::newRow("a character beyond ASCII") << QStringLiteral("QUJ\u00C9") << "-";
    }
    void strictBase64TakesOnlyWhatAnEncoderWrites()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        const std::optional<QByteArray> fromText = strictBase64(QStringView(text));
        QCOMPARE(fromText ? QString::fromLatin1(*fromText) : QStringLiteral("-"), bytes);
        const QByteArray latin1 = text.toLatin1();
        // The text and byte overloads must agree in every row. The bytes are kept in a named
        // variable because a QByteArrayView does not own what it points to.
        const std::optional<QByteArray> fromAscii = strictBase64(QByteArrayView(latin1));
        QCOMPARE(fromAscii ? QString::fromLatin1(*fromAscii) : QStringLiteral("-"), bytes);
    }

    void absentKeysKeepDefaultsAndNullUnsetsOptionals()
    {
        auto sample = read(R"({"Note": "n", "MaybeCount": 3, "Kept": "k"})");
        QCOMPARE(sample->name, QStringLiteral("default"));
        QCOMPARE(sample->count, 7);
        QCOMPARE(sample->note, QStringLiteral("n"));

        const QJsonObject update = object(R"({"Note": null, "Name": null, "Count": "x", "MaybeCount": "x",
                                               "Kept": null, "Price": "oops", "Discount": "oops"})");
        // A second mapping over the same record shows what an update does to values already there,
        // which decoding into a new record could not show.
        JsonMap reader(update);
        // Discount is given a value first, so that its being unset by the unreadable text can be
        // seen.
        sample->discount = 2.0;
        sample->mapping(reader);
        QVERIFY(!sample->note.has_value());
        QCOMPARE(sample->name, QStringLiteral("default")); // cannot be unset: kept
        QCOMPARE(sample->count, 7);
        QVERIFY(!sample->maybeCount.has_value());
        QCOMPARE(sample->kept, QStringLiteral("k"));       // keep-when-null
        // Unreadable text unsets an optional amount such as Discount, but Price has no unset state
        // and stays at 1.5.
        QCOMPARE(sample->price, 1.5);
        QVERIFY(!sample->discount.has_value());
    }

    void nestedRecordsListsAndEnumerationsTravelBothWays()
    {
        auto sample = read(R"({"Colour": 2, "Child": {"Name": "c", "Price": "3.333"},
                               "Children": [{"Name": "a"}, {"Name": "b"}]})");
        QCOMPARE(sample->colour, Colour::Blue);
        QVERIFY(sample->child);
        QCOMPARE(sample->child->price, 3.33);
        QCOMPARE(sample->children->size(), 2);
        QCOMPARE(sample->children->at(1)->name, QStringLiteral("b"));
        // Only 1 and 2 are in the table. An unknown number leaves the field unset and does not
        // make the record fail.
        QVERIFY(!read(R"({"Colour": 9})")->colour.has_value());

        const QJsonObject written = toJSONObject(*sample);
        QCOMPARE(written.value(QLatin1String("Colour")).toInt(), 2);
        QCOMPARE(written.value(QLatin1String("Child")).toObject().value(QLatin1String("Price")).toString(),
                 QStringLiteral("3.33"));
        QCOMPARE(written.value(QLatin1String("Children")).toArray().size(), 2);
    }

    void datesAndIdentifiersWithoutATransformNeverTravel()
    {
        auto sample = read(R"({"LocalId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
                               "LocalWhen": "2026-01-05T10:20:30"})");
        QVERIFY(sample->localId.isNull());
        QVERIFY(!sample->localWhen.has_value());
        // Both fields now hold values and nulls are asked for, yet their keys must not appear at
        // all, not even as null.
        sample->localId = QUuid::createUuid();
        sample->localWhen = QDateTime::currentDateTime();
        const QJsonObject written = toJSONObject(*sample, true);
        QVERIFY(!written.contains(QLatin1String("LocalId")));
        QVERIFY(!written.contains(QLatin1String("LocalWhen")));
    }

    void bodiesLeaveUnsetOutOrWriteNullWhenAsked()
    {
        Sample sample;
        const QJsonObject plain = QJsonDocument::fromJson(encodeJSONBody(sample)).object();
        QVERIFY(!plain.contains(QLatin1String("Note")));
        QCOMPARE(plain.value(QLatin1String("Price")).toString(), QStringLiteral("1.5"));
        // Fields that are not optional are written even when they still hold their defaults; only
        // unset ones are left out.
        QCOMPARE(plain.value(QLatin1String("Count")).toInteger(), 7);

        const QByteArray withNulls = encodeJSONBody(sample, true);
        const QJsonObject nulls = QJsonDocument::fromJson(withNulls).object();
        // The key must exist and be null. Checking the value alone would not do, since QJsonObject
        // also returns an undefined value for a key it does not have.
        for (const char* key : {"Note", "MaybeCount", "Discount", "Id", "When", "Picture", "Child", "Children"})
            QVERIFY2(nulls.contains(QLatin1String(key)) && nulls.value(QLatin1String(key)).isNull(), key);
        QVERIFY(withNulls.contains("\n    \"")); // pretty-printed

        // A list of records encodes to a bare JSON array, and the rule that unset fields are left
        // out holds inside its elements as well.
        QList<std::shared_ptr<Sample>> list{std::make_shared<Sample>(), std::make_shared<Sample>()};
        const QJsonDocument array = QJsonDocument::fromJson(encodeJSONBody(list));
        QVERIFY(array.isArray());
        QCOMPARE(array.array().size(), 2);
        QVERIFY(!array.array().at(0).toObject().contains(QLatin1String("Note")));
    }

    void listElementsThatAreNotObjectsAreSkipped()
    {
        const auto reply = decodeRecord<ODataListResponse<Sample>>(
            QByteArray(R"({"value": [null, 1, "x", {"Name": "only"}, [], true]})"));
        QVERIFY(reply && reply->value);
        // Of six elements only one is an object. The others are passed over without leaving null
        // pointers, so callers can use each element of the list directly.
        QCOMPARE(reply->value->size(), 1);
        QCOMPARE(reply->value->first()->name, QStringLiteral("only"));
        const auto nested = read(R"({"Children": [{}, 2, null]})");
        // An empty object still counts as a record, one with all its defaults, while the number
        // and the null do not.
        QCOMPARE(nested->children->size(), 1);
    }

    void aMapReadsOnlyANamedObject()
    {
        // Checked at compile time: a temporary object is refused and only one with a name is
        // accepted, so the JSON is still alive when mapping() runs on a later line. Both the plain
        // and the const temporary need refusing, as a const reference would otherwise bind to
        // either.
        static_assert(!std::is_constructible_v<JsonMap, QJsonObject>);
        static_assert(!std::is_constructible_v<JsonMap, const QJsonObject&&>);
        static_assert(std::is_constructible_v<JsonMap, const QJsonObject&>);
    }

    // A body is read as QJsonDocument reads it, whichever reader takes it: the fast one, or
    // QJsonDocument itself for what the fast one leaves aside.
    void bodiesReadAsQJsonDocumentReadsThem_data()
    {
        QTest::addColumn<QByteArray>("body");
        // True where FlatJson::parse takes the body itself, false where it declines. Declining
        // says nothing about validity: some of those bodies are still decoded through
        // QJsonDocument.
        QTest::addColumn<bool>("fast");
        QTest::newRow("every kind") << QByteArray(R"({"Name": "n\u00e9\u0022", "Note": "\ud83d\ude00", "Count": 12,
            "MaybeCount": 2.0, "Flag": true, "Price": "12.345", "Discount": null, "Quantity": "1.005",
            "Id": "0a1b2c3d-4e5f-6789-abcd-ef0123456789", "When": "2026-01-05T10:20:30.5", "Colour": 2,
            "Kept": "k", "Child": {"Name": "c", "Child": {"Name": "g"}}, "Children": [{"Count": -3}]})") << true;
        // Name ends as b. The null that comes later replaces the 1 for Count, so the field keeps
        // its default of 7 and not the earlier number.
        QTest::newRow("a later key wins") << QByteArray(R"({"Name": "a", "Count": 1, "Name": "b", "Count": null})")
                                          << true;
        // The fast reader judges only the JSON itself. Values of the wrong kind are well formed,
        // and it is the mapping that passes over them.
        QTest::newRow("wrong kinds") << QByteArray(R"({"Name": 1, "Count": "1", "Flag": 0, "Price": 12.5,
            "Child": [], "Children": {}, "MaybeCount": 1.5, "Note": {}})") << true;
        // 9007199254740993 is 2 to the power of 53 plus 1, the first whole number a double cannot
        // hold; going through a double would turn the final 3 into a 2.
        QTest::newRow("whole numbers beyond a double's digits")
            << QByteArray(R"({"Count": 9007199254740993, "MaybeCount": -9007199254740993})") << true;
        // This is 2 to the power of 64, one more than the largest unsigned 64-bit number, and the
        // fast reader must still treat it as QJsonDocument does.
        QTest::newRow("whole numbers beyond 64 bits") << QByteArray(R"({"Count": 18446744073709551616})") << true;
        QTest::newRow("a number beyond a double") << QByteArray(R"({"Count": 1e400})") << false;
        QTest::newRow("a number below a double") << QByteArray(R"({"Count": 1e-400})") << false;
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF{\"Name\": \"bom\"}") << true;
        QTest::newRow("a control character in a text") << QByteArray("{\"Name\": \"a\x01z\"}") << false;
        QTest::newRow("an unpaired surrogate") << QByteArray(R"({"Name": "\ud800"})") << false;
        QTest::newRow("a lone low surrogate") << QByteArray(R"({"Name": "a\uDC00z"})") << false;
        QTest::newRow("a lone low surrogate in a key") << QByteArray(R"({"Name\udfff": 1, "Note": "n"})") << false;
        QTest::newRow("malformed UTF-8") << QByteArray("{\"Name\": \"\xC3(\"}") << false;
        // The length is given because the array would otherwise end at the NUL: 13 characters of
        // JSON and the NUL itself make 14.
        QTest::newRow("a NUL byte") << QByteArray("{\"Name\": \"a\"}\0", 14) << false;
        QTest::newRow("deep nesting") << "{\"Child\": " + QByteArray(600, '[') + QByteArray(600, ']') + "}" << false;
        // Nesting this deep could exhaust the stack of a reader that calls itself for each level
        // without a limit. The fast reader must decline, and the outcome is whatever QJsonDocument
        // decides.
        QTest::newRow("very deep nesting") << "{\"Child\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
                                           << false;
        QTest::newRow("an array") << QByteArray("[{}]") << false;
        QTest::newRow("garbage after the object") << QByteArray(R"({"Name": "a"} x)") << false;
        QTest::newRow("a trailing comma") << QByteArray(R"({"Name": "a",})") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void bodiesReadAsQJsonDocumentReadsThem()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, fast);
        QCOMPARE(FlatJson::parse(body).has_value(), fast);
        const auto decoded = decodeRecord<Sample>(body);
        const QJsonDocument reference = QJsonDocument::fromJson(body);
        // An array, an empty body and broken JSON are not objects, so decodeRecord must return a
        // null pointer for them and a record in all other rows.
        QCOMPARE(bool(decoded), reference.isObject());
        // The two records are compared by the JSON they write. Nulls are included so that a field
        // set in one and unset in the other makes a difference.
        if (decoded)
            QCOMPARE(toJSONObject(*decoded, true), toJSONObject(*decodeRecord<Sample>(reference.object()), true));
    }

    void listRepliesAndGenericReplies()
    {
        auto empty = decodeRecord<ODataListResponse<Sample>>(object(R"({"odata.metadata": "m", "value": []})"));
        // An empty list and a missing one stay distinct: the first has a value with no elements,
        // the second has no value, so a caller must test the optional before using it.
        QVERIFY(empty->value.has_value());
        QVERIFY(empty->value->isEmpty());
        auto missing = decodeRecord<ODataListResponse<Sample>>(object(R"({"odata.metadata": "m"})"));
        QVERIFY(!missing->value.has_value());

        QCOMPARE(decodeRecord<IntegerResponse>(object(R"({"value": 42})"))->value, 42);
        auto defaults = decodeDefaultResponse<DefaultResponse>(object(R"({"ResultCode": 0})"));
        QCOMPARE(defaults->resultCode, 0);
        QVERIFY(!defaults->resultMessage.has_value());
        QVERIFY(decodeRecord<BooleanResponse>(object(R"({"value": true})"))->value.value());
        QCOMPARE(decodeRecord<StringResponse>(object(R"({"value": "2.1.0"})"))->value, QStringLiteral("2.1.0"));
        // Valid JSON that is not an object fails in the same way as text that is not JSON: the
        // result is a null pointer, not a record with defaults.
        QVERIFY(!decodeRecord<StringResponse>(QByteArray("[1,2]")));
        QVERIFY(!decodeRecord<StringResponse>(QByteArray("not json")));
    }
};

BREVAN_TEST(MappingContractTests)
#include "MappingContractTests.moc"
