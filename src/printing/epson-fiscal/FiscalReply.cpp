/*
 * Reads the fiscal printer's XML answer and turns its status and error codes into flags and
 * localized text. FiscalReply::read comes first and keeps the response element's attributes and
 * the texts of its addInfo children; the accessors then look values up by name. Input that cannot
 * be read gives a default reply, so lookups fall back to empty text, zero or no value.
 * FiscalPrinterStatus::decode works on a status text such as replyPrinterStatus supplies, while
 * FiscalPrinterError needs nothing but an error code.
 */
#include "printing/epson-fiscal/FiscalReply.h"

#include "platform/Localization.h"
#include "records/DeviceSettings.h"

#include <QList>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {
// Names are compared with their prefix as plain text, because read turns namespace processing off.
// An envelope written with another prefix would not match.
const QString envelopeName = QStringLiteral("soapenv:Envelope");
const QString bodyName = QStringLiteral("soapenv:Body");
const QString responseName = QStringLiteral("response");
const QString addInfoName = QStringLiteral("addInfo");
}

FiscalReply FiscalReply::read(const QByteArray& body)
{
    // Each failure in this method returns a fresh default reply, so values gathered before the
    // fault do not reach the caller.
    if (body.isEmpty() || body.size() > maxSize)
        return {};
    // Decoding before parsing lets invalid UTF-8 reject the whole answer instead of leaving
    // replacement characters in a value.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return {};

    FiscalReply reply;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    // Holds the names of the open elements, so its size is the current depth: Envelope 1, Body 2,
    // response 3, addInfo 4 and a child of addInfo 5.
    QList<QString> path;
    bool responseSeen = false;
    bool insideResponse = false;
    // The addInfo child being read: its name, its depth and its own text so far.
    std::optional<QString> child;
    qsizetype childDepth = 0;
    QString childText;
    // Every token is looked at, also those inside the elements whose text is taken: a
    // document type declaration anywhere (the reader takes one inside an element too) makes
    // the whole answer unusable before an entity it declares can stand for any text, so only
    // XML's own five entities and character references are ever read.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return {};
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            path.append(name);
            // With the path Envelope, Body, response, addInfo, fpStatus the size is 5 and index 3
            // is addInfo, so fpStatus becomes the child. Elements nested in it sit at depth 6 or
            // more and start no child of their own.
            if (!child && insideResponse && path.size() == 5 && path.at(3) == addInfoName) {
                child = name;
                childDepth = path.size();
                childText.clear();
            }
            // Only the first response element in the body counts: responseSeen is not cleared, so
            // a second one neither adds attributes nor sets insideResponse.
            if (!responseSeen && path.size() == 3 && path.at(0) == envelopeName && path.at(1) == bodyName
                && name == responseName) {
                responseSeen = true;
                insideResponse = true;
                reply.hasResponse_ = true;
                const QXmlStreamAttributes attributes = reader.attributes();
                for (const QXmlStreamAttribute& attribute : attributes)
                    reply.attributes_.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            break;
        }
        // One text can arrive in several tokens, for instance around a comment, so the pieces are
        // appended.
        case QXmlStreamReader::Characters:
            // The child's own text; that of elements inside it is not part of its value.
            if (child && path.size() == childDepth)
                childText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // This has to run before the name is removed from the path, as the depth comparison
            // needs the child still on it. If a name occurs twice, the first value is kept.
            if (child && path.size() == childDepth) {
                if (!reply.addInfo_.contains(*child))
                    reply.addInfo_.insert(*child, childText);
                child.reset();
            }
            if (!path.isEmpty())
                path.removeLast();
            // Closing addInfo takes the depth from 4 to 3 and stays inside; closing response takes
            // it to 2 and ends the section.
            if (path.size() < 3)
                insideResponse = false;
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error. An answer cut off halfway is one, so it is dropped
    // whole.
    if (reader.hasError())
        return {};
    return reply;
}

// A missing attribute and an empty one both give an empty string; replyAddInfoText tells the two
// cases apart for addInfo values.
QString FiscalReply::replyAttribute(const QString& name) const
{
    return attributes_.value(name);
}

std::optional<QString> FiscalReply::replyAddInfoText(const QString& name) const
{
    const auto found = addInfo_.constFind(name);
    if (found == addInfo_.constEnd())
        return std::nullopt;
    return *found;
}

// A printerStatus that is present wins even when its text is empty; fpStatus is read only when
// printerStatus is absent.
QString FiscalReply::replyPrinterStatus() const
{
    if (const auto status = replyAddInfoText(QStringLiteral("printerStatus")))
        return *status;
    return replyAddInfoText(QStringLiteral("fpStatus")).value_or(QString());
}

qint64 FiscalReply::replyFiscalReceiptNumber() const
{
    return integerValue(replyAddInfoText(QStringLiteral("fiscalReceiptNumber")));
}

qint64 FiscalReply::replyZReportNumber() const
{
    return integerValue(replyAddInfoText(QStringLiteral("zRepNumber")));
}

// Zero stands for a missing text as well as for one that does not parse, so callers cannot tell
// these from a real 0.
qint64 FiscalReply::integerValue(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    return DeviceSettings::parseWholeNumber(*text).value_or(0);
}

// ---- Status --------------------------------------------------------------------------------

