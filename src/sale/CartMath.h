#pragma once
#include <charconv>
#include <cmath>

// Arithmetic of the cart's values and the price-change dialog. A value the server sends can be
// 0 where the formulas divide by it (a free item, a row of quantity 0): the result is then 0,
// never an infinity or not-a-number that would travel on into totals, texts and bodies.
namespace cartmath {

inline double quotient(double dividend, double divisor)
{
    if (divisor == 0)
        return 0;
    const double result = dividend / divisor;
    return std::isfinite(result) ? result : 0;
}

// The decimal value that a binary result stands for: its first 15 significant digits, with
// the binary remainders of the arithmetic dropped and nothing rounded beyond them
// (12.345 − 11.11 comes out as 1.2349999999999994 and stands for 1.235). NaN and the
// infinities come back as they are.
inline double decimalValue(double value)
{
    if (!std::isfinite(value))
        return value;
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
    double decimal = value;
    std::from_chars(digits, written.ptr, decimal);
    return decimal;
}

}
