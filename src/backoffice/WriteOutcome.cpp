/*
 * Sorts the reply to a write into done, refused, lost or unsent, and gathers the reasons it
 * states. The order of the tests in read() carries the meaning: first whether a reply arrived,
 * then its status, then error members, and only then the id or result code that the operation
 * promises. The helpers above it turn loosely typed JSON into a code, an id or a reason, and treat
 * a value of the wrong type as missing rather than failing. Nothing is kept between calls except
 * the constant list of member names.
 */
#include "backoffice/WriteOutcome.h"

#include "backoffice/ErrorReply.h"
#include "platform/HttpResponse.h"

#include <QJsonDocument>

namespace {

// The members that name a reason, in the order they are told.
const QStringList& reasonMembers()
{
    // The order matters: messagesOf walks this list first, and message() joins the reasons in the
    // order they were found.
    static const QStringList members{QStringLiteral("ErrorMessage"), QStringLiteral("ResultMessage"),
                                     QStringLiteral("Message"), QStringLiteral("ResultErrorDetails"),
                                     QStringLiteral("ExceptionMessage")};
    return members;
}

// A missing member, a number or an object becomes an empty text here and is dropped, so callers
// can pass a value unchecked. Duplicates are compared after trimming, so "Closed " and "Closed"
// give one reason.
void addReason(QStringList& reasons, const QJsonValue& value)
{
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    if (!text.isEmpty() && !reasons.contains(text))
        reasons.append(text);
}

// The OData error's text: {"odata.error": {"message": {"value": …}}}, or {"error": {"message": …}}.
void addODataReason(QStringList& reasons, const QJsonValue& error)
{
    // When the error is a plain text, toObject() gives an empty object and nothing is added here;
    // the last loop of messagesOf picks that text up by its key.
    const QJsonValue message = error.toObject().value(QLatin1String("message"));
    addReason(reasons, message.isObject() ? message.toObject().value(QLatin1String("value")) : message);
}

// An error object counts even when it is empty, while a null, a false or a blank text does not, so
// a reply that carries "error": null as a matter of form is not refused.
bool hasErrorMember(const QJsonObject& body)
{
    const QJsonValue message = body.value(QLatin1String("ErrorMessage"));
    if (message.isString() && !message.toString().trimmed().isEmpty())
        return true;
    for (const char* key : {"odata.error", "error"}) {
        const QJsonValue error = body.value(QLatin1String(key));
        if (error.isObject() || (error.isString() && !error.toString().trimmed().isEmpty()))
            return true;
    }
    return false;
}

// The result code as a whole number, from a number or a text of one; none otherwise.
std::optional<qint64> codeOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The round trip rejects fractions: 2.5 becomes 2, which differs, so there is no code.
        if (number == double(qint64(number)))
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool read = false;
        const qint64 code = value.toString().trimmed().toLongLong(&read);
        if (read)
            return code;
    }
    return std::nullopt;
}

// An id a record was given: a text that is not empty, nor the null GUID.
bool hasId(const QJsonValue& value)
{
    // A numeric id counts as none, since only texts are accepted. Once braces and dashes are gone,
    // the null GUID is 32 zeros out of 32 characters and fails the count; a single other digit
    // makes it an id.
    QString id = value.isString() ? value.toString().trimmed() : QString();
    id.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return !id.isEmpty() && id.count(QLatin1Char('0')) != id.size();
}

// Whether a reply of 300 or above is the service's own refusal: a JSON object carrying a result
// code of failure and a reason. A server error or a gateway's page is not: it says nothing of
// whether the write was carried out.
bool isServiceRefusal(const QJsonDocument& document, const WriteSuccess& success)
{
    if (!document.isObject())
        return false;
    const QJsonObject body = document.object();
    // An operation without a code member of its own is still judged by ResultCode with 0 as
    // success, because a refusal sent with a 500 has to be recognised for it too.
    const QString codeKey = success.codeKey.isEmpty() ? QStringLiteral("ResultCode") : success.codeKey;
    const qint64 successCode = success.codeKey.isEmpty() ? 0 : success.code;
    const std::optional<qint64> code = codeOf(body.value(codeKey));
    // All three parts are needed. A 500 with {"ResultCode": 5, "ErrorMessage": "Closed"} is a
    // refusal when success is 0; without the code, or without the reason, read() reports it as
    // lost.
    return code && *code != successCode && !writeoutcome::messagesOf(body).isEmpty();
}

// A refusal: what the reply says of why (errorreply::refusal: a result code of failure, never
// data or a claim of success), with every reason it gives.
WriteOutcome refusedBy(const HttpResponse& reply, const QJsonObject& body)
{
    WriteOutcome outcome = WriteOutcome::refused(writeoutcome::messagesOf(body), reply.status);
    // The raw body is not passed on: a reply from which no refusal can be drawn leaves an empty
    // object, while the messages still come from the whole body.
    outcome.body = errorreply::refusal(reply).value_or(QJsonObject());
    return outcome;
}

}

QString WriteOutcome::message(const QString& fallback) const
{
    return messages.isEmpty() ? fallback : messages.join(QStringLiteral("; "));
}

