#pragma once
// The money arithmetic of the payment screens and the texts of their amounts.

#include <QString>
#include <optional>

namespace paymentmath {

// The application's money rounding (records/NumberText.h): the decimal value of `value` to
// `digits` fraction digits, halves away from zero (1.265 → 1.27).
double roundHalfAwayFromZero(double value, int digits);

// The whole number nearest to `value`, halves away from zero.
inline double nearest(double value)
{
    return roundHalfAwayFromZero(value, 0);
}

// `value` rounded to cents.
inline double cents(double value)
{
    return roundHalfAwayFromZero(value, 2);
}

// An amount as the payment screens show it: formatAmount of its cents (the store's culture),
// a blank and the currency symbol of the logged-in store ("12,30 €"). Empty for NaN and the
// infinities.
QString amountText(double amount);
// "%.2f" of its cents ("12.30"): the text of an amount field, which reads a point.
QString twoDecimals(double amount);
// The currency symbol of the login reply's currency.
QString currencySymbol();

// The shortest decimal text that reads back as the same number, with at least one digit
// after the point (12.0, 12.5, 0.1): how amounts are written in events and requests. Empty
// for NaN and the infinities.
QString plainText(double value);
// plainText of an optional amount; "0.0" when absent.
QString plainText(const std::optional<double>& value);

}
