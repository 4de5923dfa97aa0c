/*
 * Turns left-button mouse events into pan, tap and long-press gestures on a view and the widgets
 * inside it. Events enter through an application-wide filter, which puts their positions into the
 * view's coordinates and passes them to the touch calls of the concrete recognizer. That one uses
 * tracking_ to remember whether it still follows the current press, and reports state changes
 * through fire(), which runs the action. Returning true keeps the event from the widget under the
 * pointer. An action may delete its recognizer, so code after fire() must not touch members
 * without a guard.
 */
#include "platform/GestureRecognizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
// Set while a recognizer takes a press back from a widget: no recognizer reads that release.
bool cancellingTouch = false;
}

GestureRecognizer::GestureRecognizer(Action action, QObject* parent)
    : QObject(parent)
    , action_(std::move(action))
{
}

GestureRecognizer::~GestureRecognizer()
{
    // The recognizer may outlive the application object, and qApp is null by then.
    if (qApp)
        qApp->removeEventFilter(this);
}

void GestureRecognizer::attachTo(QWidget* view)
{
    detach();
    if (!view)
        return;
    view_ = view;
    // Being the view's child lets recognizersOf() find the recognizer, and deletes it along with
    // the view.
    setParent(view);
    qApp->installEventFilter(this);
}

void GestureRecognizer::detach()
{
    if (!view_)
        return;
    qApp->removeEventFilter(this);
    view_ = nullptr;
    setParent(nullptr);
    state_ = State::Possible;
}

QList<GestureRecognizer*> GestureRecognizer::recognizersOf(const QWidget* view)
{
    if (!view)
        return {};
    return view->findChildren<GestureRecognizer*>(Qt::FindDirectChildrenOnly);
}

void GestureRecognizer::fire(State state)
{
    state_ = state;
    if (action_) {
        // The action may detach or delete recognizers: keep a copy and a guard.
        const Action action = action_;
        QPointer<GestureRecognizer> self(this);
        action(this);
        if (!self)
            return;
    }
}

// A yes from either delegate is enough to share; a recognizer without a delegate counts as a no.
// Only gestures in Began or Changed can block, so one that is still waiting to be recognized stops
// nobody.
bool GestureRecognizer::blockedByAnother()
{
    const QList<GestureRecognizer*> others = recognizersOf(view_);
    for (GestureRecognizer* other : others) {
        if (other == this)
            continue;
        const bool active = other->state_ == State::Began || other->state_ == State::Changed;
        if (!active)
            continue;
        const bool mine = delegate_ && delegate_->gestureRecognizerShouldRecognizeSimultaneously(this, other);
        const bool theirs = other->delegate_ && other->delegate_->gestureRecognizerShouldRecognizeSimultaneously(other, this);
        if (!mine && !theirs)
            return true;
    }
    return false;
}

// Works once per press, as pressedWidget_ is cleared first. Nothing is sent when the press landed
// on the view itself, which is why pressHeld() handles a button that is its own view.
void GestureRecognizer::cancelTouchInView()
{
    QWidget* pressed = pressedWidget_;
    pressedWidget_ = nullptr;
    if (!pressed || pressed == view_)
        return;
    // A release far outside the widget: buttons and the like let go without acting.
    const QPointF outside(-100000.0, -100000.0);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, pressed->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    cancellingTouch = true;
    QCoreApplication::sendEvent(pressed, &release);
    cancellingTouch = false;
}

bool GestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The filter sees the events of all objects in the main thread, windows included, so anything
    // that is not a widget is dropped before the cast.
    if (cancellingTouch || !view_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != view_ && !view_->isAncestorOf(widget))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The address alone would not do, since a later event can reuse it; type and timestamp tell
    // the two apart. The stored pointer is only compared, never followed.
    if (event == lastEvent_ && type == lastType_ && mouse->timestamp() == lastTimestamp_)
        return false; // the same event, passed on to a parent
    lastEvent_ = event;
    lastType_ = type;
    lastTimestamp_ = mouse->timestamp();

    const QPointF location = view_->mapFromGlobal(mouse->globalPosition());
    const auto ms = qint64(mouse->timestamp());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressedWidget_ = widget;
        return touchBegan(location, ms);
    }
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        return touchMoved(location, ms);
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The action run by touchEnded() may delete this recognizer, so pressedWidget_ is cleared only
    // if it is still there.
    QPointer<GestureRecognizer> self(this);
    const bool claimed = touchEnded(location, ms);
    if (self)
        pressedWidget_ = nullptr;
    return claimed;
}

