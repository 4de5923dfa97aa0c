/*
 * Plays a fiscal printer that takes SOAP commands over a local HTTP server and answers as the
 * device would, or with a fault chosen beforehand. A request to the printer's path goes through
 * parse, which checks the XML against the tables of commands, attributes and formats and then
 * against the order rules, and yields a Document or a reason. The respond method picks the answer,
 * works out query data, adds up receipts, books numbers and counters, journals the document and
 * signals it, and wraps the result in an envelope. Receipt number, Z report number and counters
 * are shared between requests, so each answer depends on what was printed before.
 */
#include "sim/FakeFiscalPrinter.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace sim {
namespace {
const QString soapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QByteArray declaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

using Kind = FakeFiscalPrinter::Document::Kind;

// The attributes of each command, in their order.
const QHash<QString, QStringList>& commandAttributes()
{
    // The order within each list counts: checkElement compares it whole with the attributes as
    // they were read, so a missing, additional or swapped attribute refuses the command. A new
    // command needs an entry here as well as in blockCommands, since parse looks in both.
    static const QHash<QString, QStringList> table = {
        {"beginFiscalReceipt", {}},
        {"printRecItem", {"operator", "font", "description", "quantity", "unitPrice", "department", "justification"}},
        {"printRecRefund", {"operator", "font", "description", "quantity", "unitPrice", "department", "justification"}},
        {"printRecItemAdjustment", {"operator", "font", "description", "adjustmentType", "amount", "justification"}},
        {"printRecSubtotalAdjustment", {"operator", "font", "description", "adjustmentType", "amount", "justification"}},
        {"printRecMessage", {"operator", "messageType", "index", "font", "message"}},
        {"printRecTotal", {"operator", "font", "description", "payment", "paymentType", "index", "justification"}},
        {"printBarCode", {"operator", "position", "width", "height", "hRIPosition", "hRIFont", "codeType", "code"}},
        {"displayText", {"operator", "data"}},
        {"endFiscalReceipt", {"operator"}},
        {"beginNonFiscal", {"operator"}},
        {"printNormal", {"operator", "font", "data"}},
        {"endNonFiscal", {"operator"}},
        {"printZReport", {"operator"}},
        {"directIO", {"command", "data"}},
        {"queryPrinterStatus", {"operator", "statusType"}},
    };
    return table;
}

// The commands a block may hold.
const QHash<QString, QStringList>& blockCommands()
{
    // Here printerCommand is both a block of its own and an entry within the receipt. It has no
    // entry in commandAttributes because it is only a wrapper: parse steps over it and keeps what
    // stands inside.
    static const QHash<QString, QStringList> table = {
        {"printerFiscalReceipt",
         {"beginFiscalReceipt", "printRecItem", "printRecRefund", "printRecItemAdjustment", "printRecSubtotalAdjustment",
          "printRecMessage", "printRecTotal", "printBarCode", "displayText", "printerCommand", "directIO",
          "endFiscalReceipt"}},
        {"printerNonFiscal", {"beginNonFiscal", "printNormal", "printBarCode", "displayText", "endNonFiscal"}},
        {"printerFiscalReport", {"printZReport"}},
        {"printerCommand", {"directIO", "queryPrinterStatus"}},
    };
    return table;
}

// Matches the whole value, not a part of it. The anchoring encloses the pattern as a group, so
// both sides of an alternation such as CODE128|CODE39 are anchored, and [12] accepts "1" but not
// "12".
bool matches(const QString& pattern, const QString& value)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch();
}

// The format of each attribute's value; none for free text.
QString valueRule(const QString& element, const QString& attribute)
{
    // Rules are keyed by attribute name alone and so hold for whichever command carries it.
    // Amounts must have exactly two decimals, "12.50" and not "12.5", because hundredths later
    // just removes the point.
    static const QHash<QString, QString> rules = {
        {"quantity", R"(-?\d{1,9}\.\d\d)"}, {"unitPrice", R"(-?\d{1,9}\.\d\d)"}, {"amount", R"(-?\d{1,9}\.\d\d)"},
        {"payment", R"(-?\d{1,9}\.\d\d)"},  {"department", R"(\d+)"},        {"messageType", R"([1-4])"},
        {"index", R"(\d+)"},            {"adjustmentType", R"(\d+)"},    {"paymentType", R"([0-6])"},
        {"font", "1"},                  {"justification", "[12]"},       {"position", "901"},
        {"width", "[12]"},              {"height", "90"},                {"hRIPosition", "2"},
        {"hRIFont", "A"},               {"codeType", "CODE128|CODE39"},  {"statusType", "[01]"},
    };
    // The operator is the one attribute whose rule depends on the command: a status query may
    // leave it empty, the others must give 1.
    if (attribute == QLatin1String("operator"))
        return element == QLatin1String("queryPrinterStatus") ? QStringLiteral("1?") : QStringLiteral("1");
    return rules.value(attribute);
}

