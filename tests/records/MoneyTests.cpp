// Money in whole cents: made from outside amounts (odd cents, halves, NaN, infinities, the
// range's ends and beyond), added and multiplied up to the limits, shared, held and spread;
// whole counts summed at the 64-bit limits. The expected cents are written out here.
#include "TestRegistry.h"

#include "records/Money.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
using CentsList = QList<qint64>;

// The top of the range in cents, 9999999999999.99 as an amount; the rows use its negative as the
// bottom. Cents of this size, at most fifteen digits, are held exactly by a double.
constexpr qint64 maxCents = 999'999'999'999'999;

// Folds an optional into one text, so a single column can expect either a count of cents or a
// refusal; "none" can't be mistaken for a number.
QString describeMoney(const std::optional<Money>& money)
{
    return money ? QString::number(money->cents()) : QStringLiteral("none");
}

QList<Money> moneyListOf(const CentsList& cents)
{
    QList<Money> list;
    for (const qint64 value : cents)
        list << Money::fromCents(value);
    return list;
}

// Turns results back into plain integers, so a whole spread is compared with its expected list in
// one step.
CentsList centsListOf(const QList<Money>& list)
{
    CentsList cents;
    for (const Money money : list)
        cents << money.cents();
    return cents;
}
}

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// once for every row. Because the Q_OBJECT class stands in a .cpp file, the .moc include at the
// end is needed for its meta-object code.
class MoneyTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows that expect "none" carry 0.0 in the back column only as filler: the test returns before
    // it reads it.
    void amountsFromOutside_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("cents"); // "none": refused
        QTest::addColumn<double>("back");   // the amount the cents stand for
        QTest::newRow("one cent") << 0.01 << "1" << 0.01;
        QTest::newRow("half a cent rounds away from 0") << 0.005 << "1" << 0.01;
        QTest::newRow("ten and half a cent") << 10.005 << "1001" << 10.01;
        // The nearest double to 1.265 lies slightly below it, so rounding the binary value would
        // give 126 cents. The row expects the half that the decimal digits show, hence 127.
        QTest::newRow("the decimal value, not the binary one") << 1.265 << "127" << 1.27;
        QTest::newRow("a product rounds on its decimal value") << 0.22 * 5.75 << "127" << 1.27;
        QTest::newRow("less than half a cent is nothing") << 0.004 << "0" << 0.0;
        QTest::newRow("a sum's binary leftover goes") << 0.1 + 0.2 << "30" << 0.3;
        QTest::newRow("negative half a cent") << -0.005 << "-1" << -0.01;
        QTest::newRow("negative") << -10.005 << "-1001" << -10.01;
        QTest::newRow("the range's top") << 9999999999999.99 << "999999999999999" << 9999999999999.99;
        QTest::newRow("the range's bottom") << -9999999999999.99 << "-999999999999999" << -9999999999999.99;
        // 1e13 is 10^15 cents, one more than maxCents, so the first whole cent outside the range
        // is already refused.
        QTest::newRow("just beyond the range") << 1e13 << "none" << 0.0;
        // This amount is still below 1e13, but it rounds to 10^15 cents. The range therefore has
        // to hold for the rounded cents, not just for the incoming amount.
        QTest::newRow("rounding beyond the range") << 9999999999999.996 << "none" << 0.0;
        // A double can't hold this literal and takes 2^63 instead, which doesn't fit a qint64.
        // Converting such a value to an integer is undefined in C++, so the refusal has to come
        // before any conversion.
        QTest::newRow("at the 64-bit limit") << 9223372036854775807.0 << "none" << 0.0;
        QTest::newRow("1e300") << 1e300 << "none" << 0.0;
        QTest::newRow("-1e300") << -1e300 << "none" << 0.0;
        // Every ordered comparison with NaN is false, so a check that only asks whether the amount
        // is beyond a limit would let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "none" << 0.0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "none" << 0.0;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "none" << 0.0;
    }
    void amountsFromOutside()
    {
        QFETCH(double, amount);
        QFETCH(QString, cents);
        QFETCH(double, back);
        const std::optional<Money> money = Money::fromAmount(amount);
        QCOMPARE(describeMoney(money), cents);
        // The fallback must come back exactly when fromAmount refuses. No row expects -7 cents, so
        // a fallback returned for a good amount would show up.
        QCOMPARE(Money::fromAmountOr(amount, Money::fromCents(-7)).cents(), money ? money->cents() : -7);
        if (!money)
            return;
        // QCOMPARE allows doubles a small relative difference; the comparison of cents that
        // follows is exact.
        QCOMPARE(money->amount(), back);
        // No sub-cent digit: the amount reads back as the same cents.
        QCOMPARE(describeMoney(Money::fromAmount(money->amount())), cents);
    }

    void rowValuesRoundOnce_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("cents");
        QTest::newRow("three at 10.00") << 10.0 << 3.0 << "3000";
        // 3.335 × 3 is 10.005, which rounds to 1001 cents. Rounding the price first would give
        // 3.34 × 3 = 10.02, one cent too many.
        QTest::newRow("three at 3.335, rounded once") << 3.335 << 3.0 << "1001";
        // 12.345 × 2 is 24.69 with no rounding needed, while a price rounded first to 12.35 would
        // make 24.70.
        QTest::newRow("two at 12.345") << 12.345 << 2.0 << "2469";
        QTest::newRow("a negative quantity") << 10.0 << -1.0 << "-1000";
        QTest::newRow("a price that is not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << "none";
        QTest::newRow("an infinite quantity") << 1.0 << std::numeric_limits<double>::infinity() << "none";
        // Each factor fits the range by itself; only the product, 1e14, leaves it, so checking the
        // factors alone wouldn't be enough.
        QTest::newRow("a product beyond the range") << 1e10 << 1e4 << "none";
    }
    void rowValuesRoundOnce()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(QString, cents);
        QCOMPARE(describeMoney(Money::fromProduct(price, quantity)), cents);
    }

    // Unlike amounts from outside, which are refused beyond the range, results of arithmetic stop
    // at the nearer end of it.
    void arithmeticStopsAtTheLimits_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("result");
        QTest::newRow("a sum") << qint64(1001) << "+" << qint64(999) << qint64(2000);
        QTest::newRow("a sum past the top stops there") << maxCents << "+" << qint64(1) << maxCents;
        QTest::newRow("a difference past the bottom stops there") << -maxCents << "-" << qint64(1) << -maxCents;
        QTest::newRow("a difference below 0") << qint64(1000) << "-" << qint64(1500) << qint64(-500);
        QTest::newRow("three pieces") << qint64(333) << "x" << qint64(3) << qint64(999);
        // Twice the top still fits 64 bits, so here it is the money range that stops the result
        // and not the integer type.
        QTest::newRow("twice the top") << maxCents << "x" << qint64(2) << maxCents;
        QTest::newRow("the top times minus three") << maxCents << "x" << qint64(-3) << -maxCents;
        // 2 × (2^63 - 1) overflows a qint64, so the limit has to be recognised without relying on
        // a plain 64-bit product.
        QTest::newRow("a count at the 64-bit limit") << qint64(2) << "x" << std::numeric_limits<qint64>::max() << maxCents;
        QTest::newRow("negative by the 64-bit limit")
            << qint64(-2) << "x" << std::numeric_limits<qint64>::max() << -maxCents;
        // Adding 0 can't move the value, so this row and the next show only that cents made
        // outside the range end up at its ends.
        QTest::newRow("cents beyond the range are held to it")
            << std::numeric_limits<qint64>::max() << "+" << qint64(0) << maxCents;
        QTest::newRow("cents below the range are held to it")
            << std::numeric_limits<qint64>::min() << "+" << qint64(0) << -maxCents;
    }
    void arithmeticStopsAtTheLimits()
    {
        QFETCH(qint64, a);
        QFETCH(QString, operation);
        QFETCH(qint64, b);
        QFETCH(qint64, result);
        const Money left = Money::fromCents(a);
        Money outcome;
        // For "x" the count goes in as the bare integer b. Made into Money it would be held to the
        // range first, and the rows at the 64-bit limit would no longer test a huge count.
        if (operation == QLatin1String("+"))
            outcome = left + Money::fromCents(b);
        else if (operation == QLatin1String("-"))
            outcome = left - Money::fromCents(b);
        else
            outcome = left.times(b);
        QCOMPARE(outcome.cents(), result);
        // The range is symmetric, so a result and its negative are both valid and cancel to 0,
        // even at the ends. Negating is free of overflow because each expected result lies within
        // ±maxCents.
        QCOMPARE(sumOf({Money::fromCents(result), Money::fromCents(-result)}).cents(), qint64(0));
    }

    // A share is total × part / whole, rounded to a whole cent with halves away from 0: 1001 ×
    // 5000 / 10000 is 500.5 and gives 501.
    void sharesAndHolds_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("part");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<qint64>("share");
        QTest::newRow("a third of 10.00") << qint64(1000) << qint64(1000) << qint64(3000) << qint64(333);
        QTest::newRow("two thirds of 10.00") << qint64(1000) << qint64(2000) << qint64(3000) << qint64(667);
        QTest::newRow("a half cent rounds away from 0") << qint64(1001) << qint64(5000) << qint64(10000) << qint64(501);
        QTest::newRow("negative, away from 0") << qint64(-1001) << qint64(5000) << qint64(10000) << qint64(-501);
        QTest::newRow("a part of nothing") << qint64(1000) << qint64(0) << qint64(3000) << qint64(0);
        // A whole of 0 would mean dividing by zero; the expected answer is a share of 0.
        QTest::newRow("a whole of nothing shares nothing") << qint64(1000) << qint64(1000) << qint64(0) << qint64(0);
        // The product here is about 10^30, far beyond 64 bits, and dividing by 1 doesn't shrink
        // it. The step in between needs more room than a qint64, and the result is then held to
        // the top.
        QTest::newRow("the top's share stays in the range") << maxCents << maxCents << qint64(1) << maxCents;
    }
    void sharesAndHolds()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, part);
        QFETCH(qint64, whole);
        QFETCH(qint64, share);
        QCOMPARE(Money::share(Money::fromCents(total), Money::fromCents(part), Money::fromCents(whole)).cents(), share);
    }

    void clampsToZeroAndACeiling_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<qint64>("held");
        QTest::newRow("within") << qint64(200) << qint64(300) << qint64(200);
        QTest::newRow("above the ceiling") << qint64(1500) << qint64(1000) << qint64(1000);
        QTest::newRow("below 0") << qint64(-5) << qint64(1000) << qint64(0);
        // The floor of 0 wins over the ceiling: 500 held to -500 and then raised to 0 gives 0.
        // std::clamp can't be used directly here, since it requires the lower bound not to exceed
        // the upper.
        QTest::newRow("a ceiling below 0 holds to 0") << qint64(500) << qint64(-500) << qint64(0);
    }
    void clampsToZeroAndACeiling()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, ceiling);
        QFETCH(qint64, held);
        QCOMPARE(Money::fromCents(value).clampedTo(Money::fromCents(ceiling)).cents(), held);
    }

    void spreads_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<CentsList>("weights");
        QTest::addColumn<CentsList>("caps");
        QTest::addColumn<CentsList>("shares");
        QTest::newRow("60/20/20: the largest takes what is left")
            << qint64(1000) << CentsList{6000, 2000, 2000} << CentsList{6000, 2000, 2000} << CentsList{600, 200, 200};
        // The second and third get 333.33 rounded to 333 each; the first takes 1000 - 666 = 334,
        // so no cent is lost to rounding.
        QTest::newRow("three ways: the earliest of equals is the largest")
            << qint64(1000) << CentsList{1000, 1000, 1000} << CentsList{1000, 1000, 1000} << CentsList{334, 333, 333};
        QTest::newRow("10.005 rounds to 10.01 first")
            << qint64(1001) << CentsList{6000, 2000, 2000} << CentsList{6000, 2000, 2000} << CentsList{601, 200, 200};
        // The second is due 200 but stops at 100, the third gets 200, and the largest takes the
        // remaining 700, which its cap allows.
        QTest::newRow("a share held to its cap")
            << qint64(1000) << CentsList{6000, 2000, 2000} << CentsList{6000, 100, 2000} << CentsList{700, 100, 200};
        // The first is due 600 and stops at 300. The other 300 is split evenly between the two
        // equal weights, 200 + 150 each.
        QTest::newRow("the largest held to its cap, what it cannot hold spread again")
            << qint64(1000) << CentsList{6000, 2000, 2000} << CentsList{300, 2000, 2000} << CentsList{300, 350, 350};
        QTest::newRow("spread again by the weights of those with room")
            << qint64(3000) << CentsList{6000, 2000, 2000} << CentsList{1000, 2000, 2000} << CentsList{1000, 1000, 1000};
        // After the first round the parts hold 100, 300 and 100, with 500 left. The second round
        // offers 375 and 125, but the second part has room for only 100, so the remaining 275 goes
        // to the third: 100 + 125 + 275 = 500.
        QTest::newRow("a second round fills a part: the third takes the rest")
            << qint64(1000) << CentsList{6000, 3000, 1000} << CentsList{100, 400, 2000} << CentsList{100, 400, 500};
        QTest::newRow("beyond every cap: only the excess stays unplaced")
            << qint64(1000) << CentsList{6000, 2000, 2000} << CentsList{300, 100, 200} << CentsList{300, 100, 200};
        QTest::newRow("a cap below 0 takes nothing")
            << qint64(1000) << CentsList{6000, 2000, 2000} << CentsList{6000, -500, 2000} << CentsList{800, 0, 200};
        QTest::newRow("a largest at 0 takes nothing, the other takes it all")
            << qint64(1000) << CentsList{6000, 4000} << CentsList{0, 4000} << CentsList{0, 1000};
        // With no weight to divide by, the parts are filled in list order: 400 up to the first
        // cap, then 600.
        QTest::newRow("weights of nothing: the first up to its cap, the next the rest")
            << qint64(1000) << CentsList{0, 0} << CentsList{400, 900} << CentsList{400, 600};
        // The negative weight counts as 0. Included in the sum of weights it would make 6000 /
        // 4000 of the amount, 1500, for the first part.
        QTest::newRow("a negative weight shares nothing")
            << qint64(1000) << CentsList{6000, -2000} << CentsList{6000, 2000} << CentsList{1000, 0};
        // Each part is due half a cent, which rounds to 1. The parts after the first take one cent
        // each until the 5 are used up, so the first is left with 0 and the last four get nothing.
        QTest::newRow("halves never give more than the amount")
            << qint64(5) << CentsList{100, 100, 100, 100, 100, 100, 100, 100, 100, 100}
            << CentsList{100, 100, 100, 100, 100, 100, 100, 100, 100, 100} << CentsList{0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
        QTest::newRow("an amount of nothing") << qint64(0) << CentsList{6000, 2000} << CentsList{6000, 2000} << CentsList{0, 0};
        QTest::newRow("a negative amount spreads nothing")
            << qint64(-1000) << CentsList{6000, 2000} << CentsList{6000, 2000} << CentsList{0, 0};
        QTest::newRow("no parts") << qint64(1000) << CentsList{} << CentsList{} << CentsList{};
    }
    void spreads()
    {
        QFETCH(qint64, amount);
        QFETCH(CentsList, weights);
        QFETCH(CentsList, caps);
        QFETCH(CentsList, shares);
        const QList<Money> given = spreadOver(Money::fromCents(amount), moneyListOf(weights), moneyListOf(caps));
        QCOMPARE(centsListOf(given), shares);
        // These checks hold for every row, whatever its expected list: no share is negative or
        // above its cap, and together they don't exceed the amount. Equality isn't asked for,
        // because caps can leave a part unplaced.
        qint64 total = 0;
        for (qsizetype i = 0; i < given.size(); ++i) {
            QVERIFY(given.at(i).cents() >= 0);
            // A cap below 0 counts as 0, so the bound is raised to 0 before comparing.
            QVERIFY(given.at(i).cents() <= std::max<qint64>(0, caps.at(i)));
            total += given.at(i).cents();
        }
        QVERIFY(total <= std::max<qint64>(0, amount));
    }

    // Counts stop at the ends of qint64 itself, not at maxCents. Signed overflow is undefined in
    // C++, so a plain a + b or a - b can't serve where a row crosses an end.
    void wholeCountsStopAtTheLimits_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("difference");
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        constexpr qint64 bottom = std::numeric_limits<qint64>::min();
        QTest::newRow("small") << qint64(3) << qint64(4) << qint64(7) << qint64(-1);
        QTest::newRow("the top and four") << top << qint64(4) << top << qint64(9223372036854775803);
        // Only the sum crosses the end here; the difference, bottom + 1, is representable and must
        // come out exact. Each of the four rows at the limits pairs one stopped result with one
        // exact result.
        QTest::newRow("the bottom and minus one") << bottom << qint64(-1) << bottom << qint64(-9223372036854775807);
        QTest::newRow("the bottom less one") << bottom << qint64(1) << qint64(-9223372036854775807) << bottom;
        QTest::newRow("the top less minus one") << top << qint64(-1) << qint64(9223372036854775806) << top;
    }
    void wholeCountsStopAtTheLimits()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QFETCH(qint64, difference);
        QCOMPARE(saturatingSum(a, b), sum);
        QCOMPARE(saturatingDifference(a, b), difference);
    }
};

BREVAN_TEST(MoneyTests)
#include "MoneyTests.moc"
