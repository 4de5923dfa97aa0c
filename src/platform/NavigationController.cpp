/*
 * Keeps a stack of child screens in a content widget below the bar. Pushes, pops and replacements
 * all go through changeStack(), which swaps the children and gives transition() a callback that
 * shows the new top, updates the bar and then slides or switches at once. slide() moves pictures
 * of the two screens, not the screens themselves, and leaves its closing step in finishAnimation_.
 * finishTransition() runs that step, whether the slide has ended by itself or is cut short by a
 * new change or a resize, so two slides never overlap.
 */
#include "platform/NavigationController.h"

#include "platform/Localization.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationItem.h"
#include "platform/SlidePictures.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

NavigationController::NavigationController(ViewController* root, QWidget* parent)
    : ViewController(parent)
    , bar_(new NavigationBar(this))
    , content_(new QWidget(this))
{
    setObjectName(QStringLiteral("navigationController"));
    content_->setObjectName(QStringLiteral("navigationContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(content_, 1);
    // The layout sizes the content widget, and the screens in it are not in a layout of their own;
    // the filter is how they learn of a new size.
    content_->installEventFilter(this);
    connect(bar_, &NavigationBar::backTapped, this, [this] { popViewController(true); });
    if (root)
        setViewControllers({root}, false);
}

void NavigationController::pushViewController(ViewController* screen, bool animated)
{
    // A screen already in the stack is not pushed again, since it can have only one place there.
    if (!screen || viewControllers().contains(screen))
        return;
    changeStack(viewControllers() << screen, animated, Direction::Forward);
}

ViewController* NavigationController::popViewController(bool animated)
{
    QList<ViewController*> screens = viewControllers();
    // The root is never popped: with one screen or none the stack stays as it is.
    if (screens.size() < 2)
        return nullptr;
    ViewController* popped = screens.takeLast();
    changeStack(screens, animated, Direction::Back);
    return popped;
}

// With a stack a, b, c, popping to a keeps a and returns b, c. The result is cut from the list
// copied before the change, so it still names the screens that left.
QList<ViewController*> NavigationController::popToViewController(ViewController* screen, bool animated)
{
    const QList<ViewController*> screens = viewControllers();
    const qsizetype index = screens.indexOf(screen);
    if (index < 0)
        return {};
    changeStack(screens.mid(0, index + 1), animated, Direction::Back);
    return screens.mid(index + 1);
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    const QList<ViewController*> screens = viewControllers();
    return screens.isEmpty() ? QList<ViewController*>{} : popToViewController(screens.first(), animated);
}

// The direction depends on the new top alone. From a, b, c to a, b the top was already in the
// stack, so it slides back; to a, d it slides forward, though screens also leave.
void NavigationController::setViewControllers(const QList<ViewController*>& screens, bool animated)
{
    const QList<ViewController*> current = viewControllers();
    const bool back = !screens.isEmpty() && current.contains(screens.last());
    changeStack(screens, animated, back ? Direction::Back : Direction::Forward);
}

ViewController* NavigationController::topViewController() const
{
    const QList<ViewController*> screens = viewControllers();
    return screens.isEmpty() ? nullptr : screens.last();
}

// With an empty stack the answer is what this controller itself presents, which may be null.
ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    if (!top)
        return presentedViewController();
    ViewController* presented = top->presentedViewController();
    return presented ? presented : top;
}

bool NavigationController::isNavigationBarHidden() const
{
    // isHidden() tells the bar's own state; isVisible() would also be false whenever the
    // controller itself is off screen.
    return bar_->isHidden();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated);
    bar_->setHidden(hidden);
}

bool NavigationController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize) {
        // A running slide was worked out for the old width, so it is brought to its end before the
        // screens get the new size. Covered screens are resized too and fit when they are
        // uncovered.
        finishTransition();
        for (ViewController* screen : viewControllers())
            screen->setGeometry(content_->rect());
    }
    return ViewController::eventFilter(watched, event);
}

void NavigationController::changeStack(const QList<ViewController*>& wanted, bool animated, Direction direction)
{
    // Must come first: it hides the screen that the last slide was leaving and runs that slide's
    // completion before the stack is read and changed.
    finishTransition();
    const QList<ViewController*> before = viewControllers();
    ViewController* oldTop = topViewController();
    // Guarded pointers, because a removed screen may be deleted before the transition ends.
    QList<QPointer<ViewController>> removed;
    for (ViewController* screen : replaceChildren(wanted, content_))
        removed.append(screen);
    const QList<ViewController*> screens = viewControllers();
    ViewController* newTop = topViewController();
    auto releaseRemovedScreens = [removed] {
        for (const auto& screen : removed)
            releaseRemoved(screen);
    };

    // Only screens below the top changed, as from a, b, c to a, c. Nothing moves, but the back
    // title may differ, and the removed screens are released without waiting for a transition.
    if (newTop == oldTop) {
        updateBar();
        releaseRemovedScreens();
        return;
    }
    Change change;
    change.from = oldTop;
    change.to = newTop;
    // Tells a screen that enters or leaves the stack from one merely covered or uncovered. Pushing
    // b over a gives a None and b MovingToParent; popping b gives b MovingFromParent and a None.
    change.fromMotion = screens.contains(oldTop) ? Motion::None : Motion::MovingFromParent;
    change.toMotion = before.contains(newTop) ? Motion::None : Motion::MovingToParent;
    QPointer<ViewController> from(oldTop);
    QPointer<ViewController> to(newTop);
    transition(change, isOnScreen(), animated,
               [this, from, to, direction](bool animate, std::function<void()> done) {
                   if (to) {
                       to->setGeometry(content_->rect());
                       to->show();
                   }
                   updateBar();
                   if (animate && from && to) {
                       slide(from, to, direction, std::move(done));
                   } else {
                       // Without a slide the old top is hidden here; with one it stays until the
                       // closing step. Either way done must run. The first screen of a stack has
                       // no old top and so appears without a slide.
                       if (from)
                           from->hide();
                       done();
                   }
               },
               releaseRemovedScreens);
}

