/*
 * Converts single JSON values and plain texts to amounts, quantities, UUIDs, images and
 * date-times, and back. Number and date readers first copy the characters into a small stack
 * buffer, refusing what does not fit or is not ASCII, and then hand it to one strict parser, so
 * JSON fields and screen texts follow the same rules. Input that breaks a rule comes back as an
 * empty optional, while the image and date writers answer with an undefined JSON value. The one
 * piece of shared state is the cached C locale.
 */
#include "records/Transforms.h"

#include "records/LocalTime.h"
#include "records/NumberText.h"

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
    // Created on the first call and kept for the life of the process, so the handle is not freed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// These are the characters strtod skips at the start of a text in the C locale.
bool isBlank(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return true;
    default:
        return false;
    }
}

// Amounts and quantities both go out through here, as a JSON string whenever decimalText has a
// text for the value.
QJsonValue numberJson(double value)
{
    const auto text = decimalText(value);
    return text ? QJsonValue(*text) : QJsonValue(value);
}

// Numbers, identifiers and dates are short ASCII texts.
constexpr qsizetype shortTextSize = 128;

// yyyy-MM-ddTHH:mm:ss: the first 19 characters of a date text, as ASCII.
constexpr qsizetype serverDateLength = 19;

// The first 19 characters of `text` into `buffer`; false when there are fewer or any of
// them is not ASCII.
template <class View>
bool serverDateCharacters(View text, char (&buffer)[serverDateLength])
{
    // A longer text passes and its tail is ignored: "2024-03-05T10:20:30.250Z" gives
    // "2024-03-05T10:20:30", so a zone suffix has no effect on the result.
    if (text.size() < serverDateLength)
        return false;
    for (qsizetype i = 0; i < serverDateLength; ++i) {
        const char32_t c = codeUnit(text[i]);
        if (c == 0 || c > 0x7f)
            return false;
        buffer[i] = char(c);
    }
    return true;
}

