/*
 * Holds a main screen with a panel sliding in from the left and another from the right, and dims
 * and moves or scales the main screen while a panel is out. An open or close command tells the
 * delegate, begins the panel screen's appearance transition and starts a move; the move's
 * completion ends the transition and tells the delegate again. The panel frames and the main
 * transform are the state that layout and the open or hidden tests work from. Both sides share one
 * dimming view and one main transform. Resizes are ignored until buildContainers() has run.
 */
#include "ui/SlideMenuController.h"

#include "platform/MainThread.h"
#include "platform/NavigationController.h"
#include "platform/SlidePictures.h"
#include "platform/TabBarController.h"
#include "platform/ViewAnimation.h"
#include "platform/WindowLevel.h"
#include "platform/Window.h"
#include "ui/SlideLayerView.h"
#include "ui/SlideMenuControllerDelegate.h"
#include "ui/SlideMenuOptions.h"

#include <QResizeEvent>
#include <QtMath>

// Static, so the containers share one record for each side.
SlideMenuController::PanRecord SlideMenuController::leftPanRecord;
SlideMenuController::PanRecord SlideMenuController::rightPanRecord;

namespace {
QTransform shift(double dx)
{
    return QTransform::fromTranslate(dx, 0.0);
}

QTransform scale(double factor)
{
    return QTransform::fromScale(factor, factor);
}

// A shift, or none: what a picture of the main screen can follow by its position alone.
bool movesOnly(const QTransform& transform)
{
    // QTransform numbers its types upwards from none and translation to scaling and beyond, so the
    // identity of a closed menu passes too.
    return transform.type() <= QTransform::TxTranslate;
}

// A straight blend of two shifts-or-scales (the only transforms the container sets).
QTransform blend(const QTransform& from, const QTransform& to, double progress)
{
    // Halfway from the identity to a shift of 270, m11 and m22 stay 1 and dx is 135. The rotation
    // terms are written as 0, so a rotated transform would not survive this.
    auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return QTransform(mix(from.m11(), to.m11()), 0.0, 0.0, mix(from.m22(), to.m22()), mix(from.dx(), to.dx()),
                      mix(from.dy(), to.dy()));
}
}

SlideMenuController::SlideMenuController(QWidget* parent)
    : ViewController(parent)
    , opacityView_(new SlideLayerView(this))
    , mainContainerView_(new SlideLayerView(this))
    , leftContainerView_(new SlideLayerView(this))
    , rightContainerView_(new SlideLayerView(this))
{
    setObjectName(QStringLiteral("slideMenuController"));
    // Until built, the views are plain and out of sight.
    opacityView_->hide();
    mainContainerView_->hide();
    leftContainerView_->hide();
    rightContainerView_->hide();
}

SlideMenuController::~SlideMenuController()
{
    // Screens given to a container that never placed them go with it.
    for (ViewController* screen : {mainViewController_.data(), leftViewController_.data(), rightViewController_.data()}) {
        // A screen with a parent widget is deleted by that parent. One marked as kept when removed
        // is left to whoever keeps it.
        if (screen && !screen->parentWidget() && !screen->isKeptWhenRemoved())
            delete screen;
    }
}

SlideMenuControllerDelegate* SlideMenuController::delegate() const
{
    // A delegate that is a QObject is watched through delegateObject_, so it reads as none once
    // destroyed. Any other delegate cannot be watched and must be cleared with
    // setDelegate(nullptr) before it dies.
    if (delegateIsObject_ && !delegateObject_)
        return nullptr;
    return delegate_;
}

void SlideMenuController::setDelegate(SlideMenuControllerDelegate* delegate)
{
    delegate_ = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    delegateObject_ = object;
    // Remembered apart from the pointer, because a null delegateObject_ alone could mean either a
    // plain delegate or a destroyed one.
    delegateIsObject_ = object != nullptr;
}

