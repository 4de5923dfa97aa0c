#include "platform/Localization.h"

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
    QFile file(QStringLiteral(":/i18n/%1.json").arg(wanted));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        t.texts.insert(it.key(), it.value().toString());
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
