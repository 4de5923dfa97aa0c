#include "records/Formatting.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "records/DeviceSettings.h"
#include "records/NumberText.h"
#include "records/Transforms.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {
std::function<QString()>& amountCultureProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// True when `value` lies exactly halfway between two numbers of `digits` decimals. For
// value = m·2^e with m odd, 2·10^d·value = m·5^d·2^(e+d+1) is an odd integer exactly when
// e = -(d+1): the lowest set bit of the value sits one place below 10^-d.
bool isExactHalf(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0)
        return false;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int lowestBit = exponent - 53 + std::countr_zero(mantissa);
    return lowestBit == -(digits + 1);
}

// QLocale writes `digits` decimals of the exact binary value but settles an exact half
// away from zero. Of the two neighbours of a half one is even; when QLocale chose the odd
// one, the even one is one below it in the last digit, so no borrow can arise.
QString formatFixed(const QLocale& locale, double value, int digits)
{
    QString text = locale.toString(value, 'f', digits);
    if (!isExactHalf(value, digits) || text.isEmpty())
        return text;
    qsizetype at = text.size() - 1;
    char32_t last = text.at(at).unicode();
    if (at > 0 && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate()) {
        --at;
        last = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    }
    const int digit = QChar::digitValue(last);
    if (digit > 0 && digit % 2 == 1) {
        const char32_t lower = last - 1;
        text.replace(at, text.size() - at, QString::fromUcs4(&lower, 1));
    }
    return text;
}

// A value that rounds to zero shows no sign ("-0.00" is 0.00).
QString withoutSignOfZero(QString text, const QLocale& locale)
{
    const QString minus = locale.negativeSign();
    if (!text.startsWith(minus))
        return text;
    for (qsizetype i = minus.size(); i < text.size(); ++i) {
        if (QChar::digitValue(text.at(i).unicode()) > 0)
            return text;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()
            && QChar::digitValue(QChar::surrogateToUcs4(text.at(i), text.at(i + 1))) > 0)
            return text;
    }
    return text.mid(minus.size());
}

QLocale withOptions(QLocale locale, QLocale::NumberOptions options)
{
    locale.setNumberOptions(options);
    return locale;
}

// Writes "." in place of the locale's decimal separator (the last one; the grouping
// separator never equals it).
QString withPointSeparator(QString text, const QLocale& locale)
{
    const QString separator = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(separator);
    if (at >= 0 && separator != QLatin1String("."))
        text.replace(at, separator.size(), QLatin1Char('.'));
    return text;
}

// Keyboard input only: sign, digits, one point, nothing else, and a finite value. The
// JSON reader also takes exponents; a typed amount must not.
bool isTypedNumber(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A run of digits can still overflow to infinity.
    return digit && AmountTransform::parseNumberText(text).has_value();
}

// The number of characters after the point of a typed number (0 without one), or -1 when
// the text is no typed number. Splitting at "." and dropping empty pieces leaves two
// pieces only when digits stand on both sides of the point.
qsizetype decimalsAfterPoint(const QString& text, bool* twoPieces)
{
    if (!isTypedNumber(text))
        return -1;
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    *twoPieces = pieces.size() == 2;
    return *twoPieces ? pieces.at(1).size() : 0;
}
}

void setAmountCultureProvider(std::function<QString()> provider)
{
    amountCultureProvider() = std::move(provider);
}

QString formatAmount(double amount)
{
    const auto& provider = amountCultureProvider();
    return formatAmount(amount, provider ? provider() : QString());
}

QString formatAmount(double amount, const QString& cultureCode)
{
    if (!std::isfinite(amount))
        return {};
    const QLocale locale = withOptions(cultureCode.isEmpty() ? QLocale() : QLocale(cultureCode),
                                       QLocale::DefaultNumberOptions);
    // Rounded as amounts are read, so that the text shows the cents the records hold. The
    // rounded value is the double nearest to a whole number of cents: QLocale writes those
    // cents exactly.
    return locale.toString(roundToCents(amount), 'f', 2);
}

QString formatPlainAmount(double amount)
{
    return fixedDecimalText(amount, 2).value_or(QString());
}

QString formatGroupedAmount(int digits, double number)
{
    if (!std::isfinite(number))
        return {};
    const QLocale locale = withOptions(QLocale(), QLocale::DefaultNumberOptions);
    return withoutSignOfZero(withPointSeparator(formatFixed(locale, number, std::clamp(digits, 0, 15)), locale), locale);
}

QString formatWholeNumber(double number)
{
    if (!std::isfinite(number))
        return {};
    const QLocale locale = withOptions(QLocale::c(), QLocale::OmitGroupSeparator);
    return withoutSignOfZero(formatFixed(locale, number, 0), locale);
}

QString currencySymbol(const QString& currencyCode)
{
    if (currencyCode == QLatin1String("EUR"))
        return QStringLiteral("\u20AC");
    if (currencyCode == QLatin1String("USD"))
        return QStringLiteral("$");
    if (currencyCode == QLatin1String("TRY"))
        return QStringLiteral("\u20BA");
    return currencyCode;
}

