#pragma once
#include "records/Mapper.h"
#include "platform/HttpRequest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// A record's JSON text as it goes into a request body: the record's own mapping, members
// left unset left out (or written as null when `writeNulls` is set).
//
// No text when the record holds a number JSON cannot express (not a number, an infinity):
// such a body would reach the server as something else than the record holds.
std::optional<QString> jsonText(Record& record, bool prettyPrinted = true, bool writeNulls = false);

// The same for JSON already built.
std::optional<QString> jsonArrayText(const QJsonArray& array, bool prettyPrinted);
std::optional<QString> jsonObjectText(const QJsonObject& object, bool prettyPrinted);

// The record's object with `keys` first, in that order, then any other keys: for the services
// that read a body's keys in a fixed order. Compact; no text under the same rules as jsonText.
std::optional<QString> jsonTextInKeyOrder(Record& record, const QStringList& keys);

// A list of records as a JSON array of their objects, under the same rules.
template <RecordType R>
std::optional<QString> jsonText(const QList<std::shared_ptr<R>>& records, bool prettyPrinted = true,
                                bool writeNulls = false)
{
    QJsonArray array;
    for (const auto& record : records)
        array.append(record ? QJsonValue(toJSONObject(*record, writeNulls)) : QJsonValue(QJsonValue::Null));
    return jsonArrayText(array, prettyPrinted);
}


// Makes a prepared text the body of a request: the body becomes the text's UTF-8 bytes
// (the whole text, no byte-order mark, nothing escaped or added) and nothing else of the
// request changes; the content type comes from the request's own "Content-Type" header.
// The printer drivers send their XML and command bodies through it as well.
class TextBodyEncoding
{
public:
    explicit TextBodyEncoding(QString text)
        : text_(std::move(text))
    {
    }

    void encode(HttpRequest& request) const { request.body = text_.toUtf8(); }
    const QString& text() const { return text_; }

private:
    QString text_;
};
