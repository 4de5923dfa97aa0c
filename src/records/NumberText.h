#pragma once
// Numbers written for machines (request bodies, addresses, printer commands, prescription
// texts) and the rounding of money. Every text here is ASCII whatever the device's locale,
// never in exponent form, and there is none for NaN or an infinity: a caller that gets no
// text has nothing it may send.

#include <QString>
#include <optional>

// The shortest text that reads back as the same number, with a point and at least one
// fraction digit: 10 → "10.0", 1e5 → "100000.0", 0.0001 → "0.0001",
// 0.1 + 0.2 → "0.30000000000000004". Negative zero is written "0.0".
std::optional<QString> decimalText(double value);

// Rounds the decimal value of `value` to `digits` fraction digits (0 to 15), halves away
// from zero. The decimal value is the number's first 15 significant digits, which is what
// it was typed or computed as: 1.265 and the product 0.22 × 5.75 both round to 1.27, where
// rounding the binary double would give 1.26. Only values whose rounded digits fit in those
// 15 are rounded, magnitudes below 10^(15 − digits): for cents (digits 2) every amount below
// 10^13 in magnitude; from 10^13 on a value comes back as it is, having no cents to round
// at that precision. Zero comes back positive; NaN and the infinities come back unchanged.
double roundHalfAwayFromZero(double value, int digits);
inline double roundToCents(double value)
{
    return roundHalfAwayFromZero(value, 2);
}

// The decimal value that a binary result stands for: its first 15 significant digits, with
// the binary remainders of the arithmetic dropped and nothing rounded beyond them
// (12.345 − 11.11 comes out as 1.2349999999999994 and stands for 1.235). NaN and the
// infinities come back as they are.
double decimalValue(double value);

// The VAT held in a value that includes it, at `rate` (0.22 for 22 %):
// cents(rate × cents(value / (1 + rate))).
double vatOfIncludedValue(double valueVatIncluded, double rate);

// Exactly `digits` fraction digits (0 to 15) after a ".", rounded as roundHalfAwayFromZero,
// no grouping, a leading "-" for negative values and none for a value that rounds to zero:
// 1234.5 → "1234.50", -0.001 → "0.00". None for NaN and the infinities.
std::optional<QString> fixedDecimalText(double value, int digits);
