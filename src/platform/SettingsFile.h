#pragma once
#include <QSettings>

// The device settings file: the INI layout Qt writes ([General] and sections, keys with %
// escapes, values with backslash escapes, quotes and comma-separated lists), read and written
// by our own code. Every value comes back as text (or a list of texts): nothing in the file is
// ever decoded as a serialized object, so a damaged or hostile file cannot make the reader
// build one (a "@Variant(…)" claiming billions of elements stays a line of text).
namespace settingsfile {

// The format to open QSettings with; same file name and extension as Qt's INI format.
QSettings::Format format();

// The reader and writer behind it (tests call them directly).
bool read(QIODevice& device, QSettings::SettingsMap& map);
bool write(QIODevice& device, const QSettings::SettingsMap& map);

} // namespace settingsfile
