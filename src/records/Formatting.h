#pragma once
// Texts of amounts, numbers and dates shown on screens, receipts and printer commands, and
// the checks that keep typed amounts and quantities well formed. Everything here depends
// only on its arguments, the default QLocale (the device's locale), the local time zone,
// Clock::now(), for formatAmount the login reply's culture code, and for the dates inside
// texts the language of the texts (Localization).

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

// ---- Amounts and numbers ----------------------------------------------------------------
// All of them write exactly the given number of fraction digits and no sign for a value that
// rounds to zero; NaN and the infinities give the empty text. Amounts round as they are
// read, on the decimal value with halves away from zero (0.125 gives 0.13, 0.015 gives
// 0.02); grouped and whole numbers round the binary value to the nearest and an exact half
// to even (2.5 gives 2, 3.5 gives 4).

// The login reply's two-letter culture code ("it"), or empty before the first login. The
// settings store installs its own; without one the code is empty. Null restores that.
void setAmountCultureProvider(std::function<QString()> provider);

// Grouped, two decimals, in the locale of the login reply's culture code when it has one,
// else in the device's locale: 1234.5 reads 1.234,50 for "it" and 1,234.50 in English.
QString formatAmount(double amount);
// The same with an explicit culture code; an empty code means the device's locale.
QString formatAmount(double amount, const QString& cultureCode);

// Machine-readable amount: two decimals, "." as separator, no grouping, ASCII whatever the
// device's locale (1234.50, -0.50).
QString formatPlainAmount(double amount);

// `digits` decimals (within 0 to 15), "." as separator, grouped with the device locale's
// grouping character, which may be a point too (1.234.500 in Italian).
QString formatGroupedAmount(int digits, double number);

// No decimals, no separators, ASCII (for the non-fiscal receipt printer).
QString formatWholeNumber(double number);

// The symbol of an ISO currency code: EUR €, USD $, TRY ₺; any other text unchanged.
QString currencySymbol(const QString& currencyCode);

// ---- Typed amounts and quantities -------------------------------------------------------
// A typed number is an optional sign and ASCII digits with at most one point, at least one
// digit, and finite: no exponent, infinity, not-a-number, hexadecimal, comma or blank.

// A typed number with at most two digits after its point (12, 12.5, 12., .55).
bool isValidAmountText(const QString& text);
// A typed number with a point and at most `digits` digits after it (1.250 for 3, not 12).
bool isValidDecimalText(const QString& text, int digits);
// The field's current text followed by the typed replacement (the caret is not
// considered; a deletion passes an empty replacement).
bool isValidAmountAfterEdit(const QString& current, const QString& replacement);
// The result is "+"/"-" then ASCII digits, within 64 bits, and 0 or more.
bool isValidQuantityAfterEdit(const QString& current, const QString& replacement);
// When more than `digits` characters follow the first ".", drops the last character (one
// per call, as fields call it on every change); otherwise returns the text unchanged.
QString limitDecimals(const QString& text, int digits);
QString limitToTwoDecimals(const QString& text);

// ---- Dates ------------------------------------------------------------------------------

// How long ago `date` was: "Just Now", "N mins ago", "1 hour ago", "N hours ago" (localised),
// then the weekday and time within a week, the day and month within 168 days, and the full
// date beyond, in the device's locale and time zone. A future date reads "Just Now".
QString relativeTimeText(const QDateTime& date);
// Every form relativeTimeText writes, each with its widest values (every weekday and month,
// two-digit numbers): what a column of such times must make room for.
QStringList relativeTimeTextForms();

// The locale of a text's language (localized()): the device's when it is of that language
// (the default C locale counts as English), else the language's own. A date or a name of a day
// inside an Italian text reads in Italian whatever the device's regional settings.
QLocale textLocale();
// A day inside a text: the short date of textLocale() (16/12/26 in Italian); empty for none.
QString formatTextDate(const QDate& day);

// dd/MM/y: 5, 3, 2026 give 05/03/2026.
QString formatDayMonthYear(int day, int month, int year);

// "MMMM yyyy" of the thirteen months from a year ago to the current month, oldest first.
QStringList lastTwelveMonthTitles();

// 00:00 local time of the first day of the date's month.
QDateTime startOfMonth(const QDateTime& date);
// 00:00 local time of the last day of the date's month (not its last second).
QDateTime endOfMonth(const QDateTime& date);

// The text from the 0-based position `offset` (UTF-16 units) to its end; empty when the
// offset is negative or past the end.
QString substringFromOffset(const QString& text, int offset);

// Two texts from outside (a server's message and its details) read as two sentences: the
// first ends with a full stop unless it ends a sentence already; either alone when the other
// is empty.
QString joinSentences(const QString& first, const QString& second);
