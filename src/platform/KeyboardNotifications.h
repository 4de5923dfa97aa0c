#pragma once
#include <QObject>
#include <QRect>

// The keyboard's comings and goings as screens observe them: did-show once the keyboard (or a
// panel shown in its place) is up, will-hide just before it goes. Each carries the keyboard's
// frame in global (screen) coordinates; a screen maps it with mapFromGlobal().
//
//   connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
//           [this](const QRect& frame) { scrollArea->setViewportMargins(0, 0, 0, frame.height()); });
//
// The input panels of InputViews post here; tests post to it as the platform would.
class KeyboardNotifications : public QObject
{
    Q_OBJECT
public:
    static KeyboardNotifications& shared();

    void postDidShow(const QRect& endFrame);
    void postWillHide(const QRect& endFrame);

Q_SIGNALS:
    void keyboardDidShow(const QRect& endFrame);
    void keyboardWillHide(const QRect& endFrame);

private:
    KeyboardNotifications() = default;
};
