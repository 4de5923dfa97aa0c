#pragma once
#include <QString>
#include <QStringList>

// Writes one non-fiscal document (a slip) for the fiscal printer: the SOAP envelope, the
// printerNonFiscal block and one element per line, each preceded by NEWLINE. An empty line
// of the slip is addNormalLine(""). Made for one document, filled, read once.
class XMLWorkOrderNonFiscal
{
public:
    XMLWorkOrderNonFiscal();

    const QString NEWLINE;
    // The document written so far.
    QString xml;

    // printerNonFiscal and beginNonFiscal, written as an empty element so that the document
    // is well-formed XML.
    void beginNonFiscal();
    // One printed line (escaped).
    void addNormalLine(const QString& text);
    // Nothing for no texts; else an empty line, then one line per text.
    void addNormalLines(const QStringList& texts);
    // A message for the printer's customer display; nothing is printed.
    void addDisplayText(const QString& text);
    void addBarcode(const QString& code);
    // Closes the non-fiscal block and the document.
    void endDocument();
};
