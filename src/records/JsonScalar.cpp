/*
 * Turns a QJsonValue into a JsonScalar and reads whole numbers and ASCII text out of it. from()
 * records the kind and content, keeping both the double and, where there is one, the exact integer
 * that wholeNumber() later prefers.
 */
#include "records/JsonScalar.h"

#include <cmath>

std::optional<qint64> JsonScalar::wholeNumber() const
{
    if (kind != Kind::Number)
        return std::nullopt;
    // A decimal written without a fraction (2.0, 1e3) is a whole number too.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.2e18)
        return std::nullopt;
    // Above 2^53 a double skips integers: 9007199254740993 would come back as 9007199254740992
    // without exactInteger.
    return exactInteger.value_or(static_cast<qint64>(number));
}

qsizetype JsonScalar::copyAscii(char* buffer, qsizetype size) const
{
    // An equal size is refused too, because the NUL needs a place: four characters take a buffer
    // of five.
    if (!isString() || text.size() >= size)
        return -1;
    const bool ascii = text.visit([&](auto view) {
        for (qsizetype i = 0; i < view.size(); ++i) {
            const char32_t code = codeUnit(view[i]);
            if (code == 0 || code > 0x7f)
                return false;
            buffer[i] = char(code);
        }
        return true;
    });
    // The buffer may already hold the characters before the refused one, without a NUL.
    if (!ascii)
        return -1;
    buffer[text.size()] = '\0';
    return text.size();
}

std::optional<qint64> JsonScalar::exactIntegerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.2e18)
        return std::nullopt;
    return value.toInteger(static_cast<qint64>(number));
}

JsonScalar JsonScalar::from(const QJsonValue& value, QString& storage)
{
    JsonScalar scalar;
    switch (value.type()) {
    case QJsonValue::Null:
        scalar.kind = Kind::Null;
        break;
    case QJsonValue::Bool:
        scalar.kind = Kind::Bool;
        scalar.boolean = value.toBool();
        break;
    case QJsonValue::Double:
        scalar.kind = Kind::Number;
        scalar.number = value.toDouble();
        scalar.exactInteger = exactIntegerOf(value);
        break;
    case QJsonValue::String:
        scalar.kind = Kind::String;
        // The scalar's text is a view of storage, so storage must outlive it and stay unchanged
        // while it is in use.
        storage = value.toString();
        scalar.text = storage;
        break;
    case QJsonValue::Array:
        scalar.kind = Kind::Array;
        break;
    case QJsonValue::Object:
        scalar.kind = Kind::Object;
        break;
    case QJsonValue::Undefined:
        break;
    }
    return scalar;
}
