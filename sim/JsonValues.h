#pragma once
// Reading what clients send: numbers as JSON numbers or their decimal text, money in cents.
#include <QJsonValue>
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

}
