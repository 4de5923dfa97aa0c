/*
 * Finds widgets, gives them synthetic mouse input, and reads pixels from pictures of them. Element
 * helpers check their target first, and on failure report through failAt with the caller's
 * SourceLocation and return null or false. A row tap resolves to a point in the view's viewport,
 * which tapAt turns into window coordinates and sends to the native window. The picture helpers
 * expect a grab of a root widget and translate a part's position into it, so the root passed must
 * be the widget that was grabbed.
 */
#include "GuiTestHelpers.h"

#include "AlertRecorder.h"
#include "TestEnvironment.h"

#include "platform/CaptureDevice.h"
#include "platform/NavigationController.h"
#include "platform/Vibration.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTest>
#include <QWindow>

namespace testing_support {
namespace {
// qFail only records the failure and returns; it does not leave the helper or the test, so each
// caller has to return by itself afterwards.
void failAt(const QString& message, SourceLocation where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

QString describe(const QObject* object)
{
    if (!object)
        return QStringLiteral("null");
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                          : QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(object->metaObject()->className()), name);
}

QString namedDescendants(const QObject* root)
{
    QStringList names;
    const QList<QObject*> all = root->findChildren<QObject*>();
    for (const QObject* object : all) {
        // Qt gives its own inner widgets names starting with qt_, such as a scroll area's
        // viewport; listing them would bury the names a test can look for.
        if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
            names.append(object->objectName());
    }
    names.removeDuplicates();
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}
}

void installUiTestSeams()
{
    AlertRecorder::install();
    ViewController::setAnimationsEnabled(false);
    // No test reaches the machine's camera or speaker: a test that wants frames installs a
    // FakeCamera.
    CaptureDevice::setFactory(CaptureDevice::noCamera());
    Vibration::setHandler([] {});
}

std::unique_ptr<Window> showInWindow(ViewController* root)
{
    auto window = std::make_unique<Window>();
    window->setRootViewController(root);
    window->show();
    return window;
}

void push(NavigationController* navigation, ViewController* screen)
{
    navigation->pushViewController(screen, false);
    flushEvents();
}

void pop(NavigationController* navigation)
{
    navigation->popViewController(false);
    flushEvents();
}

void flushEvents()
{
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions when called outside a running event loop,
    // so they are sent explicitly; the null receiver means every object. Coming second, this also
    // catches a deleteLater called by a handler that has just run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QObject* findNamedObject(const QObject* root, const QString& name, const QMetaObject& type, SourceLocation where)
{
    if (!root) {
        failAt(QStringLiteral("looked for %1 \"%2\" under nothing").arg(QString::fromLatin1(type.className()), name), where);
        return nullptr;
    }
    const QList<QObject*> matches = root->findChildren<QObject*>(name);
    for (QObject* object : matches) {
        // Several objects may share a name, so the search goes on past those of another class.
        // Only an object that passes this cast is returned, which is what makes the static_cast in
        // findWidget and clickButton valid.
        if (type.cast(object))
            return object;
    }
    failAt(QStringLiteral("no %1 named \"%2\" under %3; named there: %4")
             .arg(QString::fromLatin1(type.className()), name, describe(root), namedDescendants(root)),
         where);
    return nullptr;
}

bool clickButton(const QWidget* root, const QString& name, SourceLocation where)
{
    auto* button = static_cast<QAbstractButton*>(findNamedObject(root, name, QAbstractButton::staticMetaObject, where));
    if (!button)
        return false;
    // isVisible is also false when an ancestor is hidden. A button both hidden and disabled is
    // reported as not visible.
    if (!button->isVisible() || !button->isEnabled()) {
        failAt(QStringLiteral("button \"%1\" under %2 is %3").arg(name, describe(root),
                                                              button->isVisible() ? "disabled" : "not visible"),
             where);
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool tapAt(QWidget* widget, QPoint point, SourceLocation where)
{
    QWidget* top = widget ? widget->window() : nullptr;
    QWindow* window = top ? top->windowHandle() : nullptr;
    // A null widget leaves window null, so the test stops there and the widget is not
    // dereferenced.
    if (!window || !widget->isVisible()) {
        failAt(QStringLiteral("tapped %1, which is not shown in a window").arg(describe(widget)), where);
        return false;
    }
    const QPoint inWindow = widget->mapTo(top, point);
    if (!top->rect().contains(inWindow)) {
        failAt(QStringLiteral("tapped %1 at (%2, %3), outside its window").arg(describe(widget)).arg(inWindow.x()).arg(inWindow.y()),
               where);
        return false;
    }
    // The handlers run inside these two calls and may close the screen, so widget is not touched
    // after them.
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
    return true;
}

bool returnUnderFinger(NavigationController* navigation, QWidget* widget, QPoint point, SourceLocation where)
{
    if (!navigation || !widget || !widget->isVisible()) {
        failAt(QStringLiteral("returned under a finger to %1, which is not shown").arg(describe(widget)), where);
        return false;
    }
    // Worked out before the push, while the widget is still on show; the same window position is
    // then tapped on the blank screen.
    const QPoint inWindow = widget->mapTo(widget->window(), point);
    auto* blank = new ViewController;
    push(navigation, blank);
    if (!tapAt(blank->window(), inWindow, where))
        return false;
    pop(navigation);
    return true;
}

bool activateWindow(QWidget* widget, SourceLocation where)
{
    QWidget* top = widget ? widget->window() : nullptr;
    if (!top || !top->isVisible()) {
        failAt(QStringLiteral("activated the window of %1, which is not shown").arg(describe(widget)), where);
        return false;
    }
    // A keyboard has moved the focus in it once (a Tab typed), after which the style draws the
    // frame of whatever holds the keyboard focus.
    top->setAttribute(Qt::WA_KeyboardFocusChange);
    QApplication::setActiveWindow(top);
    if (!QTest::qWaitForWindowActive(top)) {
        failAt(QStringLiteral("the window of %1 did not become active").arg(describe(widget)), where);
        return false;
    }
    // Lets events still queued after the activation, such as repaints, run before the caller takes
    // a picture.
    flushEvents();
    return true;
}

bool tapRow(QAbstractItemView* view, const QModelIndex& index, SourceLocation where)
{
    if (!view || !index.isValid()) {
        failAt(QStringLiteral("tapped a row that %1 does not have").arg(describe(view)), where);
        return false;
    }
    // Scrolling has to come before visualRect, whose answer is in viewport coordinates and changes
    // with the scroll position. The tap goes to the viewport for the same reason.
    view->scrollTo(index);
    const QRect area = view->visualRect(index);
    if (area.isEmpty()) {
        failAt(QStringLiteral("row %1 of %2 has no place on the screen").arg(index.row()).arg(describe(view)), where);
        return false;
    }
    return tapAt(view->viewport(), area.center(), where);
}

bool tapRow(QAbstractItemView* view, int row, SourceLocation where)
{
    // A null view, a view without a model, or a row for which the model gives an invalid index all
    // end in the other overload's failure message.
    return tapRow(view, view && view->model() ? view->model()->index(row, 0) : QModelIndex(), where);
}

bool rowLooksUnchosen(const QImage& picture, const QWidget* root, const QAbstractItemView* view, int row, SourceLocation where)
{
    const QModelIndex index = view && view->model() ? view->model()->index(row, 0) : QModelIndex();
    const QRect area = index.isValid() ? view->visualRect(index) : QRect();
    if (area.isEmpty()) {
        failAt(QStringLiteral("row %1 of %2 is not shown").arg(row).arg(describe(view)), where);
        return false;
    }
    const QRect shown(view->viewport()->mapTo(root, area.topLeft()), area.size());
    const QColor background = view->viewport()->palette().color(view->viewport()->backgroundRole());
    const QRect margin(shown.left(), shown.top(), 8, shown.height());
    // For a row 44 pixels high the margin holds 8 * 44 = 352 pixels. If a one-pixel frame line
    // crosses its top, 344 are plain and the message reports 8 of 352.
    const int bare = margin.width() * margin.height();
    const int plain = countNear(picture, margin, background, 3);
    // countNear skips pixels outside the picture, so a margin partly cut off by the picture's edge
    // falls short of bare and fails too.
    if (plain == bare)
        return true;
    // A default QColor is invalid, which keeps both loops going until the first differing pixel is
    // stored.
    QColor found;
    for (int y = margin.top(); y <= margin.bottom() && !found.isValid(); ++y)
        for (int x = margin.left(); x <= margin.right() && !found.isValid(); ++x)
            if (!isNear(picture.pixelColor(x, y), background, 3))
                found = picture.pixelColor(x, y);
    failAt(QStringLiteral("row %1 of %2 looks chosen: %3 of its %4 margin pixels are not the list's %5 (one is %6)")
               .arg(row).arg(describe(view)).arg(bare - plain).arg(bare).arg(background.name(), found.name()),
           where);
    return false;
}

QString grabToPng(QWidget* widget, const QString& name)
{
    const QString path = QDir(TestEnvironment::grabDirectory()).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

QImage grabToImage(QWidget* widget, const QString& name)
{
    const QImage picture = widget->grab().toImage();
    picture.save(QDir(TestEnvironment::grabDirectory()).filePath(name + QStringLiteral(".png")));
    return picture;
}

QColor colourIn(const QImage& picture, const QWidget* root, const QWidget* part, QPoint point)
{
    const QPoint inRoot = part == root ? point : part->mapTo(root, point);
    // The grab may have more pixels than the widget has units: at ratio 2, point (10, 5) of a part
    // placed at (20, 30) is (30, 35) in root and pixel (60, 70). A pixel outside the picture gives
    // an invalid colour, which isNear rejects.
    const QPoint pixel = (QPointF(inRoot) * picture.devicePixelRatio()).toPoint();
    if (!picture.rect().contains(pixel))
        return {};
    return picture.pixelColor(pixel);
}

// Alpha is not compared. With tolerance 6, a red of 249 is near 255 and 248 is not.
bool isNear(const QColor& colour, const QColor& expected, int tolerance)
{
    return colour.isValid() && qAbs(colour.red() - expected.red()) <= tolerance
        && qAbs(colour.green() - expected.green()) <= tolerance && qAbs(colour.blue() - expected.blue()) <= tolerance;
}

QRect areaIn(const QImage& picture, const QWidget* root, const QWidget* part)
{
    const QRect inRoot(part == root ? QPoint(0, 0) : part->mapTo(root, QPoint(0, 0)), part->size());
    const qreal ratio = picture.devicePixelRatio();
    // Position and size are both scaled: a 30 by 40 part at (10, 20) becomes 60 by 80 at (20, 40)
    // when the ratio is 2. The result is in picture pixels, the unit countNear, inkStart and
    // colourCount take.
    return QRectF(QPointF(inRoot.topLeft()) * ratio, QSizeF(inRoot.size()) * ratio).toRect();
}

int countNear(const QImage& picture, QRect area, const QColor& colour, int tolerance)
{
    // QRect's right and bottom are inclusive, hence the <= in the loops. An area wholly outside
    // the picture gives an empty rectangle, the loops do not run, and the count is 0.
    const QRect within = area.intersected(picture.rect());
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += isNear(picture.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

int inkStart(const QImage& picture, QRect area, const QColor& ink, int tolerance)
{
    const QRect within = area.intersected(picture.rect());
    for (int x = within.left(); x <= within.right(); ++x) {
        for (int y = within.top(); y <= within.bottom(); ++y) {
            // Columns are the outer loop, so the first hit lies in the leftmost inked column. The
            // distance is taken from area, not from the clipped rectangle: an area starting at -5
            // with ink at x = 3 gives 8.
            if (isNear(picture.pixelColor(x, y), ink, tolerance))
                return x - area.left();
        }
    }
    return -1;
}

int colourCount(const QImage& picture, QRect area)
{
    const QRect within = area.isEmpty() ? picture.rect() : area.intersected(picture.rect());
    QSet<QRgb> colours;
    // Colours are compared exactly, alpha included, so antialiased text adds many.
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

}