QString WriteOutcome::describe() const
{
    switch (kind) {
    case Kind::Done:
        return QStringLiteral("done");
    case Kind::Refused: {
        QString text = QStringLiteral("refused");
        // A refusal built without a status simply omits it: "refused: Closed" rather than "refused
        // 400: Closed".
        if (status)
            text += QLatin1Char(' ') + QString::number(*status);
        if (!messages.isEmpty())
            text += QStringLiteral(": ") + message();
        return text;
    }
    case Kind::Lost:
        return status && *status >= 300 ? QStringLiteral("lost %1").arg(*status) : QStringLiteral("lost");
    case Kind::Unsent:
        return messages.isEmpty() ? QStringLiteral("unsent") : QStringLiteral("unsent: ") + message();
    }
    return QString();
}

WriteOutcome WriteOutcome::done(QJsonObject body)
{
    WriteOutcome outcome;
    outcome.kind = Kind::Done;
    outcome.body = std::move(body);
    return outcome;
}

WriteOutcome WriteOutcome::refused(QStringList messages, std::optional<int> status)
{
    WriteOutcome outcome;
    outcome.kind = Kind::Refused;
    outcome.messages = std::move(messages);
    outcome.status = status;
    return outcome;
}

WriteOutcome WriteOutcome::lost()
{
    // A default-constructed outcome is already Lost, so one that nobody fills in reads as unknown,
    // never as done.
    return WriteOutcome();
}

WriteOutcome WriteOutcome::unsent(QStringList messages)
{
    WriteOutcome outcome;
    outcome.kind = Kind::Unsent;
    outcome.messages = std::move(messages);
    return outcome;
}

namespace writeoutcome {

QStringList messagesOf(const QJsonObject& body)
{
    QStringList reasons;
    for (const QString& key : reasonMembers())
        addReason(reasons, body.value(key));
    addODataReason(reasons, body.value(QLatin1String("odata.error")));
    addODataReason(reasons, body.value(QLatin1String("error")));
    // This pass meets the named members again, and addReason drops the repeats. With ErrorMessage
    // and Message both "Closed" and WarningMessage "Late", the result is "Closed", "Late".
    for (auto member = body.constBegin(); member != body.constEnd(); ++member) {
        if (member.key().contains(QLatin1String("Message"), Qt::CaseInsensitive)
            || member.key().contains(QLatin1String("Error"), Qt::CaseInsensitive))
            addReason(reasons, member.value());
    }
    return reasons;
}

WriteOutcome read(const HttpResponse& reply, const WriteSuccess& success)
{
    // Must stay first, because the status is dereferenced right after it.
    if (!reply.arrived())
        return reply.notSent ? WriteOutcome::unsent() : WriteOutcome::lost();
    const int status = *reply.status;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
    if (status >= 300) {
        // A 4xx is settled by its status alone, even with an empty or HTML body, which then gives
        // no reasons. The body is consulted only for the other statuses from 300 up.
        if ((status >= 400 && status < 500) || isServiceRefusal(document, success))
            return refusedBy(reply, body);
        WriteOutcome outcome = WriteOutcome::lost();
        outcome.status = status;
        return outcome;
    }
    // Comes before the code test so that an error text outweighs a success code: {"ResultCode": 0,
    // "ErrorMessage": "Closed"} is refused.
    if (document.isObject() && hasErrorMember(body))
        return refusedBy(reply, body);
    if (!success.idKey.isEmpty()) {
        // Only a code that is present and differs refuses; a record returned without one goes on
        // to the id test. A failure code wins even when an id is there.
        if (const std::optional<qint64> code = codeOf(body.value(success.codeKey)); code && *code != success.code)
            return refusedBy(reply, body);
        if (!hasId(body.value(success.idKey))) {
            WriteOutcome outcome = WriteOutcome::lost();
            outcome.status = status;
            outcome.messages = messagesOf(body);
            return outcome;
        }
        WriteOutcome outcome = WriteOutcome::done(body);
        outcome.status = status;
        return outcome;
    }
    if (success.codeKey.isEmpty()) {
        WriteOutcome outcome = WriteOutcome::done(body);
        outcome.status = status;
        return outcome;
    }
    const std::optional<qint64> code = codeOf(body.value(success.codeKey));
    // The member has to be absent, not merely unreadable: "ResultCode": null falls through to
    // Lost. An empty body is lost as well, even when the code is optional.
    if (!code && success.codeOptional && document.isObject() && !body.contains(success.codeKey)) {
        WriteOutcome outcome = WriteOutcome::done(body);
        outcome.status = status;
        return outcome;
    }
    if (!code) {
        WriteOutcome outcome = WriteOutcome::lost();
        outcome.status = status;
        // What the reply says all the same, for the screen to show.
        outcome.messages = messagesOf(body);
        return outcome;
    }
    // Compared with the operation's own success value, not with 0: for resultCode(1), a reply of 0
    // is a refusal.
    if (*code != success.code)
        return refusedBy(reply, body);
    WriteOutcome outcome = WriteOutcome::done(body);
    outcome.status = status;
    return outcome;
}

}
