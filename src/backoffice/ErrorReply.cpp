#include "backoffice/ErrorReply.h"

#include "backoffice/WriteOutcome.h"
#include "platform/HttpResponse.h"

#include <QJsonDocument>
#include <QStringList>

namespace errorreply {

namespace {
// The members that carry a result code, and the code each calls success: the back office's
// own, and the "status" of the geocoding service.
struct ResultCodeMember
{
    QString key;
    QString success;
};
const QList<ResultCodeMember>& resultCodes()
{
    static const QList<ResultCodeMember> members{{QStringLiteral("ResultCode"), QStringLiteral("0")},
                                                 {QStringLiteral("status"), QStringLiteral("OK")}};
    return members;
}

// The flags with which the login refuses a user.
const QStringList& loginRefusals()
{
    static const QStringList flags{QStringLiteral("IsUsernameOrPasswordInvalid"), QStringLiteral("IsUsernameDisabled"),
                                   QStringLiteral("ChangePasswordOnFirstLogon")};
    return flags;
}

bool saysWhy(const QString& key)
{
    for (const ResultCodeMember& member : resultCodes()) {
        if (key == member.key)
            return true;
    }
    return key.contains(QLatin1String("Message"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("Error"), Qt::CaseInsensitive) || loginRefusals().contains(key);
}

// The code of success, as a number or as text.
bool claimsSuccess(const QJsonValue& code, const QString& success)
{
    if (code.isDouble())
        return QString::number(code.toDouble()) == success;
    return code.isString() && code.toString().trimmed() == success;
}
}

bool isError(const HttpResponse& reply)
{
    return reply.arrived() && *reply.status >= 300;
}

std::optional<QJsonObject> refusal(const HttpResponse& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject body = document.object();
    QJsonObject kept;
    for (auto member = body.constBegin(); member != body.constEnd(); ++member) {
        if (saysWhy(member.key()))
            kept.insert(member.key(), member.value());
    }
    const int status = reply.status.value_or(0);
    for (const ResultCodeMember& member : resultCodes()) {
        const QJsonValue code = kept.value(member.key);
        if (claimsSuccess(code, member.success))
            kept.insert(member.key, code.isString() ? QJsonValue(QString::number(status)) : QJsonValue(status));
    }
    // The reasons under the two names the records read them by, whatever name the body gave
    // them: a refusal that says why is never read as a clean record for want of a name.
    const QStringList reasons = writeoutcome::messagesOf(body);
    if (!reasons.isEmpty()) {
        for (const char* key : {"ErrorMessage", "ResultMessage"}) {
            if (!kept.value(QLatin1String(key)).isString())
                kept.insert(QLatin1String(key), reasons.join(QStringLiteral("; ")));
        }
    }
    return kept;
}

}
