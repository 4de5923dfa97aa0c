#pragma once
// What one write sent to the back office came to, read the one way every write is read
// (WriteRoad sends them): carried out, refused with the reasons the reply gives, or unknown
// because no answer that reads came back.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

struct HttpResponse;

struct WriteOutcome
{
    enum class Kind {
        // The back office carried it out.
        Done,
        // The service itself said no: a 4xx, a result code of failure with its reason whatever
        // the status, or, below 300, a result code other than the operation's success or an
        // error message. Never a record to go on with, and nothing was carried out.
        Refused,
        // No answer that reads (none, cut, not JSON, no result code where one is due), or one
        // that is not the service's own (a 5xx, a 3xx, a gateway's or proxy's page): it may
        // have been carried out. The road looks the record up before it is sent again; where
        // it cannot, the outcome is unknown and the staff are asked before it goes again.
        Lost,
        // Never sent: the request could not be made, or a read the write waits for failed.
        Unsent,
    };

    Kind kind = Kind::Lost;
    // The reply's HTTP status; none without a reply.
    std::optional<int> status;
    // Done: the reply's object (empty for a reply without a body). Refused: only the members
    // that say why (ErrorReply.h), the result code always one of failure.
    QJsonObject body;
    // Refused: the reasons the reply gives, most specific first, each once. Lost: what a reply
    // below 300 without its result code says, if anything (nothing of a reply of 300 or above:
    // it is not the service's word). Unsent: why, when known.
    QStringList messages;
    // The outcome came from looking the record up rather than from a send: found filed (Done),
    // a record under its keys that differs (Refused), or it could not be told (Lost).
    bool lookedUp = false;
    // The id of the record the look-up found filed, when it has one.
    QString filedId;

    bool isDone() const { return kind == Kind::Done; }
    // The reasons as one text ("; " between them), or `fallback` when the reply gave none.
    QString message(const QString& fallback = {}) const;
    // "done", "refused 400: reason", "lost" ("lost 502" for a status of 300 or above),
    // "unsent": for the console and for tests.
    QString describe() const;

    static WriteOutcome done(QJsonObject body = {});
    static WriteOutcome refused(QStringList messages, std::optional<int> status = std::nullopt);
    static WriteOutcome lost();
    static WriteOutcome unsent(QStringList messages = {});
};

// How an operation's reply says it was carried out.
struct WriteSuccess
{
    // The member that carries the result code and its value of success; an empty key for an
    // operation whose reply carries none (an OData entity write: the status says it all).
    QString codeKey = QStringLiteral("ResultCode");
    qint64 code = 0;
    // For an operation whose reply is the record it made: the member that carries its id. Done
    // only with an id there (not the null one); a result code other than 0, when the reply
    // carries one, is a refusal; without the id the reply may or may not have been acted on.
    QString idKey;
    // A reply without its result code is done (the code, when given, must be the success).
    bool codeOptional = false;

    static WriteSuccess resultCode(qint64 success = 0) { return {QStringLiteral("ResultCode"), success, QString(), false}; }
    static WriteSuccess resultCodeIfAny(qint64 success = 0)
    {
        return {QStringLiteral("ResultCode"), success, QString(), true};
    }
    static WriteSuccess statusOnly() { return {QString(), 0, QString(), false}; }
    static WriteSuccess idMember(const QString& key) { return {QStringLiteral("ResultCode"), 0, key, false}; }
};

namespace writeoutcome {

// The one reading of a write's reply:
// - no reply: Lost, or Unsent when the request never left the device;
// - a 4xx: Refused (whatever the body claims);
// - any other status of 300 or above (a 5xx, a 3xx): Refused only when the body is the
//   service's own refusal, a JSON object with a result code of failure (under the operation's
//   code member, "ResultCode" when it has none) and a reason (messagesOf); otherwise Lost,
//   since a server error or a gateway in front of the service (an HTML page, a 502 or 504)
//   says nothing of whether the write was carried out;
// - below 300, an error member ("ErrorMessage" with text, "odata.error", "error"): Refused;
// - below 300 and the operation carries a result code: Done only with the success code,
//   Refused with any other, Lost when the body is not a JSON object or has no code (Done for
//   an object without one when the code is optional);
// - below 300 and the reply is the record made (an id member): Refused by a result code other
//   than 0, Done with the id, Lost without it;
// - below 300 and no result code due: Done, a body that is not a JSON object too (a 204).
WriteOutcome read(const HttpResponse& reply, const WriteSuccess& success = {});

// The reasons a reply's object gives: "ErrorMessage", "ResultMessage", "Message",
// "ResultErrorDetails", "ExceptionMessage", the OData error's message, then any other text
// member whose name holds "Message" or "Error"; empty texts left out, each text once.
QStringList messagesOf(const QJsonObject& body);

}
