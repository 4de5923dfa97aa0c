#pragma once
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

// How a code list's key is read as a number.
enum class NumericKeyKind {
    // Like the store id: optional sign, ASCII digits, within 64 bits.
    WholeNumber,
    // A complete floating-point text with a point as decimal separator, whatever the
    // locale: optional sign, digits with an optional fraction, an optional exponent, or the
    // hexadecimal, infinity and not-a-number forms; no white space.
    DecimalNumber,
};

// A key read as a number of one kind.
struct NumericKey
{
    bool whole = false;
    qint64 wholeValue = 0;
    double decimalValue = 0;

    // Ascending; a not-a-number decimal after every number.
    bool operator<(const NumericKey& other) const;
};

// The key text as a number of that kind, or none.
std::optional<NumericKey> readNumericKey(const QString& text, NumericKeyKind kind);

// Orders a code list for a picker: first the entries whose key does not read as a number
// (an empty or absent key included), in the list's order, then the numeric ones ascending
// by their number; entries with equal numbers keep their order. Not-a-number keys come
// last, in the list's order.
template <class R>
QList<std::shared_ptr<R>> orderByNumericKey(const QList<std::shared_ptr<R>>& list,
                                            const std::function<std::optional<QString>(const R&)>& key,
                                            NumericKeyKind kind)
{
    QList<std::shared_ptr<R>> ordered;
    QList<std::pair<NumericKey, std::shared_ptr<R>>> numeric;
    for (const auto& entry : list) {
        const std::optional<QString> text = entry ? key(*entry) : std::nullopt;
        const std::optional<NumericKey> number = text ? readNumericKey(*text, kind) : std::nullopt;
        if (number)
            numeric.append({*number, entry});
        else
            ordered.append(entry);
    }
    std::stable_sort(numeric.begin(), numeric.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numeric)
        ordered.append(entry.second);
    return ordered;
}

// The key as a member: orderByNumericKey<Size>(sizes, &Size::code, NumericKeyKind::WholeNumber).
template <class R>
QList<std::shared_ptr<R>> orderByNumericKey(const QList<std::shared_ptr<R>>& list, std::optional<QString> R::*key,
                                            NumericKeyKind kind)
{
    return orderByNumericKey<R>(list, [key](const R& record) { return record.*key; }, kind);
}
