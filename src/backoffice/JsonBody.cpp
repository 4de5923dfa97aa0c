/*
 * Turns records and ready-built JSON into request text, refusing any tree that holds a number JSON
 * cannot express. Each entry point walks the whole value with the expressible overloads before it
 * writes anything, so a caller gets either the complete text or none. The record versions map the
 * record to a QJsonObject first and then follow the same path.
 */
#include "backoffice/JsonBody.h"

#include <QJsonDocument>
#include <cmath>

namespace {
// Declared ahead because the array and object overloads call it for each element and it calls them
// back for nested containers.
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
    // Only doubles can fail; strings, booleans and nulls take the default branch. A NaN at any
    // depth, as in {"a":[1,NaN]}, makes the whole value inexpressible.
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

std::optional<QString> jsonTextInKeyOrder(Record& record, const QStringList& keys)
{
    // Unset members are left out here, so a listed key whose member is unset is skipped below
    // instead of being written as null.
    const QJsonObject object = toJSONObject(record, false);
    if (!expressible(object))
        return std::nullopt;
    QStringList order;
    for (const QString& key : keys) {
        if (object.contains(key))
            order.append(key);
    }
    // Keys the caller did not list still go out, in the sorted order QJsonObject keeps them in.
    for (const QString& key : object.keys()) {
        if (!order.contains(key))
            order.append(key);
    }
    // The text is put together by hand because a QJsonObject sorts its keys and would lose the
    // requested order.
    QByteArray text = "{";
    for (const QString& key : std::as_const(order)) {
        if (text.size() > 1)
            text += ',';
        // Each key and value written by the JSON writer itself, as a one-member array.
        const QByteArray member = QJsonDocument(QJsonArray{key, object.value(key)}).toJson(QJsonDocument::Compact);
        // Dropping the brackets of ["a",1] leaves "a",1. The quoted key is 3 bytes, so skipping 4
        // also drops the comma and leaves 1, which gives "a":1. Measuring the key in its written
        // form keeps this right for keys with escaped characters.
        const QByteArray inner = member.mid(1, member.size() - 2);
        const QByteArray keyText = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        const QByteArray quotedKey = keyText.mid(1, keyText.size() - 2);
        text += quotedKey + ':' + inner.mid(quotedKey.size() + 1);
    }
    text += '}';
    return QString::fromUtf8(text);
}
