// The slide-out container's touch handling: edge pans pull a panel out and drag it, the release
// decides by speed and position, and a tap beside an open panel closes it.
#include "ui/SlideLayerView.h"
#include "ui/SlideMenuController.h"
#include "ui/SlideMenuControllerDelegate.h"
#include "ui/SlideMenuOptions.h"

#include <QtMath>

namespace {
using State = GestureRecognizer::State;

// Lets the pan handler state the allowed predecessors of a step as a short list. An empty list
// matches nothing and gives false.
bool isOneOf(State state, std::initializer_list<State> states)
{
    for (State candidate : states) {
        if (state == candidate)
            return true;
    }
    return false;
}
}

// ---- installing ----

void SlideMenuController::installLeftGestures()
{
    // Without a left screen there is no panel to pull out, so no recognizer is made.
    if (!leftViewController_)
        return;
    // Each recognizer is checked by its own pointer, so a repeated call adds nothing and a call
    // after a partial removal restores just the missing one.
    if (!leftPanGesture_) {
        auto* pan = new PanGestureRecognizer([this](GestureRecognizer* recognizer) {
            handleLeftPanGesture(static_cast<PanGestureRecognizer*>(recognizer));
        });
        pan->setObjectName(QStringLiteral("leftPanGesture"));
        // The controller answers for the recognizer in gestureRecognizerShouldReceiveTouch(),
        // which tells the recognizers apart by comparing pointers with the members set here. One
        // that is not stored in its member would be given every touch.
        pan->setDelegate(this);
        pan->attachTo(this);
        leftPanGesture_ = pan;
    }
    if (!leftTapGesture_) {
        auto* tap = new TapGestureRecognizer([this](GestureRecognizer*) { toggleLeft(); });
        tap->setObjectName(QStringLiteral("leftTapGesture"));
        tap->setDelegate(this);
        tap->attachTo(this);
        leftTapGesture_ = tap;
    }
}

// Mirrors installLeftGestures() for the right screen; the two sides are installed and removed
// independently.
void SlideMenuController::installRightGestures()
{
    if (!rightViewController_)
        return;
    if (!rightPanGesture_) {
        auto* pan = new PanGestureRecognizer([this](GestureRecognizer* recognizer) {
            handleRightPanGesture(static_cast<PanGestureRecognizer*>(recognizer));
        });
        pan->setObjectName(QStringLiteral("rightPanGesture"));
        pan->setDelegate(this);
        pan->attachTo(this);
        rightPanGesture_ = pan;
    }
    if (!rightTapGesture_) {
        auto* tap = new TapGestureRecognizer([this](GestureRecognizer*) { toggleRight(); });
        tap->setObjectName(QStringLiteral("rightTapGesture"));
        tap->setDelegate(this);
        tap->attachTo(this);
        rightTapGesture_ = tap;
    }
}

namespace {
// A recognizer may be the one whose action is running: it goes at the next pass of the event loop.
void discard(GestureRecognizer* recognizer)
{
    recognizer->detach();
    recognizer->deleteLater();
}
}

// The members are cleared at once although the recognizers are deleted later, so
// installLeftGestures() can build new ones within the same event.
void SlideMenuController::uninstallLeftGestures()
{
    if (leftPanGesture_) {
        discard(leftPanGesture_);
        leftPanGesture_ = nullptr;
    }
    if (leftTapGesture_) {
        discard(leftTapGesture_);
        leftTapGesture_ = nullptr;
    }
}

void SlideMenuController::uninstallRightGestures()
{
    if (rightPanGesture_) {
        discard(rightPanGesture_);
        rightPanGesture_ = nullptr;
    }
    if (rightTapGesture_) {
        discard(rightTapGesture_);
        rightTapGesture_ = nullptr;
    }
}

// ---- which touches the recognizers take ----

bool SlideMenuController::isInLeftEdgeStrip(const QPointF& location) const
{
    const QRectF bounds = rect();
    const QRectF strip(bounds.x(), bounds.y(), qMin(*SlideMenuOptions::leftEdgeStripWidth, bounds.width()),
                       bounds.height());
    // The minimum edges are inside, the maximum edges outside.
    return location.x() >= strip.left() && location.x() < strip.right() && location.y() >= strip.top()
           && location.y() < strip.bottom();
}

