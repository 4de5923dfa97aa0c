#pragma once
// Conversions between record fields and their JSON text forms. Every record uses these
// through JsonMap; screens use the same functions for the texts they parse and show.

#include "records/JsonScalar.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <optional>

// A transform reads a JSON value as a JsonScalar; the read() of a QJsonValue that every one
// inherits reads it the same way.
template <class Self, class V>
struct ScalarTransform
{
    using Value = V;
    static std::optional<V> read(const QJsonValue& json)
    {
        QString storage;
        return Self::read(JsonScalar::from(json, storage));
    }
};

// Money and other decimal measures: read and rounded to cents (halves away from zero, on
// the decimal value); written as decimalText writes them (NumberText.h). A number that is
// not finite has no text: it is written as the bare number, which no request body carries
// (JsonBody.h refuses the record).
struct AmountTransform : ScalarTransform<AmountTransform, double>
{
    using ScalarTransform::read;
    static std::optional<double> read(const JsonScalar& json);
    static QJsonValue write(double value);

    // The number text rules shared by reading: a point as separator, no leading blank,
    // nothing after the number, finite.
    static std::optional<double> parseNumberText(QStringView text);
    // The same over ASCII characters, with a NUL after the last one.
    static std::optional<double> parseNumberText(const char* text, qsizetype length);
};

// Quantities: read like amounts but kept exactly as read.
struct QuantityTransform : ScalarTransform<QuantityTransform, double>
{
    using ScalarTransform::read;
    static std::optional<double> read(const JsonScalar& json);
    static QJsonValue write(double value);
};

// Identifiers: the hyphenated 8-4-4-4-12 form, either case in, upper case out.
struct UuidTransform : ScalarTransform<UuidTransform, QUuid>
{
    using ScalarTransform::read;
    static std::optional<QUuid> read(const JsonScalar& json);
    static QJsonValue write(const QUuid& value);
    static std::optional<QUuid> parse(QStringView text);
    static QString text(const QUuid& value);
};

// Base64 of `bytes` in lines of 64 characters joined by CR LF (pictures, mailed documents).
QString base64Lines(const QByteArray& bytes);

// The bytes of strict Base64, as every encoder writes it: only the alphabet (A-Z, a-z, 0-9,
// "+", "/"), a length that is a multiple of 4, and "=" only as the last one or two
// characters. Anything else gives none: a line break or a blank, a character beyond ASCII, a
// text cut in transit ("QUJDR"), missing padding ("QUJDRA"), "=" within the text. Empty text
// gives empty bytes.
std::optional<QByteArray> strictBase64(QByteArrayView ascii);
std::optional<QByteArray> strictBase64(QStringView text);

// Pictures: Base64 of a PNG, written in lines of 64 characters joined by CR LF.
struct ImageTransform : ScalarTransform<ImageTransform, QImage>
{
    using ScalarTransform::read;
    static std::optional<QImage> read(const JsonScalar& json);
    static QJsonValue write(const QImage& value);
};

// Dates: "yyyy-MM-dd'T'HH:mm:ss" in the device's local time, without a zone. A local time
// that a clock change skips reads as the first valid time after the gap (LocalTime.h).
struct DateTransform : ScalarTransform<DateTransform, QDateTime>
{
    using ScalarTransform::read;
    static std::optional<QDateTime> read(const JsonScalar& json);
    static QJsonValue write(const QDateTime& value);
};

inline constexpr AmountTransform amountTransform{};
inline constexpr QuantityTransform quantityTransform{};
inline constexpr UuidTransform uuidTransform{};
inline constexpr ImageTransform imageTransform{};
inline constexpr ImageTransform base64ImageTransform{};
inline constexpr DateTransform dateTransform{};
inline constexpr DateTransform serverDateTransform{};

// The server's date pattern. Only the first 19 characters are read; shorter texts and
// texts that do not fit the pattern give nothing.
inline constexpr const char* serverDatePattern = "yyyy-MM-dd'T'HH:mm:ss";
std::optional<QDateTime> parseServerDate(const std::optional<QString>& text);
std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date);
// The same two with another pattern (Qt date-format syntax).
std::optional<QDateTime> parseServerDate(const std::optional<QString>& text, const QString& pattern);
std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date, const QString& pattern);

// Enumerations travel as their raw values, a whole number or a text. An enumeration opts
// in by specialising RawValues<E> with a table of its members and their raw values:
//   template <> struct RawValues<VoucherStates> {
//       static const QList<QPair<VoucherStates, QJsonValue>>& table();
//   };
template <class E>
struct RawValues;

template <class E>
struct RawValueTransform : ScalarTransform<RawValueTransform<E>, E>
{
    using ScalarTransform<RawValueTransform<E>, E>::read;
    static std::optional<E> read(const JsonScalar& json)
    {
        for (const auto& [member, raw] : RawValues<E>::table()) {
            if (raw.isString() ? (json.isString() && json.text == raw.toString())
                               : (json.isNumber() && json.number == raw.toDouble()))
                return member;
        }
        return std::nullopt;
    }
    static QJsonValue write(E value)
    {
        for (const auto& [member, raw] : RawValues<E>::table()) {
            if (member == value)
                return raw;
        }
        return QJsonValue(QJsonValue::Undefined);
    }
    static std::optional<E> fromRawValue(const QJsonValue& json) { return read(json); }
    static QJsonValue rawValue(E value) { return write(value); }
};

template <class E>
inline constexpr RawValueTransform<E> rawValueTransform{};