// Returns an empty string when the element is accepted, the convention that keepElement and
// checkDocument share. Names are checked before values, so the format rules only run on a complete
// and ordered set of attributes.
QString checkElement(const FakeFiscalPrinter::Element& element)
{
    const QStringList expected = commandAttributes().value(element.name);
    QStringList names;
    for (const auto& [name, value] : element.attributes)
        names << name;
    if (names != expected)
        return QStringLiteral("%1 has the attributes (%2), not (%3)")
            .arg(element.name, names.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
    for (const auto& [name, value] : element.attributes) {
        const QString rule = valueRule(element.name, name);
        if (!rule.isEmpty() && !matches(rule, value))
            return QStringLiteral("%1 %2=\"%3\" is not in its format").arg(element.name, name, value);
    }
    // The operator must be 1 exactly when the status type is 1. As valueRule already limits both
    // values, a query of type 0 has to send an empty operator.
    if (element.name == QLatin1String("queryPrinterStatus")
        && (element.attribute("statusType") == QLatin1String("1")) != (element.attribute("operator") == QLatin1String("1")))
        return QStringLiteral("queryPrinterStatus has the wrong operator for its status type");
    return {};
}

// Reads a command with its attributes in document order and keeps it in `document`; why it
// was refused otherwise.
QString keepElement(FakeFiscalPrinter::Document& document, const QString& name, const QXmlStreamAttributes& attributes)
{
    FakeFiscalPrinter::Element element{name, {}};
    for (const QXmlStreamAttribute& attribute : attributes)
        element.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    if (QString problem = checkElement(element); !problem.isEmpty())
        return problem;
    document.elements.append(element);
    return {};
}

// The commands a customer-display document holds straight in the body, in this order.
const QStringList& displayCommands()
{
    static const QStringList commands{QStringLiteral("beginFiscalReceipt"), QStringLiteral("displayText"),
                                      QStringLiteral("endFiscalReceipt")};
    return commands;
}

// What the display shows of its data: two lines of 20 characters.
constexpr int displayWidth = 20;

// The order rules of a receipt or slip: opening first, closing last, nothing after it, and
// the messages of each type numbered 1, 2, 3 …
QString checkDocument(FakeFiscalPrinter::Document& document, const QString& block)
{
    if (block.isEmpty()) {
        QStringList names;
        for (const auto& element : document.elements)
            names << element.name;
        if (names != displayCommands())
            return QStringLiteral("a display document holds beginFiscalReceipt, displayText and endFiscalReceipt, not (%1)")
                .arg(names.join(QLatin1Char(',')));
        // Taking element 1 is within range because the names were just found equal to the three
        // display commands. The limit also guarantees that displayedLines can cut the data into
        // two lines without a remainder.
        if (document.elements.at(1).attribute(QStringLiteral("data")).size() > 2 * displayWidth)
            return QStringLiteral("the display shows 40 characters, not %1").arg(document.elements.at(1).attribute(QStringLiteral("data")).size());
        document.kind = Kind::Display;
        return {};
    }
    const QList<FakeFiscalPrinter::Element>& elements = document.elements;
    const auto names = [&elements] {
        QStringList list;
        for (const auto& element : elements)
            list << element.name;
        return list;
    }();
    if (block == QLatin1String("printerFiscalReceipt")) {
        if (names.isEmpty() || names.last() != QLatin1String("endFiscalReceipt") || names.count("endFiscalReceipt") != 1)
            return QStringLiteral("a fiscal receipt must end with one endFiscalReceipt");
        // The opening command alone tells a sale from a refund: a refund has no beginFiscalReceipt
        // at all. The count must therefore be 1 for a sale and 0 otherwise, which also catches an
        // opening command further down.
        const bool sale = names.first() == QLatin1String("beginFiscalReceipt");
        if (names.count("beginFiscalReceipt") != (sale ? 1 : 0))
            return QStringLiteral("beginFiscalReceipt may only open a receipt");
        if (names.contains("printRecRefund") && sale)
            return QStringLiteral("a sale receipt holds no refund rows");
        if (names.contains("printRecItem") && !sale)
            return QStringLiteral("a refund holds no sale rows");
        document.kind = sale ? Kind::FiscalReceipt : Kind::Refund;
        QHash<QString, int> lastIndex;
        for (const auto& element : elements) {
            // For a receipt the data is "01", sixteen characters of any kind and "0000", 22 in
            // all. The elements are a flat list, so a directIO inside a nested printerCommand
            // meets the same rule as one directly in the receipt.
            if (element.name == QLatin1String("directIO")
                && (element.attribute("command") != QLatin1String("1135")
                    || !matches(R"(01.{16}0000)", element.attribute("data"))))
                return QStringLiteral("a receipt's directIO must be a lottery code");
            if (element.name != QLatin1String("printRecMessage"))
                continue;
            const QString type = element.attribute("messageType");
            const int index = element.attribute("index").toInt();
            // Each type counts for itself and an unseen type starts from 0, so its first message
            // must have index 1. Type 3 with the indexes 1, 2, 2 fails at the third: 2 is not 2 +
            // 1.
            if (index != lastIndex.value(type) + 1)
                return QStringLiteral("message %1 of type %2 follows %3").arg(index).arg(type).arg(lastIndex.value(type));
            lastIndex[type] = index;
        }
    } else if (block == QLatin1String("printerNonFiscal")) {
        // The first test uses value(0), which gives an empty string for an empty slip, so the slip
        // is refused before last() is called on a list with nothing in it.
        if (names.value(0) != QLatin1String("beginNonFiscal") || names.last() != QLatin1String("endNonFiscal")
            || names.count("beginNonFiscal") != 1 || names.count("endNonFiscal") != 1)
            return QStringLiteral("a slip must open with beginNonFiscal and end with endNonFiscal");
        document.kind = Kind::NonFiscal;
    } else if (block == QLatin1String("printerFiscalReport")) {
        if (names != QStringList{"printZReport"})
            return QStringLiteral("a fiscal report holds one printZReport");
        document.kind = Kind::ZReport;
    } else {
        // Demanding exactly one element also refuses an empty block, and respond depends on that
        // when it takes the first element of a command document.
        if (elements.size() != 1)
            return QStringLiteral("a printer command holds one command");
        const auto& command = elements.first();
        if (command.name == QLatin1String("directIO") && !matches(R"(2014|3217)", command.attribute("command")))
            return QStringLiteral("directIO %1 is not a command of this printer").arg(command.attribute("command"));
        document.kind = Kind::Command;
    }
    return {};
}
}

