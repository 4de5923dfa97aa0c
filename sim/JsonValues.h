#pragma once
// Reading what clients send: numbers as JSON numbers or their decimal text, money in cents.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <cmath>
#include <optional>

namespace sim {

// A finite number sent as a JSON number or as its decimal text; none otherwise.
inline std::optional<double> numberOf(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::optional(value.toDouble()) : std::nullopt;
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

// Cents, half away from zero, on the value as written in decimal (1.265 gives 1.27).
inline double cents(double value)
{
    const double scaled = value * 100.0;
    const double nudge = std::fabs(scaled) * 1e-12 + 1e-9;
    return std::round(scaled + (scaled >= 0 ? nudge : -nudge)) / 100.0;
}

// An amount as whole cents, rounded as cents() rounds it; a value that is no number as none.
inline qint64 centsOf(double amount)
{
    return std::llround(cents(amount) * 100);
}

inline qint64 centsOf(const QJsonValue& amount)
{
    return centsOf(numberOf(amount).value_or(0));
}

// The OData service writes money and rates as decimal text ("188.9"), not as JSON numbers: the
// numbers under `keys`, at any depth, become their shortest decimal text.
inline QJsonValue amountsAsText(const QJsonValue& value, const QSet<QString>& keys)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(amountsAsText(item, keys));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isDouble() && keys.contains(it.key()))
            *it = QString::number(it->toDouble(), 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        else if (it->isObject() || it->isArray())
            *it = amountsAsText(*it, keys);
    }
    return object;
}

}
