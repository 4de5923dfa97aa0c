#pragma once
// Conversions between record fields and their JSON text forms. Every record uses these
// through JsonMap; screens use the same functions for the texts they parse and show.

#include <QDateTime>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <optional>

// Money and other decimal measures: read and rounded to cents (halves away from zero);
// written as the shortest text that reads back the same, with at least one fraction digit.
struct AmountTransform
{
    using Value = double;
    static std::optional<double> read(const QJsonValue& json);
    static QJsonValue write(double value);

    // The number text rules shared by reading: a point as separator, no leading blank,
    // nothing after the number, finite.
    static std::optional<double> parseNumberText(QStringView text);
    static double roundToCents(double value);
    static QString numberText(double value);
};

// Quantities: read like amounts but kept exactly as read.
struct QuantityTransform
{
    using Value = double;
    static std::optional<double> read(const QJsonValue& json);
    static QJsonValue write(double value);
};

// Identifiers: the hyphenated 8-4-4-4-12 form, either case in, upper case out.
struct UuidTransform
{
    using Value = QUuid;
    static std::optional<QUuid> read(const QJsonValue& json);
    static QJsonValue write(const QUuid& value);
    static std::optional<QUuid> parse(QStringView text);
    static QString text(const QUuid& value);
};

// Pictures: Base64 of a PNG, written in lines of 64 characters joined by CR LF.
struct ImageTransform
{
    using Value = QImage;
    static std::optional<QImage> read(const QJsonValue& json);
    static QJsonValue write(const QImage& value);
};

// Dates: "yyyy-MM-dd'T'HH:mm:ss" in the device's local time, without a zone.
struct DateTransform
{
    using Value = QDateTime;
    static std::optional<QDateTime> read(const QJsonValue& json);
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
struct RawValueTransform
{
    using Value = E;
    static std::optional<E> read(const QJsonValue& json)
    {
        for (const auto& [member, raw] : RawValues<E>::table()) {
            if (raw.isString() ? (json.isString() && json.toString() == raw.toString())
                               : (json.isDouble() && json.toDouble() == raw.toDouble()))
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