// An attribute that is absent and one that is present but empty both give an empty string; a
// caller that must tell them apart has to look through the list.
QString FakeFiscalPrinter::Element::attribute(const QString& attributeName) const
{
    for (const auto& [name, value] : attributes) {
        if (name == attributeName)
            return value;
    }
    return {};
}

// Lists the text of each printing command in document order: the description of rows, adjustments
// and payments, the message or data of free lines, and a placeholder for a barcode. Commands such
// as displayText, directIO and the opening and closing ones add no line.
QStringList FakeFiscalPrinter::Document::printedLines() const
{
    QStringList lines;
    for (const Element& element : elements) {
        if (element.name == QLatin1String("printRecItem") || element.name == QLatin1String("printRecRefund")
            || element.name == QLatin1String("printRecItemAdjustment")
            || element.name == QLatin1String("printRecSubtotalAdjustment")
            || element.name == QLatin1String("printRecTotal"))
            lines << element.attribute("description");
        else if (element.name == QLatin1String("printRecMessage"))
            lines << element.attribute("message");
        else if (element.name == QLatin1String("printNormal"))
            lines << element.attribute("data");
        else if (element.name == QLatin1String("printBarCode"))
            lines << QStringLiteral("[barcode %1]").arg(element.attribute("code"));
    }
    return lines;
}

QList<FakeFiscalPrinter::Element> FakeFiscalPrinter::Document::elementsNamed(const QString& name) const
{
    QList<Element> found;
    for (const Element& element : elements) {
        if (element.name == name)
            found << element;
    }
    return found;
}