// Takes bare digits only, so "+5" gives -1 just as "x5" does. The -1 cannot be mistaken for a
// result, because digits alone never make a negative value.
int digitsAt(const char* text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Fields sit at fixed offsets: in "2024-03-05T10:20:30" the year starts at 0, the month at 5, the
// day at 8, the hour at 11, the minute at 14 and the second at 17. The buffer has no closing NUL,
// so string functions must not be used on it.
std::optional<QDateTime> parseFixedServerDate(const char (&text)[serverDateLength])
{
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // digitsAt checks characters, not ranges, so month 13 gets this far and makes an invalid
    // QDate.
    const QDateTime result = LocalTime::at(QDate(year, month, day), QTime(hour, minute, second));
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// Fills the field from its last digit backwards, which pads with zeros: 7 in two places becomes
// "07". Digits that do not fit are lost (12345 in four places becomes "2345"), so the caller must
// check the range first. `at` moves past the field, ready for the separator.
void appendDigits(char*& at, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
    at += count;
}

// yyyy-MM-ddTHH:mm:ss of a wall-clock date and time, for years 1 to 9999.
std::optional<QString> fixedServerDateText(const QDateTime& wallClock)
{
    const QDate date = wallClock.date();
    const QTime time = wallClock.time();
    // Four places hold no year above 9999; such a date gives none here and formatOptionalDate lets
    // Qt write it.
    if (!date.isValid() || !time.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    char text[serverDateLength];
    char* at = text;
    appendDigits(at, date.year(), 4);
    *at++ = '-';
    appendDigits(at, date.month(), 2);
    *at++ = '-';
    appendDigits(at, date.day(), 2);
    *at++ = 'T';
    appendDigits(at, time.hour(), 2);
    *at++ = ':';
    appendDigits(at, time.minute(), 2);
    *at++ = ':';
    appendDigits(at, time.second(), 2);
    // The length must be passed, as the array is filled to its last character and has no NUL.
    return QString::fromLatin1(text, serverDateLength);
}

bool isServerPattern(const QString& pattern)
{
    return pattern == QLatin1String(serverDatePattern);
}
}

// `length` alone does not bound the reading: strtod_l runs until a character it cannot use, so
// text[length] must be NUL. Both converters must stop exactly at `end`, which is how "12abc" is
// refused.
std::optional<double> AmountTransform::parseNumberText(const char* text, qsizetype length)
{
    // The length test comes first, since empty text has no first character to look at. from_chars
    // refuses a leading blank by itself, but the strtod fallback would skip it and accept " 5".
    if (length == 0 || isBlank(text[0]))
        return std::nullopt;
    const char* const end = text + length;
    // Plain decimal notation converts exactly as strtod would, without its locale look-up;
    // what it leaves (a "+", hexadecimal, a range error) goes to strtod.
    double value = 0;
    const auto plain = std::from_chars(text, end, value);
    if (plain.ec != std::errc() || plain.ptr != end) {
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise be taken for this call's.
        errno = 0;
        value = strtod_l(text, &stop, cLocale());
        if (stop != end)
            return std::nullopt;
        // Only overflow is refused: "1e999" becomes infinity. Underflow may report ERANGE too, but
        // its result, zero or a tiny number, is kept.
        if (errno == ERANGE && std::isinf(value))
            return std::nullopt;
    }
    // The conversion also spells infinity and not-a-number; neither is an amount.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> AmountTransform::parseNumberText(QStringView text)
{
    // Anything beyond ASCII cannot be part of a number, and an embedded NUL would hide what
    // follows it.
    char buffer[shortTextSize];
    // One place stays free for the NUL, so the longest text accepted has 127 characters.
    if (text.size() >= shortTextSize)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c > 0x7f)
            return std::nullopt;
        buffer[i] = char(c);
    }
    buffer[text.size()] = '\0';
    return parseNumberText(buffer, text.size());
}

namespace {
// Amounts and quantities share this step and differ only in what follows it. A negative length
// from copyAscii means there is no text to parse.
std::optional<double> numberOf(const JsonScalar& json)
{
    char buffer[shortTextSize];
    const qsizetype length = json.copyAscii(buffer, shortTextSize);
    if (length < 0)
        return std::nullopt;
    return AmountTransform::parseNumberText(buffer, length);
}
}

std::optional<double> AmountTransform::read(const JsonScalar& json)
{
    const auto number = numberOf(json);
    if (!number)
        return std::nullopt;
    const double cents = roundToCents(*number);
    // Tested again after rounding, because parseNumberText vouched only for the number before it.
    return std::isfinite(cents) ? std::optional(cents) : std::nullopt;
}

QJsonValue AmountTransform::write(double value)
{
    return numberJson(value);
}

std::optional<double> QuantityTransform::read(const JsonScalar& json)
{
    // No rounding here: "0.125" stays 0.125, where an amount would be brought to whole cents.
    return numberOf(json);
}

QJsonValue QuantityTransform::write(double value)
{
    return numberJson(value);
}

namespace {
int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Stricter than QUuid's own text parsing: braces or missing hyphens give none. As a template it
// runs directly on whichever view the text is stored in, without a conversion.
template <class View>
std::optional<QUuid> parseUuid(View text)
{
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int count = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        // The groups between hyphens have even lengths (8, 4, 4, 4, 12), so a pair of digits never
        // straddles a hyphen. The 32 digits fill the 16 bytes exactly.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (codeUnit(text[i]) != '-')
                return std::nullopt;
            continue;
        }
        const int high = hexValue(codeUnit(text[i]));
        // The loop moves on here as well, so each round uses two characters; the last pair is at
        // 34 and 35.
        const int low = hexValue(codeUnit(text[++i]));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "A7" gives 10 << 4 | 7 = 167. Bytes are stored in reading order, which is the order
        // fromRfc4122 expects.
        bytes[count++] = uchar(high << 4 | low);
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}
}

std::optional<QUuid> UuidTransform::parse(QStringView text)
{
    return parseUuid(text);
}