bool isValidAmountText(const QString& text)
{
    bool twoPieces = false;
    const qsizetype decimals = decimalsAfterPoint(text, &twoPieces);
    return decimals >= 0 && (!twoPieces || decimals < 3);
}

bool isValidDecimalText(const QString& text, int digits)
{
    bool twoPieces = false;
    const qsizetype decimals = decimalsAfterPoint(text, &twoPieces);
    return decimals >= 0 && twoPieces && decimals <= digits;
}

bool isValidAmountAfterEdit(const QString& current, const QString& replacement)
{
    return isValidAmountText(current + replacement);
}

bool isValidQuantityAfterEdit(const QString& current, const QString& replacement)
{
    const auto value = DeviceSettings::parseWholeNumber(current + replacement);
    return value && *value >= 0;
}

QString limitDecimals(const QString& text, int digits)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.size() - point - 1 <= digits)
        return text;
    return text.chopped(1);
}

QString limitToTwoDecimals(const QString& text)
{
    return limitDecimals(text, 2);
}

namespace {
// The forms of a time more than a day ago.
const QString kWithinAWeek = QStringLiteral("dddd HH:mm");
const QString kWithinHalfAYear = QStringLiteral("dd MMM");
const QString kLongAgo = QStringLiteral("dd-MMM-yyyy");
}

QString relativeTimeText(const QDateTime& date)
{
    const qint64 seconds = date.msecsTo(Clock::now()) / 1000;
    if (seconds < 60)
        return localized(QStringLiteral("Just Now"));
    if (seconds < 120)
        return QStringLiteral("1 ") + localized(QStringLiteral("min ago"));
    if (seconds < 3600)
        return QString::number(seconds / 60) + u' ' + localized(QStringLiteral("mins ago"));
    if (seconds < 7200)
        return QStringLiteral("1 ") + localized(QStringLiteral("hour ago"));
    if (seconds < 86400)
        return QString::number(seconds / 3600) + u' ' + localized(QStringLiteral("hours ago"));

    const QDateTime local = date.toLocalTime();
    if (seconds < 604800)
        return QLocale().toString(local, kWithinAWeek);
    if (seconds < 14515200)
        return QLocale().toString(local, kWithinHalfAYear);
    return QLocale().toString(local, kLongAgo);
}

QStringList relativeTimeTextForms()
{
    QStringList forms{localized(QStringLiteral("Just Now")), QStringLiteral("59 ") + localized(QStringLiteral("mins ago")),
                      QStringLiteral("1 ") + localized(QStringLiteral("hour ago")),
                      QStringLiteral("23 ") + localized(QStringLiteral("hours ago"))};
    const QLocale locale;
    // 2024-01-01 was a Monday: seven days name every weekday.
    for (int day = 0; day < 7; ++day)
        forms << locale.toString(QDateTime(QDate(2024, 1, 1).addDays(day), QTime(23, 59)), kWithinAWeek);
    for (int month = 1; month <= 12; ++month) {
        const QDateTime late(QDate(2024, month, 28), QTime(23, 59));
        forms << locale.toString(late, kWithinHalfAYear) << locale.toString(late, kLongAgo);
    }
    return forms;
}

QLocale textLocale()
{
    const QLocale device;
    if (Localization::language() == QLatin1String("it"))
        return device.language() == QLocale::Italian ? device : QLocale(QLocale::Italian, QLocale::Italy);
    return device.language() == QLocale::English || device.language() == QLocale::C ? device
                                                                                     : QLocale(QLocale::English);
}

QString formatTextDate(const QDate& day)
{
    return day.isValid() ? textLocale().toString(day, QLocale::ShortFormat) : QString();
}

QString formatDayMonthYear(int day, int month, int year)
{
    const auto twoDigits = [](int n) {
        return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    };
    return twoDigits(day) + u'/' + twoDigits(month) + u'/' + QString::number(year);
}

QStringList lastTwelveMonthTitles()
{
    const QDate today = Clock::now().toLocalTime().date();
    const QLocale locale;
    QStringList titles;
    for (int offset = -12; offset <= 0; ++offset) {
        const QDate month = today.addMonths(offset);
        if (month.isValid())
            titles.append(locale.toString(month, QStringLiteral("MMMM yyyy")));
    }
    return titles;
}

QDateTime startOfMonth(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDate day = date.toLocalTime().date();
    return QDate(day.year(), day.month(), 1).startOfDay();
}

QDateTime endOfMonth(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDate day = date.toLocalTime().date();
    return QDate(day.year(), day.month(), 1).addMonths(1).addDays(-1).startOfDay();
}

QString substringFromOffset(const QString& text, int offset)
{
    if (offset < 0 || offset >= text.size())
        return {};
    return text.mid(offset);
}

QString joinSentences(const QString& first, const QString& second)
{
    const QString head = first.trimmed();
    const QString tail = second.trimmed();
    if (head.isEmpty() || tail.isEmpty())
        return head.isEmpty() ? tail : head;
    static const QString ends = QStringLiteral(".!?:;");
    return ends.contains(head.back()) ? head + QLatin1Char(' ') + tail : head + QStringLiteral(". ") + tail;
}
