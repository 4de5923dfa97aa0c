/*
 * Pins down the texts the formatting functions produce and the typed texts the edit checks accept.
 * A slot ending in _data declares columns and rows, and Qt Test runs the slot of the same name
 * once per row, where QFETCH reads the columns by name and type. Many results depend on
 * process-wide state: device locale, culture provider, clock and language. A test therefore sets
 * what it needs before it calls the function, and cleanup resets the last three after each row.
 */
#include "DeviceLocale.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/Transforms.h"

#include <QLocale>
#include <QTest>

#include <limits>

namespace {
using testing_support::DeviceLocale;

// Builds a date-time in the system's own time zone, since no zone is given. The rows that speak of
// Rome hold only when the tests run in that zone.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}
}

// The class is declared in a .cpp, so its Q_OBJECT code comes from the .moc include at the end of
// the file; without that include it would not link.
class FormattingTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each row, even when a failed comparison has left the test early, so
    // a clock, language or provider set for one row can't reach the next.
    void cleanup()
    {
        setAmountCultureProvider(nullptr);
        Clock::setSource(nullptr);
        Localization::setLanguage(QStringLiteral("en"));
    }

    void amountIsGroupedWithTwoDecimalsInTheCultureOrDeviceLocale_data()
    {
        // An empty culture leaves the format to the device locale. Where both are given, the
        // culture decides: "en" on an Italian device still writes 1,234.50.
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("device");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("italian culture") << "it" << "en_US" << 1234.5 << "1.234,50";
        QTest::newRow("english device, no culture") << "" << "en_US" << 1234.5 << "1,234.50";
        QTest::newRow("italian device, no culture") << "" << "it_IT" << 1234.5 << "1.234,50";
        QTest::newRow("culture wins over device") << "en" << "it_IT" << 1234.5 << "1,234.50";
        QTest::newRow("zero, italian") << "it" << "C" << 0.0 << "0,00";
        QTest::newRow("zero, english") << "" << "en_US" << 0.0 << "0.00";
        QTest::newRow("negative rounded") << "it" << "C" << -1234.567 << "-1.234,57";
        // 0.125 is exact in binary and so a true half: away from zero gives 0,13, where half to
        // even would give 0,12.
        QTest::newRow("a half goes away from zero") << "it" << "C" << 0.125 << "0,13";
        QTest::newRow("negative half") << "it" << "C" << -0.125 << "-0,13";
        // The nearest double to 1.005 lies slightly below it, so rounding the binary value would
        // give 1,00. The expected 1,01 needs the rounding to work on the decimal digits.
        QTest::newRow("a half on the decimal value") << "it" << "C" << 1.005 << "1,01";
        // The sign is judged after rounding: -0.004 becomes zero and must not read -0,00. Negative
        // zero, in the next row, loses its sign too.
        QTest::newRow("rounds to zero without a sign") << "it" << "C" << -0.004 << "0,00";
        QTest::newRow("negative zero") << "en" << "C" << -0.0 << "0.00";
        QTest::newRow("not a number shows nothing") << "en" << "C" << std::numeric_limits<double>::quiet_NaN() << "";
    }
    void amountIsGroupedWithTwoDecimalsInTheCultureOrDeviceLocale()
    {
        QFETCH(QString, culture);
        QFETCH(QString, device);
        QFETCH(double, amount);
        QFETCH(QString, text);
        // The locale has to be in place before the call, because formatAmount falls back on it
        // when the culture is empty.
        DeviceLocale locale(device);
        QCOMPARE(formatAmount(amount, culture), text);
    }

    // What a screen shows of an amount is what the record holds after reading its text.
    void amountTextsRoundAsAmountsAreRead_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"0.015", "1.005", "2.675", "12.345", "-0.125", "1.265", "-0.0049"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void amountTextsRoundAsAmountsAreRead()
    {
        // The same text reaches the formatters by two ways: converted directly to a double, and
        // read through AmountTransform. Both must print alike, so a change of rounding in only one
        // of them, say for 2.675, shows up here.
        QFETCH(QString, text);
        const double typed = text.toDouble();
        const auto read = AmountTransform::read(QJsonValue(text));
        // Reading can yield no value, and dereferencing an empty result is undefined, so the test
        // has to stop here first.
        QVERIFY(read.has_value());
        QCOMPARE(formatPlainAmount(typed), formatPlainAmount(*read));
        QCOMPARE(formatAmount(typed, QStringLiteral("it")), formatAmount(*read, QStringLiteral("it")));
    }

    void amountTakesTheCultureFromTheInstalledProvider()
    {
        DeviceLocale locale(QStringLiteral("en_US"));
        // With no culture argument the provider is asked. None installed means the device format.
        QCOMPARE(formatAmount(1234.5), QStringLiteral("1,234.50"));
        setAmountCultureProvider([] { return QStringLiteral("it"); });
        QCOMPARE(formatAmount(1234.5), QStringLiteral("1.234,50"));
        // A provider that returns an empty text counts as no culture, so the device format comes
        // back.
        setAmountCultureProvider([] { return QString(); });
        QCOMPARE(formatAmount(1234.5), QStringLiteral("1,234.50"));
    }

    void plainAmountHasAPointAndNoGrouping_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zero") << "en_US" << 2.5 << "2.50";
        QTest::newRow("no grouping") << "en_US" << 1234567.891 << "1234567.89";
        QTest::newRow("italian device keeps the point") << "it_IT" << 1234.5 << "1234.50";
        QTest::newRow("negative") << "it_IT" << -0.5 << "-0.50";
        QTest::newRow("a half goes away from zero") << "it_IT" << 0.125 << "0.13";
        // The double for 2.675 lies just under the half; only rounding by its decimal digits gives
        // 2.68 and not 2.67.
        QTest::newRow("2.675 is a half on the decimal value") << "en_US" << 2.675 << "2.68";
        QTest::newRow("rounds to zero without a sign") << "en_US" << -0.001 << "0.00";
        // The Swedish locale writes its own minus character, and the Arabic and Bengali ones have
        // their own digits. The plain text must keep the ASCII hyphen, digits and point on these
        // devices.
        QTest::newRow("Swedish device") << "sv_SE" << -1234.5 << "-1234.50";
        QTest::newRow("Arabic device") << "ar_EG" << -1234.5 << "-1234.50";
        QTest::newRow("Bengali device") << "bn_BD" << 1234.5 << "1234.50";
    }
    void plainAmountHasAPointAndNoGrouping()
    {
        QFETCH(QString, device);
        QFETCH(double, amount);
        QFETCH(QString, text);
        DeviceLocale locale(device);
        QCOMPARE(formatPlainAmount(amount), text);
    }

    void groupedAmountUsesTheDeviceGroupingAndAPoint_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("one, three decimals") << "en_US" << 3 << 1.0 << "1.000";
        QTest::newRow("one, three decimals, italian") << "it_IT" << 3 << 1.0 << "1.000";
        // The two points differ in role: the first is the Italian group separator, the second the
        // decimal mark, which stays a point here. 1234.5 with three decimals is thus 1.234.500.
        QTest::newRow("italian groups with points too") << "it_IT" << 3 << 1234.5 << "1.234.500";
        QTest::newRow("english groups with commas") << "en_US" << 2 << 1234.5 << "1,234.50";
        // Halves go to the even neighbour here, unlike in formatAmount: 1234.5 lies between 1234
        // and 1235 and gives 1,234. In the next row 0.25 gives 0.2 for the same reason.
        QTest::newRow("no decimals, half to even") << "en_US" << 0 << 1234.5 << "1,234";
        QTest::newRow("one decimal, half to even") << "en_US" << 1 << 0.25 << "0.2";
        // A digit count below zero acts as zero: 3.5 is written without decimals and its even
        // neighbour is 4.
        QTest::newRow("negative digit count writes none") << "en_US" << -1 << 3.5 << "4";
    }
    void groupedAmountUsesTheDeviceGroupingAndAPoint()
    {
        QFETCH(QString, device);
        QFETCH(int, digits);
        QFETCH(double, number);
        QFETCH(QString, text);
        DeviceLocale locale(device);
        QCOMPARE(formatGroupedAmount(digits, number), text);
    }

    void wholeNumberRoundsHalfToEvenWithoutSeparators_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        // The first two rows together tell half to even from other rules: 2.5 goes down to 2 and
        // 3.5 goes up to 4.
        QTest::newRow("2.5") << "C" << 2.5 << "2";
        QTest::newRow("3.5") << "C" << 3.5 << "4";
        QTest::newRow("-2.5") << "C" << -2.5 << "-2";
        QTest::newRow("0.5") << "C" << 0.5 << "0";
        QTest::newRow("below the half") << "C" << 2.4999 << "2";
        // Beyond a half the nearer number wins, so .6 goes up to 1234568, and no group separators
        // appear although the locale has them.
        QTest::newRow("no grouping, italian") << "it_IT" << 1234567.6 << "1234568";
        QTest::newRow("no grouping, english") << "en_US" << 1234567.0 << "1234567";
        // -0.4 rounds to zero, which must not be written as -0.
        QTest::newRow("rounds to zero without a sign") << "C" << -0.4 << "0";
        QTest::newRow("ASCII on an Arabic device") << "ar_EG" << -1234.0 << "-1234";
    }
    void wholeNumberRoundsHalfToEvenWithoutSeparators()
    {
        QFETCH(QString, device);
        QFETCH(double, number);
        QFETCH(QString, text);
        DeviceLocale locale(device);
        QCOMPARE(formatWholeNumber(number), text);
    }

    void currencySymbolKnowsThreeCodesExactly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("EUR") << "EUR" << QStringLiteral("\u20AC");
        QTest::newRow("USD") << "USD" << "$";
        QTest::newRow("TRY") << "TRY" << QStringLiteral("\u20BA");
        // A code without a symbol comes back as it is, so the caller still has something to show.
        // The match is case-sensitive, hence "eur" stays as well.
        QTest::newRow("RON unchanged") << "RON" << "RON";
        QTest::newRow("lower case unchanged") << "eur" << "eur";
        QTest::newRow("empty") << "" << "";
    }
    void currencySymbolKnowsThreeCodesExactly()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(currencySymbol(code), symbol);
    }

    void amountTextAllowsAtMostTwoDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << "12" << true;
        QTest::newRow("one decimal") << "12.5" << true;
        QTest::newRow("two decimals") << "12.55" << true;
        QTest::newRow("three decimals") << "12.555" << false;
        // An amount on its way to 12.5 passes through "12.", so refusing this text would block the
        // point key.
        QTest::newRow("point being typed") << "12." << true;
        QTest::newRow("leading point") << ".555" << true;
        QTest::newRow("signs") << "-12.5" << true;
        QTest::newRow("plus and leading point") << "+.5" << true;
        QTest::newRow("comma") << "12,5" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("point alone") << "." << false;
        QTest::newRow("sign alone") << "-" << false;
        QTest::newRow("leading blank") << " 12" << false;
        QTest::newRow("trailing blank") << "12 " << false;
        QTest::newRow("infinity") << "inf" << false;
        QTest::newRow("not a number") << "nan" << false;
        QTest::newRow("exponent") << "1e5" << false;
        QTest::newRow("hexadecimal") << "0x1p3" << false;
        // Each character is a digit, but 400 nines exceed the largest double, about 1.8e308, so
        // the text is refused.
        QTest::newRow("overflows to infinity") << QString(400, u'9') << false;
        // Unicode counts these as digits too, yet only ASCII digits are accepted.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << false;
    }
    void amountTextAllowsAtMostTwoDecimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidAmountText(text), valid);
    }

    void decimalTextNeedsAPointAndAtMostTheDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("valid");
        // The digit count is an upper limit, and trailing zeros count: 1.250 uses all three
        // places, 1.2500 one too many.
        QTest::newRow("three of three") << "1.250" << 3 << true;
        QTest::newRow("four of three") << "1.2500" << 3 << false;
        // Stricter than the amount check, which accepts both 12 and "12.": here a point with at
        // least one digit after it is required.
        QTest::newRow("no point") << "12" << 3 << false;
        QTest::newRow("nothing after the point") << "12." << 3 << false;
        QTest::newRow("negative") << "-1.25" << 2 << true;
        QTest::newRow("exponent") << "1.0e3" << 3 << false;
    }
    void decimalTextNeedsAPointAndAtMostTheDigits()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(bool, valid);
        QCOMPARE(isValidDecimalText(text, digits), valid);
    }

    void amountEditJudgesTheTextFollowedByTheReplacement_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("valid");
        // The replacement is put at the end of the current text, and the result is judged as an
        // amount: "12" and "." give "12.", which is valid.
        QTest::newRow("typing the point") << "12" << "." << true;
        QTest::newRow("second decimal") << "12.5" << "5" << true;
        // 12.55 followed by 5 reads 12.555, which has three decimals.
        QTest::newRow("third decimal") << "12.55" << "5" << false;
        // An empty replacement stands for a deletion. What is judged is then the current text, 12,
        // and not the text left after the deletion.
        QTest::newRow("deletion of a valid text") << "12" << "" << true;
        QTest::newRow("empty result") << "" << "" << false;
        QTest::newRow("exponent typed") << "1" << "e5" << false;
    }
    void amountEditJudgesTheTextFollowedByTheReplacement()
    {
        QFETCH(QString, current);
        QFETCH(QString, replacement);
        QFETCH(bool, valid);
        QCOMPARE(isValidAmountAfterEdit(current, replacement), valid);
    }

    void quantityEditAllowsWholeNumbersOfZeroOrMore_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1 then 0") << "1" << "0" << true;
        // The sign counts only with what follows: +7 is a whole number of zero or more, while "-"
        // and "1" give -1 and fail.
        QTest::newRow("plus sign") << "+" << "7" << true;
        QTest::newRow("empty result") << "" << "" << false;
        QTest::newRow("negative") << "-" << "1" << false;
        QTest::newRow("point") << "1" << "." << false;
        QTest::newRow("blank") << " " << "1" << false;
        // Joined, the text is 9223372036854775807, the largest signed 64-bit integer. The next row
        // ends in 8 instead and overflows, so it is refused.
        QTest::newRow("largest 64-bit") << "922337203685477580" << "7" << true;
        QTest::newRow("beyond 64 bits") << "922337203685477580" << "8" << false;
    }
    void quantityEditAllowsWholeNumbersOfZeroOrMore()
    {
        QFETCH(QString, current);
        QFETCH(QString, replacement);
        QFETCH(bool, valid);
        QCOMPARE(isValidQuantityAfterEdit(current, replacement), valid);
    }

    void limitDropsOneCharacterWhenTooManyFollowThePoint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("limited");
        QTest::newRow("one too many") << "12.345" << 2 << "12.34";
        // A single call removes one character, however many are in excess: four decimals become
        // three, not two. Longer texts need repeated calls.
        QTest::newRow("one character per call") << "12.3456" << 2 << "12.345";
        QTest::newRow("no point") << "12345" << 2 << "12345";
        QTest::newRow("exactly two") << "12.34" << 2 << "12.34";
        // All that follows the first point is counted, a second point included: "2.3" is three
        // characters, one over the limit, so the 3 goes.
        QTest::newRow("counted from the first point") << "1.2.3" << 2 << "1.2.";
        QTest::newRow("empty") << "" << 2 << "";
        QTest::newRow("three digits") << "1.2345" << 3 << "1.234";
    }
    void limitDropsOneCharacterWhenTooManyFollowThePoint()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(QString, limited);
        QCOMPARE(limitDecimals(text, digits), limited);
        // The shorthand must agree with the general function, which can be compared only on rows
        // with a limit of two; the row with three digits is left out.
        if (digits == 2)
            QCOMPARE(limitToTwoDecimals(text), limited);
    }

    void relativeTimeNamesHowLongAgo_data()
    {
        QTest::addColumn<QString>("language");
        // Qt Test checks that a value has its column's exact type, so the numbers below are
        // wrapped in qint64; a bare int would stop the run.
        QTest::addColumn<qint64>("msecsAgo");
        QTest::addColumn<QString>("text");
        // Now is Sunday 15 March 2026, 12:00 in Rome.
        QTest::newRow("now") << "en" << qint64(0) << "Just Now";
        QTest::newRow("59.9 seconds") << "en" << qint64(59'900) << "Just Now";
        // A negative age is a time still to come, such as one from a clock running ahead, and
        // reads as now.
        QTest::newRow("future") << "en" << qint64(-10'000) << "Just Now";
        QTest::newRow("one minute") << "en" << qint64(60'000) << "1 min ago";
        // Minutes are cut, not rounded: 119,999 ms is one millisecond short of two minutes and
        // still reads 1 min. Hours work alike.
        QTest::newRow("a minute and 59.9 seconds") << "en" << qint64(119'999) << "1 min ago";
        QTest::newRow("two minutes") << "en" << qint64(120'000) << "2 mins ago";
        QTest::newRow("last minute") << "en" << qint64(3'599'000) << "59 mins ago";
        QTest::newRow("one hour") << "en" << qint64(3'600'000) << "1 hour ago";
        QTest::newRow("end of first hour") << "en" << qint64(7'199'000) << "1 hour ago";
        QTest::newRow("two hours") << "en" << qint64(7'200'000) << "2 hours ago";
        QTest::newRow("end of the day") << "en" << qint64(86'399'000) << "23 hours ago";
        // From 24 hours on, the text names the weekday and time of the moment itself: a day before
        // Sunday noon is Saturday 12:00.
        QTest::newRow("one day") << "en" << qint64(86'400'000) << "Saturday 12:00";
        // One second short of seven days is 8 March, 12:00:01, again a Sunday, so the text names
        // the same weekday as today. A second more and the date takes over, as the next row shows.
        QTest::newRow("end of the week") << "en" << qint64(604'799'000) << "Sunday 12:00";
        QTest::newRow("one week") << "en" << qint64(604'800'000) << "08 Mar";
        // 168 days back crosses the autumn clock change: 28 September, 13:00 summer time.
        QTest::newRow("end of 168 days") << "en" << qint64(14'515'199'000) << "28 Sep";
        // 168 times 86,400,000 ms is exactly this age. From here on the year is shown, one second
        // after the row above still left it out.
        QTest::newRow("168 days") << "en" << qint64(14'515'200'000) << "28-Sep-2025";
        QTest::newRow("italian now") << "it" << qint64(10'000) << "Adesso";
        QTest::newRow("italian minute") << "it" << qint64(60'000) << "1 min fa";
        QTest::newRow("italian minutes") << "it" << qint64(300'000) << "5 min fa";
        QTest::newRow("italian hour") << "it" << qint64(3'600'000) << "1 ora fa";
        QTest::newRow("italian hours") << "it" << qint64(7'200'000) << "2 ore fa";
        QTest::newRow("italian weekday") << "it" << qint64(86'400'000) << QStringLiteral("sabato 12:00");
        QTest::newRow("italian full date") << "it" << qint64(14'515'200'000) << "28-set-2025";
    }
    void relativeTimeNamesHowLongAgo()
    {
        QFETCH(QString, language);
        QFETCH(qint64, msecsAgo);
        QFETCH(QString, text);
        // The device locale is matched to the language, so the expected names of days and months
        // are in one language.
        DeviceLocale locale(language == QLatin1String("it") ? QStringLiteral("it_IT")
                                                            : QStringLiteral("en_US"));
        Localization::setLanguage(language);
        const QDateTime now = local(2026, 3, 15, 12);
        // The time is captured by value because the clock keeps this source until cleanup, when
        // the local variable is already gone.
        Clock::setSource([now] { return now; });
        // Subtracting the age gives the moment to describe; a negative age moves it into the
        // future.
        QCOMPARE(relativeTimeText(now.addMSecs(-msecsAgo)), text);
    }

    // A day inside a text reads in the text's language, not in the device's regional settings.
    void aDayInATextFollowsTheTextsLanguage_data()
    {
        QTest::addColumn<QString>("device"); // the device's locale; empty: C, as tests run
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("Italian text on an English device") << "en_US" << "it" << "16/12/26";
        QTest::newRow("Italian text on a German device") << "de_DE" << "it" << "16/12/26";
        QTest::newRow("Italian text on an Italian device") << "it_IT" << "it" << "16/12/26";
        // A device whose own language is the text's keeps its regional form: day first, with a
        // four-digit year.
        QTest::newRow("English text on a British device keeps its order") << "en_GB" << "en" << "16/12/2026";
        // A German device has no English form of its own, so the English text falls back on month
        // first: 12/16/26.
        QTest::newRow("English text on a German device") << "de_DE" << "en" << "12/16/26";
        QTest::newRow("English text in the C locale") << "" << "en" << "16 Dec 2026";
    }
    void aDayInATextFollowsTheTextsLanguage()
    {
        QFETCH(QString, device);
        QFETCH(QString, language);
        QFETCH(QString, text);
        const DeviceLocale locale(device.isEmpty() ? QStringLiteral("C") : device);
        Localization::setLanguage(language);
        QCOMPARE(formatTextDate(QDate(2026, 12, 16)), text);
        // An invalid date gives an empty text, checked under each row's locale and language.
        QCOMPARE(formatTextDate(QDate()), QString());
    }

    void dayMonthYearPadsDayAndMonthOnly_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 5 << 3 << 2026 << "05/03/2026";
        QTest::newRow("nine") << 9 << 9 << 2026 << "09/09/2026";
        QTest::newRow("two digits") << 10 << 12 << 2026 << "10/12/2026";
        // Only day and month are filled up to two digits; the year 800 stays three digits long.
        QTest::newRow("short year") << 1 << 1 << 800 << "01/01/800";
    }
    void dayMonthYearPadsDayAndMonthOnly()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QString, text);
        QCOMPARE(formatDayMonthYear(day, month, year), text);
    }

    void monthTitlesRunFromAYearAgoToThisMonth_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QDateTime>("now");
        // A list has thirteen titles, oldest first, because the same month of last year and the
        // current month are both included. The order is compared too.
        QTest::addColumn<QStringList>("titles");
        // On the 31st, months without one still appear once each.
        QTest::newRow("english, end of March")
            << "en_US" << local(2026, 3, 31, 18)
            << QStringList{"March 2025", "April 2025", "May 2025", "June 2025", "July 2025",
                           "August 2025", "September 2025", "October 2025", "November 2025",
                           "December 2025", "January 2026", "February 2026", "March 2026"};
        QTest::newRow("italian, January")
            << "it_IT" << local(2026, 1, 10)
            << QStringList{"gennaio 2025", "febbraio 2025", "marzo 2025", "aprile 2025",
                           "maggio 2025", "giugno 2025", "luglio 2025", "agosto 2025",
                           "settembre 2025", "ottobre 2025", "novembre 2025", "dicembre 2025",
                           "gennaio 2026"};
    }
    void monthTitlesRunFromAYearAgoToThisMonth()
    {
        QFETCH(QString, device);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, titles);
        // The month names follow the device locale: the Italian row sets no language and still
        // expects Italian names.
        DeviceLocale locale(device);
        Clock::setSource([now] { return now; });
        QCOMPARE(lastTwelveMonthTitles(), titles);
    }

    void monthBoundsAreMidnightsOfTheFirstAndLastDay_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // The end is the midnight that begins the last day, not the month's last instant. 29
        // February at 10:30 is therefore later than the end, which matters when the two bounds are
        // used as a range.
        QTest::newRow("leap February") << local(2028, 2, 15, 10, 30) << local(2028, 2, 1) << local(2028, 2, 29);
        QTest::newRow("first instant") << local(2028, 2, 1) << local(2028, 2, 1) << local(2028, 2, 29);
        QTest::newRow("last second") << local(2028, 2, 29, 23, 59, 59) << local(2028, 2, 1) << local(2028, 2, 29);
        // Clocks go forward on 29 March 2026, so the month is an hour short of 31 full days.
        // Bounds worked out by adding fixed 24-hour days would miss midnight.
        QTest::newRow("month with clock change") << local(2026, 3, 30, 2) << local(2026, 3, 1) << local(2026, 3, 31);
        QTest::newRow("december") << local(2025, 12, 5) << local(2025, 12, 1) << local(2025, 12, 31);
        // 23:30 UTC on 31 January is already February in Rome.
        QTest::newRow("month of the local time")
            << QDateTime(QDate(2026, 1, 31), QTime(23, 30), Qt::UTC) << local(2026, 2, 1)
            << local(2026, 2, 28);
        // An invalid date gives invalid bounds, not a month of some default date.
        QTest::newRow("invalid") << QDateTime() << QDateTime() << QDateTime();
    }
    void monthBoundsAreMidnightsOfTheFirstAndLastDay()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QCOMPARE(startOfMonth(date), start);
        QCOMPARE(endOfMonth(date), end);
    }

    void substringFromOffsetIsEmptyOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("rest");
        QTest::newRow("whole") << "Brevan" << 0 << "Brevan";
        QTest::newRow("middle") << "Brevan" << 3 << "van";
        QTest::newRow("last character") << "Brevan" << 5 << "n";
        // An offset equal to the length leaves nothing. Beyond it, or below zero, the result is
        // empty as well, so callers need no range check of their own.
        QTest::newRow("at the end") << "Brevan" << 6 << "";
        QTest::newRow("past the end") << "Brevan" << 7 << "";
        QTest::newRow("negative") << "Brevan" << -1 << "";
        QTest::newRow("empty text") << "" << 0 << "";
    }
    void substringFromOffsetIsEmptyOutOfRange()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QString, rest);
        QCOMPARE(substringFromOffset(text, offset), rest);
    }

    void aMessageAndItsDetailsReadAsTwoSentences_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined");
        // The full stop is added because the first text ends without a closing mark; in the next
        // row the exclamation mark serves, and only a space is put between.
        QTest::newRow("a full stop between") << "Sale refused" << "The payments do not match." << "Sale refused. The payments do not match.";
        QTest::newRow("a sentence already ended") << "Sale refused!" << "Day closed." << "Sale refused! Day closed.";
        // Blanks are trimmed from both texts before joining, and the second gets no full stop of
        // its own.
        QTest::newRow("spaces around are not kept") << "  Refused  " << " by rule 4 " << "Refused. by rule 4";
        // Details made of blanks count as none, so neither a full stop nor a space is added after
        // the message. An empty message likewise leaves the details alone.
        QTest::newRow("no details") << "Refused" << "  " << "Refused";
        QTest::newRow("details alone") << "" << "Day closed." << "Day closed.";
    }
    void aMessageAndItsDetailsReadAsTwoSentences()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, joined);
        QCOMPARE(joinSentences(first, second), joined);
    }
};

BREVAN_TEST(FormattingTests)
#include "FormattingTests.moc"
