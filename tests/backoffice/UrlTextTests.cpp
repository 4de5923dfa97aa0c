/*
 * Checks how text becomes part of a request address, without any network. The first table runs the
 * same text through three encoders of growing strictness. The later ones chain pieces onto a
 * UrlText builder, which escapes or checks each piece by its kind and remembers whether one was
 * refused. The encoded address is compared only while the builder is valid, so callers are
 * expected to ask isValid() before they use encoded().
 */
#include "TestRegistry.h"

#include "backoffice/UrlText.h"

#include <QTest>

#include <limits>

class UrlTextTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodesEachKindOfFragment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("urlQuery");
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QByteArray>("alphanumeric");

        QTest::newRow("letters and digits stay") << "Abc09" << QByteArray("Abc09") << QByteArray("Abc09")
                                                << QByteArray("Abc09");
        QTest::newRow("space, hash and percent are escaped everywhere")
            << "a b#c%" << QByteArray("a%20b%23c%25") << QByteArray("a%20b%23c%25") << QByteArray("a%20b%23c%25");
        // In a query, & and = separate parameters and + is often read as a space. The template
        // needs them as they are, whereas a value must send them as %26, %3D and %2B.
        QTest::newRow("parameter characters stay only in the template")
            << "&=+" << QByteArray("&=+") << QByteArray("%26%3D%2B") << QByteArray("%26%3D%2B");
        QTest::newRow("quotes and OData punctuation stay outside the password")
            << "'(),$:@/?" << QByteArray("'(),$:@/?") << QByteArray("'(),$:@/?")
            << QByteArray("%27%28%29%2C%24%3A%40%2F%3F");
        // The letter ò is U+00F2, which is the two bytes C3 B2 in UTF-8, hence two escapes for one
        // letter.
        QTest::newRow("non-ASCII letters become their UTF-8 escapes")
            << QStringLiteral("Niccolò") << QByteArray("Niccol%C3%B2") << QByteArray("Niccol%C3%B2")
            << QByteArray("Niccol%C3%B2");
        QTest::newRow("characters a URL cannot hold") << "\"<>[]{}|\\^`" << QByteArray("%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60")
                                                    << QByteArray("%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60")
                                                    << QByteArray("%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60");
    }
    void encodesEachKindOfFragment()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, urlQuery);
        QFETCH(QByteArray, component);
        QFETCH(QByteArray, alphanumeric);
        QCOMPARE(UrlText::encodeUrlQuery(text), urlQuery);
        QCOMPARE(UrlText::encodeQueryComponent(text), component);
        QCOMPARE(UrlText::encodeAlphanumeric(text), alphanumeric);
    }

    // Both rows put the same hostile-looking values into one template. The encodings differ only
    // in the fixed text: WholeUrl turns its spaces into %20, AsBuilt leaves them.
    void valuesCannotAddParametersInEitherEncoding_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("whole URL") << int(UrlText::Encoding::WholeUrl)
                                   << QByteArray("Stores?$filter=Code%20eq%20'x''%26$top%3D1%23'&Name=a%2Bb");
        QTest::newRow("as built") << int(UrlText::Encoding::AsBuilt)
                                  << QByteArray("Stores?$filter=Code eq 'x''%26$top%3D1%23'&Name=a%2Bb");
    }
    void valuesCannotAddParametersInEitherEncoding()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, expected);
        UrlText url{UrlText::Encoding(encoding)};
        // The literal x'&$top=1# has its quote doubled, which keeps it inside the OData string,
        // and then & = # escaped, giving x''%26$top%3D1%23. The value a+b becomes a%2Bb.
        url.fixed(u"Stores?$filter=Code eq '").literal(u"x'&$top=1#").fixed(u"'&Name=").value(u"a+b");
        QVERIFY(url.isValid());
        QCOMPARE(url.encoded(), expected);
    }

    void identifierPositionsCheckTheirForm_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("expected");
        const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        // A number is checked but not rewritten: the sign and the leading zero of +012 reach the
        // address.
        QTest::newRow("whole number and GUID go in as given")
            << "+012" << id << true << QByteArray("StoreId eq +012 and Id eq guid'0f8fad5b-d9cb-469f-a165-70867728950e'");
        QTest::newRow("a number with a clause after it") << "1 or 1 eq 1" << id << false << QByteArray();
        // Twenty nines exceed even the unsigned 64-bit maximum, 18446744073709551615, so digits
        // alone do not make a number valid.
        QTest::newRow("a number beyond 64 bits") << "99999999999999999999" << id << false << QByteArray();
        QTest::newRow("an empty number") << "" << id << false << QByteArray();
        QTest::newRow("a GUID that closes the literal") << "1" << id + "' or 1 eq 1 or '" << false << QByteArray();
        // Braces are refused because the template already supplies the guid'...' wrapping.
        QTest::newRow("a GUID in braces") << "1" << "{" + id + "}" << false << QByteArray();
    }
    void identifierPositionsCheckTheirForm()
    {
        QFETCH(QString, number);
        QFETCH(QString, guid);
        QFETCH(bool, valid);
        QFETCH(QByteArray, expected);
        UrlText url(UrlText::Encoding::AsBuilt);
        // One refused piece makes the whole address invalid, even when good pieces follow it: in
        // the row "1 or 1 eq 1" the GUID is fine.
        url.fixed(u"StoreId eq ").wholeNumber(number).fixed(u" and Id eq guid'").guid(guid).fixed(u"'");
        QCOMPARE(url.isValid(), valid);
        if (valid)
            QCOMPARE(url.encoded(), expected);
    }

    // QUuid writes lower-case digits within braces; guidText gives upper case without braces. The
    // guid() position above keeps the case it is given.
    void guidsAreSentUpperCase()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        QCOMPARE(UrlText::guidText(id), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    }

    void decimalPositionsTakeFiniteNumbersOnly_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("expected"); // empty: the address is invalid
        QTest::newRow("a whole amount keeps a point") << 10.0 << QByteArray("Amount=10.0m");
        // QString::number with its default format would write 1e+06 here.
        QTest::newRow("no exponent for large amounts") << 1e6 << QByteArray("Amount=1000000.0m");
        QTest::newRow("no exponent for small ones") << 0.0001 << QByteArray("Amount=0.0001m");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << QByteArray();
    }
    void decimalPositionsTakeFiniteNumbersOnly()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, expected);
        UrlText url;
        url.fixed(u"Amount=").decimal(number).fixed(u"m");
        // An empty expected text marks a number that must make the address invalid.
        QCOMPARE(url.isValid(), !expected.isEmpty());
        if (url.isValid())
            QCOMPARE(url.encoded(), expected);
    }
};

BREVAN_TEST(UrlTextTests)
#include "UrlTextTests.moc"
