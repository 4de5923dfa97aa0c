#pragma once
// The record contract. A record is a class derived from Record, held through
// std::shared_ptr, that names each mapped field once in mapping():
//
//   void Store::mapping(JsonMap& map)
//   {
//       map("StoreId", storeId);                  // whole number
//       map("Name", name);                        // text
//       map("OpeningDate", openingDate, dateTransform);
//       map("Company", company);                  // nested record (std::shared_ptr<Company>)
//       map("Vats", vats);                        // list of records
//   }
//
// The same function reads a reply (JsonMap over a JSON object) and writes a body
// (JsonMap into a JSON object). Rules:
// - a key absent from a reply leaves the field as it is (its default after construction);
// - an optional field whose value cannot be converted becomes unset; a field that cannot be
//   unset keeps its value;
// - JSON null unsets an optional field (unless the key is marked KeepWhenNull) and leaves
//   any other field as it is;
// - when writing, an unset optional field is left out, or written as null when the body asks
//   for nulls; a date or identifier bound without a transform never travels.

#include "records/Transforms.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

class JsonMap;

// A JSON key: written as a string literal at the call site, map("ProductId", productId).
struct JsonKey
{
    template <qsizetype N>
    constexpr JsonKey(const char (&literal)[N])
        : view(literal, N - 1)
    {
    }
    constexpr explicit JsonKey(QLatin1StringView key)
        : view(key)
    {
    }
    operator QLatin1StringView() const { return view; }
    QLatin1StringView view;
};

class Record
{
public:
    virtual ~Record() = default;
    // Binds every mapped field to its key; reads or writes as the map says.
    virtual void mapping(JsonMap& map) = 0;
};

template <class R>
concept RecordType = std::derived_from<R, Record> && std::default_initializable<R>;

template <class T>
concept Transform = requires(const QJsonValue& json, const typename T::Value& value) {
    { T::read(json) } -> std::same_as<std::optional<typename T::Value>>;
    { T::write(value) } -> std::same_as<QJsonValue>;
};

class JsonMap
{
public:
    enum Option { Plain = 0, KeepWhenNull = 1 };

    // Reading from a decoded reply.
    explicit JsonMap(const QJsonObject& source);
    // Writing a body; writeNulls puts null where an optional field is unset.
    JsonMap(QJsonObject& target, bool writeNulls);

    bool isReading() const { return source_ != nullptr; }
    bool writesNulls() const { return writeNulls_; }

    // Plain kinds.
    void operator()(JsonKey key, QString& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<QString>& field, Option option = Plain);
    void operator()(JsonKey key, qint64& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<qint64>& field, Option option = Plain);
    void operator()(JsonKey key, int& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<int>& field, Option option = Plain);
    void operator()(JsonKey key, double& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<double>& field, Option option = Plain);
    void operator()(JsonKey key, bool& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<bool>& field, Option option = Plain);
    void operator()(JsonKey key, QStringList& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<QStringList>& field, Option option = Plain);
    void operator()(JsonKey key, QList<qint64>& field, Option option = Plain);
    void operator()(JsonKey key, std::optional<QList<qint64>>& field, Option option = Plain);

    // JSON has no date or identifier kind: bound without a transform, such a field is
    // never read from a reply and never written into a body.
    void operator()(JsonKey, QDateTime&, Option = Plain) {}
    void operator()(JsonKey, std::optional<QDateTime>&, Option = Plain) {}
    void operator()(JsonKey, QUuid&, Option = Plain) {}
    void operator()(JsonKey, std::optional<QUuid>&, Option = Plain) {}

    // Fields converted by a transform (amounts, quantities, identifiers, pictures, dates,
    // enumerations).
    template <Transform T>
    void operator()(JsonKey key, typename T::Value& field, const T&, Option = Plain)
    {
        if (isReading()) {
            const QJsonValue json = find(key);
            if (json.isUndefined() || json.isNull())
                return;
            if (auto value = T::read(json))
                field = std::move(*value);
        } else {
            put(key, T::write(field));
        }
    }
    template <Transform T>
    void operator()(JsonKey key, std::optional<typename T::Value>& field, const T&,
                    Option option = Plain)
    {
        if (isReading()) {
            const QJsonValue json = find(key);
            if (json.isUndefined() || (json.isNull() && option == KeepWhenNull))
                return;
            field = json.isNull() ? std::nullopt : T::read(json);
        } else if (field) {
            put(key, T::write(*field));
        } else {
            putUnset(key);
        }
    }

