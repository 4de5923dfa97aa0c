#pragma once
#include <QString>

// Key → text tables compiled in from resources/i18n (English and Italian).
// The device language picks the table; anything but Italian reads English.
// A key missing from the table is shown as the key itself.
QString localized(const QString& key);
// The text of `key` with `argument` in place of its one argument, whichever way the table
// marks it ("%1", or "%@" in a key shown as it is).
QString localizedFormat(const QString& key, const QString& argument);

class Localization
{
public:
    // "it" or "en"; empty returns to the device language.
    static void setLanguage(const QString& language);
    static QString language();
};
