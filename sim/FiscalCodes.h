#pragma once
// Italian fiscal codes as the back office checks them: 16 characters, the last one a check
// character computed from the other fifteen.
#include <QDate>
#include <QString>
#include <optional>

namespace sim {

// The check character of a code's first 15 characters (letters and digits); none when they
// are not 15 such characters.
std::optional<QChar> fiscalCodeCheckCharacter(const QString& first15);
// True for 16 letters and digits whose last one is the check character of the others (case
// ignored).
bool isValidFiscalCode(const QString& code);
// The code with the digits it was given back: a code that another person already had takes
// letters (LMNPQRSTUV for 0 to 9) in place of the digits of the year, the day and the town's
// number, from the last one back; those seven places read as digits again. Other places stay.
QString withCodeDigits(const QString& code);
// A person's code from names (an accented letter as its plain letter), birth day and sex, born
// in the town `townCode` ("H501").
QString fiscalCodeOf(const QString& lastName, const QString& firstName, QDate birth, bool female,
                     const QString& townCode);

}