void SlideMenuController::notify(void (SlideMenuControllerDelegate::*notification)())
{
    if (SlideMenuControllerDelegate* target = delegate())
        (target->*notification)();
}

// Walks down from container to content until nothing covers or contains the screen: a navigation
// controller leads to its visible screen, a tab bar to its selected one, a presenter to what it
// presents, a slide menu to its main screen. A tab bar without a selection falls through to the
// later tests.
ViewController* SlideMenuController::visibleScreen(ViewController* screen)
{
    if (!screen)
        return nullptr;
    if (auto* navigation = qobject_cast<NavigationController*>(screen))
        return visibleScreen(navigation->visibleViewController());
    if (auto* tabs = qobject_cast<TabBarController*>(screen)) {
        if (ViewController* selected = tabs->selectedViewController())
            return visibleScreen(selected);
    }
    // The comparison with the screen itself keeps the recursion from running forever.
    if (ViewController* presented = screen->presentedViewController(); presented && presented != screen)
        return visibleScreen(presented);
    if (auto* container = qobject_cast<SlideMenuController*>(screen))
        return visibleScreen(container->mainViewController());
    return screen;
}

bool SlideMenuController::leftPanelMovesMain() const
{
    if (SlideMenuOptions::contentFollowsPanel)
        return true;
    // Asked of the innermost visible screen, so the answer can change as the user navigates;
    // animateLeftOpen() asks again for each opening.
    const ViewController* shown = visibleScreen(mainViewController_);
    return shown && shown->property(kMovesAsideForLeftPanel).toBool();
}

