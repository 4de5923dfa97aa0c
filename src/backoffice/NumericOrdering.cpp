/*
 * Reads code-list keys as whole or decimal numbers and compares the results. A text that does not
 * read in full gives no key rather than a partial number, and the comparison is a strict weak
 * ordering, which the stable sort in the header's template depends on.
 */
#include "backoffice/NumericOrdering.h"

#include "records/DeviceSettings.h"

#include <cctype>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace {
// The C library's text-to-number conversion with a point as decimal separator, whatever
// locale the application runs in.
std::optional<double> readDecimal(const QString& text)
{
    // Created once, at the first call, and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    // strtod would skip leading white space, and on an empty text it would stop at the end at once
    // and pass the check below as 0.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    char* stop = nullptr;
    const double value = strtod_l(bytes.constData(), &stop, cLocale);
    // The whole text must read; an embedded NUL stops the conversion short.
    if (stop != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}
}

bool NumericKey::operator<(const NumericKey& other) const
{
    // Whole numbers are compared as integers because a double is exact only up to 2^53:
    // 9007199254740992 and 9007199254740993 would compare equal as doubles.
    if (whole && other.whole)
        return wholeValue < other.wholeValue;
    const double mine = whole ? double(wholeValue) : decimalValue;
    const double theirs = other.whole ? double(other.wholeValue) : other.decimalValue;
    // A NaN is less than nothing, another NaN included, so NaN keys count as equal and keep their
    // order in a stable sort.
    if (std::isnan(mine))
        return false;
    if (std::isnan(theirs))
        return true;
    return mine < theirs;
}

std::optional<NumericKey> readNumericKey(const QString& text, NumericKeyKind kind)
{
    NumericKey key;
    if (kind == NumericKeyKind::WholeNumber) {
        const auto number = DeviceSettings::parseWholeNumber(text);
        if (!number)
            return std::nullopt;
        key.whole = true;
        key.wholeValue = *number;
        return key;
    }
    const auto number = readDecimal(text);
    if (!number)
        return std::nullopt;
    key.decimalValue = *number;
    return key;
}