void NavigationController::slide(ViewController* from, ViewController* to, Direction direction,
                                 std::function<void()> done)
{
    const int width = content_->width();
    // Forward: the new screen comes in from the right over the old one; back: the old one leaves to
    // the right uncovering the new one. The screen beneath moves a third of the way.
    ViewController* moving = direction == Direction::Forward ? to : from;
    ViewController* beneath = direction == Direction::Forward ? from : to;
    moving->raise();
    const QPoint movingStart(direction == Direction::Forward ? width : 0, 0);
    const QPoint movingEnd(direction == Direction::Forward ? 0 : width, 0);
    // At a width of 390, forward takes the moving screen from 390 to 0 and the one beneath from 0
    // to -130; back runs the same paths in reverse.
    const QPoint beneathStart(direction == Direction::Forward ? 0 : -width / 3, 0);
    const QPoint beneathEnd(direction == Direction::Forward ? -width / 3 : 0, 0);

    // The two screens stand where the slide ends, beneath pictures of them that move: the old
    // screen's picture is what shows now, the new one's is taken at the first frame, once what
    // its appearance posted (its layout, its rows) has been done.
    from->move(0, 0);
    to->move(0, 0);
    auto* pictures = new SlidePictures(content_);
    const auto add = [pictures, from](ViewController* screen, QPoint at) {
        return screen == from ? pictures->addView(screen, at) : pictures->addViewLater(screen, at);
    };
    const int beneathLayer = add(beneath, beneathStart);
    const int movingLayer = add(moving, movingStart);

    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kTransitionMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The pictures are the context of the connection, so no value reaches the lambda once they are
    // deleted. Halfway, a layer going from 390 to 0 stands at 195.
    connect(animation, &QVariantAnimation::valueChanged, pictures,
            [pictures, beneathLayer, movingLayer, beneathStart, beneathEnd, movingStart, movingEnd](const QVariant& value) {
                const double t = value.toDouble();
                const auto between = [t](QPoint start, QPoint end) {
                    return QPoint(start.x() + qRound((end.x() - start.x()) * t), start.y());
                };
                // The layers were added at their starting places, so the first value has nothing
                // to move.
                if (t <= 0.0)
                    return;
                pictures->setPosition(beneathLayer, between(beneathStart, beneathEnd));
                pictures->setPosition(movingLayer, between(movingStart, movingEnd));
            });
    QPointer<ViewController> guardedFrom(from);
    QPointer<SlidePictures> guardedPictures(pictures);
    // Kept in a member so that a slide cut short closes just as a full one does. The old screen is
    // hidden before the pictures over it go, so it does not flash up, and done() comes last, once
    // the new screen stands alone.
    finishAnimation_ = [guardedFrom, guardedPictures, done = std::move(done)] {
        if (guardedFrom)
            guardedFrom->hide();
        if (guardedPictures) {
            guardedPictures->hide();
            guardedPictures->deleteLater();
        }
        done();
    };
    connect(animation, &QAbstractAnimation::finished, this, &NavigationController::finishTransition);
    animation_ = animation;
    // The animation deletes itself when it stops; animation_ is a guarded pointer and turns null
    // with it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Stopping an animation midway does not emit finished(), so the closing step is run from here.
// With nothing running, the call does nothing.
void NavigationController::finishTransition()
{
    if (QAbstractAnimation* animation = animation_) {
        animation_ = nullptr;
        animation->stop();
    }
    if (finishAnimation_) {
        // Moved out and cleared before the call: the closing step may lead back here or start
        // another slide, and must neither run twice nor wipe the step that the new slide has
        // stored.
        auto finish = std::move(finishAnimation_);
        finishAnimation_ = nullptr;
        finish();
    }
}

void NavigationController::updateBar()
{
    const QList<ViewController*> screens = viewControllers();
    ViewController* top = screens.isEmpty() ? nullptr : screens.last();
    QString backTitle;
    if (screens.size() > 1) {
        // The second to last screen is the one that a tap on the back button uncovers; the size
        // check above keeps the index valid.
        const NavigationItem* previous = screens.at(screens.size() - 2)->navigationItem();
        backTitle = !previous->backButtonTitle().isEmpty() ? previous->backButtonTitle() : previous->title();
        if (backTitle.isEmpty())
            backTitle = localized(QStringLiteral("Back"));
    }
    bar_->showItem(top ? top->navigationItem() : nullptr, backTitle, screens.size() > 1);
}