namespace {
// One row says which character at which position triggers it and what it changes. A flag without a
// value leaves the status as earlier rows set it.
struct StatusCondition
{
    int position; // 0-based character
    QChar value;
    std::optional<bool> idle;
    std::optional<bool> paperNearEnd;
    std::optional<bool> reset;
    const char* key;
};

// Looked at in this order; a later condition overrides the flags of an earlier one.
const StatusCondition statusConditions[] = {
    {0, u'2', true, true, {}, "PaperRollNearToEnd"},
    {0, u'3', false, {}, {}, "PrinterOffLine"},
    {1, u'1', true, {}, {}, "PaperRollNearToEnd"},
    {1, u'2', false, {}, {}, "ElectronicJournalNotFormated"},
    {1, u'3', false, {}, {}, "ElectronicJournalNotCurrent"},
    {1, u'4', false, {}, {}, "ElectronicJournalOtherPrinter"},
    {1, u'5', false, {}, {}, "ElectronicJournalCompleted"},
    {3, u'0', false, {}, true, "FiscalReceiptOpen"},
    {3, u'2', false, {}, true, "NonFiscalReceiptOpen"},
    {3, u'3', {}, {}, true, "PaymentPhaseOpen"},
    {3, u'5', false, {}, true, "FiscalReceiptNegativeAmount"},
    {3, u'7', false, {}, true, "WaitingForReceiptClose"},
    {3, u'8', false, {}, true, "FiscalDocOpen"},
    {4, u'1', false, {}, true, "PrinterOperatingXStatus"},
    {4, u'2', false, {}, true, "PrinterOperatingZStatus"},
    {4, u'3', false, {}, true, "PrinterOperatingSStatus"},
};
}

std::optional<FiscalPrinterStatus> FiscalPrinterStatus::decode(const QString& statusText)
{
    // The table and the documentOpen test index up to position 4, so five characters are the least
    // that can be read. Longer text is accepted, and its extra characters stay in code without
    // being examined.
    if (statusText.size() < 5)
        return std::nullopt;
    FiscalPrinterStatus status;
    status.code = statusText;
    // For "21100" the first row sets idle and paper near end, the row for position 1 sets idle
    // again, and FiscalReceiptOpen then makes idle false and asks for a reset. The message gets
    // three lines, one per matching row.
    for (const StatusCondition& condition : statusConditions) {
        if (statusText.at(condition.position) != condition.value)
            continue;
        if (condition.idle)
            status.isPrinterStateIdle = *condition.idle;
        if (condition.paperNearEnd)
            status.isPaperRollNearEnd = *condition.paperNearEnd;
        if (condition.reset)
            status.reqPrinterReset = *condition.reset;
        status.msg += localized(QString::fromLatin1(condition.key)) + QLatin1Char('\n');
    }
    // The digits listed are those the table has for positions 3 and 4, so a new row there needs
    // its digit here too. A '3' at position 3 counts as open although its row leaves idle alone.
    status.documentOpen = QStringView(u"023578").contains(statusText.at(3)) || QStringView(u"123").contains(statusText.at(4));
    return status;
}

// ---- Error ---------------------------------------------------------------------------------

QString FiscalPrinterError::textKey(const QString& code)
{
    // These codes are themselves the keys of their localized texts.
    static const QStringList ownText = {
        QStringLiteral("EPTR_REC_EMPTY"),     QStringLiteral("EPTR_CUTTER"),     QStringLiteral("EPTR_MECHANICAL"),
        QStringLiteral("EPTR_UNRECOVERABLE"), QStringLiteral("EPTR_AUTOMATICAL"), QStringLiteral("EPTR_TIMEOUT"),
        QStringLiteral("EPTR_BADPORT"),       QStringLiteral("PrinterSystemError"), QStringLiteral("DeviceNotFound"),
        QStringLiteral("SchemaError"),        QStringLiteral("FP_NO_ANSWER"),    QStringLiteral("PRINTER_ERROR"),
        QStringLiteral("EFT_POS_ERROR"),
    };
    // These codes share one text, so the code added to the message is what tells them apart.
    static const QStringList invalidMessage = {
        QStringLiteral("NO_DATA"),     QStringLiteral("NO_RAM"),   QStringLiteral("PARSER_ERROR"),
        QStringLiteral("LAN_ERROR"),   QStringLiteral("LAN_TIME_OUT"), QStringLiteral("CONFIGURATION_FILE_ERROR"),
        QStringLiteral("INCOMPLETE_FILE"), QStringLiteral("INVALID_XML_COMMAND"),
    };
    if (ownText.contains(code))
        return code;
    if (invalidMessage.contains(code))
        return QStringLiteral("InvalidXMLMessage");
    // Any other code, also an empty one, gets the general text. The comparison is case-sensitive.
    return QStringLiteral("ErrorNotDecoded");
}

// The code is kept beside its text: LAN_ERROR gives the InvalidXMLMessage text followed by the
// ErrorCode label and LAN_ERROR in brackets. One arg call fills all three places, so a percent
// sign in the code is not expanded.
FiscalPrinterError::FiscalPrinterError(const QString& errorCode)
    : code(errorCode)
    , msg(QStringLiteral("%1 (%2: %3)")
              .arg(localized(textKey(errorCode)), localized(QStringLiteral("ErrorCode")), errorCode))
{
}
