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
// (JsonMap into a JSON object). A reply body is read into a FlatJson document, whose
// members are found by key without building QJsonObject trees; the mapping runs once per
// object, in its own order, as it would over a QJsonObject. Rules:
// - a key absent from a reply leaves the field as it is (its default after construction);
// - an optional field whose value cannot be converted becomes unset; a field that cannot be
//   unset keeps its value;
// - JSON null unsets an optional field (unless the key is marked KeepWhenNull) and leaves
//   any other field as it is;
// - a list of records takes the objects of its array; elements that are not objects are
//   skipped;
// - when writing, an unset optional field is left out, or written as null when the body asks
//   for nulls; a date or identifier bound without a transform never travels.
// Keys are ASCII.

#include "records/FlatJson.h"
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

// A JSON key: written as a string literal at the call site, map("ProductId", productId); the
// hash that documents index keys by is worked out when the code is compiled.
struct JsonKey
{
    template <qsizetype N>
    consteval JsonKey(const char (&literal)[N])
        : view(literal, N - 1)
        , hash(FlatJson::keyHash(literal, N - 1))
    {
    }
    constexpr explicit JsonKey(QLatin1StringView key)
        : view(key)
        , hash(FlatJson::keyHash(key.data(), key.size()))
    {
    }
    operator QLatin1StringView() const { return view; }
    QLatin1StringView view;
    quint32 hash;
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

// How a record comes into being before a reply is read into it: its constructor. A record
// whose reading starts from other values than its constructor's specialises this.
template <RecordType R>
struct RecordFactory
{
    static std::shared_ptr<R> make() { return std::make_shared<R>(); }
};

// A transform reads a JSON value (as a JsonScalar, or as a QJsonValue for the few that need
// one) and writes the JSON value of a field.
template <class T>
concept Transform = requires(const typename T::Value& value) {
    { T::write(value) } -> std::same_as<QJsonValue>;
} && (requires(const JsonScalar& json) {
    { T::read(json) } -> std::same_as<std::optional<typename T::Value>>;
} || requires(const QJsonValue& json) {
    { T::read(json) } -> std::same_as<std::optional<typename T::Value>>;
});

class JsonMap
{
public:
    enum Option { Plain = 0, KeepWhenNull = 1 };

    // Reading an object that QJsonDocument decoded or code put together. The map keeps its
    // own copy of what it reads; still, name the object: a temporary is refused.
    explicit JsonMap(const QJsonObject& source);
    JsonMap(const QJsonObject&&) = delete;
    // Reading one object of a document.
    JsonMap(const FlatJson& document, FlatJson::Index object);
    // Writing a body; writeNulls puts null where an optional field is unset.
    JsonMap(QJsonObject& target, bool writeNulls);
    ~JsonMap();
    JsonMap(const JsonMap&) = delete;
    JsonMap& operator=(const JsonMap&) = delete;

    bool isReading() const { return document_ != nullptr; }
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
            const auto node = find(key);
            if (!node || document_->kind(*node) == FlatJson::Kind::Null)
                return;
            if (auto value = readWith<T>(document_->scalar(*node)))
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
            const auto node = find(key);
            if (!node)
                return;
            const bool null = document_->kind(*node) == FlatJson::Kind::Null;
            if (null && option == KeepWhenNull)
                return;
            field = null ? std::nullopt : readWith<T>(document_->scalar(*node));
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
            const auto node = find(key);
            if (!node)
                return;
            const FlatJson::Kind kind = document_->kind(*node);
            if (kind == FlatJson::Kind::Null && option == KeepWhenNull)
                return;
            field = kind == FlatJson::Kind::Object ? readRecord<R>(*document_, *node) : nullptr;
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
            const auto node = find(key);
            if (node && document_->kind(*node) == FlatJson::Kind::Array)
                field = readList<R>(*document_, *node);
        } else {
            put(key, encodeList(field));
        }
    }
    template <RecordType R>
    void operator()(JsonKey key, std::optional<QList<std::shared_ptr<R>>>& field,
                    Option option = Plain)
    {
        if (isReading()) {
            const auto node = find(key);
            if (!node)
                return;
            const FlatJson::Kind kind = document_->kind(*node);
            if (kind == FlatJson::Kind::Null && option == KeepWhenNull)
                return;
            field = kind == FlatJson::Kind::Array ? std::optional(readList<R>(*document_, *node)) : std::nullopt;
        } else if (field) {
            put(key, encodeList(*field));
        } else {
            putUnset(key);
        }
    }

    // A new record read from one object of a document.
    template <RecordType R>
    static std::shared_ptr<R> readRecord(const FlatJson& document, FlatJson::Index object)
    {
        auto record = RecordFactory<R>::make();
        JsonMap reader(document, object);
        record->mapping(reader);
        return record;
    }
    // The records of an array's objects; other elements are no records and are skipped.
    template <RecordType R>
    static QList<std::shared_ptr<R>> readList(const FlatJson& document, FlatJson::Index array)
    {
        QList<std::shared_ptr<R>> list;
        const quint32 count = document.count(array);
        list.reserve(count);
        FlatJson::Index element = document.first(array);
        for (quint32 i = 0; i < count; ++i, element = document.next(element)) {
            if (document.kind(element) == FlatJson::Kind::Object)
                list.append(readRecord<R>(document, element));
        }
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
    std::optional<FlatJson::Index> find(JsonKey key) const { return document_->member(object_, key.view, key.hash); }
    void put(JsonKey key, const QJsonValue& value);
    void putUnset(JsonKey key);

    // A custom transform that reads QJsonValues gets the scalar as one.
    static QJsonValue toJsonValue(const JsonScalar& json);
    template <Transform T>
    static std::optional<typename T::Value> readWith(const JsonScalar& json)
    {
        if constexpr (requires { T::read(json); })
            return T::read(json);
        else
            return T::read(toJsonValue(json));
    }

    template <class T, class Convert>
    void readPlain(JsonKey key, T& field, Convert convert);
    template <class T, class Convert>
    void readOptional(JsonKey key, std::optional<T>& field, Option option, Convert convert);

    const FlatJson* document_ = nullptr;
    FlatJson::Index object_ = FlatJson::root;
    std::unique_ptr<const FlatJson> ownDocument_;
    QJsonObject* target_ = nullptr;
    bool writeNulls_ = false;
};

// A new record from a decoded JSON object: defaults first, then mapping() reads the object.
// It never fails; keys the object lacks leave their fields at the defaults.
template <RecordType R>
std::shared_ptr<R> decodeRecord(const QJsonObject& object)
{
    const FlatJson document = FlatJson::fromObject(object);
    return JsonMap::readRecord<R>(document, FlatJson::root);
}

// Decodes a reply body; none when the body is not a JSON object.
template <RecordType R>
std::shared_ptr<R> decodeRecord(const QByteArray& body)
{
    if (const auto document = FlatJson::parse(body))
        return JsonMap::readRecord<R>(*document, FlatJson::root);
    // What the fast reader leaves aside, QJsonDocument decides on.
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
