#include "records/Money.h"

#include "records/NumberText.h"

#include <cmath>
#include <limits>

namespace {
// The double of the range's end: amounts beyond it are none.
constexpr double maxAmount = 9'999'999'999'999.99;
}

std::optional<Money> Money::fromAmount(double amount)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    const double rounded = roundToCents(amount);
    if (!(std::fabs(rounded) <= maxAmount))
        return std::nullopt;
    return fromCents(std::llround(rounded * 100));
}

Money Money::fromAmountOr(double amount)
{
    return fromAmount(amount).value_or(Money());
}

Money Money::fromAmountOr(double amount, Money fallback)
{
    return fromAmount(amount).value_or(fallback);
}

std::optional<Money> Money::fromProduct(double unitPrice, double quantity)
{
    if (!std::isfinite(unitPrice) || !std::isfinite(quantity))
        return std::nullopt;
    return fromAmount(unitPrice * quantity);
}

double Money::amount() const
{
    return double(cents_) / 100;
}

Money Money::times(qint64 count) const
{
    qint64 product = 0;
    if (__builtin_mul_overflow(cents_, count, &product))
        return fromCents((cents_ < 0) == (count < 0) ? maxCents : -maxCents);
    return fromCents(product);
}

Money Money::share(Money total, Money part, Money whole)
{
    if (whole.cents_ == 0)
        return Money();
    // Both factors are within 10^15: their product fits in 128 bits.
    const __int128 product = __int128(total.cents_) * part.cents_;
    const __int128 divisor = whole.cents_;
    __int128 quotient = product / divisor;
    const __int128 remainder = product % divisor;
    // Half away from zero: a remainder of at least half the divisor moves one further out.
    const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    const __int128 magnitude = divisor < 0 ? -divisor : divisor;
    if (twice >= magnitude)
        quotient += (product < 0) == (divisor < 0) ? 1 : -1;
    if (quotient > maxCents)
        return Money(maxCents);
    if (quotient < -maxCents)
        return Money(-maxCents);
    return Money(qint64(quotient));
}

Money Money::clampedTo(Money ceiling) const
{
    if (ceiling.cents_ <= 0 || cents_ <= 0)
        return Money();
    return cents_ > ceiling.cents_ ? ceiling : *this;
}

Money sumOf(const QList<Money>& amounts)
{
    Money sum;
    for (const Money amount : amounts)
        sum += amount;
    return sum;
}

QList<Money> spreadOver(Money amount, const QList<Money>& weights, const QList<Money>& caps)
{
    QList<Money> shares(weights.size(), Money());
    if (!amount.isPositive() || weights.isEmpty())
        return shares;
    // Rounds: in each, every part but the largest gets its share (held to its room and to what
    // is still left) and the largest takes what is left, up to its room. The first round is over
    // every part; what the largest cannot hold goes round again over the parts with room left.
    // Each round fills its largest, so the rounds end once all is placed or no part has room.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < weights.size(); ++i)
        open.append(i);
    Money toPlace = amount;
    while (toPlace.isPositive() && !open.isEmpty()) {
        qsizetype largest = open.first();
        Money whole;
        for (const qsizetype i : std::as_const(open)) {
            if (weights.at(i) > weights.at(largest))
                largest = i;
            whole += weights.at(i);
        }
        Money rest = toPlace;
        if (whole.isPositive()) {
            for (const qsizetype i : std::as_const(open)) {
                if (i == largest)
                    continue;
                const Money share = Money::share(toPlace, weights.at(i), whole);
                if (!share.isPositive())
                    continue;
                const Money given = Money::min(share, rest).clampedTo(caps.value(i) - shares.at(i));
                shares[i] += given;
                rest -= given;
            }
        }
        const Money given = rest.clampedTo(caps.value(largest) - shares.at(largest));
        shares[largest] += given;
        toPlace = rest - given;
        open.removeIf([&](qsizetype i) { return !(caps.value(i) - shares.at(i)).isPositive(); });
        // The largest may keep room only when it took all that was left.
        open.removeOne(largest);
    }
    return shares;
}

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 saturatingDifference(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}
