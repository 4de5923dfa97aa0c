#pragma once
// Money outside the cart, in whole cents held in 64 bits. An amount is made once from a
// double, by the decimal rounding of roundToCents (1.265 → 1.27); from then on it is added,
// taken off, multiplied by a count, spread, shared, held and compared in cents, so that no
// sum carries a binary leftover and no total drifts from its rows. An amount from outside
// that is not a number, is infinite or lies beyond the range (±9 999 999 999 999.99, the
// largest whose cents a double still carries) is no amount; the arithmetic stops at the
// range's ends instead of wrapping. Whole counts (quantities of a container or an entrance)
// have their own saturating sum and difference, at the 64-bit limits.

#include <QList>
#include <QtGlobal>
#include <compare>
#include <optional>

class Money
{
public:
    // The largest amount in cents: 9 999 999 999 999.99.
    static constexpr qint64 maxCents = 999'999'999'999'999;

    constexpr Money() = default;

    // The amount rounded to cents on its decimal value; none for NaN, an infinity or an
    // amount beyond the range.
    static std::optional<Money> fromAmount(double amount);
    // The same, with `fallback` (0 unless given) in place of no amount.
    static Money fromAmountOr(double amount);
    static Money fromAmountOr(double amount, Money fallback);
    // A row's value: unit price × quantity, rounded once; none when either is not a number or
    // the product lies beyond the range.
    static std::optional<Money> fromProduct(double unitPrice, double quantity);
    // Cents as they are, held to the range.
    static constexpr Money fromCents(qint64 cents)
    {
        return Money(cents > maxCents ? maxCents : (cents < -maxCents ? -maxCents : cents));
    }

    constexpr qint64 cents() const { return cents_; }
    // The amount as a double: the double nearest to the decimal value (12.34, never
    // 12.340000000000002).
    double amount() const;

    constexpr bool isZero() const { return cents_ == 0; }
    constexpr bool isPositive() const { return cents_ > 0; }
    constexpr bool isNegative() const { return cents_ < 0; }

    // Sums and differences stop at the range's ends.
    friend constexpr Money operator+(Money a, Money b) { return fromCents(a.cents_ + b.cents_); }
    friend constexpr Money operator-(Money a, Money b) { return fromCents(a.cents_ - b.cents_); }
    constexpr Money operator-() const { return Money(-cents_); }
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    // The amount for `count` pieces, held to the range.
    Money times(qint64 count) const;

    // `total` × part / whole, rounded half away from zero; 0 when whole is 0.
    static Money share(Money total, Money part, Money whole);
    // Held to 0 … `ceiling`; a ceiling below 0 holds it to 0.
    Money clampedTo(Money ceiling) const;
    static constexpr Money min(Money a, Money b) { return a < b ? a : b; }
    static constexpr Money max(Money a, Money b) { return a < b ? b : a; }

    friend constexpr auto operator<=>(Money a, Money b) = default;
    friend constexpr bool operator==(Money a, Money b) = default;

private:
    constexpr explicit Money(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};

// The sum of amounts, stopping at the range's ends.
Money sumOf(const QList<Money>& amounts);

// Splits `amount` over parts in proportion to their weights (their values). Every part but the
// largest (the greatest weight, the first of equals) gets its share of the amount, held to
// 0 … its cap (a part whose cap is 0 or less takes nothing) and to what is still left; the
// largest then takes what is left, up to its cap. What a part could not hold is split again
// the same way over the parts that still have room, until all is placed or none has room: only
// what is beyond the caps' sum stays unplaced. Weights summing to 0 or less share nothing: the
// largest takes the whole amount, up to its cap, and the next with room the rest. An amount of
// 0 or less spreads nothing. The shares come back in the parts' order, so that they add up to
// at most `amount`, each within 0 … its cap.
QList<Money> spreadOver(Money amount, const QList<Money>& weights, const QList<Money>& caps);

// Whole counts held to 64 bits: a sum or difference beyond them stops at the limit instead of
// wrapping.
qint64 saturatingSum(qint64 a, qint64 b);
qint64 saturatingDifference(qint64 a, qint64 b);
