#pragma once
#include "platform/ViewAnimation.h"
#include "platform/ViewController.h"
#include "ui/SlideMenuController.h"
#include "ui/SlideMenuControllerDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

// Small fixtures for the slide-out container's tests: everything that happens goes into one log,
// so that the tests can check the order.
namespace slide_fixture {

// A screen filled with one colour that logs its appearance calls as "<name> <call>".
class ColourScreen : public ViewController
{
    Q_OBJECT
public:
    ColourScreen(const QString& name, const QColor& colour, QStringList* log = nullptr)
        : name_(name)
        , colour_(colour)
        , log_(log)
    {
        setObjectName(name);
        setTitle(name);
    }

protected:
    void viewWillAppear(bool) override { write(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { write(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { write(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { write(QStringLiteral("didDisappear")); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    void write(const QString& call)
    {
        if (log_)
            log_->append(name_ + QLatin1Char(' ') + call);
    }
    QString name_;
    QColor colour_;
    QStringList* log_;
};

class RecordingDelegate : public QObject, public SlideMenuControllerDelegate
{
    Q_OBJECT
public:
    explicit RecordingDelegate(QStringList* log)
        : log_(log)
    {
    }
    void leftWillOpen() override { log_->append(QStringLiteral("leftWillOpen")); }
    void leftDidOpen() override { log_->append(QStringLiteral("leftDidOpen")); }
    void leftWillClose() override { log_->append(QStringLiteral("leftWillClose")); }
    void leftDidClose() override { log_->append(QStringLiteral("leftDidClose")); }
    void rightWillOpen() override { log_->append(QStringLiteral("rightWillOpen")); }
    void rightDidOpen() override { log_->append(QStringLiteral("rightDidOpen")); }
    void rightWillClose() override { log_->append(QStringLiteral("rightWillClose")); }
    void rightDidClose() override { log_->append(QStringLiteral("rightDidClose")); }

private:
    QStringList* log_;
};

// A container that logs what it reports, and whose panning can be switched off.
class RecordingContainer : public SlideMenuController
{
    Q_OBJECT
public:
    QStringList* log = nullptr;
    bool panning = true;
    bool allowsPanning() const override { return panning; }
    void reportTrackAction(TrackAction action) override
    {
        static const char* const names[] = {"leftTapOpen",  "leftTapClose",  "leftFlickOpen",  "leftFlickClose",
                                            "rightTapOpen", "rightTapClose", "rightFlickOpen", "rightFlickClose"};
        if (log)
            log->append(QStringLiteral("report ") + QLatin1String(names[int(action)]));
    }
};

// Collects the durations of the view animations while alive.
class Durations
{
public:
    Durations()
    {
        ViewAnimation::setObserver([this](double seconds) { seen.append(seconds); });
    }
    ~Durations() { ViewAnimation::setObserver({}); }
    QList<double> seen;
};

// Mouse input as the window system gives it: a press to the deepest widget under the point, and
// moves and the release to the widget that got the press.
class Pointer
{
public:
    explicit Pointer(QWidget* window)
        : window_(window)
    {
    }
    void press(QPoint at, ulong ms)
    {
        target_ = window_->childAt(at);
        if (!target_)
            target_ = window_;
        send(QEvent::MouseButtonPress, at, ms, Qt::LeftButton, Qt::LeftButton);
    }
    void move(QPoint at, ulong ms) { send(QEvent::MouseMove, at, ms, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint at, ulong ms) { send(QEvent::MouseButtonRelease, at, ms, Qt::LeftButton, Qt::NoButton); }

private:
    void send(QEvent::Type type, QPoint at, ulong ms, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        if (!target_)
            return;
        const QPointF local = target_->mapFrom(window_, QPointF(at));
        QMouseEvent event(type, local, window_->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        event.setTimestamp(ms);
        QApplication::sendEvent(target_, &event);
    }
    QWidget* window_;
    QWidget* target_ = nullptr;
};

}
