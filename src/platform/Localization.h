#pragma once
#include <QString>

// Key → text tables compiled in from resources/i18n (English and Italian).
// The device language picks the table; anything but Italian reads English.
// A key missing from the table is shown as the key itself.
QString localized(const QString& key);

class Localization
{
public:
    // "it" or "en"; empty returns to the device language.
    static void setLanguage(const QString& language);
    static QString language();
};
