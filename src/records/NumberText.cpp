/*
 * Turns doubles into decimal text and rounds them on their decimal digits instead of their binary
 * value. digitsOf splits a number into sign, digits and exponent, scaledRoundedDigits cuts and
 * rounds those digits at a decimal place, and withPoint puts the point and sign back. decimalText
 * takes the shortest digits that read back; the rounding functions work from 15 significant ones.
 * Zero and non-finite values have to be dealt with before digitsOf, which expects neither.
 */
#include "records/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {
// A finite, non-zero number as significant decimal digits and the power of ten of the first:
// value = ±d0.d1d2… × 10^exponent.
struct Digits
{
    bool negative = false;
    char text[24] = {};
    int count = 0;
    int exponent = 0;
};

// `precision` < 0: the shortest digits that read back as the same double; otherwise exactly
// precision + 1 significant digits, rounded to nearest.
Digits digitsOf(double value, int precision)
{
    // The longest text written here is 24 characters: a sign, 17 digits, a point and an exponent
    // such as "e-308".
    char buffer[40];
    const auto result = precision < 0
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                            precision);
    Digits digits;
    const char* at = buffer;
    if (*at == '-') {
        digits.negative = true;
        ++at;
    }
    // Stops at the 'e'. The exponent is read from behind a '+', because from_chars accepts a
    // leading minus but no plus.
    for (; at < result.ptr && *at != 'e'; ++at) {
        if (*at != '.')
            digits.text[digits.count++] = *at;
    }
    // "e+05", "e-320"
    std::from_chars(at + (at[1] == '+' ? 2 : 1), result.ptr, digits.exponent);
    // Trailing zeros go, so count may be less than the precision asked for: 1.5 at precision 14
    // ends as "15" with exponent 0. The first digit stays.
    while (digits.count > 1 && digits.text[digits.count - 1] == '0')
        --digits.count;
    return digits;
}

// A decimal of up to 15 significant digits survives the trip into a double and back.
constexpr int significantDigits = 15;

// Each of these powers is exact as a double, so scaling by one adds a single rounding.
constexpr double powersOfTen[significantDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

int placesWithin(int digits)
{
    // Also keeps the result a valid index into powersOfTen.
    return std::clamp(digits, 0, significantDigits);
}

// The decimal value rounded to `places` fraction digits, as the digits of value × 10^places
// (an unsigned integer text, "0" for zero).
QByteArray scaledRoundedDigits(const Digits& digits, int places)
{
    // How many of the significant digits lie at or above the last kept place.
    const int kept = digits.exponent + 1 + places;
    // With kept at 0 the first digit sits just below the last place and decides alone: 0.005 at 2
    // places has exponent -3, so kept is 0 and '5' gives "1", that is 0.01. Below 0 the value is
    // too small to reach a half.
    if (kept <= 0)
        return kept == 0 && digits.text[0] >= '5' ? QByteArray("1") : QByteArray("0");
    QByteArray text(digits.text, std::min(kept, digits.count));
    if (kept > digits.count) {
        text.append(kept - digits.count, '0');
        return text;
    }
    // The first dropped digit settles the rounding, and a carry runs left through nines: 9.995 at
    // 2 places keeps "999", sees '5', turns to "000" and gains a leading 1, giving "1000" for
    // 10.00.
    if (kept < digits.count && digits.text[kept] >= '5') {
        qsizetype i = text.size() - 1;
        for (; i >= 0 && text[i] == '9'; --i)
            text[i] = '0';
        if (i < 0)
            text.prepend('1');
        else
            ++text[i];
    }
    return text;
}

QString withPoint(QByteArray integerDigits, int places, bool negative)
{
    // Leaves at least one digit before the point: "5" with 2 places becomes "005", then "0.05".
    if (integerDigits.size() <= places)
        integerDigits.prepend(QByteArray(places + 1 - integerDigits.size(), '0'));
    if (places > 0)
        integerDigits.insert(integerDigits.size() - places, '.');
    const bool zero = integerDigits.count('0') + (places > 0 ? 1 : 0) == integerDigits.size();
    if (negative && !zero)
        integerDigits.prepend('-');
    return QString::fromLatin1(integerDigits);
}
}