FakeFiscalPrinter::FakeFiscalPrinter(QObject* parent) : QObject(parent)
{
    // The printer's service answers on one path only; a request to another path gets the 404 and
    // never reaches respond, so it leaves no trace in the journal or the rejections.
    server_.setFallback(FakeHttpServer::Reply::withStatus(404, "not a service of this printer", "text/plain"));
    server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == path; },
                      [this](const FakeHttpServer::Request& request) { return respond(request); });
}

QString FakeFiscalPrinter::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

void FakeFiscalPrinter::setNumbers(qint64 receiptNumber, qint64 zReportNumber)
{
    receiptNumber_ = receiptNumber;
    zReportNumber_ = zReportNumber;
}

// Queues an answer; respond takes them first in, first out, one for each request that gets that
// far. An Answer::Held holds the reply by itself, whereas scriptHeld can hold back the reply of
// other answers too.
void FakeFiscalPrinter::script(Answer answer, const QString& code)
{
    scripts_.append({answer, code, answer == Answer::Held});
}

void FakeFiscalPrinter::scriptHeld(Answer answer, const QString& code)
{
    scripts_.append({answer, code, true});
}

// Forgets what was received and what is still scripted, but keeps the printer's own state: status,
// numbers, serial number and counters go on as they were. Use reset for a printer in its starting
// state.
void FakeFiscalPrinter::clear()
{
    server_.clear();
    journal_.clear();
    rejections_.clear();
    scripts_.clear();
    displays_.clear();
}

// The Z report number starts at 1 because it names the day now open, while the receipt number
// starts at 0 because it is the last one given; the first receipt becomes number 1. The onPrintJob
// and injectedAnswer callbacks stay in place.
void FakeFiscalPrinter::reset()
{
    clear();
    status_ = QStringLiteral("00110");
    receiptNumber_ = 0;
    zReportNumber_ = 1;
    serialNumber_ = QStringLiteral("99MEY012345");
    firmware_ = QStringLiteral("8.00");
    counters_.clear();
    departmentGroups_ = newPrinterDepartments;
    responseData_.reset();
    rtType_.reset();
}

// Returns the checked document, or nothing with the reason in `error` if the caller passed one.
// The first problem ends the reading, so a refusal names a single reason.
std::optional<FakeFiscalPrinter::Document> FakeFiscalPrinter::parse(const QByteArray& body, QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<Document> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // The declaration is compared byte for byte at the very start, so a byte order mark, leading
    // space, single quotes or "UTF-8" in capitals is refused.
    if (!body.startsWith(declaration))
        return refuse(QStringLiteral("no XML declaration for UTF-8"));
    // Decoded here and not by the XML reader, so that invalid bytes get a refusal of their own.
    // The error flag is only meaningful once the text has been converted.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return refuse(QStringLiteral("not UTF-8"));

    QXmlStreamReader reader(text);
    // Without namespace processing the reader reports xmlns:s as an ordinary attribute and leaves
    // prefixes in the names, so the root can be checked for the literal prefix "s" as well as for
    // its namespace.
    reader.setNamespaceProcessing(false);
    // Holds the names of the open elements, so its size is the depth: 1 the envelope, 2 the body,
    // 3 a block or display command, 4 a command in a block, 5 a command in a nested
    // printerCommand.
    QStringList path;
    QString block;
    Document document;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            return refuse(QStringLiteral("text outside the attributes: %1").arg(reader.text()));
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return refuse(QStringLiteral("a document type or entity"));
        if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.qualifiedName().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        path.append(name);
        if (path.size() == 1) {
            if (name != QLatin1String("s:Envelope") || attributes.size() != 1
                || attributes.first().qualifiedName() != QLatin1String("xmlns:s")
                || attributes.first().value() != soapNamespace)
                return refuse(QStringLiteral("the root is not a SOAP 1.1 s:Envelope"));
        } else if (path.size() == 2) {
            if (name != QLatin1String("s:Body") || !attributes.isEmpty())
                return refuse(QStringLiteral("the envelope holds %1, not s:Body").arg(name));
        } else if (path.size() == 3) {
            if (!block.isEmpty())
                return refuse(QStringLiteral("a second command block"));
            // The block stays empty for these commands, which is how checkDocument recognises a
            // display document. It also means that an element nested in one of them finds no
            // commands for its block and is refused.
            if (displayCommands().contains(name)) {
                // The customer display's commands stand in the body itself.
                if (const QString problem = keepElement(document, name, attributes); !problem.isEmpty())
                    return refuse(problem);
                continue;
            }
            // Together with the test for a second block this keeps the two forms apart: a block
            // after display commands is refused here, a display command after a block there.
            if (!document.elements.isEmpty())
                return refuse(QStringLiteral("%1 after the display's commands").arg(name));
            if (!blockCommands().contains(name) || !attributes.isEmpty())
                return refuse(QStringLiteral("unknown command block %1").arg(name));
            block = name;
        } else {
            const bool nestedLottery = path.size() == 4 && block == QLatin1String("printerFiscalReceipt")
                && name == QLatin1String("printerCommand");
            const bool inLottery = path.size() == 5 && path.at(3) == QLatin1String("printerCommand");
            // The wrapper leaves no element of its own; what it holds is kept at depth 5 in the
            // same flat list as the receipt's other commands.
            if (nestedLottery)
                continue;
            if ((path.size() != 4 && !inLottery) || !blockCommands().value(block).contains(name)
                || !commandAttributes().contains(name))
                return refuse(QStringLiteral("%1 has no place in %2").arg(name, path.join(QLatin1Char('/'))));
            if (const QString problem = keepElement(document, name, attributes); !problem.isEmpty())
                return refuse(problem);
        }
    }
    // A syntax error ends the loop like the end of the text does, so it must be asked for before
    // the document is judged; a body cut off halfway would otherwise be reported as breaking an
    // order rule.
    if (reader.hasError())
        return refuse(QStringLiteral("not well-formed: %1").arg(reader.errorString()));
    if (block.isEmpty() && document.elements.isEmpty())
        return refuse(QStringLiteral("no command block"));
    if (const QString problem = checkDocument(document, block); !problem.isEmpty())
        return refuse(problem);
    return document;
}

