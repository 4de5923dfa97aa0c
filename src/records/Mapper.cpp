/*
 * Moves values between record fields and JSON for the kinds that need no transform, and encodes
 * whole records. A record's mapping() calls operator() for each field; with document_ set, that
 * call finds the key and runs a converter such as asInt, otherwise it puts the value into target_.
 * A converter returns nothing for a value of the wrong kind, and readPlain and readOptional decide
 * what this does to the field. Nested records are written by encodeNested(), which runs their
 * mapping() on a fresh object.
 */
#include "records/Mapper.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

JsonMap::JsonMap(const QJsonObject& source)
    : ownDocument_(std::make_unique<const FlatJson>(FlatJson::fromObject(source)))
{
    // Set here and not in the initialiser list: document_ is declared before ownDocument_, so it
    // is initialised first and would read a pointer that does not exist yet.
    document_ = ownDocument_.get();
}

// Borrows the document, which has to outlive the map. readRecord makes one such map for each
// nested object, all over the same document.
JsonMap::JsonMap(const FlatJson& document, FlatJson::Index object)
    : document_(&document)
    , object_(object)
{
}

// document_ stays null, and that is what makes isReading() false. The target is written in place
// and has to outlive the map.
JsonMap::JsonMap(QJsonObject& target, bool writeNulls)
    : target_(&target)
    , writeNulls_(writeNulls)
{
}

JsonMap::~JsonMap() = default;

void JsonMap::put(JsonKey key, const QJsonValue& value)
{
    // A value that could not be written (a picture without a PNG form) is left out.
    if (value.isUndefined())
        return;
    // insert() replaces an existing entry, so a key that is mapped twice keeps the later value.
    target_->insert(key.view, value);
}

void JsonMap::putUnset(JsonKey key)
{
    if (writeNulls_)
        target_->insert(key.view, QJsonValue(QJsonValue::Null));
}

// The nested writer takes over writeNulls_, so unset fields are treated alike at each depth. The
// calls recurse through mapping(), so records that point back at each other would never finish.
QJsonObject JsonMap::encodeNested(Record& record) const
{
    QJsonObject object;
    JsonMap writer(object, writeNulls_);
    record.mapping(writer);
    return object;
}