std::optional<QString> decimalText(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0.0)
        return QStringLiteral("0.0");
    const Digits digits = digitsOf(value, -1);
    QByteArray text;
    if (digits.negative)
        text.append('-');
    // The point falls before, after or inside the digits: "1" with exponent -4 gives 0.0001, "1"
    // with exponent 5 gives 100000.0, and "12345" with exponent 3 gives 1234.5.
    if (digits.exponent < 0) {
        text.append("0.");
        text.append(-digits.exponent - 1, '0');
        text.append(digits.text, digits.count);
    } else if (digits.exponent + 1 >= digits.count) {
        text.append(digits.text, digits.count);
        text.append(digits.exponent + 1 - digits.count, '0');
        text.append(".0");
    } else {
        text.append(digits.text, digits.exponent + 1);
        text.append('.');
        text.append(digits.text + digits.exponent + 1, digits.count - digits.exponent - 1);
    }
    return QString::fromLatin1(text);
}

double decimalValue(double value)
{
    if (!std::isfinite(value))
        return value;
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
    // Stays as the result if the digits round past the largest double, since from_chars then
    // leaves its target untouched.
    double decimal = value;
    std::from_chars(digits, written.ptr, decimal);
    return decimal;
}

double roundHalfAwayFromZero(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    if (value == 0.0)
        return 0.0;
    digits = placesWithin(digits);
    // Most values are nowhere near a half: then rounding the binary product gives the same
    // as rounding the decimal value, which lies within a few units of the fifteenth digit.
    const double scale = powersOfTen[digits];
    const double scaled = std::fabs(value) * scale;
    if (scaled < 1e15) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        // The margin outweighs the gap between binary and decimal value. 1.267 to cents scales to
        // about 126.7 and is settled here as 127 / 100; 1.265 lands within about 1.3e-11 of a half
        // and goes on to the digits. From about 5e12 the margin exceeds 0.5, so larger products
        // all go on.
        if (std::fabs(fraction - 0.5) > scaled * 1e-13 + 1e-13) {
            const double rounded = (fraction > 0.5 ? whole + 1 : whole) / scale;
            return rounded == 0.0 ? 0.0 : std::copysign(rounded, value);
        }
    }
    const Digits decimal = digitsOf(value, significantDigits - 1);
    // 1e13 to cents would need 14 + 2 digits, one more than there are.
    if (decimal.exponent + 1 + digits > significantDigits)
        return value;
    const QByteArray roundedDigits = scaledRoundedDigits(decimal, digits);
    double rounded = 0;
    // The integer is at most 10^15, exact in a double, so the division below is the only rounding:
    // "127" / 100 gives the double nearest 1.27.
    std::from_chars(roundedDigits.constData(), roundedDigits.constData() + roundedDigits.size(), rounded);
    rounded /= powersOfTen[digits];
    if (rounded == 0.0)
        return 0.0;
    return decimal.negative ? -rounded : rounded;
}

double vatOfIncludedValue(double valueVatIncluded, double rate)
{
    // The net is rounded before the rate applies: 10 at 0.22 gives 8.20 net, then 1.804, so 1.80.
    return roundToCents(rate * roundToCents(valueVatIncluded / (1 + rate)));
}

std::optional<QString> fixedDecimalText(double value, int digits)
{
    if (!std::isfinite(value))
        return std::nullopt;
    digits = placesWithin(digits);
    if (value == 0.0)
        return withPoint(QByteArray("0"), digits, false);
    const Digits decimal = digitsOf(value, significantDigits - 1);
    // Past 15 digits zeros fill in, where roundHalfAwayFromZero would return the value unchanged.
    return withPoint(scaledRoundedDigits(decimal, digits), digits, decimal.negative);
}