// An attribute is left out when its optional is empty, but written as code="" when it holds an
// empty string. Callers use both: a success passes QString(), a refusal without a code passes
// nullopt.
QByteArray FakeFiscalPrinter::envelope(const std::optional<QString>& success, const std::optional<QString>& code,
                                       const QList<QPair<QString, QString>>& addInfo, const QString& prefix) const
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<%1:Envelope xmlns:%1=\"%2\">\n<%1:Body>\n")
                       .arg(prefix, soapNamespace);
    text += QStringLiteral("<response");
    if (success)
        text += QStringLiteral(" success=\"%1\"").arg(*success);
    if (code)
        text += QStringLiteral(" code=\"%1\"").arg(*code);
    text += QStringLiteral(" status=\"2\">\n<addInfo>\n");
    QStringList names;
    for (const auto& [name, value] : addInfo)
        names << name;
    text += QStringLiteral("<elementList>%1</elementList>\n").arg(names.join(QLatin1Char(',')));
    // Name and value are filled in by a single arg call, so a "%1" inside a value is not replaced
    // in turn. The value is escaped since it may hold characters that XML reserves.
    for (const auto& [name, value] : addInfo)
        text += QStringLiteral("<%1>%2</%1>\n").arg(name, value.toHtmlEscaped());
    text += QStringLiteral("</addInfo>\n</response>\n</%1:Body>\n</%1:Envelope>\n").arg(prefix);
    return text.toUtf8();
}

