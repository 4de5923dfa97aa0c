/*
 * Checks how records, lists and plain text become request bodies. Sample records go through
 * jsonText(), and the text is parsed back and compared as JSON, so formatting and member order do
 * not matter. Values that JSON has no notation for must yield no text at all, both in the raw
 * object and array functions and through records. The last test encodes a text body into a request
 * and checks that the rest of the request stays as it was.
 */
#include "TestRegistry.h"

#include "backoffice/JsonBody.h"
#include "records/VoucherRecords.h"

#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// Both members are optional, so a test can tell an unset member from one with a value. The names
// given in mapping() are those expected in the JSON.
class SamplePayment : public Record
{
public:
    std::optional<double> amount;
    std::optional<QString> note;
    void mapping(JsonMap& map) override
    {
        map("Amount", amount);
        map("Note", note);
    }
};

std::shared_ptr<SamplePayment> payment(std::optional<double> amount, std::optional<QString> note = std::nullopt)
{
    auto record = std::make_shared<SamplePayment>();
    record->amount = amount;
    record->note = note;
    return record;
}
}

class JsonBodyTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unsetMembersAreLeftOutOrWrittenAsNull()
    {
        auto record = payment(12.5);
        const auto plain = jsonText(*record);
        QVERIFY(plain);
        QCOMPARE(QJsonDocument::fromJson(plain->toUtf8()).object(), (QJsonObject{{"Amount", 12.5}}));
        // The default text is spread over several lines; the parsed comparison above could not
        // show that.
        QVERIFY(plain->contains(QLatin1Char('\n')));

        // With both flags set, the unset Note must appear as null instead of being left out.
        const auto withNulls = jsonText(*record, true, true);
        QVERIFY(withNulls);
        QCOMPARE(QJsonDocument::fromJson(withNulls->toUtf8()).object(),
                 (QJsonObject{{"Amount", 12.5}, {"Note", QJsonValue::Null}}));
    }

    void listsBecomeArrays()
    {
        const auto text = jsonText(QList<std::shared_ptr<SamplePayment>>{payment(1), payment(2, QStringLiteral("b"))});
        QVERIFY(text);
        QCOMPARE(QJsonDocument::fromJson(text->toUtf8()).array(),
                 (QJsonArray{QJsonObject{{"Amount", 1}}, QJsonObject{{"Amount", 2}, {"Note", "b"}}}));
    }

    void numbersJsonCannotExpressGiveNoText_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void numbersJsonCannotExpressGiveNoText()
    {
        QFETCH(double, amount);
        QVERIFY(!jsonObjectText(QJsonObject{{"Amount", amount}}, true));
        // The bad number sits in an array inside the second object: one such value at depth voids
        // the whole text, not just its own element.
        QVERIFY(!jsonArrayText(QJsonArray{QJsonObject{{"Amount", 1}}, QJsonObject{{"Nested", QJsonArray{amount}}}}, false));
        // A finite number must still give text, otherwise a function that failed on each input
        // would pass.
        QVERIFY(jsonObjectText(QJsonObject{{"Amount", 1.5}}, false));
    }

    // The same through records: a plain number field, and an amount written as text.
    void recordsHoldingNumbersJsonCannotExpressGiveNoText_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void recordsHoldingNumbersJsonCannotExpressGiveNoText()
    {
        QFETCH(double, number);
        CreateVoucherRequest voucher;
        voucher.amount = number;
        QVERIFY(!jsonText(voucher));
        QVERIFY(!jsonText(*payment(number)));

        VoucherGenerator generator; // its values travel as amount texts
        generator.maxValue = number;
        QVERIFY(!jsonText(generator));
        QVERIFY(!jsonText(QList<std::shared_ptr<VoucherGenerator>>{std::make_shared<VoucherGenerator>(generator)}));
        // Very large but finite, so it must still be written; the limit is being finite, not size.
        generator.maxValue = 1e300;
        QVERIFY(jsonText(generator));
    }

    void textBodyIsTheUtf8OfTheWholeText()
    {
        HttpRequest request;
        request.method = "POST";
        request.setHeader("Content-Type", "text/xml");
        // The accented letter takes two bytes in UTF-8, so a body cut to the number of characters
        // would lose its end.
        const QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<a>Niccolò &amp; \"b\"</a>");
        TextBodyEncoding(text).encode(request);
        QCOMPARE(request.body, std::optional<QByteArray>(text.toUtf8()));
        QVERIFY(!request.body->startsWith("\xEF\xBB\xBF"));
        // Encoding must neither add a header nor repeat the Content-Type set above.
        QCOMPARE(request.headers.size(), 1);
        QCOMPARE(request.method, QByteArray("POST"));
    }
};

BREVAN_TEST(JsonBodyTests)
#include "JsonBodyTests.moc"
