/*
 * Computes, checks and builds 16-character Italian fiscal codes. The check character is the common
 * base: validation recomputes it from the first 15 characters, and building a code appends it
 * last. Name parts are made by filtering letters into consonants and vowels, then padding to
 * three.
 */
#include "sim/FiscalCodes.h"

namespace sim {
namespace {

// A character's value at an odd position (1st, 3rd, …): digits share the letters' values.
int oddValue(int index)
{
    // The index is 0 to 25; the digits 0 to 9 use the first ten entries, so 'A' and '0' both count
    // 1.
    static const int values[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                                   20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    return values[index];
}

bool isVowel(QChar c)
{
    return QStringLiteral("AEIOU").contains(c);
}

QString lettersOf(const QString& name, bool vowels)
{
    QString letters;
    // An accented letter counts as its plain letter ("Noè" as NOE): its accent is taken off.
    for (QChar c : name.toUpper().normalized(QString::NormalizationForm_D)) {
        // The range test also drops spaces, apostrophes and the accent marks split off above.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && isVowel(c) == vowels)
            letters.append(c);
    }
    return letters;
}

QString padded(QString part)
{
    while (part.size() < 3)
        part.append(QLatin1Char('X'));
    return part.left(3);
}

}

QString withCodeDigits(const QString& code)
{
    static const QString digitLetters = QStringLiteral("LMNPQRSTUV");
    QString restored = code.toUpper();
    // Zero-based places of the year, the day and the town's number. Place 8 is skipped because the
    // month's own letter can be L, M, P, R, S or T. The last character is not recomputed, so the
    // result may fail isValidFiscalCode().
    for (const int place : {6, 7, 9, 10, 12, 13, 14}) {
        if (place < restored.size()) {
            if (const qsizetype digit = digitLetters.indexOf(restored.at(place)); digit >= 0)
                restored[place] = QChar(u'0' + char16_t(digit));
        }
    }
    return restored;
}

std::optional<QChar> fiscalCodeCheckCharacter(const QString& first15)
{
    if (first15.size() != 15)
        return std::nullopt;
    int sum = 0;
    for (qsizetype i = 0; i < first15.size(); ++i) {
        const QChar c = first15.at(i).toUpper();
        int index;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            index = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            index = c.unicode() - 'A';
        else
            return std::nullopt;
        // An even i is an odd position counted from 1. Fifteen times 'A' gives 8 * 1 + 7 * 0 = 8,
        // hence 'I'.
        sum += i % 2 == 0 ? oddValue(index) : index;
    }
    return QChar(u'A' + sum % 26);
}

bool isValidFiscalCode(const QString& code)
{
    if (code.size() != 16)
        return false;
    const auto check = fiscalCodeCheckCharacter(code.left(15));
    return check && *check == code.at(15).toUpper();
}

QString fiscalCodeOf(const QString& lastName, const QString& firstName, QDate birth, bool female,
                     const QString& townCode)
{
    const QString lastPart = padded(lettersOf(lastName, false) + lettersOf(lastName, true));
    QString consonants = lettersOf(firstName, false);
    // A first name with four consonants or more gives its 1st, 3rd and 4th.
    if (consonants.size() >= 4)
        consonants = QString(consonants.at(0)) + consonants.at(2) + consonants.at(3);
    const QString firstPart = padded(consonants + lettersOf(firstName, true));
    static const QString months = QStringLiteral("ABCDEHLMPRST");
    // The birth date must be valid, since its month indexes the table. A woman's day has 40 added:
    // the 5th becomes 45.
    const QString first15 = lastPart + firstPart + QStringLiteral("%1").arg(birth.year() % 100, 2, 10, QLatin1Char('0'))
        + months.at(birth.month() - 1) + QStringLiteral("%1").arg(birth.day() + (female ? 40 : 0), 2, 10, QLatin1Char('0'))
        + townCode.toUpper();
    // 'X' stands in when the parts do not make 15 letters and digits, as with a town code that is
    // not four characters long.
    return first15 + fiscalCodeCheckCharacter(first15).value_or(QLatin1Char('X'));
}

}
