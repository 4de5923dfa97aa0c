/*
 * Plays the printer's end of the HTTP exchange: respond() takes a POST, tells by its path what it
 * is, and answers with XML in a SOAP envelope. A print body goes through parse(), which follows
 * the nesting by a depth count and hands each command to checkReceiptElement(), so a body becomes
 * a job only if its commands fit elementRules(). A job then gets the injected answer, else the
 * next script, else a plain success. The XML answers start from the shared status_.
 */
#include "sim/FakeReceiptPrinter.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace sim {
namespace {
const QString envelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString printNamespace = QStringLiteral("http://www.epson-pos.com/schemas/2011/03/epos-print");

// A CoverOpen answer sets both bits, 0x20 | 0x08 = 0x28, so it goes out as status "40" when
// status_ is 0.
constexpr quint32 offLine = 0x00000008;
constexpr quint32 coverOpen = 0x00000020;

// The attributes each element may carry, with the form of their values.
const QHash<QString, QHash<QString, QString>>& elementRules()
{
    // The rules are regular expressions that checkReceiptElement() anchors as a group, so an
    // alternation needs no brackets here. An element or attribute missing from the table is
    // refused, so a new one has to be entered here first.
    static const QString flag = QStringLiteral("true|false");
    static const QString font = QStringLiteral("font_[a-e]");
    static const QHash<QString, QHash<QString, QString>> rules = {
        {"text",
         {{"align", "left|center|right"}, {"dw", flag}, {"dh", flag}, {"font", font}, {"reverse", flag},
          {"ul", flag}, {"em", flag}, {"color", "none|color_[1-4]"}, {"width", "[1-8]"}, {"height", "[1-8]"}}},
        {"logo", {{"key1", "\\d+"}, {"key2", "\\d+"}}},
        {"barcode",
         {{"type", "[a-z0-9_]+"}, {"hri", "none|above|below|both"}, {"font", font}, {"width", "[2-6]"},
          {"height", "\\d+"}}},
        {"symbol",
         {{"type", "qrcode_model_[12]|pdf417_standard|pdf417_truncated"}, {"level", "default|level_[lmqh]"},
          {"width", "\\d+"}, {"height", "\\d+"}, {"size", "\\d+"}}},
        {"cut", {{"type", "feed|no_feed|reserve"}}},
    };
    return rules;
}

// Returns the reason for refusing the element, or an empty string when it fits, which is what
// parse() tests for. The first misfit ends the check.
QString checkReceiptElement(const FakeReceiptPrinter::Element& element)
{
    const auto rules = elementRules().find(element.name);
    if (rules == elementRules().end())
        return QStringLiteral("unknown element ") + element.name;
    for (const auto& [name, value] : element.attributes) {
        const auto rule = rules->find(name);
        if (rule == rules->end())
            return QStringLiteral("unknown attribute %1 of %2").arg(name, element.name);
        // Anchoring makes the rule cover the whole value: [1-8] takes a width of "8" but not "18",
        // which an unanchored match would let through.
        if (!QRegularExpression(QRegularExpression::anchoredPattern(*rule)).match(value).hasMatch())
            return QStringLiteral("bad value %1=\"%2\" of %3").arg(name, value, element.name);
    }
    // A barcode or symbol must carry data, a logo or cut must carry none, and a text element may
    // do either, so an empty one that just sets attributes passes.
    const bool needsText = element.name == QLatin1String("barcode") || element.name == QLatin1String("symbol");
    if (needsText && element.text.isEmpty())
        return element.name + QStringLiteral(" without data");
    if (!needsText && element.name != QLatin1String("text") && !element.text.isEmpty())
        return element.name + QStringLiteral(" with text");
    return {};
}
}

// An absent attribute gives a null string, which compares equal to an empty value.
QString FakeReceiptPrinter::Element::attribute(const QString& attributeName) const
{
    for (const auto& [name, value] : attributes) {
        if (name == attributeName)
            return value;
    }
    return {};
}