// Requires rightEdgeStripWidth to hold a value, which the touch test checks first. The left edge
// test has the same precondition.
bool SlideMenuController::isInRightEdgeStrip(const QPointF& location) const
{
    const QRectF bounds = rect();
    // The bound keeps the strip inside the view. A view 400 wide with a strip of 16 is cut at 384,
    // so x from 384 up to but not including 400 counts; a view only 10 wide is cut at 0 and counts
    // as a whole.
    const double cut = qBound(0.0, bounds.width() - *SlideMenuOptions::rightEdgeStripWidth, bounds.width());
    const QRectF strip(bounds.x() + cut, bounds.y(), bounds.width() - cut, bounds.height());
    return location.x() >= strip.left() && location.x() < strip.right() && location.y() >= strip.top()
           && location.y() < strip.bottom();
}

namespace {
// Written out because QRectF::contains() also accepts points on the right and bottom edges. Here a
// frame from 0 to 270 holds x = 269.9 but not x = 270, so adjoining areas never both claim a
// point.
bool containsPoint(const QRectF& frame, const QPointF& point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top()
           && point.y() < frame.bottom();
}
}

bool SlideMenuController::gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer, const QPointF& location)
{
    if (recognizer == leftPanGesture_) {
        // An open panel can be dragged from anywhere, even when edge pans are switched off; the
        // edge settings below govern only pulling it out.
        if (isLeftFullyOpen())
            return true;
        if (!SlideMenuOptions::leftEdgePanEnabled)
            return false;
        if (!SlideMenuOptions::leftEdgeStripWidth)
            return true;
        return isInLeftEdgeStrip(location);
    }
    if (recognizer == rightPanGesture_) {
        if (isRightFullyOpen())
            return true;
        if (!SlideMenuOptions::rightEdgePanEnabled)
            return false;
        if (!SlideMenuOptions::rightEdgeStripWidth)
            return true;
        return isInRightEdgeStrip(location);
    }
    // The tap's action toggles the panel, so it is limited to touches beside a fully open one.
    // Touches on the panel itself are refused here and left to the panel's content.
    if (recognizer == leftTapGesture_)
        return isLeftFullyOpen() && !containsPoint(leftFrame_, location);
    if (recognizer == rightTapGesture_)
        return isRightFullyOpen() && !containsPoint(rightFrame_, location);
    // Recognizers other than the four held in the members are not restricted.
    return true;
}

// One setting answers for every pair, whichever recognizers are asked about.
bool SlideMenuController::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer*, GestureRecognizer*)
{
    return SlideMenuOptions::recognizeSimultaneously;
}

// ---- pan steps ----

double SlideMenuController::clampLeftPanelOrigin(double x) const
{
    // The panel's left edge runs from minus its width (hidden) to 0 (fully out). With a width of
    // 270, -300 becomes -270 and 20 becomes 0.
    if (x < -SlideMenuOptions::leftPanelWidth)
        return -SlideMenuOptions::leftPanelWidth;
    if (x > 0.0)
        return 0.0;
    return x;
}

double SlideMenuController::clampRightPanelOrigin(double x) const
{
    const double viewWidth = width();
    if (x > viewWidth)
        return viewWidth;
    // The right panel's left edge runs from the view's width (hidden) down to that width less the
    // panel's. In a view 400 wide with a panel of 270 the range is 130 to 400.
    if (x < viewWidth - rightFrame_.width())
        return viewWidth - rightFrame_.width();
    return x;
}

// Reads leftFrame_, so the frame must be updated before this is called.
void SlideMenuController::applyLeftDimming()
{
    // The share of the panel that shows, 0 when hidden and 1 when fully out, as long as the frame
    // is leftPanelWidth wide. At x = -135 with a width of 270 it is 0.5, and a dimming opacity of
    // 0.5 then gives a layer opacity of 0.25.
    const double ratio = (leftFrame_.x() + SlideMenuOptions::leftPanelWidth) / leftFrame_.width();
    opacityView()->setLayerOpacity(ratio * SlideMenuOptions::dimmingOpacity);
}

void SlideMenuController::applyRightDimming()
{
    // The right panel's x falls as it opens, hence the minus sign. In a view 400 wide, x = 265
    // with a panel of 270 gives 135 / 270 = 0.5.
    const double ratio = -(rightFrame_.x() - width()) / rightFrame_.width();
    opacityView()->setLayerOpacity(ratio * SlideMenuOptions::dimmingOpacity);
}

void SlideMenuController::applyLeftContentTransform()
{
    const double ratio = (leftFrame_.x() + SlideMenuOptions::leftPanelWidth) / leftFrame_.width();
    if (leftPanelMovesMain()) {
        // The main screen moves by the width that shows: x = -135 with a panel of 270 shifts it
        // 135 to the right.
        setMainContainerTransform(QTransform::fromTranslate(SlideMenuOptions::leftPanelWidth + leftFrame_.x(), 0.0));
    } else {
        // The scale goes evenly from 1 when hidden to contentScale when fully out. With
        // contentScale 0.9 and half the panel showing it is 0.95; with the default of 1.0 the main
        // screen keeps its size.
        const double factor = 1.0 - (1.0 - SlideMenuOptions::contentScale) * ratio;
        setMainContainerTransform(QTransform::fromScale(factor, factor));
    }
}

