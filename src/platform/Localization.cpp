/*
 * Looks up interface texts by key in per-language tables loaded from JSON resources. A lookup
 * first settles the language, forced or the device's, then gets that language's table, reading its
 * files on first use and keeping it in a static shared by all calls. Changing the language
 * therefore takes effect at the next lookup, while texts already handed out stay as they were.
 */
#include "platform/Localization.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("it")};

struct Tables
{
    QString forcedLanguage;
    // Each language's table, read the first time it is asked for.
    QHash<QString, QHash<QString, QString>> texts;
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

const QHash<QString, QString>& table(const QString& language)
{
    Tables& t = tables();
    const auto found = t.texts.constFind(language);
    if (found != t.texts.constEnd())
        return found.value();
    // The entry is created before any file is read, so a language without readable files keeps an
    // empty table and is not tried again. The reference points into the hash and adding another
    // language may move it, which is why lookUp returns its text by value.
    QHash<QString, QString>& texts = t.texts[language];
    // The shared table first, then each area's table of the language, in name order.
    QStringList paths{QStringLiteral(":/i18n/%1.json").arg(language)};
    const QDir areas(QStringLiteral(":/i18n/%1").arg(language));
    const QStringList areaFiles = areas.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : areaFiles)
        paths.append(areas.filePath(name));
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // A later file replaces a key set by an earlier one, so an area's text wins over the
        // shared one. A value that is not a string is stored as empty and shown empty, not as its
        // key.
        for (auto it = object.begin(); it != object.end(); ++it)
            texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

QString lookUp(const QString& language, const QString& key)
{
    const QHash<QString, QString>& texts = table(language);
    const auto it = texts.constFind(key);
    return it == texts.constEnd() ? key : it.value();
}
}

void Localization::setLanguage(const QString& language)
{
    tables().forcedLanguage = language;
}

QString Localization::language()
{
    const QString forced = tables().forcedLanguage;
    // Any other forced value, the empty one included, falls through to the device language.
    if (forced == QLatin1String("it") || forced == QLatin1String("en"))
        return forced;
    return deviceLanguage();
}

QString localized(const QString& key)
{
    return lookUp(Localization::language(), key);
}

QStringList localizedInEveryLanguage(const QString& key)
{
    QStringList texts;
    for (const QString& language : kLanguages)
        texts.append(lookUp(language, key));
    return texts;
}

QString localizedFormat(const QString& key, const QString& argument)
{
    QString text = localized(key);
    // "Hello %1" with "Ann" gives "Hello Ann", and so does "Hello %@" through the replacement
    // below. A text with neither marker comes back unchanged, without the argument.
    if (text.contains(QLatin1String("%1")))
        return text.arg(argument);
    return text.replace(QLatin1String("%@"), argument);
}
