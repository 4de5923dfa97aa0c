#pragma once
#include <QColor>
#include <QString>

// The colours the screens share, each defined here once. The stylesheet (resources/style.qss)
// names them with an "@" ("color: @brand;"); code that styles a widget by its state uses them
// directly.
namespace Theme {

// Buttons and headings of the sign-in, registration and first-configuration screens.
inline const QColor brand = QColor::fromRgbF(0.12f, 0.56f, 1.0f);
// The splash screen and the menu's header.
inline const QColor brandDark = QColor(0x1f, 0x5f, 0x9f);
// The title of a button that cannot be used yet.
inline const QColor disabledTitle = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
// Text, unless a widget or a rule of the stylesheet says otherwise.
inline const QColor text = QColor(0x1c, 0x1c, 0x1e);

// `styleSheet` with every colour name above ("@brand") replaced by the colour.
QString resolve(QString styleSheet);

}
