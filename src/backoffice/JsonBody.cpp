#include "backoffice/JsonBody.h"

#include <QJsonDocument>
#include <cmath>

namespace {
bool expressible(const QJsonValue& value);

bool expressible(const QJsonArray& array)
{
    for (const QJsonValue& element : array) {
        if (!expressible(element))
            return false;
    }
    return true;
}

bool expressible(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!expressible(it.value()))
            return false;
    }
    return true;
}

bool expressible(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        return expressible(value.toArray());
    case QJsonValue::Object:
        return expressible(value.toObject());
    default:
        return true;
    }
}

QJsonDocument::JsonFormat format(bool prettyPrinted)
{
    return prettyPrinted ? QJsonDocument::Indented : QJsonDocument::Compact;
}
}

std::optional<QString> jsonObjectText(const QJsonObject& object, bool prettyPrinted)
{
    if (!expressible(object))
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(object).toJson(format(prettyPrinted)));
}

std::optional<QString> jsonArrayText(const QJsonArray& array, bool prettyPrinted)
{
    if (!expressible(array))
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(array).toJson(format(prettyPrinted)));
}

std::optional<QString> jsonText(Record& record, bool prettyPrinted, bool writeNulls)
{
    return jsonObjectText(toJSONObject(record, writeNulls), prettyPrinted);
}
