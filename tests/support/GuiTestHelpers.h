#pragma once
#include <QObject>
#include <QString>
#include <QWidget>
#include <memory>
#include <source_location>

class NavigationController;
class ViewController;
class Window;

// Helpers for tests that drive screens as a user would, on the offscreen platform. Animations are
// off in tests (installUiTestSeams), so every push, pop, present and dismiss is done on return.
// A helper that cannot do its work records a test failure at the caller's line, naming what it
// looked for, and returns null or false: follow it with `if (!x) return;` or QVERIFY(x).
namespace testing_support {

// Per test class: a fresh AlertRecorder as the alert presenter, animations off, no camera and a
// silent vibration.
void installUiTestSeams();

// A shown main window with `root` as its root screen (which then has appeared).
std::unique_ptr<Window> showInWindow(ViewController* root);

// Pushes / pops without animation and lets the event loop run deferred work (deletions included).
void push(NavigationController* navigation, ViewController* screen);
void pop(NavigationController* navigation);
// Runs posted events and deferred deletions.
void flushEvents();

// The descendant of `root` of type T named `name`; null with a recorded failure when there is none.
// (Not called findChild: inside a test class, QObject::findChild would hide it.)
QObject* findNamedObject(const QObject* root, const QString& name, const QMetaObject& type, std::source_location where);
template <class T = QWidget>
T* findWidget(const QObject* root, const QString& name, std::source_location where = std::source_location::current())
{
    return static_cast<T*>(findNamedObject(root, name, T::staticMetaObject, where));
}

// Clicks the visible, enabled button named `name` under `root` (a push button, tool button, bar
// button or check box).
bool clickButton(const QWidget* root, const QString& name, std::source_location where = std::source_location::current());

// Saves a picture of `widget` as <name>.png in TestEnvironment::grabDirectory(); returns the path.
QString grabToPng(QWidget* widget, const QString& name);

}