// ---- pan ----

QPointF PanGestureRecognizer::translationInView() const
{
    // While the action runs for Ended, tracking_ is already false but the state is not yet
    // Possible, so the final translation can still be read there.
    return tracking_ || state() != State::Possible ? locationInView() - start_ : QPointF();
}

// Measures from the oldest sample inside the window to the newest. With x at 0, 30 and 70 at 0, 60
// and 140 ms, the first sample is 140 ms old and skipped, so the result is (70 - 30) * 1000 / 80 =
// 500 points per second.
QPointF PanGestureRecognizer::velocityInView() const
{
    if (samples_.size() < 2)
        return {};
    const Sample& last = samples_.last();
    const Sample* first = &last;
    for (const Sample& sample : samples_) {
        if (last.ms - sample.ms <= kVelocityWindowMs) {
            first = &sample;
            break;
        }
    }
    const qint64 elapsed = last.ms - first->ms;
    // Elapsed is 0 when only the newest sample lies in the window, as after a pause of more than
    // 100 ms before the release: the pan then ends with no velocity.
    if (elapsed <= 0)
        return {};
    return (last.location - first->location) * 1000.0 / double(elapsed);
}

void PanGestureRecognizer::addSample(const QPointF& location, qint64 ms)
{
    setLocation(location);
    samples_.append({location, ms});
    // Keep what the velocity window needs, and one older sample.
    while (samples_.size() > 2 && ms - samples_.at(1).ms > kVelocityWindowMs)
        samples_.removeFirst();
}

bool PanGestureRecognizer::touchBegan(const QPointF& location, qint64 ms)
{
    tracking_ = false;
    samples_.clear();
    setState(State::Possible);
    if (delegate() && !delegate()->gestureRecognizerShouldReceiveTouch(this, location))
        return false;
    tracking_ = true;
    start_ = location;
    addSample(location, ms);
    return false;
}

bool PanGestureRecognizer::touchMoved(const QPointF& location, qint64 ms)
{
    if (!tracking_)
        return false;
    // Samples are collected before the pan is recognized too, so that the action has a velocity to
    // read at Began.
    addSample(location, ms);
    if (state() == State::Possible) {
        const QPointF moved = location - start_;
        // A move of (6, 8) has length 10 and is enough. The translation at Began includes this
        // first stretch, since start_ stays at the press.
        if (qSqrt(moved.x() * moved.x() + moved.y() * moved.y()) < kSlop)
            return false;
        if (blockedByAnother()) {
            // A blocked pan gives up for the rest of this press, even if the other gesture ends
            // sooner.
            tracking_ = false;
            setState(State::Possible);
            return false;
        }
        // The widget lets go of its press before the action hears of the pan.
        cancelTouchInView();
        fire(State::Began);
        return true;
    }
    fire(State::Changed);
    return true;
}

bool PanGestureRecognizer::touchEnded(const QPointF& location, qint64 ms)
{
    if (!tracking_)
        return false;
    tracking_ = false;
    if (state() != State::Began && state() != State::Changed) {
        setState(State::Possible);
        return false;
    }
    addSample(location, ms);
    QPointer<PanGestureRecognizer> self(this);
    fire(State::Ended);
    if (self)
        setState(State::Possible);
    return true;
}

// Cancelled is reported only if Began was; a press not yet recognized is dropped silently.
void PanGestureRecognizer::touchCancelled()
{
    const bool active = state() == State::Began || state() == State::Changed;
    tracking_ = false;
    if (!active) {
        setState(State::Possible);
        return;
    }
    QPointer<PanGestureRecognizer> self(this);
    fire(State::Cancelled);
    if (self)
        setState(State::Possible);
}

// ---- tap ----

