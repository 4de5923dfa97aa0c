/*
 * Writes two lines of text to a customer display by posting SOAP documents to the printer's
 * address. Both classes work alike: showLines() escapes the lines, posts the clear document and,
 * from the callback of that request, calls sendLines(), which posts the text. They differ in the
 * documents and in when a line is fitted: the receipt printer's class does it before the clear is
 * posted, the fiscal one inside sendLines(). The address and the headers are read again for each
 * post, so a change of settings counts from the next request.
 */
#include "printing/displays/EpsonCustomerDisplays.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/StateController.h"
#include "platform/HttpClient.h"
#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "printing/epson-fiscal/FiscalXml.h"

#include <QTextBoundaryFinder>
#include <functional>

namespace {
constexpr int lineWidth = 20;
const QString displayNamespace = QStringLiteral("http://www.epson-pos.com/schemas/2012/09/epos-display");

QString envelopeHead()
{
    return QStringLiteral("<s:Envelope xmlns:s=\"") + fiscalxml::soapEnvelopeNamespace + QStringLiteral("\"><s:Body>");
}

const QString envelopeTail = QStringLiteral("</s:Body></s:Envelope>");
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

// The text is put into a quoted attribute as it is, so it must already be escaped: a bare quote
// would end the attribute early.
QString displayCommand(const QString& data)
{
    return QStringLiteral("<displayText  operator=\"1\" data=\"") + data + QStringLiteral("\" />");
}

QString fiscalDocument(const QString& data)
{
    return declaration + envelopeHead() + QStringLiteral("<beginFiscalReceipt/>") + displayCommand(data)
        + QStringLiteral("<endFiscalReceipt  operator=\"1\" />") + envelopeTail;
}

QString displayURL()
{
    QString url = StateController::customerDisplayUrl();
    // Takes out each "TCP:" wherever it stands in the text; the match is case-sensitive.
    return url.remove(QStringLiteral("TCP:"));
}

// Posts a document with the default headers; the reply is not read. `done` runs once the
// request has ended, however.
void post(const QString& document, std::function<void()> done = {})
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = displayURL().toUtf8();
    request.headers = DefaultsController::shared().headers;
    request.body = document.toUtf8();
    HttpClient::shared().send(request, [done = std::move(done)](const HttpResponse&) {
        if (done)
            done();
    });
}
}

QString displaytext::fitted(const QString& escaped, int cutFrom, int keep)
{
    // Where each character the user sees ends.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, escaped);
    // toNextBoundary() gives -1 past the end, which stops the loop. An empty text has no boundary
    // to add and ends up as 20 blanks.
    while (finder.toNextBoundary() > 0)
        ends.append(finder.position());
    QString line = escaped;
    qsizetype count = ends.size();
    if (count >= cutFrom) {
        // Needs keep between 1 and cutFrom: then ends has at least keep entries. With cutFrom 20
        // and keep 19 the cut falls at ends.at(18), the end of the 19th character.
        line = escaped.left(ends.at(keep - 1));
        count = keep;
        // Every "&" of an escaped line starts an entity: one left open goes whole.
        const qsizetype amp = line.lastIndexOf(QLatin1Char('&'));
        // Sixteen letters followed by "&amp;Q" make 22 characters. Cut to 19 they end in "&am",
        // which has no semicolon, so three characters go, count falls to 16 and four blanks are
        // added.
        if (amp >= 0 && line.indexOf(QLatin1Char(';'), amp) < 0) {
            count -= line.size() - amp; // an entity is plain ASCII: one character per unit
            line.truncate(amp);
        }
    }
    return line + QString(std::max<qsizetype>(0, lineWidth - count), QLatin1Char(' '));
}

// ---- Receipt printer display ---------------------------------------------------------------

QString EpsonCustomerDisplayNonFiscal::displayURL()
{
    return ::displayURL();
}

QString EpsonCustomerDisplayNonFiscal::clearDocument()
{
    return envelopeHead() + QStringLiteral("<epos-display xmlns=\"") + displayNamespace
        + QStringLiteral("\"><clear/></epos-display>") + envelopeTail;
}

QString EpsonCustomerDisplayNonFiscal::textDocument(const QString& line1, const QString& line2)
{
    return envelopeHead() + QStringLiteral("<epos-display xmlns=\"") + displayNamespace + QStringLiteral("\"><text>")
        + line1 + QStringLiteral("</text><text>") + line2 + QStringLiteral("</text></epos-display>") + envelopeTail;
}

QString EpsonCustomerDisplayNonFiscal::preparedLine(const QString& line)
{
    // A line of exactly 20 characters is cut too: its last character gives way to a blank.
    return displaytext::fitted(xmltext::escaped(line), lineWidth, lineWidth - 1);
}

void EpsonCustomerDisplayNonFiscal::clear()
{
    post(clearDocument());
}

void EpsonCustomerDisplayNonFiscal::showLines(const QString& line1, const QString& line2)
{
    const QString prepared1 = preparedLine(line1);
    const QString prepared2 = preparedLine(line2);
    // The callback holds the prepared texts and not this object, and sendLines() is static, so the
    // display object may be gone by the time the clear request ends.
    post(clearDocument(), [prepared1, prepared2] { sendLines(prepared1, prepared2); });
}

void EpsonCustomerDisplayNonFiscal::sendLines(const QString& line1, const QString& line2)
{
    post(textDocument(line1, line2));
}

// ---- Fiscal printer display ----------------------------------------------------------------

QString EpsonCustomerDisplayFiscal::displayURL()
{
    return ::displayURL();
}

QString EpsonCustomerDisplayFiscal::clearDocument()
{
    // An empty text clears this display: the command is the one that writes the lines, with
    // nothing in its data.
    return fiscalDocument(QString());
}

QString EpsonCustomerDisplayFiscal::textDocument(const QString& line1, const QString& line2)
{
    // The lines travel as one text, so the first must be padded to its full 20 columns for the
    // second to start at the 21st.
    return fiscalDocument(line1 + line2);
}

QString EpsonCustomerDisplayFiscal::preparedLine(const QString& escaped)
{
    return displaytext::fitted(escaped, lineWidth + 1, lineWidth);
}

void EpsonCustomerDisplayFiscal::clear()
{
    post(clearDocument());
}

void EpsonCustomerDisplayFiscal::showLines(const QString& line1, const QString& line2)
{
    const QString escaped1 = xmltext::escaped(line1);
    const QString escaped2 = xmltext::escaped(line2);
    // The lines are only escaped here; sendLines() fits them, so fitting them here as well would
    // be done twice.
    post(clearDocument(), [escaped1, escaped2] { sendLines(escaped1, escaped2); });
}

void EpsonCustomerDisplayFiscal::sendLines(const QString& escaped1, const QString& escaped2)
{
    post(textDocument(preparedLine(escaped1), preparedLine(escaped2)));
}
