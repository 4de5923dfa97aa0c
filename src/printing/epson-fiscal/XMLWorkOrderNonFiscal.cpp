/*
 * Builds one non-fiscal slip by appending to a single string. The constructor writes the envelope
 * head; beginNonFiscal(), the lines and endDocument() must then follow in that order, since text
 * already written is not changed.
 */
#include "printing/epson-fiscal/XMLWorkOrderNonFiscal.h"

#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "printing/epson-fiscal/FiscalXml.h"

XMLWorkOrderNonFiscal::XMLWorkOrderNonFiscal() : NEWLINE(fiscalxml::NEWLINE), xml(fiscalxml::envelopeHead())
{
}

void XMLWorkOrderNonFiscal::beginNonFiscal()
{
    xml += NEWLINE + QStringLiteral("<printerNonFiscal>") + NEWLINE + QStringLiteral("<beginNonFiscal operator=\"1\" />");
}

void XMLWorkOrderNonFiscal::addNormalLine(const QString& text)
{
    xml += NEWLINE
        + QStringLiteral("<printNormal  operator=\"1\" font=\"1\" data=\"%1\" />").arg(xmltext::escaped(text));
}

void XMLWorkOrderNonFiscal::addNormalLines(const QStringList& texts)
{
    // Returning here keeps an absent block from leaving its blank separator line on the slip.
    if (texts.isEmpty())
        return;
    addNormalLine(QString());
    for (const QString& text : texts)
        addNormalLine(text);
}

void XMLWorkOrderNonFiscal::addDisplayText(const QString& text)
{
    xml += NEWLINE + fiscalxml::displayTextElement(text);
}

void XMLWorkOrderNonFiscal::addBarcode(const QString& code)
{
    xml += NEWLINE + fiscalxml::barcodeElement(code);
}

void XMLWorkOrderNonFiscal::endDocument()
{
    // Tags are closed innermost first: the block opened by beginNonFiscal(), then the envelope
    // opened by the constructor.
    xml += NEWLINE + QStringLiteral("<endNonFiscal operator=\"1\" />") + NEWLINE + QStringLiteral("</printerNonFiscal>")
        + fiscalxml::envelopeTail();
}
