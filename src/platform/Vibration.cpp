/*
 * Runs the installed handler when there is one and otherwise beeps; the handler lives in a
 * function-local static both methods share.
 */
#include "platform/Vibration.h"

#include <QApplication>

namespace {
std::function<void()>& installedHandler()
{
    static std::function<void()> handler;
    return handler;
}
}

void Vibration::vibrate()
{
    if (const auto& handler = installedHandler()) {
        handler();
        return;
    }
    QApplication::beep();
}

void Vibration::setHandler(std::function<void()> handler)
{
    installedHandler() = std::move(handler);
}
