/*
 * Feeds lists of shared records to orderByNumericKey and compares the order of their keys with the
 * expected one. Keys that do not read as a number come first in their given order, then the
 * numbers ascending, with equal numbers left in their given order. The text "<null>" stands for an
 * absent key on the way in and on the way out, so a table row can be written with plain strings.
 */
#include "TestRegistry.h"

#include "backoffice/NumericOrdering.h"

#include <QTest>

namespace {
struct Code
{
    std::optional<QString> key;
};

QStringList keysOf(const QList<std::shared_ptr<Code>>& list)
{
    QStringList keys;
    for (const auto& entry : list)
        keys << entry->key.value_or(QStringLiteral("<null>"));
    return keys;
}
}

class NumericOrderingTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ordersOthersFirstThenNumbersStably_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("ordered");
        const int whole = int(NumericKeyKind::WholeNumber);
        const int decimal = int(NumericKeyKind::DecimalNumber);

        // 9 and 09 are equal as numbers and stay as given; sorting as text would have put 10
        // before 9.
        QTest::newRow("sizes") << whole << QStringList{"M", "10", "9", "", "09"}
                               << QStringList{"M", "", "9", "09", "10"};
        QTest::newRow("signs, blanks and fractions are not whole numbers")
            << whole << QStringList{"+2", "-1", " 3", "4 ", "1.5", "5"}
            << QStringList{" 3", "4 ", "1.5", "-1", "+2", "5"};
        // 9007199254740993 is 2^53 + 1, which a double rounds to 2^53. Compared as doubles the two
        // would be equal and stay in the given, wrong order.
        QTest::newRow("whole numbers past double precision keep their order")
            << whole << QStringList{"9007199254740993", "9007199254740992"}
            << QStringList{"9007199254740992", "9007199254740993"};
        QTest::newRow("null keys join the other group") << whole << QStringList{"2", "<null>", "1"}
                                                       << QStringList{"<null>", "1", "2"};
        // A decimal comma or a leading blank keeps a key out of the numbers, while 1e1 reads as 10
        // and 0x10 as 16.
        QTest::newRow("clinical parameters")
            << decimal << QStringList{"+0.25", "-0.25", "0", "1e1", "0x10", "1,5", " 1", "abc", "-"}
            << QStringList{"1,5", " 1", "abc", "-", "-0.25", "0", "+0.25", "1e1", "0x10"};
        QTest::newRow("infinity and not-a-number forms") << decimal << QStringList{"nan", "inf", "-INFINITY", "7"}
                                                        << QStringList{"-INFINITY", "7", "inf", "nan"};
        QTest::newRow("two signs or trailing text do not read") << decimal << QStringList{"+-1", "1x", "2"}
                                                               << QStringList{"+-1", "1x", "2"};
    }
    void ordersOthersFirstThenNumbersStably()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, ordered);
        QList<std::shared_ptr<Code>> list;
        for (const QString& key : keys)
            list << std::make_shared<Code>(Code{key == "<null>" ? std::nullopt : std::optional<QString>(key)});
        QCOMPARE(keysOf(orderByNumericKey(list, &Code::key, NumericKeyKind(kind))), ordered);
    }

    void equalNumbersKeepTheirOrder()
    {
        QList<std::shared_ptr<Code>> list;
        // Two groups of equals are interleaved: 1.0 and 1, then 2, 2.00 and 02.
        for (const char* key : {"2", "1.0", "2.00", "1", "02"})
            list << std::make_shared<Code>(Code{QString(key)});
        const auto ordered = orderByNumericKey(list, &Code::key, NumericKeyKind::DecimalNumber);
        QCOMPARE(keysOf(ordered), (QStringList{"1.0", "1", "2", "2.00", "02"}));
    }
};

BREVAN_TEST(NumericOrderingTests)
#include "NumericOrderingTests.moc"
