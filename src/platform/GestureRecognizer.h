#pragma once
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class GestureRecognizer;
class QTimer;

// Answers a recognizer's questions about touches; the owner of the recognizers usually is one.
class GestureRecognizerDelegate
{
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Whether the recognizer takes a touch that starts at `location` (in the recognizer's view).
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer, const QPointF& location)
    {
        Q_UNUSED(recognizer);
        Q_UNUSED(location);
        return true;
    }
    // Whether `recognizer` may recognize while `other` (on the same view) is recognizing.
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer* recognizer, GestureRecognizer* other)
    {
        Q_UNUSED(recognizer);
        Q_UNUSED(other);
        return false;
    }
};

// A touch-gesture recognizer attached to a view. It sees the pointer presses, moves and releases
// over the view and over everything inside it (before the widgets under the pointer do), and
// calls its action on each change of state. Mouse input reaches it through an application event
// filter; the touch* calls can also be fed directly (tests), with locations in the view's
// coordinates and times in milliseconds.
//
// States are numbered as on the tablet. A recognizer that has recognized goes back to Possible
// once its action has run for the last event of the gesture.
class GestureRecognizer : public QObject
{
    Q_OBJECT
public:
    enum class State { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action = {}, QObject* parent = nullptr);
    ~GestureRecognizer() override;

    State state() const { return state_; }
    GestureRecognizerDelegate* delegate() const { return delegate_; }
    void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }
    void setAction(Action action) { action_ = std::move(action); }

    // The view it is attached to: it becomes the view's child (see recognizersOf()).
    QWidget* view() const { return view_; }
    void attachTo(QWidget* view);
    // Leaves the view; the caller then owns (and usually deletes) the recognizer.
    void detach();
    static QList<GestureRecognizer*> recognizersOf(const QWidget* view);

    // The last touch location, in the view.
    QPointF locationInView() const { return location_; }

    // Pointer input, location in the view. Each returns true when the recognizer claims the event
    // (the widgets under the pointer then do not get it).
    virtual bool touchBegan(const QPointF& location, qint64 ms) = 0;
    virtual bool touchMoved(const QPointF& location, qint64 ms) = 0;
    virtual bool touchEnded(const QPointF& location, qint64 ms) = 0;
    virtual void touchCancelled() = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Moves to `state` and runs the action.
    void fire(State state);
    void setState(State state) { state_ = state; }
    void setLocation(const QPointF& location) { location_ = location; }
    // Whether another recognizer of the view is recognizing and one of the two refuses to share.
    bool blockedByAnother();
    // Takes back the press from the widget that got it, as a touch cancelled by a recognizer.
    void cancelTouchInView();

private:
    State state_ = State::Possible;
    GestureRecognizerDelegate* delegate_ = nullptr;
    Action action_;
    QPointer<QWidget> view_;
    QPointF location_;
    QPointer<QWidget> pressedWidget_;
    // One pointer event travels from a child up to its parents: it is handled once.
    const QEvent* lastEvent_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastTimestamp_ = 0;
};

// A pan: recognized once the pointer has moved 10 points from where it was pressed; then reports
// Began, Changed on each move and Ended at the release. The velocity comes from the samples of
// the last 100 ms.
class PanGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    static constexpr double kSlop = 10.0;
    static constexpr qint64 kVelocityWindowMs = 100;

    using GestureRecognizer::GestureRecognizer;

    // From the press to the current location.
    QPointF translationInView() const;
    // Points per second.
    QPointF velocityInView() const;

    bool touchBegan(const QPointF& location, qint64 ms) override;
    bool touchMoved(const QPointF& location, qint64 ms) override;
    bool touchEnded(const QPointF& location, qint64 ms) override;
    void touchCancelled() override;

private:
    struct Sample
    {
        QPointF location;
        qint64 ms;
    };
    void addSample(const QPointF& location, qint64 ms);

    bool tracking_ = false;
    QPointF start_;
    QList<Sample> samples_;
};

// A single tap with one finger: a press and a release that moved less than 10 points.
class TapGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    static constexpr double kSlop = 10.0;

    using GestureRecognizer::GestureRecognizer;

    bool touchBegan(const QPointF& location, qint64 ms) override;
    bool touchMoved(const QPointF& location, qint64 ms) override;
    bool touchEnded(const QPointF& location, qint64 ms) override;
    void touchCancelled() override;

private:
    bool tracking_ = false;
    QPointF start_;
};

// A press held still: recognized once the pointer has stayed down for the minimum press
// duration without moving more than 10 points; then reports Began (once per press), Changed on
// each move and Ended at the release. A release or a move away before then leaves the press to
// the widget under the pointer (a short press on a button still clicks it); once recognized, that
// widget lets go without acting.
class LongPressGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    static constexpr double kAllowableMovement = 10.0;
    static constexpr double kDefaultMinimumPressDuration = 0.5;

    explicit LongPressGestureRecognizer(Action action = {}, QObject* parent = nullptr);

    // In seconds; a negative value counts as 0.
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds);

    bool touchBegan(const QPointF& location, qint64 ms) override;
    bool touchMoved(const QPointF& location, qint64 ms) override;
    bool touchEnded(const QPointF& location, qint64 ms) override;
    void touchCancelled() override;

private:
    void pressHeld();
    bool isRecognizing() const { return state() == State::Began || state() == State::Changed; }

    double minimumPressDuration_ = kDefaultMinimumPressDuration;
    QTimer* timer_;
    bool tracking_ = false;
    QPointF start_;
};
