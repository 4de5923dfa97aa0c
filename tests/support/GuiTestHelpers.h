#pragma once
#include "SourceLocation.h"

#include <QColor>
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class NavigationController;
class QAbstractItemView;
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
QObject* findNamedObject(const QObject* root, const QString& name, const QMetaObject& type, SourceLocation where);
template <class T = QWidget>
T* findWidget(const QObject* root, const QString& name, SourceLocation where = SourceLocation::current())
{
    return static_cast<T*>(findNamedObject(root, name, T::staticMetaObject, where));
}

// Clicks the visible, enabled button named `name` under `root` (a push button, tool button, bar
// button or check box).
bool clickButton(const QWidget* root, const QString& name, SourceLocation where = SourceLocation::current());

// Taps `point` of `widget` as a finger would: a press and a release given to the window at that
// place, which hands them to whatever lies on top there (a cell widget over a row included).
// Fails when `widget` is not shown in a window.
bool tapAt(QWidget* widget, QPoint point, SourceLocation where = SourceLocation::current());
// Shows the top screen of `navigation` again as a finger that has just tapped at `point` of
// `widget` (a place on it) leaves it: a blank screen is pushed over it, tapped there, and popped,
// so that the screen comes back under the pointer the tap left.
bool returnUnderFinger(NavigationController* navigation, QWidget* widget, QPoint point,
                       SourceLocation where = SourceLocation::current());
// Makes `widget`'s window the active one, as the app's window is, after a keyboard has moved its
// focus once: the keyboard focus goes to its first widget that takes it, drawn with its frame.
bool activateWindow(QWidget* widget, SourceLocation where = SourceLocation::current());
// Taps the centre of `index` in `view`, scrolled into sight first.
bool tapRow(QAbstractItemView* view, const QModelIndex& index, SourceLocation where = SourceLocation::current());
// Taps the centre of row `row` (first column) of `view`.
bool tapRow(QAbstractItemView* view, int row, SourceLocation where = SourceLocation::current());

// Whether row `row` of `view`, in `picture` (a grab of `root`), is drawn as a row nobody has
// chosen: the margin at its start (the 8 pixels before its content, where the band or the frame
// of a selected, current or hovered row shows) is all in the list's background colour. Records a
// failure saying what was found when not.
bool rowLooksUnchosen(const QImage& picture, const QWidget* root, const QAbstractItemView* view, int row,
                      SourceLocation where = SourceLocation::current());

// Saves a picture of `widget` as <name>.png in TestEnvironment::grabDirectory(); returns the path.
QString grabToPng(QWidget* widget, const QString& name);
// The same, returning the picture, so that the test can check what a user would see in it.
QImage grabToImage(QWidget* widget, const QString& name);
// The colour of `picture` (a grab of `root`) at `point` of `part`, a widget inside `root`.
QColor colourIn(const QImage& picture, const QWidget* root, const QWidget* part, QPoint point);
// How many different colours `picture` has inside `area` (the whole picture when empty).
int colourCount(const QImage& picture, QRect area = {});
// Whether two colours differ by at most `tolerance` in each of red, green and blue.
bool isNear(const QColor& colour, const QColor& expected, int tolerance = 6);
// Where `part` (a widget inside `root`) is in a grab of `root`.
QRect areaIn(const QImage& picture, const QWidget* root, const QWidget* part);
// How many pixels of `picture` inside `area` are near `colour`.
int countNear(const QImage& picture, QRect area, const QColor& colour, int tolerance = 6);
// How far into `area` of `picture` the first column with a pixel near `ink` is (where a row's
// text starts); -1 when there is none.
int inkStart(const QImage& picture, QRect area, const QColor& ink, int tolerance = 60);

}
