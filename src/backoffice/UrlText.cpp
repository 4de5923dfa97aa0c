/*
 * Builds an address as one growing byte string, with outside values escaped more strictly than
 * template text. The escaping is done by percentEncode, which differs per use only in the set of
 * characters it keeps. Numbers and GUIDs are checked for their form and appended unescaped. A bad
 * one appends nothing and clears valid_, which no later call sets again, so callers can chain the
 * calls and test isValid() once before using encoded().
 */
#include "backoffice/UrlText.h"

#include "records/DeviceSettings.h"
#include "records/NumberText.h"

#include <QRegularExpression>

namespace {
// Explicit ranges keep the test independent of the locale, and the bytes of non-ASCII characters
// fall outside them whether char is signed or not.
bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QByteArray percentEncode(QStringView text, QByteArrayView keep)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // The zero byte is excluded explicitly, so it becomes %00 whatever the kept set holds.
        if (isAsciiAlphanumeric(c) || (c != '\0' && keep.contains(c))) {
            out.append(c);
        } else {
            // Without the cast, a signed char above 0x7F would shift to a negative index. Byte
            // 0xC3 gives 12 and 3, hence %C3.
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
    return out;
}

constexpr QByteArrayView urlQueryKept = "-._~!$&'()*+,;=:@/?";
// Lacks the "&", "+" and "=" of the set above, so "a&b=c" becomes "a%26b%3Dc".
constexpr QByteArrayView componentKept = "-._~!$'()*,;:@/?";
}

UrlText::UrlText(Encoding encoding)
    : encoding_(encoding)
{
}

UrlText& UrlText::fixed(QStringView text)
{
    bytes_ += encoding_ == Encoding::WholeUrl ? encodeUrlQuery(text) : text.toUtf8();
    return *this;
}

UrlText& UrlText::value(QStringView text)
{
    bytes_ += encodeQueryComponent(text);
    return *this;
}

UrlText& UrlText::literal(QStringView text)
{
    // Quotes are doubled before encoding, which leaves them as they are.
    return value(doubledQuotes(text));
}

UrlText& UrlText::wholeNumber(QStringView text)
{
    if (!DeviceSettings::parseWholeNumber(text.toString()))
        valid_ = false;
    else
        bytes_ += text.toLatin1();
    return *this;
}

UrlText& UrlText::wholeNumber(qint64 number)
{
    bytes_ += QByteArray::number(number);
    return *this;
}

UrlText& UrlText::wholeNumber(std::optional<qint64> number)
{
    if (!number)
        valid_ = false;
    else
        wholeNumber(*number);
    return *this;
}

UrlText& UrlText::guid(QStringView text)
{
    if (!isGuidText(text))
        valid_ = false;
    else
        bytes_ += text.toLatin1();
    return *this;
}

UrlText& UrlText::guid(const QUuid& id)
{
    bytes_ += guidText(id).toLatin1();
    return *this;
}

UrlText& UrlText::decimal(double number)
{
    if (const auto text = decimalText(number))
        bytes_ += text->toLatin1();
    else
        valid_ = false;
    return *this;
}

UrlText& UrlText::encodedBytes(const QByteArray& bytes)
{
    bytes_ += bytes;
    return *this;
}

QByteArray UrlText::encodeUrlQuery(QStringView text)
{
    return percentEncode(text, urlQueryKept);
}

QByteArray UrlText::encodeQueryComponent(QStringView text)
{
    return percentEncode(text, componentKept);
}

QByteArray UrlText::encodeAlphanumeric(QStringView text)
{
    return percentEncode(text, {});
}

QString UrlText::doubledQuotes(QStringView text)
{
    QString doubled = text.toString();
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return doubled;
}

QString UrlText::guidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool UrlText::isGuidText(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(text.toString()).hasMatch();
}