void SlideMenuController::applyRightContentTransform()
{
    // Unlike in the dimming, this ratio is negative, from 0 when hidden to -1 when fully out,
    // which is why the factor below adds where the left side subtracts. Half out with contentScale
    // 0.9 gives 1 + 0.1 * -0.5 = 0.95.
    const double ratio = (rightFrame_.x() - width()) / rightFrame_.width();
    if (SlideMenuOptions::contentFollowsPanel) {
        setMainContainerTransform(QTransform::fromTranslate(rightFrame_.x() - mainContainerView()->width(), 0.0));
    } else {
        const double factor = 1.0 + (1.0 - SlideMenuOptions::contentScale) * ratio;
        setMainContainerTransform(QTransform::fromScale(factor, factor));
    }
}

// A fast release goes by its direction alone, wherever the panel stands; rightwards opens the left
// panel. A slower one goes by position and returns velocity 0, so its speed does not reach the
// animation.
SlideMenuController::PanDecision SlideMenuController::leftReleaseDecision(double velocity) const
{
    if (velocity >= 1000.0)
        return {SlideAction::Open, velocity};
    if (velocity <= -1000.0)
        return {SlideAction::Close, velocity};
    // With a width of 270 and a threshold of 44 the limit is x = -226: there exactly 44 points
    // show and the panel closes, while at -225 it opens.
    if (leftFrame_.x() <= qFloor(-SlideMenuOptions::leftPanelWidth) + SlideMenuOptions::returnThresholdWidth)
        return {SlideAction::Close, 0.0};
    return {SlideAction::Open, 0.0};
}

// The left decision mirrored: leftward, negative velocities open the right panel. In a view 400
// wide with a threshold of 44, a slow release closes it from x = 356 on.
SlideMenuController::PanDecision SlideMenuController::rightReleaseDecision(double velocity) const
{
    if (velocity <= -1000.0)
        return {SlideAction::Open, velocity};
    if (velocity >= 1000.0)
        return {SlideAction::Close, velocity};
    if (rightFrame_.x() >= qFloor(double(width())) - SlideMenuOptions::returnThresholdWidth)
        return {SlideAction::Close, 0.0};
    return {SlideAction::Open, 0.0};
}

// ---- pan handlers ----

// What a pan does differs between the two panels only in which panel, screen and notifications
// it uses; PanSide names them for one side.
struct SlideMenuController::PanSide
{
    // The references point at the controller's own members, so what handlePan() writes through
    // them is what the dimming and transform methods read.
    PanRecord& record;
    QRectF& frame;
    QPointer<ViewController>& screen;
    SlideLayerView* panel;
    bool (SlideMenuController::*isOtherFullyOpen)() const;
    bool (SlideMenuController::*isFullyHidden)() const;
    void (SlideMenuControllerDelegate::*willOpen)();
    void (SlideMenuControllerDelegate::*willClose)();
    double (SlideMenuController::*clampOrigin)(double) const;
    void (SlideMenuController::*setPanelX)(double);
    void (SlideMenuController::*applyDimming)();
    void (SlideMenuController::*applyContentTransform)();
    PanDecision (SlideMenuController::*releaseDecision)(double) const;
    void (SlideMenuController::*animateOpen)(double);
    void (SlideMenuController::*animateClosed)(double);
    // Reported at each release that ends in opening or closing, slow ones included, despite the
    // name.
    TrackAction flickOpen;
    TrackAction flickClose;
};

void SlideMenuController::handleLeftPanGesture(PanGestureRecognizer* recognizer)
{
    // The initializers follow the field order of PanSide. Several neighbours share a type, such as
    // willOpen and willClose or animateOpen and animateClosed, so the compiler would not notice
    // them swapped.
    handlePan(Side::Left,
              {leftPanRecord, leftFrame_, leftViewController_, leftContainerView(),
               &SlideMenuController::isRightFullyOpen, &SlideMenuController::isLeftFullyHidden,
               &SlideMenuControllerDelegate::leftWillOpen, &SlideMenuControllerDelegate::leftWillClose,
               &SlideMenuController::clampLeftPanelOrigin, &SlideMenuController::setLeftPanelX,
               &SlideMenuController::applyLeftDimming, &SlideMenuController::applyLeftContentTransform,
               &SlideMenuController::leftReleaseDecision, &SlideMenuController::animateLeftOpen,
               &SlideMenuController::animateLeftClosed, TrackAction::LeftFlickOpen, TrackAction::LeftFlickClose},
              recognizer);
}

