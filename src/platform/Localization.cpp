#include "platform/Localization.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {
struct Tables
{
    QString forcedLanguage;
    QString loadedLanguage;
    QHash<QString, QString> texts;
};

Tables& tables()
{
    static Tables t;
    return t;
}

QString deviceLanguage()
{
    return QLocale::system().language() == QLocale::Italian ? QStringLiteral("it")
                                                             : QStringLiteral("en");
}

void loadIfNeeded()
{
    Tables& t = tables();
    const QString wanted = Localization::language();
    if (wanted == t.loadedLanguage)
        return;
    t.loadedLanguage = wanted;
    t.texts.clear();
    // The shared table first, then each area's table of the language, in name order.
    QStringList paths{QStringLiteral(":/i18n/%1.json").arg(wanted)};
    const QDir areas(QStringLiteral(":/i18n/%1").arg(wanted));
    const QStringList areaFiles = areas.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : areaFiles)
        paths.append(areas.filePath(name));
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            t.texts.insert(it.key(), it.value().toString());
    }
}
}

void Localization::setLanguage(const QString& language)
{
    tables().forcedLanguage = language;
}

QString Localization::language()
{
    const QString forced = tables().forcedLanguage;
    if (forced == QLatin1String("it") || forced == QLatin1String("en"))
        return forced;
    return deviceLanguage();
}

QString localized(const QString& key)
{
    loadIfNeeded();
    const auto it = tables().texts.constFind(key);
    return it == tables().texts.constEnd() ? key : it.value();
}

QString localizedFormat(const QString& key, const QString& argument)
{
    QString text = localized(key);
    if (text.contains(QLatin1String("%1")))
        return text.arg(argument);
    return text.replace(QLatin1String("%@"), argument);
}