QJsonValue JsonMap::toJsonValue(const JsonScalar& json)
{
    switch (json.kind) {
    case JsonScalar::Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case JsonScalar::Kind::Bool:
        return json.boolean;
    case JsonScalar::Kind::Number:
        // The exact integer is preferred because a double holds each whole number only up to 2^53:
        // 9007199254740993 would become 9007199254740992.
        return json.exactInteger ? QJsonValue(*json.exactInteger) : QJsonValue(json.number);
    case JsonScalar::Kind::String:
        return json.toString();
    case JsonScalar::Kind::Array:
        // The elements are not handed over: a transform that reads QJsonValues gets an empty
        // container and can judge only its kind.
        return QJsonArray();
    case JsonScalar::Kind::Object:
        return QJsonObject();
    case JsonScalar::Kind::Absent:
        break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

template <class T, class Convert>
void JsonMap::readPlain(JsonKey key, T& field, Convert convert)
{
    const auto node = find(key);
    if (!node || document_->kind(*node) == FlatJson::Kind::Null)
        return;
    if (auto value = convert(*document_, *node))
        field = std::move(*value);
}

template <class T, class Convert>
void JsonMap::readOptional(JsonKey key, std::optional<T>& field, Option option, Convert convert)
{
    const auto node = find(key);
    if (!node)
        return;
    const bool null = document_->kind(*node) == FlatJson::Kind::Null;
    if (null && option == KeepWhenNull)
        return;
    // The converter's empty result is assigned as well. If a reply sends the text "12" for a
    // number, an optional field loses its earlier value, where readPlain would keep it.
    field = null ? std::nullopt : convert(*document_, *node);
}

namespace {
using Kind = FlatJson::Kind;

std::optional<QString> asText(const FlatJson& document, FlatJson::Index node)
{
    return document.kind(node) == Kind::String ? std::optional(document.scalar(node).toString()) : std::nullopt;
}

// Whole numbers arrive as JSON numbers; a decimal with no fraction is accepted too.
std::optional<qint64> asWholeNumber(const FlatJson& document, FlatJson::Index node)
{
    return document.kind(node) == Kind::Number ? document.scalar(node).wholeNumber() : std::nullopt;
}

std::optional<int> asInt(const FlatJson& document, FlatJson::Index node)
{
    const auto value = asWholeNumber(document, node);
    // The range is tested before the cast, which would otherwise change the number: 3000000000 is
    // above 2147483647, so it gives no value instead of a wrong one.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> asDecimal(const FlatJson& document, FlatJson::Index node)
{
    return document.kind(node) == Kind::Number ? std::optional(document.scalar(node).number) : std::nullopt;
}

std::optional<bool> asBool(const FlatJson& document, FlatJson::Index node)
{
    return document.kind(node) == Kind::Bool ? std::optional(document.scalar(node).boolean) : std::nullopt;
}

// The elements of an array, each converted; other kinds of value give no list.
template <class Element, class Convert>
std::optional<QList<Element>> asList(const FlatJson& document, FlatJson::Index node, Convert convert)
{
    // No list is different from an empty one: it makes readPlain keep the list the field already
    // has, while an empty array replaces it.
    if (document.kind(node) != Kind::Array)
        return std::nullopt;
    QList<Element> list;
    const quint32 count = document.count(node);
    list.reserve(count);
    FlatJson::Index element = document.first(node);
    // The count ends the walk; element is an index into the document, not a position in the array.
    for (quint32 i = 0; i < count; ++i, element = document.next(element))
        list.append(convert(document, element));
    return list;
}

// A text list takes every element: one that is not a text is the empty text.
std::optional<QStringList> asTextList(const FlatJson& document, FlatJson::Index node)
{
    return asList<QString>(document, node, [](const FlatJson& document, FlatJson::Index element) {
        return document.scalar(element).toString();
    });
}

// A number list takes every element: one that is not a whole number is 0.
std::optional<QList<qint64>> asNumberList(const FlatJson& document, FlatJson::Index node)
{
    return asList<qint64>(document, node, [](const FlatJson& document, FlatJson::Index element) {
        // Replacing instead of skipping keeps the positions: [1, "x", 3] becomes 1, 0, 3.
        return asWholeNumber(document, element).value_or(0);
    });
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

// Defines the plain and the optional overload for one type. The plain one ignores its Option,
// since readPlain leaves the field alone on null anyway. convert is passed on as a function and
// needs a name of its own for each type, while toJson is called directly, so the overloaded
// plainJson works there.
#define BREVAN_JSONMAP_KIND(Type, convert, toJson)                                                  \
    void JsonMap::operator()(JsonKey key, Type& field, Option)                                      \
    {                                                                                               \
        if (isReading())                                                                            \
            readPlain(key, field, convert);                                                         \
        else                                                                                        \
            put(key, toJson(field));                                                                \
    }                                                                                               \
    void JsonMap::operator()(JsonKey key, std::optional<Type>& field, Option option)                \
    {                                                                                               \
        if (isReading())                                                                            \
            readOptional(key, field, option, convert);                                              \
        else if (field)                                                                             \
            put(key, toJson(*field));                                                               \
        else                                                                                        \
            putUnset(key);                                                                          \
    }

namespace {
// One overload for each type, matched exactly. Without the int one, a call with an int would be
// ambiguous between qint64, double and bool.
QJsonValue plainJson(const QString& value) { return value; }
QJsonValue plainJson(qint64 value) { return value; }
QJsonValue plainJson(int value) { return value; }
// NaN and the infinities stay what they are: no body can carry them, and the body encoder
// refuses the record rather than send something else.
QJsonValue plainJson(double value) { return value; }
QJsonValue plainJson(bool value) { return value; }
}

// Each plain kind declared in JsonMap needs its line here, or records that bind it fail to link. A
// type whose name holds a comma outside parentheses would be split into two macro arguments.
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

// QJsonObject keeps its keys sorted, so the text follows that order and not the order of
// mapping(): CashRegister comes before StoreId.
QByteArray encodeJSONBody(Record& record, bool writeUnsetAsNull)
{
    return QJsonDocument(toJSONObject(record, writeUnsetAsNull)).toJson(QJsonDocument::Indented);
}