FakeHttpServer::Reply FakeFiscalPrinter::respond(const FakeHttpServer::Request& request)
{
    using Reply = FakeHttpServer::Reply;
    const auto xmlReply = [](QByteArray body) { return Reply::withStatus(200, std::move(body), "text/xml; charset=utf-8"); };
    QString problem;
    const std::optional<Document> parsed = parse(request.body, &problem);
    // The status comes first in the information of every XML answer, refusals included; the
    // branches below append to it.
    QList<QPair<QString, QString>> addInfo{{QStringLiteral("printerStatus"), status_}};
    // The display shows what it is sent; it is no print job.
    if (parsed && parsed->kind == Kind::Display) {
        const QStringList lines = displayedLines(*parsed);
        displays_ << lines;
        Q_EMIT displayed(lines);
        return xmlReply(envelope(QStringLiteral("true"), QString(), addInfo));
    }

    // The store's device faults are spent by print jobs only, not by queries.
    const bool printJob = parsed && parsed->kind != Kind::Command;
    // The callback is asked first, then injectedAnswer, and the scripted queue last, so an answer
    // from either callback leaves the queue untouched. An answer from onPrintJob carries no error
    // code.
    const std::optional<Answer> hooked = printJob && onPrintJob ? onPrintJob(*parsed) : std::nullopt;
    const auto injected = hooked ? std::optional<std::pair<Answer, QString>>(std::pair(*hooked, QString()))
                          : printJob && injectedAnswer ? injectedAnswer()
                                                       : std::nullopt;
    // Display documents have already returned and spend no script, but queries do, and so does a
    // body that parse refused. With nothing queued the answer is Normal.
    const Script next = injected           ? Script{injected->first, injected->second, injected->first == Answer::Held}
        : scripts_.isEmpty()               ? Script{Answer::Normal, QString(), false}
                                           : scripts_.takeFirst();
    const Answer answer = next.answer;
    const auto held = [&next](Reply reply) { return next.held ? reply.hold() : reply; };
    // These answers return before anything is booked: the document is not journalled, no number is
    // used and no counter moves. They also apply to a body that could not be parsed.
    switch (answer) {
    case Answer::NoAnswer:
        return Reply::neverAnswer();
    case Answer::EmptyBody:
        return held(Reply::withStatus(200, {}, "text/xml"));
    case Answer::Html:
        return held(Reply::withStatus(
            500, "<html><head><title>500</title></head><body><h1>Internal Server Error</h1></body></html>", "text/html"));
    default:
        break;
    }

    // A refused body still gets HTTP 200; the failure shows only in success="false" and the code.
    // The reason itself stays on this side, in the rejections.
    if (!parsed) {
        rejections_ << problem;
        return held(xmlReply(envelope(QStringLiteral("false"), QStringLiteral("SchemaError"), addInfo)));
    }
    Document document = *parsed;
    // A query answers what it asked for, refused or not.
    if (document.kind == Kind::Command) {
        const Element& command = document.elements.first();
        std::optional<QString> data;
        if (command.attribute("command") == QLatin1String("2014")) {
            // The first character of the data is dropped and the rest is the counter's index. With
            // "003" and 125000 in counter 3 the answer is "01", "03", "0000000", "000125000" and
            // "0" joined together.
            const int index = command.attribute("data").mid(1).toInt();
            // Its answer carries the printer's day, as a receipt's does.
            addInfo << QPair<QString, QString>{QStringLiteral("zRepNumber"), QString::number(zReportNumber_)};
            // The counter's nine digits, as the printer's register wraps.
            data = QStringLiteral("01%1").arg(index, 2, 10, QLatin1Char('0')) + QStringLiteral("0000000")
                + QStringLiteral("%1").arg(counters_.value(index) % 1000000000, 9, 10, QLatin1Char('0')) + QStringLiteral("0");
        } else if (command.attribute("command") == QLatin1String("3217")) {
            // Puts the serial number in another order and leaves out its third character. The one
            // set by reset, 99MEY012345, becomes 01, 012345, EY, 99, that is "01012345EY99".
            data = QStringLiteral("01") + serialNumber_.mid(5, 6) + serialNumber_.mid(3, 2) + serialNumber_.left(2);
        } else if (command.attribute("statusType") == QLatin1String("1")) {
            // Unless rtType_ overrides it, the type is the third character of the serial number,
            // "M" for the one set by reset.
            const std::optional<QString> rtType = rtType_ ? *rtType_ : serialNumber_.mid(2, 1);
            if (rtType)
                addInfo << QPair<QString, QString>{QStringLiteral("rtType"), *rtType};
        } else {
            addInfo << QPair<QString, QString>{QStringLiteral("cpuRel"), firmware_};
        }
        if (command.name == QLatin1String("directIO")) {
            // The override replaces the computed data of either directIO command; status queries
            // are not affected by it.
            if (responseData_)
                data = *responseData_;
            if (data)
                addInfo << QPair<QString, QString>{QStringLiteral("responseData"), *data};
        }
    }
    // Stands after the query data, so that a refused query still carries it, and before the
    // booking, so that a refused print job uses up no number.
    if (answer == Answer::Refuse)
        return held(xmlReply(envelope(QStringLiteral("false"), next.code.isEmpty() ? std::nullopt : std::optional<QString>(next.code), addInfo)));

    switch (document.kind) {
    case Kind::FiscalReceipt:
    case Kind::Refund: {
        const Till till = tillOf(document, departmentGroups_);
        if (till.rows == 0) {
            rejections_ << QStringLiteral("no item row, payments of %1").arg(till.paid / 100.0, 0, 'f', 2);
            return held(xmlReply(envelope(QStringLiteral("false"), QStringLiteral("PRINTER_ERROR"), addInfo)));
        }
        // Change can only come out of cash. For a total of 7.50, a payment of 10.00 by another
        // means is refused, as 2.50 of change exceeds 0.00 in cash; 5.00 in cash and 5.00
        // otherwise is accepted.
        if (till.paid < till.total || till.paid - till.total > till.cash) {
            rejections_ << QStringLiteral("payments of %1 for a total of %2 (%3 in cash)")
                               .arg(till.paid / 100.0, 0, 'f', 2)
                               .arg(till.total / 100.0, 0, 'f', 2)
                               .arg(till.cash / 100.0, 0, 'f', 2);
            return held(xmlReply(envelope(QStringLiteral("false"), QStringLiteral("PRINTER_ERROR"), addInfo)));
        }
        // Only sales raise the counters, by a hundred times the cents: 12.50 is 1250 cents and
        // adds 125000. A refund still takes a receipt number but leaves the counters alone.
        if (document.kind == Kind::FiscalReceipt) {
            for (auto it = till.byGroup.cbegin(); it != till.byGroup.cend(); ++it)
                counters_[it.key()] += it.value() * 100;
        }
        document.receiptNumber = ++receiptNumber_;
        document.zReportNumber = zReportNumber_;
        addInfo << QPair<QString, QString>{QStringLiteral("fiscalReceiptNumber"), QString::number(receiptNumber_)}
                << QPair<QString, QString>{QStringLiteral("zRepNumber"), QString::number(zReportNumber_)};
        break;
    }
    case Kind::ZReport:
        // The report carries the number of the day it closes. Only then does the number move on,
        // and receipts and counters start again from zero, so the order of these steps matters.
        document.zReportNumber = zReportNumber_;
        addInfo << QPair<QString, QString>{QStringLiteral("zRepNumber"), QString::number(zReportNumber_)};
        ++zReportNumber_;
        receiptNumber_ = 0;
        counters_.clear();
        break;
    case Kind::NonFiscal:
    case Kind::Command:
    case Kind::Display:
        break;
    }
    // Journalled and signalled before the reply is built, so the remaining faults strike a job
    // that did print: the client gets an odd, slow or held answer although the number is spent.
    // Queries enter the journal but send no signal.
    journal_ << document;
    if (document.kind != Kind::Command)
        Q_EMIT printed(document);

    Reply reply;
    switch (answer) {
    case Answer::WrongPrefix:
        reply = xmlReply(envelope(QStringLiteral("true"), QString(), addInfo, QStringLiteral("s")));
        break;
    case Answer::NoSuccess:
        reply = xmlReply(envelope(std::nullopt, QString(), addInfo));
        break;
    case Answer::Doctype: {
        QByteArray body = envelope(QStringLiteral("true"), QString(), addInfo);
        // The envelope's first line is the XML declaration, so inserting after the first line
        // break puts the document type where XML allows it, between declaration and root.
        body.insert(body.indexOf('\n') + 1, "<!DOCTYPE soapenv:Envelope [<!ENTITY printer \"fiscal\">]>\n");
        reply = xmlReply(body);
        break;
    }
    default:
        reply = xmlReply(envelope(QStringLiteral("true"), QString(), addInfo));
        break;
    }
    if (answer == Answer::Slow)
        reply.after(slowDelay);
    return held(reply);
}