bool TapGestureRecognizer::touchBegan(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    setState(State::Possible);
    tracking_ = !delegate() || delegate()->gestureRecognizerShouldReceiveTouch(this, location);
    start_ = location;
    setLocation(location);
    return false;
}

bool TapGestureRecognizer::touchMoved(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    if (!tracking_)
        return false;
    const QPointF moved = location - start_;
    // Moving back does not help: once the pointer has been 10 points away, this press can no
    // longer become a tap.
    if (qSqrt(moved.x() * moved.x() + moved.y() * moved.y()) >= kSlop)
        tracking_ = false;
    return false;
}

// The time is ignored, so a long press can still end as a tap. The state goes from Possible
// straight to Ended, without asking blockedByAnother(), and a tap never blocks another recognizer.
bool TapGestureRecognizer::touchEnded(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    if (!tracking_)
        return false;
    tracking_ = false;
    setLocation(location);
    QPointer<TapGestureRecognizer> self(this);
    fire(State::Ended);
    if (self)
        setState(State::Possible);
    return true;
}

void TapGestureRecognizer::touchCancelled()
{
    tracking_ = false;
    setState(State::Possible);
}

// ---- long press ----

LongPressGestureRecognizer::LongPressGestureRecognizer(Action action, QObject* parent)
    : GestureRecognizer(std::move(action), parent)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &LongPressGestureRecognizer::pressHeld);
}

void LongPressGestureRecognizer::setMinimumPressDuration(double seconds)
{
    minimumPressDuration_ = std::max(0.0, seconds);
}

bool LongPressGestureRecognizer::touchBegan(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    // A timer left from an earlier press must not fire for this one.
    timer_->stop();
    setState(State::Possible);
    tracking_ = !delegate() || delegate()->gestureRecognizerShouldReceiveTouch(this, location);
    if (!tracking_)
        return false;
    start_ = location;
    setLocation(location);
    // The default of 0.5 s gives 500 ms. The duration is read here, so a change made during a
    // press counts from the next one. Even with 0, pressHeld() runs from the event loop and not
    // inside this call.
    timer_->start(int(std::lround(minimumPressDuration_ * 1000.0)));
    return false;
}

void LongPressGestureRecognizer::pressHeld()
{
    if (!tracking_ || state() != State::Possible)
        return;
    if (blockedByAnother()) {
        // The press stays with the widget, which has not been told to let go.
        tracking_ = false;
        return;
    }
    cancelTouchInView();
    // Held on a button itself: the button lets go without acting, as it would for a touch the
    // recognizer took.
    if (auto* button = qobject_cast<QAbstractButton*>(view()); button && button->isDown())
        button->setDown(false);
    fire(State::Began);
}

bool LongPressGestureRecognizer::touchMoved(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    if (!tracking_)
        return false;
    // Once the press is recognized there is no limit on movement; the distance check below applies
    // only while waiting.
    if (isRecognizing()) {
        setLocation(location);
        fire(State::Changed);
        return true;
    }
    const QPointF moved = location - start_;
    // Exactly 10 points is still allowed here, whereas a pan is recognized at that distance.
    if (qSqrt(moved.x() * moved.x() + moved.y() * moved.y()) > kAllowableMovement) {
        timer_->stop();
        tracking_ = false;
    }
    return false;
}

bool LongPressGestureRecognizer::touchEnded(const QPointF& location, qint64 ms)
{
    Q_UNUSED(ms);
    // Stopped before anything else, so that a release ahead of the duration cannot be followed by
    // a Began.
    timer_->stop();
    if (!tracking_)
        return false;
    tracking_ = false;
    if (!isRecognizing()) {
        setState(State::Possible);
        return false;
    }
    setLocation(location);
    QPointer<LongPressGestureRecognizer> self(this);
    fire(State::Ended);
    if (self)
        setState(State::Possible);
    return true;
}

void LongPressGestureRecognizer::touchCancelled()
{
    timer_->stop();
    tracking_ = false;
    if (!isRecognizing()) {
        setState(State::Possible);
        return;
    }
    // The guard is needed as in touchEnded(): the action may delete the recognizer before the
    // state is reset.
    QPointer<LongPressGestureRecognizer> self(this);
    fire(State::Cancelled);
    if (self)
        setState(State::Possible);
}
