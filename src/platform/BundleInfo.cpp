/*
 * Looks up a setting first in the process environment, then in a JSON object parsed once from a
 * compiled-in resource; a key found in neither gives nullopt.
 */
#include "platform/BundleInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QJsonObject& bundle()
{
    static const QJsonObject object = [] {
        QFile file(QStringLiteral(":/bundle/Info.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return object;
}
}

std::optional<QString> BundleInfo::value(const QString& key)
{
    const QByteArray variable = "BREVAN_" + key.toUtf8();
    // A variable that is set but empty still counts, so it hides the resource's value with an
    // empty string.
    if (qEnvironmentVariableIsSet(variable.constData()))
        return qEnvironmentVariable(variable.constData());
    const QJsonValue value = bundle().value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value.isString() ? value.toString() : value.toVariant().toString();
}

QString BundleInfo::version()
{
    return value(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0.0"));
}