bool SlideMenuController::mainContainerTakesTouches() const
{
    return !mainContainerView_->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void SlideMenuController::setMainContainerTakesTouches(bool takes)
{
    // Touches over a main screen that takes none land on the container's own view, where the tap
    // recognizers are.
    mainContainerView_->setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

// ---- building and layout ----

void SlideMenuController::viewDidLoad()
{
    ViewController::viewDidLoad();
}

void SlideMenuController::buildContainers()
{
    const QRectF bounds = rect();

    mainContainerView_->setObjectName(QStringLiteral("mainContainerView"));
    mainContainerView_->setBackgroundColor(Qt::transparent);
    // Reset before moveMain(), which applies whatever transform is stored.
    mainTransform_ = QTransform();
    moveMain(bounds);
    mainContainerView_->show();

    opacityView_->setObjectName(QStringLiteral("opacityView"));
    opacityView_->setGeometry(bounds.toRect());
    opacityView_->setBackgroundColor(SlideMenuOptions::dimmingColor);
    opacityView_->setLayerOpacity(0.0);
    // The dimming only shows: touches go through it.
    opacityView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    opacityView_->show();

    // Bottom to top: main container, dimming, left panel, right panel.
    mainContainerView_->lower();
    opacityView_->stackUnder(leftContainerView_);
    leftContainerView_->raise();
    rightContainerView_->raise();

    // From here on resizeEvent() lays the views out.
    built_ = true;
    // A side without a screen at this point keeps its panel hidden and gets no gestures.
    if (leftViewController_) {
        leftContainerView_->setObjectName(QStringLiteral("leftContainerView"));
        leftContainerView_->setBackgroundColor(Qt::transparent);
        // Starts just beyond the left edge: a panel 270 wide stands at x -270, its right side at
        // 0.
        leftFrame_ = QRectF(-SlideMenuOptions::leftPanelWidth, bounds.y(), SlideMenuOptions::leftPanelWidth,
                            bounds.height());
        leftContainerView_->setGeometry(leftFrame_.toRect());
        leftContainerView_->show();
        installLeftGestures();
    }
    if (rightViewController_) {
        rightContainerView_->setObjectName(QStringLiteral("rightContainerView"));
        rightContainerView_->setBackgroundColor(Qt::transparent);
        // Starts just beyond the right edge, the closed position for this side.
        rightFrame_ = QRectF(bounds.width(), bounds.y(), SlideMenuOptions::rightPanelWidth, bounds.height());
        rightContainerView_->setGeometry(rightFrame_.toRect());
        rightContainerView_->show();
        installRightGestures();
    }
    // Qt widgets need an owner from the start: place the screens now, as a layout pass would.
    viewWillLayoutSubviews();
}

// Runs at building and again on each resize; embedChildScreen() reparents only a screen that is
// not yet in its container, so repeated calls just fit the sizes.
void SlideMenuController::viewWillLayoutSubviews()
{
    if (mainViewController_)
        embedChildScreen(mainViewController_, mainContainerView_);
    if (leftViewController_)
        embedChildScreen(leftViewController_, leftContainerView_);
    if (rightViewController_)
        embedChildScreen(rightViewController_, rightContainerView_);
}

void SlideMenuController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    if (!built_)
        return;
    const QRectF bounds = rect();
    // The views follow the container as their resizing rules say: the main container and the
    // dimming in width and height, the panels in height only.
    moveMain(bounds);
    opacityView_->setGeometry(bounds.toRect());
    // QRectF::setY() moves the top edge and leaves the bottom where it was, which changes the
    // height. The height is therefore set after it.
    leftFrame_.setY(bounds.y());
    leftFrame_.setHeight(bounds.height());
    leftContainerView_->setGeometry(leftFrame_.toRect());
    rightFrame_.setY(bounds.y());
    rightFrame_.setHeight(bounds.height());
    // A hidden right panel stays beyond the right edge, wherever that goes.
    if (event->oldSize().isValid() && rightFrame_.x() >= event->oldSize().width())
        rightFrame_.moveLeft(bounds.width());
    rightContainerView_->setGeometry(rightFrame_.toRect());
    viewWillLayoutSubviews();
    // A real change of size while shown closes both panels. It comes after the layout above
    // because the closed position of the right panel depends on the new width. The first resize
    // has no valid old size and is left out.
    if (isVisible() && event->oldSize().isValid() && event->oldSize() != event->size())
        viewWillTransitionToSize(event->size());
}

void SlideMenuController::moveMain(const QRectF& bounds)
{
    // The transform works about the centre of the main container, as a layer's does.
    const QPointF centre = bounds.center();
    // With bounds of 1000 x 600, a scale of 0.96 gives a rectangle at (20, 12) of 960 x 576, and a
    // shift of 270 gives x 270 at full size. Scaling thus changes the container's geometry, not
    // its pixels: the screen inside is resized to fit by SlideLayerView.
    const QTransform aboutCentre = QTransform::fromTranslate(-centre.x(), -centre.y()) * mainTransform_
                                   * QTransform::fromTranslate(centre.x(), centre.y());
    mainContainerView_->setGeometry(aboutCentre.mapRect(bounds).toRect());
}

void SlideMenuController::setMainContainerTransform(const QTransform& transform)
{
    // Replaces the earlier transform instead of adding to it, so an identity puts the main
    // container back at full size.
    mainTransform_ = transform;
    moveMain(rect());
}

// Names the main screen alone. The panels' screens get their appearance transitions from the open
// and close commands.
QList<ViewController*> SlideMenuController::childrenForAppearance() const
{
    if (mainViewController_ && mainViewController_->parentViewController() == this)
        return {mainViewController_.data()};
    return {};
}

void SlideMenuController::embedChildScreen(ViewController* screen, SlideLayerView* container)
{
    addChildViewController(screen);
    // Reparenting hides a widget in Qt, so it is done only when the container differs, and show()
    // comes last.
    if (screen->parentWidget() != container)
        screen->setParent(container);
    screen->setGeometry(container->rect());
    screen->loadViewIfNeeded();
    screen->show();
}

// Leaves the screen without a parent widget, so Qt no longer deletes it with the container. Both
// callers hand it to releaseRemoved() afterwards.
void SlideMenuController::detachChildScreen(ViewController* screen)
{
    screen->hide();
    screen->setParent(nullptr);
    screen->removeFromParentViewController();
}

// ---- replacing screens and widths ----

void SlideMenuController::replaceMainViewController(ViewController* screen, bool closeMenus)
{
    ViewController* old = mainViewController_;
    // Giving the current screen again skips the exchange, but the menus are still closed if asked.
    if (screen != old) {
        ViewController::Change change;
        change.from = old;
        change.to = screen;
        change.fromMotion = Motion::MovingFromParent;
        change.toMotion = Motion::MovingToParent;
        // The exchange runs from inside transition(), where appearance code of either screen may
        // have deleted something; guarded pointers make each use check first.
        QPointer<SlideMenuController> self(this);
        QPointer<ViewController> guardedOld(old);
        QPointer<ViewController> guardedNew(screen);
        transition(change, isOnScreen(), false, [self, guardedOld, guardedNew](bool, std::function<void()> done) {
            if (self) {
                if (guardedOld)
                    self->detachChildScreen(guardedOld);
                self->mainViewController_ = guardedNew.data();
                if (guardedNew)
                    self->embedChildScreen(guardedNew, self->mainContainerView_);
            }
            // Called even when the container is gone, so that the transition can finish.
            done();
        });
        // Released only when it is still alive and no longer the main screen: had the exchange not
        // taken place, the old screen would still be in use.
        if (guardedOld && guardedOld != mainViewController_)
            releaseRemoved(guardedOld);
    }
    if (closeMenus) {
        closeLeft();
        closeRight();
    }
}

void SlideMenuController::replaceLeftViewController(ViewController* screen, bool closeLeft_)
{
    replaceSideScreen(leftViewController_, leftContainerView_, screen);
    if (closeLeft_)
        closeLeft();
}

void SlideMenuController::replaceRightViewController(ViewController* screen, bool closeRight_)
{
    replaceSideScreen(rightViewController_, rightContainerView_, screen);
    if (closeRight_)
        closeRight();
}

// The slot is the member itself, passed by reference, so one routine serves both sides.
void SlideMenuController::replaceSideScreen(QPointer<ViewController>& slot, SlideLayerView* panel,
                                            ViewController* screen)
{
    ViewController* old = slot;
    if (screen == old)
        return;
    if (old) {
        // The two calls as a pair, with no animation between them, tell a screen in view that it
        // has gone. They come before detaching, while it is still on screen.
        if (old->isOnScreen()) {
            old->beginAppearanceTransition(false, false);
            old->endAppearanceTransition();
        }
        detachChildScreen(old);
        releaseRemoved(old);
    }
    slot = screen;
    if (screen)
        embedChildScreen(screen, panel);
}

void SlideMenuController::setLeftPanelWidth(double width)
{
    // The width is kept in the shared options, not in this container. The panel is put at its
    // hidden position whatever its place before: a width of 300 gives x -300.
    SlideMenuOptions::leftPanelWidth = width;
    const QRectF bounds = rect();
    leftFrame_ = QRectF(-width, bounds.y(), width, bounds.height());
    leftContainerView_->setGeometry(leftFrame_.toRect());
}

void SlideMenuController::setRightPanelWidth(double width)
{
    SlideMenuOptions::rightPanelWidth = width;
    const QRectF bounds = rect();
    rightFrame_ = QRectF(bounds.width(), bounds.y(), width, bounds.height());
    rightContainerView_->setGeometry(rightFrame_.toRect());
}

void SlideMenuController::setLeftPanelX(double x)
{
    // The frame keeps fractions while the widget gets rounded coordinates; the open and hidden
    // tests read the frame, so rounding does not affect them.
    leftFrame_.moveLeft(x);
    leftContainerView_->setGeometry(leftFrame_.toRect());
}

void SlideMenuController::setRightPanelX(double x)
{
    rightFrame_.moveLeft(x);
    rightContainerView_->setGeometry(rightFrame_.toRect());
}

// ---- state ----

bool SlideMenuController::isLeftFullyOpen() const
{
    // The exact comparison works because a finished move takes a step at progress 1, which lands
    // on 0 itself. Anywhere in between, the panel counts as neither open nor hidden.
    return leftViewController_ && leftFrame_.x() == 0.0;
}

bool SlideMenuController::isLeftFullyHidden() const
{
    // Also true further out than the hidden position, and it does not ask whether there is a left
    // screen.
    return leftFrame_.x() <= -SlideMenuOptions::leftPanelWidth;
}

bool SlideMenuController::isRightFullyOpen() const
{
    // In a container 1000 wide, a panel of 270 is open at x 730.
    return rightViewController_ && rightFrame_.x() == width() - rightFrame_.width();
}

bool SlideMenuController::isRightFullyHidden() const
{
    return rightFrame_.x() >= width();
}

// ---- hooks ----

bool SlideMenuController::allowsPanning() const
{
    return true;
}

void SlideMenuController::reportTrackAction(TrackAction action)
{
    Q_UNUSED(action);
}

// ---- window level and shadow ----

void SlideMenuController::raiseWindowLevel()
{
    if (!SlideMenuOptions::coverStatusBar)
        return;
    // The key window is looked up when the posted task runs, not when it is posted, so the level
    // goes to whichever window is key by then.
    postToMainThread([] {
        if (Window* window = WindowLevel::keyWindow())
            WindowLevel::setLevel(window, WindowLevel::StatusBar + 1.0);
    });
}

void SlideMenuController::restoreWindowLevel()
{
    if (!SlideMenuOptions::coverStatusBar)
        return;
    postToMainThread([] {
        if (Window* window = WindowLevel::keyWindow())
            WindowLevel::setLevel(window, WindowLevel::Normal);
    });
}

void SlideMenuController::addPanelShadow(SlideLayerView* panel)
{
    // Clipping goes off first, as SlideLayerView shows no shadow while it clips. A shadow with an
    // opacity above 0 is a graphics effect, and with one on the panel followInPictures() takes no
    // pictures.
    panel->setClipsToBounds(false);
    panel->setShadow(SlideMenuOptions::panelShadowOpacity, SlideMenuOptions::panelShadowRadius,
                     SlideMenuOptions::panelShadowOffset, QRectF(QPointF(0, 0), panel->size()));
}

void SlideMenuController::removePanelShadow(SlideLayerView* panel)
{
    // Clipping alone takes the effect away; the shadow's values stay stored in the panel.
    panel->setClipsToBounds(true);
    mainContainerView_->setLayerOpacity(1.0);
}

// ---- commands ----

void SlideMenuController::openLeft()
{
    if (!leftViewController_)
        return;
    notify(&SlideMenuControllerDelegate::leftWillOpen);
    raiseWindowLevel();
    // The hidden test is made before the move starts, while the panel still stands at its old
    // place. The transition begun here is ended by the completion in animateLeftOpen().
    leftViewController_->beginAppearanceTransition(isLeftFullyHidden(), true);
    // A velocity of 0 means no gesture is behind the move, so it takes the standard duration.
    animateLeftOpen(0.0);
    reportTrackAction(TrackAction::LeftTapOpen);
}

void SlideMenuController::openRight()
{
    if (!rightViewController_)
        return;
    notify(&SlideMenuControllerDelegate::rightWillOpen);
    raiseWindowLevel();
    rightViewController_->beginAppearanceTransition(isRightFullyHidden(), true);
    animateRightOpen(0.0);
    reportTrackAction(TrackAction::RightTapOpen);
}

void SlideMenuController::closeLeft()
{
    if (!leftViewController_)
        return;
    // There is no test for a panel that is closed already: the delegate is told and a move runs
    // even then.
    notify(&SlideMenuControllerDelegate::leftWillClose);
    leftViewController_->beginAppearanceTransition(isLeftFullyHidden(), true);
    animateLeftClosed(0.0);
    restoreWindowLevel();
}

void SlideMenuController::closeRight()
{
    if (!rightViewController_)
        return;
    notify(&SlideMenuControllerDelegate::rightWillClose);
    rightViewController_->beginAppearanceTransition(isRightFullyHidden(), true);
    animateRightClosed(0.0);
    restoreWindowLevel();
}

void SlideMenuController::toggleLeft()
{
    // A panel that is only part of the way out does not count as open, so toggling opens it fully.
    if (isLeftFullyOpen()) {
        closeLeft();
        restoreWindowLevel();
        reportTrackAction(TrackAction::LeftTapClose);
    } else {
        openLeft();
    }
}

void SlideMenuController::toggleRight()
{
    if (isRightFullyOpen()) {
        closeRight();
        restoreWindowLevel();
        reportTrackAction(TrackAction::RightTapClose);
    } else {
        openRight();
    }
}

// ---- animated moves ----

double SlideMenuController::moveDuration(double distance, double velocity)
{
    // Also keeps the division below from dividing by zero.
    if (velocity == 0.0)
        return SlideMenuOptions::slideDuration;
    // The sign is kept: a move against its direction takes the shortest time.
    return qBound(0.1, distance / velocity, 1.0);
}

void SlideMenuController::animatePanel(Side side, double targetX, double targetOpacity,
                                       const QTransform& targetTransform, double seconds,
                                       std::function<void()> completion)
{
    // Brings a move still running on this side to its end, completion included. The start values
    // are read only afterwards, since finishing changes the frame, the dimming and the transform.
    finishMove(side);
    Move& move = side == Side::Left ? leftMove_ : rightMove_;
    // Marks this move's callbacks. Once another move or a snap has replaced the side's record,
    // late callbacks find a different serial and do nothing.
    const quint64 serial = ++nextMoveSerial_;
    const double startX = side == Side::Left ? leftFrame_.x() : rightFrame_.x();
    const double startOpacity = opacityView_->layerOpacity();
    const QTransform startTransform = mainTransform_;
    QPointer<SlideMenuController> self(this);

    auto step = [self, side, serial, startX, targetX, startOpacity, targetOpacity, startTransform,
                 targetTransform](double progress) {
        if (!self)
            return;
        const Move& current = side == Side::Left ? self->leftMove_ : self->rightMove_;
        if (current.serial != serial)
            return;
        // From -270 to 0, half the progress puts the panel at -135; dimming and main transform are
        // blended by the same fraction.
        const double x = startX + (targetX - startX) * progress;
        if (side == Side::Left)
            self->setLeftPanelX(x);
        else
            self->setRightPanelX(x);
        self->opacityView_->setLayerOpacity(startOpacity + (targetOpacity - startOpacity) * progress);
        self->setMainContainerTransform(blend(startTransform, targetTransform, progress));
        // The first step is taken at once (progress 0), the others frame by frame.
        if (progress > 0.0 && progress < 1.0 && movesOnly(startTransform) && movesOnly(targetTransform))
            self->followInPictures(side);
    };
    // Reached from the animation's end or from finishMove(), whichever is first. The record is
    // emptied on that run, so a second call stops at the serial test.
    auto done = [self, side, serial, step, completion = std::move(completion)] {
        if (!self)
            return;
        Move& current = side == Side::Left ? self->leftMove_ : self->rightMove_;
        if (current.serial != serial)
            return;
        // Sets the exact targets. It must precede the emptying of the record, or the step's own
        // serial test would reject it.
        step(1.0);
        // Emptied before the completion runs, so a new move started from there does not find this
        // one still waiting to be finished.
        current = Move{};
        self->dropPictures();
        if (completion)
            completion();
    };
    // Recorded before the animation starts, because the first step is taken at once and needs the
    // matching serial.
    move.serial = serial;
    move.finish = done;
    ViewAnimation::animate(this, seconds, step, done);
}

// Moves pictures of the main screen, the dimming and the panel along with the real views, which
// step() has already placed. The first call of a move takes the pictures, later calls shift them,
// and dropPictures() removes them at the end.
void SlideMenuController::followInPictures(Side side)
{
    SlideLayerView* panel = side == Side::Left ? leftContainerView_ : rightContainerView_;
    if (!pictures_) {
        // Taken at the first frame, once what the move's start posted (a new main screen's
        // layout, the menu's rows) has been done.
        const bool otherPanelOut = side == Side::Left ? rightViewController_ && !isRightFullyHidden()
                                                      : leftViewController_ && !isLeftFullyHidden();
        // Three pictures cannot stand for a second panel that is out, for graphics effects, or for
        // a main container that is not at full size. In those cases the real views alone show the
        // move, and the next frame tests again.
        if (otherPanelOut || panel->graphicsEffect() || mainContainerView_->graphicsEffect()
            || mainContainerView_->size() != size() || !panel->isVisible())
            return;
        pictures_ = new SlidePictures(this);
        // Added from bottom to top, in the stacking order of the views they stand for.
        mainPicture_ = pictures_->addView(mainContainerView_, mainContainerView_->pos());
        dimmingPicture_ = pictures_->addDimming(opacityView_->backgroundColor(), opacityView_->layerOpacity());
        panelPicture_ = pictures_->addView(panel, panel->pos());
        return;
    }
    pictures_->setPosition(mainPicture_, mainContainerView_->pos());
    pictures_->setOpacity(dimmingPicture_, opacityView_->layerOpacity());
    pictures_->setPosition(panelPicture_, panel->pos());
}

void SlideMenuController::dropPictures()
{
    if (SlidePictures* pictures = pictures_) {
        // The member is cleared first, so the next move takes new pictures. Hiding uncovers the
        // real views at once, while deletion waits for the event loop.
        pictures_ = nullptr;
        pictures->hide();
        pictures->deleteLater();
    }
}

void SlideMenuController::finishMove(Side side)
{
    Move& move = side == Side::Left ? leftMove_ : rightMove_;
    if (move.finish) {
        // Copied, because running it empties the record that holds it.
        const std::function<void()> finish = move.finish;
        finish();
    }
}

void SlideMenuController::animateLeftOpen(double velocity)
{
    // Measured from where the panel is now: from x -200 at velocity 1000 the rest takes 0.2 s.
    const double seconds = moveDuration(qAbs(leftFrame_.x()), velocity);
    addPanelShadow(leftContainerView_);
    const QTransform transform = leftPanelMovesMain() ? shift(SlideMenuOptions::leftPanelWidth)
                                                      : scale(SlideMenuOptions::contentScale);
    QPointer<SlideMenuController> self(this);
    animatePanel(Side::Left, 0.0, SlideMenuOptions::dimmingOpacity, transform, seconds, [self] {
        if (!self)
            return;
        // Only at the end of the move do touches pass the main screen by and reach the container.
        self->setMainContainerTakesTouches(false);
        if (self->leftViewController_)
            self->leftViewController_->endAppearanceTransition();
        self->notify(&SlideMenuControllerDelegate::leftDidOpen);
    });
}

void SlideMenuController::animateRightOpen(double velocity)
{
    const double seconds = moveDuration(qAbs(rightFrame_.x() - width()), velocity);
    addPanelShadow(rightContainerView_);
    // Unlike the left side, this follows the shared option alone and does not ask the visible
    // screen whether it moves aside.
    const QTransform transform = SlideMenuOptions::contentFollowsPanel ? shift(-SlideMenuOptions::rightPanelWidth)
                                                                       : scale(SlideMenuOptions::contentScale);
    QPointer<SlideMenuController> self(this);
    animatePanel(Side::Right, width() - rightFrame_.width(), SlideMenuOptions::dimmingOpacity, transform, seconds,
                 [self] {
                     if (!self)
                         return;
                     self->setMainContainerTakesTouches(false);
                     if (self->rightViewController_)
                         self->rightViewController_->endAppearanceTransition();
                     self->notify(&SlideMenuControllerDelegate::rightDidOpen);
                 });
}

void SlideMenuController::animateLeftClosed(double velocity)
{
    // The way left to the hidden position: at x -100 with a width of 270 it is 170.
    const double seconds = moveDuration(qAbs(leftFrame_.x() + SlideMenuOptions::leftPanelWidth), velocity);
    QPointer<SlideMenuController> self(this);
    animatePanel(Side::Left, -SlideMenuOptions::leftPanelWidth, 0.0, QTransform(), seconds, [self] {
        if (!self)
            return;
        // The shadow stays on until the panel is out of sight.
        self->removePanelShadow(self->leftContainerView_);
        self->setMainContainerTakesTouches(true);
        if (self->leftViewController_)
            self->leftViewController_->endAppearanceTransition();
        self->notify(&SlideMenuControllerDelegate::leftDidClose);
    });
}

void SlideMenuController::animateRightClosed(double velocity)
{
    // The way left to the right edge: at x 900 in a container 1000 wide it is 100.
    const double seconds = moveDuration(qAbs(rightFrame_.x() - width()), velocity);
    QPointer<SlideMenuController> self(this);
    animatePanel(Side::Right, width(), 0.0, QTransform(), seconds, [self] {
        if (!self)
            return;
        self->removePanelShadow(self->rightContainerView_);
        self->setMainContainerTakesTouches(true);
        if (self->rightViewController_)
            self->rightViewController_->endAppearanceTransition();
        self->notify(&SlideMenuControllerDelegate::rightDidClose);
    });
}

// ---- closing at once ----

void SlideMenuController::snapLeftClosed()
{
    // Replacing the record cuts a running move off: its remaining steps and its completion no
    // longer match, so they cannot pull the panel back. The delegate is not told of a snap.
    leftMove_ = Move{};
    restoreWindowLevel();
    setLeftPanelX(-SlideMenuOptions::leftPanelWidth);
    opacityView_->setLayerOpacity(0.0);
    setMainContainerTransform(QTransform());
    removePanelShadow(leftContainerView_);
    setMainContainerTakesTouches(true);
}

void SlideMenuController::snapRightClosed()
{
    rightMove_ = Move{};
    restoreWindowLevel();
    // Uses the present width, so after a resize the panel lands beyond the new edge.
    setRightPanelX(width());
    opacityView_->setLayerOpacity(0.0);
    setMainContainerTransform(QTransform());
    removePanelShadow(rightContainerView_);
    setMainContainerTakesTouches(true);
}

void SlideMenuController::viewWillTransitionToSize(const QSize& size)
{
    Q_UNUSED(size);
    setMainContainerTransform(QTransform());
    // Both panels are out of sight while they jump to their closed places; those that have a
    // screen are shown again below.
    leftContainerView_->hide();
    rightContainerView_->hide();
    // A resize has no transition of its own: its completion is now.
    snapLeftClosed();
    snapRightClosed();
    if (leftViewController_)
        leftContainerView_->show();
    if (rightViewController_)
        rightContainerView_->show();
    // Only gestures that were installed are renewed, and the old ones are removed first so that
    // none is there twice.
    if (leftPanGesture_) {
        uninstallLeftGestures();
        installLeftGestures();
    }
    if (rightPanGesture_) {
        uninstallRightGestures();
        installRightGestures();
    }
}

InterfaceOrientations SlideMenuController::supportedInterfaceOrientations() const
{
    // The main screen decides for the whole container. Without one, every orientation is
    // supported, yet shouldAutorotate() answers false.
    return mainViewController_ ? Orientation::supportedByScreen(mainViewController_) : Orientation::kAll;
}

bool SlideMenuController::shouldAutorotate() const
{
    return mainViewController_ ? Orientation::shouldAutorotate(mainViewController_) : false;
}
