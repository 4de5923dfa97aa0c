// The readers of single values that come from outside or from a typed field: amounts and
// quantities as typed or scanned, server dates, version texts, and the numbers written back
// for machines. The input is cut at its first newline into the field's current text and
// the replacement typed into it.
#include "FuzzSupport.h"

#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/Transforms.h"
#include "records/Util.h"

BREVAN_FUZZ_TARGET
{
    const QString input = fuzzing::text(data, size);
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    const QString current = cut < 0 ? input : input.left(cut);
    const QString typed = cut < 0 ? QString() : input.mid(cut + 1);
    const int digits = size > 0 ? data[0] % 17 : 2;

    (void)isValidAmountText(current);
    (void)isValidDecimalText(current, digits);
    (void)isValidAmountAfterEdit(current, typed);
    (void)isValidQuantityAfterEdit(current, typed);
    (void)limitDecimals(current, digits);
    (void)limitToTwoDecimals(current);
    (void)substringFromOffset(current, digits);
    if (const auto date = parseServerDate(current))
        (void)formatOptionalDate(date);
    (void)Util::Version(current);

    // The number the text reads as, written back as the machines take it.
    bool ok = false;
    const double value = current.toDouble(&ok);
    if (ok) {
        (void)decimalText(value);
        (void)fixedDecimalText(value, digits);
        (void)roundHalfAwayFromZero(value, digits);
        (void)formatPlainAmount(value);
        (void)formatWholeNumber(value);
    }
    return 0;
}