// Gives two lines padded to 20 characters, also for short data: "Total" becomes "Total" with 15
// spaces and a second line of 20 spaces.
QStringList FakeFiscalPrinter::displayedLines(const Document& document)
{
    const QString data = document.elementsNamed(QStringLiteral("displayText")).value(0).attribute(QStringLiteral("data"));
    return {data.left(displayWidth).leftJustified(displayWidth), data.mid(displayWidth).leftJustified(displayWidth)};
}

// Adds up a receipt in cents, in document order, since an adjustment works on what came before it.
// Values are taken as already checked by parse.
FakeFiscalPrinter::Till FakeFiscalPrinter::tillOf(const Document& document, const QHash<int, int>& departmentGroups)
{
    Till till;
    int lastGroup = 0;
    for (const Element& element : document.elements) {
        const QString& name = element.name;
        if (name == QLatin1String("printRecItem") || name == QLatin1String("printRecRefund")) {
            // Remembered for the item adjustments that follow, which name no department and count
            // towards the group of the row before them. A department without a group falls into
            // group 0.
            lastGroup = departmentGroups.value(element.attribute(QStringLiteral("department")).toInt(), 0);
            const qint64 amount = rowAmount(hundredths(element.attribute(QStringLiteral("quantity"))),
                                            hundredths(element.attribute(QStringLiteral("unitPrice"))));
            ++till.rows;
            till.total += amount;
            till.byGroup[lastGroup] += amount;
        } else if (name == QLatin1String("printRecItemAdjustment")) {
            const qint64 amount = adjustment(element);
            till.total += amount;
            till.byGroup[lastGroup] += amount;
        } else if (name == QLatin1String("printRecSubtotalAdjustment")) {
            const qint64 amount = adjustment(element);
            till.total += amount;
            // Spread over the groups in proportion to what each holds, the rest to the largest.
            qint64 base = 0;
            // Groups at or below zero take no share, so they are left out of the base as well;
            // otherwise the shares would not add up to the amount.
            for (const qint64 value : std::as_const(till.byGroup))
                base += std::max<qint64>(value, 0);
            // Without a positive group there is nothing to share by, and the division below would
            // be by zero. This also covers an adjustment ahead of the first row, where the map has
            // no first key. The total keeps the amount.
            if (base <= 0)
                continue;
            qint64 spread = 0;
            int largest = till.byGroup.firstKey();
            for (auto it = till.byGroup.begin(); it != till.byGroup.end(); ++it) {
                if (it.value() > till.byGroup.value(largest))
                    largest = it.key();
                const qint64 share = it.value() > 0 ? amount * it.value() / base : 0;
                it.value() += share;
                spread += share;
            }
            // Division drops fractions, so the shares may fall short of the amount. With groups of
            // 1000, 500 and 500 and an amount of -101 they are -50, -25 and -25; the missing -1
            // goes to the first, leaving 949, 475 and 475, which add up to 1899 like the total.
            till.byGroup[largest] += amount - spread;
        } else if (name == QLatin1String("printRecTotal")) {
            const qint64 amount = hundredths(element.attribute(QStringLiteral("payment")));
            till.paid += amount;
            if (element.attribute(QStringLiteral("paymentType")) == QLatin1String("0"))
                till.cash += amount;
        }
    }
    return till;
}