    // A nested record; null pointer means unset.
    template <RecordType R>
    void operator()(JsonKey key, std::shared_ptr<R>& field, Option option = Plain)
    {
        if (isReading()) {
            const QJsonValue json = find(key);
            if (json.isUndefined() || (json.isNull() && option == KeepWhenNull))
                return;
            field = json.isObject() ? decodeNested<R>(json.toObject()) : nullptr;
        } else if (field) {
            put(key, encodeNested(*field));
        } else {
            putUnset(key);
        }
    }

    // A list of records.
    template <RecordType R>
    void operator()(JsonKey key, QList<std::shared_ptr<R>>& field, Option = Plain)
    {
        if (isReading()) {
            const QJsonValue json = find(key);
            if (json.isArray())
                field = decodeList<R>(json.toArray());
        } else {
            put(key, encodeList(field));
        }
    }
    template <RecordType R>
    void operator()(JsonKey key, std::optional<QList<std::shared_ptr<R>>>& field,
                    Option option = Plain)
    {
        if (isReading()) {
            const QJsonValue json = find(key);
            if (json.isUndefined() || (json.isNull() && option == KeepWhenNull))
                return;
            field = json.isArray() ? std::optional(decodeList<R>(json.toArray())) : std::nullopt;
        } else if (field) {
            put(key, encodeList(*field));
        } else {
            putUnset(key);
        }
    }

    template <RecordType R>
    static std::shared_ptr<R> decodeNested(const QJsonObject& object)
    {
        auto record = std::make_shared<R>();
        JsonMap reader(object);
        record->mapping(reader);
        return record;
    }
    template <RecordType R>
    static QList<std::shared_ptr<R>> decodeList(const QJsonArray& array)
    {
        QList<std::shared_ptr<R>> list;
        list.reserve(array.size());
        for (const QJsonValue& element : array)
            list.append(decodeNested<R>(element.toObject()));
        return list;
    }
    QJsonObject encodeNested(Record& record) const;
    template <RecordType R>
    QJsonArray encodeList(const QList<std::shared_ptr<R>>& list) const
    {
        QJsonArray array;
        for (const auto& element : list)
            array.append(element ? QJsonValue(encodeNested(*element)) : QJsonValue(QJsonValue::Null));
        return array;
    }

private:
    QJsonValue find(JsonKey key) const { return source_->value(key.view); }
    void put(JsonKey key, const QJsonValue& value);
    void putUnset(JsonKey key);

    template <class T, class Convert>
    void readPlain(JsonKey key, T& field, Convert convert);
    template <class T, class Convert>
    void readOptional(JsonKey key, std::optional<T>& field, Option option, Convert convert);

    const QJsonObject* source_ = nullptr;
    QJsonObject* target_ = nullptr;
    bool writeNulls_ = false;
};

// A new record from a decoded JSON object: defaults first, then mapping() reads the object.
// It never fails; keys the object lacks leave their fields at the defaults.
template <RecordType R>
std::shared_ptr<R> decodeRecord(const QJsonObject& object)
{
    return JsonMap::decodeNested<R>(object);
}

// Decodes a reply body; none when the body is not a JSON object.
template <RecordType R>
std::shared_ptr<R> decodeRecord(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    return decodeRecord<R>(document.object());
}

QJsonObject toJSONObject(Record& record, bool writeUnsetAsNull = false);

// The text of a request body: the record's mapped fields, pretty-printed.
QByteArray encodeJSONBody(Record& record, bool writeUnsetAsNull = false);

template <RecordType R>
QByteArray encodeJSONBody(const QList<std::shared_ptr<R>>& records)
{
    QJsonObject unused;
    JsonMap writer(unused, false);
    return QJsonDocument(writer.encodeList(records)).toJson(QJsonDocument::Indented);
}