QString FakeReceiptPrinter::Element::line() const
{
    QString out = name;
    for (const auto& [attributeName, value] : attributes)
        out += QLatin1Char(' ') + attributeName + QLatin1Char('=') + value;
    if (!text.isEmpty()) {
        // replace() edits in place, so a copy is escaped and text stays as it was. Without the
        // escape a line feed would split one element over two journal lines.
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out += QStringLiteral(" \"") + shown + QLatin1Char('"');
    }
    return out;
}

QString FakeReceiptPrinter::Document::journal() const
{
    QString out;
    for (const Element& element : elements)
        out += element.line() + QLatin1Char('\n');
    return out;
}

QString FakeReceiptPrinter::Document::printedText() const
{
    QString out;
    for (const Element& element : elements) {
        if (element.name == QLatin1String("text"))
            out += element.text;
        else if (element.name == QLatin1String("barcode"))
            out += QStringLiteral("[barcode %1]").arg(element.text);
        else if (element.name == QLatin1String("symbol"))
            out += QStringLiteral("[qrcode %1]").arg(element.text);
    }
    return out;
}

FakeReceiptPrinter::FakeReceiptPrinter(QObject* parent) : QObject(parent)
{
    // The first callback returns true for every request, which leaves the sorting of methods and
    // paths to respond().
    server_.onRequest([](const FakeHttpServer::Request&) { return true; },
                      [this](const FakeHttpServer::Request& request) { return respond(request); });
}

QString FakeReceiptPrinter::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

QList<FakeHttpServer::Request> FakeReceiptPrinter::requestsTo(const QByteArray& path) const
{
    QList<FakeHttpServer::Request> found;
    for (const auto& request : server_.requests()) {
        if (request.path == path)
            found << request;
    }
    return found;
}

void FakeReceiptPrinter::script(Answer answer, const QString& code)
{
    scripts_.append({answer, code});
}

QList<QPair<QByteArray, QByteArray>> FakeReceiptPrinter::displayDocuments() const
{
    QList<QPair<QByteArray, QByteArray>> documents;
    for (const auto& request : server_.requests()) {
        if (request.path == displayPath || request.path == fiscalPath)
            documents.append({request.path, request.body});
    }
    return documents;
}

void FakeReceiptPrinter::clear()
{
    // injectedAnswer is not reset here, so a callback set earlier goes on deciding the answers of
    // later jobs.
    server_.clear();
    scripts_.clear();
    journal_.clear();
    jobs_.clear();
    statusQueries_ = 0;
    rejections_.clear();
    status_ = 0;
}

QByteArray FakeReceiptPrinter::answer(bool success, const QString& code, quint32 status) const
{
    // Each arg() call fills the lowest-numbered markers still left: the first takes %1 to %3, the
    // next %4 and the last %5, so the calls must keep this order.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"%1\"><s:Body>"
                          "<response success=\"%2\" code=\"%3\" status=\"%4\" battery=\"0\" xmlns=\"%5\"/>"
                          "</s:Body></s:Envelope>")
        .arg(envelopeNamespace, success ? QStringLiteral("true") : QStringLiteral("false"), code)
        .arg(status)
        .arg(printNamespace)
        .toUtf8();
}

