#pragma once
#include <QString>
#include <QStringList>

// Key → text tables compiled in from resources/i18n (English and Italian).
// The device language picks the table; anything but Italian reads English.
// A key missing from the table is shown as the key itself.
QString localized(const QString& key);
// The text of `key` with `argument` in place of its one argument, whichever way the table
// marks it ("%1", or "%@" in a key shown as it is).
QString localizedFormat(const QString& key, const QString& argument);
// The text of `key` in each of the app's languages, English first, whatever the device's:
// for recognising a text stored on a device in another language.
QStringList localizedInEveryLanguage(const QString& key);

class Localization
{
public:
    // "it" or "en"; empty returns to the device language.
    static void setLanguage(const QString& language);
    static QString language();
};
