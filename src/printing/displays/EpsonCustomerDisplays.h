#pragma once
#include "backoffice/ICustomerDiplay.h"

#include <QString>

// The pole displays attached to an Epson printer, written through the printer's web service.
// Every call reads the printer address afresh; nothing is reported, shown or retried: a display
// that does not answer keeps what it showed. showLines sends the clear document, then, once
// that request has ended whatever its outcome, the two lines (20 columns each).
//
// Lines are XML-escaped before they are fitted, and a cut never splits an entity such as
// "&amp;": it falls before it and the line is padded.

// A display on a receipt printer: ePOS-Display documents.
class EpsonCustomerDisplayNonFiscal : public ICustomerDiplay
{
public:
    void clear() override;
    void showLines(const QString& line1, const QString& line2) override;

    // The display service of the saved printer, without any "TCP:" of a discovered address.
    static QString displayURL();
    static void sendLines(const QString& line1, const QString& line2);

    static QString clearDocument();
    // The text document of two fitted lines.
    static QString textDocument(const QString& line1, const QString& line2);
    // Escaped, cut to 19 when it has 20 characters or more, padded to 20.
    static QString preparedLine(const QString& line);
};

// A display on a fiscal printer: the fiscal command displayText (its data is both lines, 40
// characters). The documents open with the empty element <beginFiscalReceipt/>, as the fiscal
// receipts do, so that the printer's service reads them as well-formed XML.
class EpsonCustomerDisplayFiscal : public ICustomerDiplay
{
public:
    void clear() override;
    void showLines(const QString& line1, const QString& line2) override;

    static QString displayURL();
    // Fits the two escaped lines and sends them.
    static void sendLines(const QString& escaped1, const QString& escaped2);

    static QString clearDocument();
    static QString textDocument(const QString& line1, const QString& line2);
    // Cut to 20 when it has more, padded to 20 (the line is already escaped).
    static QString preparedLine(const QString& escaped);
};

namespace displaytext {
// `escaped` cut to `keep` characters when it has `cutFrom` or more, never inside an entity,
// then padded with blanks to 20. Characters count as the user sees them.
QString fitted(const QString& escaped, int cutFrom, int keep);
}
