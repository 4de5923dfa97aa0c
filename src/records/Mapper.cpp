#include "records/Mapper.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

JsonMap::JsonMap(const QJsonObject& source)
    : source_(&source)
{
}

JsonMap::JsonMap(QJsonObject& target, bool writeNulls)
    : target_(&target)
    , writeNulls_(writeNulls)
{
}

void JsonMap::put(JsonKey key, const QJsonValue& value)
{
    // A value that could not be written (a picture without a PNG form) is left out.
    if (value.isUndefined())
        return;
    target_->insert(key.view, value);
}

void JsonMap::putUnset(JsonKey key)
{
    if (writeNulls_)
        target_->insert(key.view, QJsonValue(QJsonValue::Null));
}

QJsonObject JsonMap::encodeNested(Record& record) const
{
    QJsonObject object;
    JsonMap writer(object, writeNulls_);
    record.mapping(writer);
    return object;
}

template <class T, class Convert>
void JsonMap::readPlain(JsonKey key, T& field, Convert convert)
{
    const QJsonValue json = find(key);
    if (json.isUndefined() || json.isNull())
        return;
    if (auto value = convert(json))
        field = std::move(*value);
}

template <class T, class Convert>
void JsonMap::readOptional(JsonKey key, std::optional<T>& field, Option option, Convert convert)
{
    const QJsonValue json = find(key);
    if (json.isUndefined() || (json.isNull() && option == KeepWhenNull))
        return;
    field = json.isNull() ? std::nullopt : convert(json);
}

namespace {
std::optional<QString> asText(const QJsonValue& json)
{
    return json.isString() ? std::optional(json.toString()) : std::nullopt;
}

// Whole numbers arrive as JSON numbers; a decimal with no fraction is accepted too.
std::optional<qint64> asWholeNumber(const QJsonValue& json)
{
    if (!json.isDouble())
        return std::nullopt;
    const double value = json.toDouble();
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 9.2e18)
        return std::nullopt;
    return json.toInteger(static_cast<qint64>(value));
}

std::optional<int> asInt(const QJsonValue& json)
{
    const auto value = asWholeNumber(json);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> asDecimal(const QJsonValue& json)
{
    return json.isDouble() ? std::optional(json.toDouble()) : std::nullopt;
}

std::optional<bool> asBool(const QJsonValue& json)
{
    return json.isBool() ? std::optional(json.toBool()) : std::nullopt;
}

std::optional<QStringList> asTextList(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : json.toArray())
        list.append(element.toString());
    return list;
}

std::optional<QList<qint64>> asNumberList(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<qint64> list;
    for (const QJsonValue& element : json.toArray())
        list.append(asWholeNumber(element).value_or(0));
    return list;
}

QJsonValue fromTextList(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonValue fromNumberList(const QList<qint64>& list)
{
    QJsonArray array;
    for (qint64 value : list)
        array.append(value);
    return array;
}
}

#define BREVAN_JSONMAP_KIND(Type, convert, toJson)                                                  \
    void JsonMap::operator()(JsonKey key, Type& field, Option)                            \
    {                                                                                               \
        if (isReading())                                                                            \
            readPlain(key, field, convert);                                                         \
        else                                                                                        \
            put(key, toJson(field));                                                                \
    }                                                                                               \
    void JsonMap::operator()(JsonKey key, std::optional<Type>& field, Option option)      \
    {                                                                                               \
        if (isReading())                                                                            \
            readOptional(key, field, option, convert);                                              \
        else if (field)                                                                             \
            put(key, toJson(*field));                                                               \
        else                                                                                        \
            putUnset(key);                                                                          \
    }

namespace {
QJsonValue plainJson(const QString& value) { return value; }
QJsonValue plainJson(qint64 value) { return value; }
QJsonValue plainJson(int value) { return value; }
QJsonValue plainJson(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null); }
QJsonValue plainJson(bool value) { return value; }
}

BREVAN_JSONMAP_KIND(QString, asText, plainJson)
BREVAN_JSONMAP_KIND(qint64, asWholeNumber, plainJson)
BREVAN_JSONMAP_KIND(int, asInt, plainJson)
BREVAN_JSONMAP_KIND(double, asDecimal, plainJson)
BREVAN_JSONMAP_KIND(bool, asBool, plainJson)
BREVAN_JSONMAP_KIND(QStringList, asTextList, fromTextList)
BREVAN_JSONMAP_KIND(QList<qint64>, asNumberList, fromNumberList)

#undef BREVAN_JSONMAP_KIND

QJsonObject toJSONObject(Record& record, bool writeUnsetAsNull)
{
    QJsonObject object;
    JsonMap writer(object, writeUnsetAsNull);
    record.mapping(writer);
    return object;
}

QByteArray encodeJSONBody(Record& record, bool writeUnsetAsNull)
{
    return QJsonDocument(toJSONObject(record, writeUnsetAsNull)).toJson(QJsonDocument::Indented);
}
