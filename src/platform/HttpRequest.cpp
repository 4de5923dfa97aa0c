/*
 * Builds request headers: setting one drops its earlier entries and appends the new one last, so
 * setting Basic credentials again, which takes the same path, replaces the old ones.
 */
#include "platform/HttpRequest.h"

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    headers.removeIf([&name](const QPair<QByteArray, QByteArray>& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({name, value});
}

void HttpRequest::setBasicAuthorization(const QString& user, const QString& password)
{
    setHeader(QByteArrayLiteral("Authorization"), basicAuthorization(user, password));
}

QByteArray HttpRequest::basicAuthorization(const QString& user, const QString& password)
{
    return QByteArrayLiteral("Basic ") + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}