void SlideMenuController::handleRightPanGesture(PanGestureRecognizer* recognizer)
{
    handlePan(Side::Right,
              {rightPanRecord, rightFrame_, rightViewController_, rightContainerView(),
               &SlideMenuController::isLeftFullyOpen, &SlideMenuController::isRightFullyHidden,
               &SlideMenuControllerDelegate::rightWillOpen, &SlideMenuControllerDelegate::rightWillClose,
               &SlideMenuController::clampRightPanelOrigin, &SlideMenuController::setRightPanelX,
               &SlideMenuController::applyRightDimming, &SlideMenuController::applyRightContentTransform,
               &SlideMenuController::rightReleaseDecision, &SlideMenuController::animateRightOpen,
               &SlideMenuController::animateRightClosed, TrackAction::RightFlickOpen, TrackAction::RightFlickClose},
              recognizer);
}

// Runs one step of a pan for either side. The record carries the starting frame, the starting
// visibility and the last state from one call to the next, and each step is checked against that
// state before it does anything.
void SlideMenuController::handlePan(Side sideName, const PanSide& side, PanGestureRecognizer* recognizer)
{
    if (!allowsPanning() || (this->*side.isOtherFullyOpen)())
        return;
    PanRecord& record = side.record;
    const State state = recognizer->state();
    switch (state) {
    case State::Began:
        if (!isOneOf(record.lastRecognizerState, {State::Ended, State::Cancelled, State::Failed}))
            return;
        // Comes before the hidden test and the frame snapshot, so that both see the panel as the
        // finished move leaves it.
        finishMove(sideName);
        if ((this->*side.isFullyHidden)())
            notify(side.willOpen);
        else
            notify(side.willClose);
        // Every later step adds the translation to this frame and not to the latest one. Dragging
        // past the limit and back therefore leaves no offset between finger and panel.
        record.panelFrameAtStart = side.frame;
        record.wasFullyHiddenAtStart = (this->*side.isFullyHidden)();
        // The first argument says whether the screen is appearing. It is a guess from the starting
        // position, which the release corrects when the pan ends the other way.
        if (side.screen)
            side.screen->beginAppearanceTransition(record.wasFullyHiddenAtStart, true);
        addPanelShadow(side.panel);
        raiseWindowLevel();
        break;
    case State::Changed: {
        if (!isOneOf(record.lastRecognizerState, {State::Began, State::Changed}))
            return;
        // From a start at -270, a translation of 100 puts the left panel at -170, and one of 300
        // is clamped from 30 to 0.
        const double x =
            (this->*side.clampOrigin)(record.panelFrameAtStart.x() + recognizer->translationInView().x());
        // The frame is stored first because the dimming and the content transform work out their
        // ratios from it.
        side.frame = QRectF(x, record.panelFrameAtStart.y(), record.panelFrameAtStart.width(),
                            record.panelFrameAtStart.height());
        (this->*side.setPanelX)(x);
        (this->*side.applyDimming)();
        (this->*side.applyContentTransform)();
        break;
    }
    case State::Ended:
    case State::Cancelled: {
        // With no movement there is nothing to decide, so just the window level raised at the
        // start is taken back.
        if (record.lastRecognizerState != State::Changed) {
            restoreWindowLevel();
            return;
        }
        const PanDecision decision = (this->*side.releaseDecision)(recognizer->velocityInView().x());
        if (decision.action == SlideAction::Open) {
            // The start announced a disappearance if the panel was showing. Ending open reverses
            // that, so an appearance is announced; a panel that started hidden was announced as
            // appearing already.
            if (!record.wasFullyHiddenAtStart && side.screen)
                side.screen->beginAppearanceTransition(true, true);
            (this->*side.animateOpen)(decision.velocity);
            reportTrackAction(side.flickOpen);
        } else {
            // The opposite reversal: a panel pulled out from hiding and let go too early was
            // announced as appearing and now disappears after all.
            if (record.wasFullyHiddenAtStart && side.screen)
                side.screen->beginAppearanceTransition(false, true);
            (this->*side.animateClosed)(decision.velocity);
            // Only the closing way lowers the window again; after opening it stays raised while
            // the panel covers the screen.
            restoreWindowLevel();
            reportTrackAction(side.flickClose);
        }
        break;
    }
    case State::Possible:
    case State::Failed:
        break;
    }
    // The next call compares its state with this one to see whether the step fits the sequence.
    record.lastRecognizerState = state;
}
