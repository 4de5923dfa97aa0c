/*
 * Checks how doubles are rounded and written as text, with the decimal digits of a number deciding
 * a half and not its binary value. Most tests run over rows of input and expected result, where
 * "none" stands for a number that has no text. The VAT test instead works out its expectations in
 * whole cents with integer arithmetic and compares them with VatDetail over a long run of amounts.
 * The last test repeats some of the writing under other locales, where the output must keep plain
 * digits and signs.
 */
#include "DeviceLocale.h"
#include "TestRegistry.h"

#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/PrescriptionTexts.h"
#include "records/SalesDocumentRecords.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity_ = std::numeric_limits<double>::infinity();

QString describe(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("none");
}

// The exact rounding of n / d to a whole number, halves away from zero, for n, d > 0.
qint64 roundedQuotient(qint64 n, qint64 d)
{
    // Adds one half before dividing, in integers only: 5 / 2 becomes (10 + 2) / 4 = 3. Integer
    // division cuts toward zero, which is rounding down only while n and d are positive.
    return (2 * n + d) / (2 * d);
}
}

class NumberTextTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decimalTextIsShortestWithAPointAndNeverAnExponent_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text"); // "none": no text
        QTest::newRow("a whole number gets .0") << 10.0 << "10.0";
        QTest::newRow("cents") << 12.35 << "12.35";
        QTest::newRow("a sum keeps every digit") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -3.0 << "-3.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The sign of a negative zero is dropped, so the text is the same for both zeros.
        QTest::newRow("negative zero") << -0.0 << "0.0";
        QTest::newRow("a hundred thousand") << 1e5 << "100000.0";
        QTest::newRow("a million") << 1e6 << "1000000.0";
        QTest::newRow("ten to the sixteenth") << 1e16 << "10000000000000000.0";
        // The double nearest to 10^23 is slightly below it, and its exact digits would begin with
        // a row of nines. The shortest digits that read back as the same double are a 1 followed
        // by zeros.
        QTest::newRow("ten to the twenty-third, shortest digits") << 1e23 << "100000000000000000000000.0";
        QTest::newRow("a ten-thousandth") << 0.0001 << "0.0001";
        QTest::newRow("small with digits") << -1.25e-7 << "-0.000000125";
        QTest::newRow("not a number") << notANumber << "none";
        QTest::newRow("infinity") << infinity_ << "none";
        QTest::newRow("minus infinity") << -infinity_ << "none";
    }
    void decimalTextIsShortestWithAPointAndNeverAnExponent()
    {
        QFETCH(double, number);
        QFETCH(QString, text);
        const auto written = decimalText(number);
        QCOMPARE(describe(written), text);
        // Reads the text back to show that no digit was lost. The two zeros compare equal, so the
        // dropped sign of -0.0 passes.
        if (written)
            QCOMPARE(written->toDouble(), number);
    }

    void roundingWorksOnTheDecimalValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("rounded");
        QTest::newRow("1.265 is a half") << 1.265 << 2 << 1.27;
        QTest::newRow("1.005 is a half") << 1.005 << 2 << 1.01;
        // The double for 2.675 is slightly below the half, so rounding its binary value would give
        // 2.67.
        QTest::newRow("2.675 is a half") << 2.675 << 2 << 2.68;
        QTest::newRow("a product that is a half") << 0.22 * 5.75 << 2 << 1.27;
        QTest::newRow("negative halves go away from zero") << -0.125 << 2 << -0.13;
        // Rounding happens in one step: going by way of three places would turn 1.0049 into 1.005
        // and then into 1.01.
        QTest::newRow("below a half") << 1.0049 << 2 << 1.0;
        QTest::newRow("three places") << 0.0005 << 3 << 0.001;
        QTest::newRow("no places") << 2.5 << 0 << 3.0;
        // Twelve digits before the point and three after it make fifteen, the most that a double
        // is sure to keep, so the final 5 still counts as a half.
        QTest::newRow("a half below 10^12 still within the digits") << 123456789012.345 << 2 << 123456789012.35;
        QTest::newRow("cents just below 10^13") << 9999999999999.75 << 2 << 9999999999999.75;
        // Fourteen digits before the point and two after it would make sixteen, more than a double
        // reliably carries, so the value is expected back unchanged and not as .13.
        QTest::newRow("from 10^13 on nothing to round") << 10000000000000.125 << 2 << 10000000000000.125;
        QTest::newRow("beyond fifteen digits nothing to round") << 1e17 + 64 << 2 << 1e17 + 64;
        QTest::newRow("not a number stays") << notANumber << 2 << notANumber;
    }
    void roundingWorksOnTheDecimalValue()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(double, rounded);
        // NaN is unequal to itself under ==, so a NaN expectation is checked with isnan.
        if (std::isnan(rounded))
            QVERIFY(std::isnan(roundHalfAwayFromZero(value, digits)));
        else
            QCOMPARE(roundHalfAwayFromZero(value, digits), rounded);
    }

    void roundingToZeroGivesPositiveZero()
    {
        // 0.0 == -0.0 is true, so only the sign bit tells whether the minus was removed.
        QVERIFY(!std::signbit(roundToCents(-0.001)));
        QVERIFY(!std::signbit(roundToCents(-0.0)));
        // The sign follows the rounded value: -0.004 becomes 0 and loses its minus, while -0.005
        // is a half, goes to -0.01 and keeps it.
        QCOMPARE(fixedDecimalText(-0.004, 2), QStringLiteral("0.00"));
        QCOMPARE(fixedDecimalText(-0.005, 2), QStringLiteral("-0.01"));
    }

    void fixedDecimalTextWritesExactlyTheDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zero") << 1234.5 << 2 << "1234.50";
        QTest::newRow("a carry through nines") << 9.995 << 2 << "10.00";
        QTest::newRow("a half") << 0.125 << 2 << "0.13";
        QTest::newRow("no places") << 2.5 << 0 << "3";
        // 10^20 is beyond the range of a 64-bit integer, so the digits can't be made by way of
        // one.
        QTest::newRow("large, no exponent") << 1e20 << 2 << "100000000000000000000.00";
        QTest::newRow("small") << 0.000001 << 2 << "0.00";
        QTest::newRow("not a number") << notANumber << 2 << "none";
        QTest::newRow("infinity") << -infinity_ << 2 << "none";
    }
    void fixedDecimalTextWritesExactlyTheDigits()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(describe(fixedDecimalText(value, digits)), text);
    }

    // Every net amount from 0.01 to 500.00: the VAT it holds is what exact decimal arithmetic
    // gives, round(rate × round(net / (1 + rate))), both roundings halves away from zero.
    void vatMatchesExactDecimalArithmetic_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("22 %") << 22;
        QTest::newRow("10 %") << 10;
        QTest::newRow("4 %") << 4;
    }
    void vatMatchesExactDecimalArithmetic()
    {
        QFETCH(int, percent);
        QStringList wrong;
        for (qint64 cents = 1; cents <= 50000; ++cents) {
            // Dividing by 1 + rate is done as cents × 100 / (100 + percent), so no fraction
            // enters. At 22 %, 100 cents give 10000 / 122, rounded to 82, and then 22 × 82 / 100 =
            // 18.04, rounded to 18 cents of VAT.
            const qint64 base = roundedQuotient(100 * cents, 100 + percent);
            const qint64 vat = roundedQuotient(percent * base, 100);
            VatDetail detail;
            detail.vatRate = percent / 100.0;
            detail.totalNetValueVatIncluded = cents / 100.0;
            // The comparison is exact: vatAmount must return the very double that the whole cents
            // divided by 100.0 give. Misses are collected, so a failure reports how many there are
            // and shows the first.
            if (detail.vatAmount() != vat / 100.0)
                wrong.append(QStringLiteral("%1: %2 for %3").arg(cents / 100.0).arg(detail.vatAmount()).arg(vat / 100.0));
        }
        // value(0) gives an empty string for an empty list where at(0) would be out of range, so
        // the message can be built even when nothing is wrong.
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 nets, first %2").arg(wrong.size()).arg(wrong.value(0))));
    }

    void machineTextsAreAsciiWhateverTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Swedish minus sign") << "sv_SE";
        QTest::newRow("Arabic digits") << "ar_EG";
        QTest::newRow("Bengali digits") << "bn_BD";
        QTest::newRow("Persian digits") << "fa_IR";
    }
    void machineTextsAreAsciiWhateverTheLocale()
    {
        QFETCH(QString, locale);
        // A named object lives until the slot ends, so it spans all the checks below; a temporary
        // would be gone after its own statement.
        testing_support::DeviceLocale device(locale);
        QCOMPARE(decimalText(-1234.5), QStringLiteral("-1234.5"));
        QCOMPARE(fixedDecimalText(-1234.5, 2), QStringLiteral("-1234.50"));
        QCOMPARE(formatPlainAmount(-1234.5), QStringLiteral("-1234.50"));
        // The expected text is -1234, not the -1235 that rounding halves away from zero would
        // give.
        QCOMPARE(formatWholeNumber(-1234.5), QStringLiteral("-1234"));

        // Starts empty, so a call that wrote nothing would fail the comparison. The addition is
        // the second sphere less the first, 1.25 - (-1.00) = 2.25, written without the plus sign
        // its input carries.
        std::optional<QString> addition;
        additionFromSpheres(QStringLiteral("-1.00"), QStringLiteral("+1.25"), addition);
        QCOMPARE(addition, QStringLiteral("2.25"));
        std::optional<QString> sphere;
        // The way back adds: 1.50 + (-2.00) = -0.50, which also needs a plain minus sign in the
        // text.
        sphereFromAddition(QStringLiteral("1.50"), QStringLiteral("-2.00"), sphere);
        QCOMPARE(sphere, QStringLiteral("-0.50"));
    }
};

BREVAN_TEST(NumberTextTests)
#include "NumberTextTests.moc"