// Works on the digits and avoids floating point, so no cent is lost: "-12.50" loses sign and
// point, becomes 1250 and returns as -1250. The sign is taken apart first so that "-0.50" keeps
// it.
qint64 FakeFiscalPrinter::hundredths(const QString& text)
{
    // Written as the printer reads it: digits, a point and two decimals (the schema's rule).
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = QString(text).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    const qint64 value = digits.toLongLong();
    return negative ? -value : value;
}

// A quantity of 1.50 at 0.33 is 150 * 33 = 4950; adding 50 and dividing by 100 gives 50 cents. For
// -4950 the 50 is subtracted, giving -50, because integer division cuts towards zero.
qint64 FakeFiscalPrinter::rowAmount(qint64 quantity, qint64 unitPrice)
{
    // Hundredths times hundredths, back to cents, half away from zero.
    const qint64 product = quantity * unitPrice;
    return (product + (product >= 0 ? 50 : -50)) / 100;
}

// The sign in the text still counts: type 3 with "1.00" gives -100, type 6 gives 100, and type 3
// with "-1.00" gives 100.
qint64 FakeFiscalPrinter::adjustment(const Element& element)
{
    // Types 5 to 8 raise the price; the others take off.
    const int type = element.attribute(QStringLiteral("adjustmentType")).toInt();
    const qint64 amount = hundredths(element.attribute(QStringLiteral("amount")));
    return type >= 5 && type <= 8 ? amount : -amount;
}

}
