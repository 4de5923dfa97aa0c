#pragma once
#include <QString>

namespace xmltext {

// Text for an XML 1.0 document we write, in an attribute value or in element content:
// & < > " ' become their entities, and the characters XML 1.0 cannot carry are left out
// (the controls below U+0020 but tab, line feed and carriage return; a surrogate without its
// pair; U+FFFE and U+FFFF). An ampersand that already starts an entity is escaped again.
QString escaped(const QString& text);

}
