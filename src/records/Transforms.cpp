#include "records/Transforms.h"

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QTime>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {
// strtod honours LC_NUMERIC, which Qt sets from the environment (a comma in Italy):
// the wire format always uses the C locale.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return true;
    default:
        return false;
    }
}

std::optional<QString> jsonText(const QJsonValue& json)
{
    if (!json.isString())
        return std::nullopt;
    return json.toString();
}

int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<QDateTime> parseFixedServerDate(QStringView text)
{
    // Fast path for the one pattern the server speaks: yyyy-MM-ddTHH:mm:ss.
    if (text.size() < 19)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::LocalTime);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

bool isServerPattern(const QString& pattern)
{
    return pattern == QLatin1String(serverDatePattern);
}
}

std::optional<double> AmountTransform::parseNumberText(QStringView text)
{
    if (text.isEmpty() || isBlank(text.front()))
        return std::nullopt;
    // Numbers are short: copy to a buffer on the stack. Anything beyond ASCII cannot be part
    // of a number, and an embedded NUL would hide what follows it.
    char buffer[128];
    if (text.size() >= qsizetype(sizeof buffer))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c > 0x7f)
            return std::nullopt;
        buffer[i] = char(c);
    }
    buffer[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(buffer, &end, cLocale());
    if (end != buffer + text.size())
        return std::nullopt;
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    // The conversion also spells infinity and not-a-number; neither is an amount.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

double AmountTransform::roundToCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

QString AmountTransform::numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

std::optional<double> AmountTransform::read(const QJsonValue& json)
{
    const auto text = jsonText(json);
    if (!text)
        return std::nullopt;
    const auto number = parseNumberText(*text);
    if (!number)
        return std::nullopt;
    return roundToCents(*number);
}

QJsonValue AmountTransform::write(double value)
{
    return numberText(value);
}

std::optional<double> QuantityTransform::read(const QJsonValue& json)
{
    const auto text = jsonText(json);
    return text ? AmountTransform::parseNumberText(*text) : std::nullopt;
}

QJsonValue QuantityTransform::write(double value)
{
    return AmountTransform::numberText(value);
}

std::optional<QUuid> UuidTransform::parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QString UuidTransform::text(const QUuid& value)
{
    return value.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> UuidTransform::read(const QJsonValue& json)
{
    const auto text = jsonText(json);
    return text ? parse(*text) : std::nullopt;
}

QJsonValue UuidTransform::write(const QUuid& value)
{
    return text(value);
}

std::optional<QImage> ImageTransform::read(const QJsonValue& json)
{
    const auto text = jsonText(json);
    if (!text)
        return std::nullopt;
    // We write pictures with a line break every 64 characters and must read back what we
    // wrote; everything else must be strict Base64.
    QByteArray base64 = text->toLatin1();
    base64.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(decoded.decoded))
        return std::nullopt;
    return image;
}

QJsonValue ImageTransform::write(const QImage& value)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!value.save(&buffer, "PNG"))
        return QJsonValue(QJsonValue::Undefined);
    const QByteArray base64 = png.toBase64();
    QByteArray lines;
    lines.reserve(base64.size() + base64.size() / 32 + 2);
    for (qsizetype i = 0; i < base64.size(); i += 64) {
        if (i > 0)
            lines += "\r\n";
        lines += base64.mid(i, 64);
    }
    return QString::fromLatin1(lines);
}

std::optional<QDateTime> DateTransform::read(const QJsonValue& json)
{
    return parseServerDate(jsonText(json));
}

QJsonValue DateTransform::write(const QDateTime& value)
{
    const auto text = formatOptionalDate(value);
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Undefined);
}

std::optional<QDateTime> parseServerDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return parseFixedServerDate(*text);
}

std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

std::optional<QDateTime> parseServerDate(const std::optional<QString>& text, const QString& pattern)
{
    if (isServerPattern(pattern))
        return parseServerDate(text);
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text->left(19), pattern);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date, const QString& pattern)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toLocalTime().toString(pattern);
}
