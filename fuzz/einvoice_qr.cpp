// The e-invoicing QR code of the company editor, as the scanner hands over its text: the
// company record read from it (or refused, with a reason), the street and number the form
// takes from its address, and the record written back reading as itself.
#include "FuzzSupport.h"

#include "customers/EIContact.h"

#include <cstdlib>

BREVAN_FUZZ_TARGET
{
    // The editor gets text from the scanner and reads its UTF-8.
    const QString text = fuzzing::text(data, size);
    QString error;
    const std::optional<EIContact> read = EIContact::decode(text.toUtf8(), &error);
    // A refusal always says why; a record never comes with a reason.
    if (read.has_value() == !error.isEmpty())
        std::abort();
    if (!read)
        return 0;
    const DomFisc::StreetAndNumber street = read->anag.domFisc.streetAndNumber();
    if (!street.number.isEmpty() && street.number.contains(QLatin1Char(' ')))
        std::abort();
    const QByteArray written = read->encode();
    const std::optional<EIContact> again = EIContact::decode(written);
    if (!again || again->encode() != written)
        std::abort();
    return 0;
}
