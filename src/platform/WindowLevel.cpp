/*
 * Finds the application's main window and stores a level number on a window as a dynamic property.
 * Nothing here restacks windows.
 */
#include "platform/WindowLevel.h"

#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QVariant>

namespace {
const char* const kLevelProperty = "windowLevel";
}

Window* WindowLevel::keyWindow()
{
    // The cast fails when the active window is a dialog, and the search below then looks for a
    // visible main window.
    if (auto* active = qobject_cast<Window*>(QApplication::activeWindow()))
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

double WindowLevel::level(const QWidget* window)
{
    if (!window)
        return Normal;
    const QVariant value = window->property(kLevelProperty);
    // An invalid variant means that setLevel was never called on this window.
    return value.isValid() ? value.toDouble() : Normal;
}

void WindowLevel::setLevel(QWidget* window, double level)
{
    if (window)
        window->setProperty(kLevelProperty, level);
}
