#include "platform/KeyboardNotifications.h"

KeyboardNotifications& KeyboardNotifications::shared()
{
    static KeyboardNotifications* notifications = new KeyboardNotifications;
    return *notifications;
}

void KeyboardNotifications::postDidShow(const QRect& endFrame)
{
    Q_EMIT keyboardDidShow(endFrame);
}

void KeyboardNotifications::postWillHide(const QRect& endFrame)
{
    Q_EMIT keyboardWillHide(endFrame);
}