// Returns the commands in document order, or nullopt with the reason in *error. A caller that does
// not need the reason may pass a null error.
std::optional<FakeReceiptPrinter::Document> FakeReceiptPrinter::parse(const QByteArray& body, QString* error)
{
    const auto fail = [error](const QString& reason) -> std::optional<Document> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QXmlStreamReader reader(body);
    Document document;
    // Counts the elements open at the reader's position: 1 is the envelope, 2 the body, 3
    // epos-print and 4 a command.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The envelope is matched by qualified name, so its prefix must be "s" itself;
            // epos-print is matched by local name and namespace, whatever its prefix.
            if (depth == 1 && (reader.qualifiedName() != QLatin1String("s:Envelope") || reader.namespaceUri() != envelopeNamespace))
                return fail(QStringLiteral("no SOAP envelope"));
            if (depth == 2 && reader.qualifiedName() != QLatin1String("s:Body"))
                return fail(QStringLiteral("no s:Body"));
            if (depth == 3 && (reader.name() != QLatin1String("epos-print") || reader.namespaceUri() != printNamespace))
                return fail(QStringLiteral("no epos-print of the ePOS-Print namespace"));
            if (depth == 4) {
                Element element;
                element.name = reader.name().toString();
                // The attributes are copied before readElementText(), which moves the reader on to
                // the end tag.
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    element.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
                element.text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // readElementText() has consumed the command's end tag, so the EndElement branch
                // never sees it. Without this step the next command would be counted at depth 5
                // and miss its check.
                --depth;
                // A child element inside a command also raises a reader error here; the test after
                // the loop reports it.
                if (reader.hasError())
                    break;
                if (const QString reason = checkReceiptElement(element); !reason.isEmpty())
                    return fail(reason);
                document.elements.append(element);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            return fail(QStringLiteral("text outside the commands"));
        }
    }
    // atEnd() is also true after an error, so leaving the loop does not by itself mean that the
    // document was read through.
    if (reader.hasError())
        return fail(QStringLiteral("not well-formed: ") + reader.errorString());
    return document;
}

FakeHttpServer::Reply FakeReceiptPrinter::respond(const FakeHttpServer::Request& request)
{
    if (request.method != "POST")
        return FakeHttpServer::Reply::withStatus(405);
    if (request.path == displayPath || request.path == fiscalPath) {
        // Display bodies are passed on unparsed, and they use up no script.
        Q_EMIT displayed(request.path, request.body);
        return FakeHttpServer::Reply::withStatus(200, answer(true, {}, status_), "text/xml");
    }
    if (request.path != printPath)
        return FakeHttpServer::Reply::withStatus(404);
    QString reason;
    const std::optional<Document> document = parse(request.body, &reason);
    if (!document) {
        rejections_ << reason;
        return FakeHttpServer::Reply::withStatus(200, answer(false, QStringLiteral("SchemaError"), status_), "text/xml");
    }
    // A status query is settled before the job list and the scripts are touched, so polling does
    // not eat an answer meant for a print job.
    if (document->elements.isEmpty()) {
        ++statusQueries_;
        return FakeHttpServer::Reply::withStatus(200, answer(true, {}, status_), "text/xml");
    }
    // Recorded before the answer is chosen, so a refused or unanswered job is in jobs_ but not in
    // journal_.
    jobs_.append(*document);
    const auto injected = injectedAnswer ? injectedAnswer() : std::nullopt;
    // An injected answer leaves scripts_ alone; the script waiting there serves a later job.
    const Script next = injected ? Script{injected->first, injected->second}
        : scripts_.isEmpty()     ? Script{Answer::Printed, {}}
                                 : scripts_.takeFirst();
    switch (next.answer) {
    case Answer::Printed:
        // The journal is filled before the signal, so a directly connected slot already finds the
        // document in it.
        journal_.append(*document);
        Q_EMIT printed(*document);
        return FakeHttpServer::Reply::withStatus(200, answer(true, {}, status_ | 0x2), "text/xml");
    case Answer::Refuse:
        return FakeHttpServer::Reply::withStatus(200, answer(false, next.code, status_), "text/xml");
    case Answer::CoverOpen:
        return FakeHttpServer::Reply::withStatus(
            200, answer(false, QStringLiteral("EPTR_COVER_OPEN"), status_ | coverOpen | offLine), "text/xml");
    case Answer::NoAnswer:
        return FakeHttpServer::Reply::neverAnswer();
    case Answer::HttpError:
        return FakeHttpServer::Reply::withStatus(500);
    }
    return FakeHttpServer::Reply::withStatus(500);
}

}
