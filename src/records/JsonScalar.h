#pragma once
// One JSON value as a record's mapping meets it when it reads: its kind and, for a string,
// a number or a truth value, its content. Strings are views into the document being read.

#include <QAnyStringView>
#include <QJsonValue>
#include <QString>
#include <optional>

// A code unit of the views a QAnyStringView holds (UTF-8, Latin-1, UTF-16), as a number.
constexpr char32_t codeUnit(char c)
{
    return static_cast<unsigned char>(c);
}
constexpr char32_t codeUnit(QLatin1Char c)
{
    return c.unicode();
}
constexpr char32_t codeUnit(QChar c)
{
    return c.unicode();
}

struct JsonScalar
{
    enum class Kind : quint8 { Absent, Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Absent;
    bool boolean = false;
    // A number's value; for one that JSON gave as a whole number within 64 bits, also that
    // exact whole number (a double cannot hold every one).
    double number = 0;
    std::optional<qint64> exactInteger;
    // A string's content, unescaped.
    QAnyStringView text;

    bool isString() const { return kind == Kind::String; }
    bool isNumber() const { return kind == Kind::Number; }

    QString toString() const { return isString() ? text.toString() : QString(); }

    // A whole number: a JSON number without a fraction, within 64 bits.
    std::optional<qint64> wholeNumber() const;

    // The string's characters as ASCII into `buffer`, NUL-terminated, and their count; -1
    // when this is no string, does not fit, or holds a NUL or anything beyond ASCII.
    qsizetype copyAscii(char* buffer, qsizetype size) const;

    // A value of a QJsonObject seen the same way; a string's text is kept in `storage`.
    static JsonScalar from(const QJsonValue& value, QString& storage);
    static std::optional<qint64> exactIntegerOf(const QJsonValue& value);
};