QString UuidTransform::text(const QUuid& value)
{
    // QUuid writes lower-case digits, hence the conversion.
    return value.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> UuidTransform::read(const JsonScalar& json)
{
    if (!json.isString())
        return std::nullopt;
    return json.text.visit([](auto view) { return parseUuid(view); });
}

QJsonValue UuidTransform::write(const QUuid& value)
{
    return text(value);
}

std::optional<QImage> ImageTransform::read(const JsonScalar& json)
{
    if (!json.isString())
        return std::nullopt;
    // We write pictures with a line break every 64 characters and must read back what we
    // wrote; everything else must be strict Base64 (a character beyond ASCII is not).
    QByteArray base64 = json.text.visit([](auto view) {
        // toLatin1 puts "?" for characters beyond Latin-1, and "?" is outside the Base64 alphabet,
        // so strictBase64 still refuses the text. Either branch yields a copy of its own, which
        // the line-break removal can modify.
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return view.toLatin1();
        else
            return QByteArray(reinterpret_cast<const char*>(view.data()), view.size());
    });
    // Must come before the length test in strictBase64: 100 characters in two lines are 102 bytes
    // with their CR LF, and 102 is not a multiple of 4.
    base64.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const std::optional<QByteArray> decoded = strictBase64(QByteArrayView(base64));
    if (!decoded)
        return std::nullopt;
    QImage image;
    // No format is named, so Qt detects it from the bytes, and pictures other than PNG load if Qt
    // can read them. Empty text decodes to empty bytes and ends here as none.
    if (!image.loadFromData(*decoded))
        return std::nullopt;
    return image;
}

QJsonValue ImageTransform::write(const QImage& value)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image cannot be saved and takes this exit.
    if (!value.save(&buffer, "PNG"))
        return QJsonValue(QJsonValue::Undefined);
    return base64Lines(png);
}

QString base64Lines(const QByteArray& bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    // Each 64 characters bring at most one two-byte break, hence size / 32. For 100 characters
    // that reserves 105 bytes, and 102 are used.
    lines.reserve(base64.size() + base64.size() / 32 + 2);
    for (qsizetype i = 0; i < base64.size(); i += 64) {
        if (i > 0)
            lines += "\r\n";
        lines += base64.mid(i, 64);
    }
    return QString::fromLatin1(lines);
}

std::optional<QByteArray> strictBase64(QByteArrayView ascii)
{
    if (ascii.size() % 4 != 0)
        return std::nullopt;
    bool padded = false;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        const char c = ascii[i];
        if (c == '=') {
            // Padding may stand only in the last two places. Together with `padded`, which refuses
            // a letter after "=", this turns away both "Q===" and "QQ=A".
            if (i < ascii.size() - 2)
                return std::nullopt;
            padded = true;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (!alphabet || padded)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(ascii.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

std::optional<QByteArray> strictBase64(QStringView text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        // Must precede the narrowing to char: U+0141 cut to one byte would become 0x41, a valid
        // "A".
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii.append(char(c.unicode()));
    }
    return strictBase64(QByteArrayView(ascii));
}

std::optional<QDateTime> DateTransform::read(const JsonScalar& json)
{
    if (!json.isString())
        return std::nullopt;
    char text[serverDateLength];
    // On failure the buffer may be partly filled, so it is not parsed.
    if (!json.text.visit([&](auto view) { return serverDateCharacters(view, text); }))
        return std::nullopt;
    return parseFixedServerDate(text);
}

QJsonValue DateTransform::write(const QDateTime& value)
{
    // An invalid date-time gets no text and so becomes an undefined JSON value.
    const auto text = formatOptionalDate(value);
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Undefined);
}

std::optional<QDateTime> parseServerDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    char characters[serverDateLength];
    if (!serverDateCharacters(QStringView(*text), characters))
        return std::nullopt;
    return parseFixedServerDate(characters);
}

std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    const QDateTime wallClock = LocalTime::wallClock(*date);
    // Covers years 1 to 9999; other years fall through to Qt's slower pattern formatting.
    if (auto text = fixedServerDateText(wallClock))
        return text;
    return wallClock.toString(QLatin1String(serverDatePattern));
}

// The server's own pattern takes the fixed-position parser. Any other goes through Qt, still on
// the first 19 characters only, so the texts it describes must fit in them, as "dd/MM/yyyy
// HH:mm:ss" just does.
std::optional<QDateTime> parseServerDate(const std::optional<QString>& text, const QString& pattern)
{
    if (isServerPattern(pattern))
        return parseServerDate(text);
    if (!text)
        return std::nullopt;
    // Qt gives an invalid date-time for a local time that a clock change skips, but keeps
    // its date and time; those are resolved like every other local time.
    const QDateTime parsed = QDateTime::fromString(text->left(19), pattern);
    const QDateTime date = LocalTime::at(parsed.date(), parsed.time());
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

std::optional<QString> formatOptionalDate(const std::optional<QDateTime>& date, const QString& pattern)
{
    if (!date || !date->isValid())
        return std::nullopt;
    // The pattern is applied to local wall-clock time, whatever time specification the date
    // carries.
    return LocalTime::wallClock(*date).toString(pattern);
}
