/*
 * Keeps the links between screens (parent and children, presenter and presented) and turns a
 * change between two of them into ordered appearance calls. Presenting and dismissing both go
 * through transition(), which begins the appearance changes, lets a swap callback move the views,
 * and ends the changes once that callback reports done. The begin and end calls move a per-screen
 * state and pass down to the children, so a begin needs its end. Screens that leave go to
 * releaseRemoved(), and adopted() takes back a scheduled deletion. Deferred steps hold QPointers,
 * since a screen may be deleted meanwhile.
 */
#include "platform/ViewController.h"

#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/ModalOverlay.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/PlainTextLabels.h"
#include "platform/TabBarController.h"
#include "platform/TabBarItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOption>

namespace {
// One switch for the whole process: transition() reads it here, and ViewAnimation::animate()
// through animationsEnabled().
bool animationsOn = true;

// The background the style draws for a screen is tried on a picture this large: large enough for
// rounded corners to show as such (a radius too large for the size is drawn square).
constexpr int kBackgroundProbeSize = 256;

// Sizes of a floating presentation when the screen asks for none (those of the tablet).
constexpr QSize kFormSheetSize(540, 620);
constexpr QSize kPopoverSize(320, 400);
}

ViewController::ViewController(QWidget* parent)
    : QWidget(parent)
    , navigationItem_(new NavigationItem(this))
    , tabBarItem_(new TabBarItem(this))
{
    // Without this attribute Qt does not draw a stylesheet background for a QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    // What a screen's labels show from outside is text, never markup.
    PlainTextLabels::install();
}

ViewController::~ViewController()
{
    // Qt deletes the child widgets after this body: let them forget us first.
    for (ViewController* child : std::as_const(children_))
        child->parentViewController_ = nullptr;
    children_.clear();
    removeFromParentViewController();

    // What this screen presents goes with it.
    if (ViewController* presented = presentedViewController_) {
        // Both links and the overlay pointer are cut before the delete, so that the presented
        // screen's own destructor finds no presenter to write to and does not schedule a second
        // deletion of the overlay, which is deleted here.
        presentedViewController_ = nullptr;
        presented->presentingViewController_ = nullptr;
        ModalOverlay* overlay = presented->overlay_;
        presented->overlay_ = nullptr;
        if (overlay)
            overlay->releaseContent();
        if (presented->keptWhenRemoved_)
            presented->hide();
        else
            delete presented;
        delete overlay;
    }
    // Deleted while still presented: the presenter's slot is freed so that it can present again,
    // and the overlay that held this screen goes at the next pass of the event loop.
    if (presentingViewController_ && presentingViewController_->presentedViewController_ == this)
        presentingViewController_->presentedViewController_ = nullptr;
    if (overlay_ && overlay_->content() == this)
        overlay_->deleteLater();
}

void ViewController::setAnimationsEnabled(bool enabled)
{
    animationsOn = enabled;
}

bool ViewController::animationsEnabled()
{
    return animationsOn;
}

void ViewController::loadViewIfNeeded()
{
    if (loaded_)
        return;
    // Set before the call, so that a viewDidLoad() that leads back here does not run a second
    // time.
    loaded_ = true;
    viewDidLoad();
}

bool ViewController::isOnScreen() const
{
    return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared;
}

void ViewController::setTitle(const QString& title)
{
    title_ = title;
    navigationItem_->setTitle(title);
    tabBarItem_->setTitle(title);
}

BarButtonItem* ViewController::editButtonItem()
{
    if (!editButtonItem_) {
        // The toggle goes through the virtual setEditing(), so a subclass that overrides it also
        // sees taps on the button. The item is a child of this screen and goes with it.
        editButtonItem_ = new BarButtonItem(BarButtonItem::SystemItem::Edit, [this] { setEditing(!editing_, true); },
                                            this);
        editButtonItem_->setObjectName(QStringLiteral("editButton"));
    }
    return editButtonItem_;
}

void ViewController::setEditing(bool editing, bool animated)
{
    Q_UNUSED(animated);
    editing_ = editing;
    if (editButtonItem_) {
        editButtonItem_->setTitle(localized(editing ? QStringLiteral("Done") : QStringLiteral("Edit")));
        editButtonItem_->setStyle(editing ? BarButtonItem::Style::Done : BarButtonItem::Style::Plain);
    }
}

QList<ViewController*> ViewController::childViewControllers() const
{
    return children_;
}

void ViewController::addChildViewController(ViewController* child)
{
    // Adding a child that is already here changes nothing, its place in the order included.
    if (!child || child == this || child->parentViewController_ == this)
        return;
    // Leaves the former parent first, so that a screen is never in the child lists of two
    // containers.
    child->removeFromParentViewController();
    children_.append(child);
    child->parentViewController_ = this;
    child->adopted();
}

void ViewController::removeFromParentViewController()
{
    // What it presents goes down first, while the screens beneath can still be reached: a full
    // screen presentation left up would keep them from ever being told they appear again.
    if (parentViewController_ && presentedViewController_)
        dismissPresented(false, {});
    // Only the containment links change here; the widget keeps its Qt parent until the caller
    // moves or releases it.
    if (parentViewController_)
        parentViewController_->children_.removeAll(this);
    parentViewController_ = nullptr;
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so a navigation controller asked for its own gets the one around it,
    // or null.
    for (ViewController* screen = parentViewController_; screen; screen = screen->parentViewController_) {
        if (auto* navigation = qobject_cast<NavigationController*>(screen))
            return navigation;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* screen = parentViewController_; screen; screen = screen->parentViewController_) {
        if (auto* tabs = qobject_cast<TabBarController*>(screen))
            return tabs;
    }
    return nullptr;
}

ViewController* ViewController::containmentRoot()
{
    // Follows parent links only, not presenting ones: from a screen inside a presented navigation
    // controller the walk ends at that controller, not at the window's root.
    ViewController* screen = this;
    while (screen->parentViewController_)
        screen = screen->parentViewController_;
    return screen;
}

void ViewController::present(ViewController* screen, bool animated, std::function<void()> completion)
{
    if (!screen || screen == this)
        return;
    // Refused when this screen already presents one, or when the newcomer is presented or
    // contained elsewhere: its links and its widget can serve one place at a time. A refused call
    // does not run the completion.
    if (presentedViewController_ || screen->presentingViewController_ || screen->parentViewController_) {
        qWarning().noquote() << QStringLiteral("ViewController: cannot present %1 on %2, which already presents %3")
                                    .arg(screen->metaObject()->className(), metaObject()->className(),
                                         presentedViewController_ ? presentedViewController_->metaObject()->className()
                                                                  : "nothing");
        // A refused screen with no parent widget has no Qt owner to delete it, so it is released
        // here, which spares a kept one. A screen with a parent widget is left where it is.
        if (!screen->parentWidget())
            releaseRemoved(screen);
        return;
    }
    screen->adopted();

    ModalOverlay::Placement placement = ModalOverlay::Placement::Fill;
    // The names matter beyond labelling: dismissPresented() compares the overlay's "kind" property
    // with "fullScreen" to decide whether the screens beneath must appear again.
    QString kind = QStringLiteral("fullScreen");
    QSize size = screen->preferredContentSize_;
    if (screen->modalPresentationStyle_ == ModalPresentationStyle::FormSheet) {
        placement = ModalOverlay::Placement::Centered;
        kind = QStringLiteral("formSheet");
        // A size is empty as soon as one side is zero or less: a form sheet asking for 400 by 0
        // gets the whole default, 540 by 620, not just the default height.
        if (size.isEmpty())
            size = kFormSheetSize;
    } else if (screen->modalPresentationStyle_ == ModalPresentationStyle::Popover) {
        placement = ModalOverlay::Placement::Anchored;
        kind = QStringLiteral("popover");
        if (size.isEmpty())
            size = kPopoverSize;
    }

    auto* overlay = new ModalOverlay(window(), kind);
    overlay->setContent(screen, placement, size, screen->popoverSource_, screen->popoverSourceRect_);
    // The links are in place before the transition starts, so that the new screen can already find
    // its presenter, or dismiss itself, from viewWillAppear().
    presentedViewController_ = screen;
    screen->presentingViewController_ = this;
    screen->overlay_ = overlay;
    if (placement == ModalOverlay::Placement::Anchored) {
        QPointer<ViewController> guard(screen);
        // dismiss() keeps its usual precedence, so a tap outside first closes an alert or a screen
        // that the popover itself presents, and only with neither the popover.
        connect(overlay, &ModalOverlay::tappedOutside, screen, [guard] {
            if (guard)
                guard->dismiss(true);
        });
    }

    ViewController* root = containmentRoot();
    const bool fullScreen = placement == ModalOverlay::Placement::Fill;
    Change change;
    // Only a full screen presentation makes the containers beneath disappear. For a form sheet or
    // popover `from` stays null, so they get no appearance calls.
    change.from = fullScreen ? root : nullptr;
    change.to = screen;
    change.toMotion = Motion::BeingPresented;
    QPointer<ModalOverlay> guardedOverlay(overlay);
    // With the root off screen, the newcomer is loaded and its overlay put up, but no appearance
    // calls run and nothing animates.
    transition(change, root->isOnScreen(), animated,
               [guardedOverlay](bool animate, std::function<void()> done) {
                   if (guardedOverlay)
                       guardedOverlay->showOnTop(animate, std::move(done));
                   else
                       done();
               },
               std::move(completion));
}

void ViewController::present(AlertController* alert, bool animated, std::function<void()> completion)
{
    Q_UNUSED(animated);
    AlertController::show(alert, this);
    if (completion)
        completion();
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    if (AlertController* alert = presentedAlert()) {
        alert->dismiss();
        if (completion)
            completion();
    } else if (presentedViewController_) {
        dismissPresented(animated, std::move(completion));
    } else if (presentingViewController_) {
        presentingViewController_->dismissPresented(animated, std::move(completion));
    } else if (parentViewController_) {
        // Climbs until some ancestor has something to dismiss or is itself presented. A screen
        // deep in a presented navigation controller thus takes down the whole controller.
        parentViewController_->dismiss(animated, std::move(completion));
    } else if (completion) {
        completion();
    }
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    ViewController* screen = presentedViewController_;
    // A second call while the screen is already sliding away does not wait for the slide: its
    // completion runs at once.
    if (!screen || screen->dismissing_) {
        if (completion)
            completion();
        return;
    }
    // Whatever the presented screen shows on top goes at once.
    if (screen->presentedViewController_)
        screen->dismissPresented(false, {});
    if (AlertController* alert = screen->presentedAlert())
        alert->dismiss();

    // Set before the transition, whose viewWillDisappear() may call dismiss() again; that call
    // then stops at the check above.
    screen->dismissing_ = true;
    QPointer<ModalOverlay> overlay(screen->overlay_.data());
    const bool fullScreen = overlay && overlay->property("kind").toString() == QLatin1String("fullScreen");
    Change change;
    change.from = screen;
    change.fromMotion = Motion::BeingDismissed;
    // Mirrors present(): the root went off screen only under a full screen presentation, so only
    // then does it come back.
    change.to = fullScreen ? containmentRoot() : nullptr;
    QPointer<ViewController> self(this);
    QPointer<ViewController> guardedScreen(screen);
    // Asks the presented screen rather than the root: beneath a full screen presentation the root
    // has disappeared, and asking it would suppress the calls for both.
    transition(change, screen->isOnScreen(), animated,
               [overlay](bool animate, std::function<void()> done) {
                   if (overlay)
                       overlay->hideAway(animate, std::move(done));
                   else
                       done();
               },
               [self, guardedScreen, overlay, completion = std::move(completion)] {
                   // The slot is cleared only if it still holds this screen. All links are undone
                   // before the completion runs, so the completion may present another screen
                   // right away.
                   if (self && self->presentedViewController_ == guardedScreen)
                       self->presentedViewController_ = nullptr;
                   if (overlay) {
                       overlay->releaseContent();
                       overlay->deleteLater();
                   }
                   if (guardedScreen) {
                       guardedScreen->presentingViewController_ = nullptr;
                       guardedScreen->overlay_ = nullptr;
                       guardedScreen->dismissing_ = false;
                       releaseRemoved(guardedScreen);
                   }
                   if (completion)
                       completion();
               });
}

ViewController* ViewController::presentingViewController() const
{
    for (const ViewController* screen = this; screen; screen = screen->parentViewController_) {
        if (screen->presentingViewController_)
            return screen->presentingViewController_;
    }
    return nullptr;
}

ViewController* ViewController::presentedViewController() const
{
    for (const ViewController* screen = this; screen; screen = screen->parentViewController_) {
        if (screen->presentedViewController_)
            return screen->presentedViewController_;
    }
    return nullptr;
}

AlertController* ViewController::presentedAlert() const
{
    // The pointer may still be set after the alert has closed, so isShown() decides; otherwise
    // dismiss() would stop at an alert no longer there.
    return presentedAlert_ && presentedAlert_->isShown() ? presentedAlert_.data() : nullptr;
}

void ViewController::setPopoverSource(QWidget* source, const QRect& rect)
{
    popoverSource_ = source;
    popoverSourceRect_ = rect;
}

void ViewController::releaseRemoved(ViewController* screen)
{
    if (!screen)
        return;
    screen->hide();
    // A kept screen leaves its place at once. One that goes stays hidden where it was until the
    // event loop deletes it: taking a whole screen out of its parent makes Qt style every widget of
    // it again, only for it to be deleted.
    if (screen->keptWhenRemoved_) {
        screen->setParent(nullptr);
        return;
    }
    // The flag keeps the deletion from being scheduled twice and tells adopted() that there is one
    // to cancel.
    if (screen->releasePending_)
        return;
    screen->releasePending_ = true;
    screen->deleteLater();
}

void ViewController::adopted()
{
    // Shown again before the event loop deleted it: it stays.
    if (releasePending_) {
        // deleteLater() works by posting a DeferredDelete event, so removing that event cancels
        // the deletion. Clearing the flag lets a later releaseRemoved() schedule it anew.
        QCoreApplication::removePostedEvents(this, QEvent::DeferredDelete);
        releasePending_ = false;
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        // Only the direction counts, so a change can be reversed midway. After begin(false), a
        // begin(true) before the end moves Disappearing to Appearing, and the end then calls
        // viewDidAppear() with no viewDidDisappear() in between.
        if (isOnScreen())
            return;
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        // Kept for endAppearanceTransition(), which takes no argument, so that the did-call
        // reports the same value as the will-call.
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (!isOnScreen())
            return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Asked after this screen's own will-call, so children it added, showed or hid there are taken
    // into account.
    const QList<ViewController*> children = childrenForAppearance();
    for (ViewController* child : children)
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        // An end without a begin stops here. That matters because the children are listed afresh
        // below: one that was unhidden since the begin is still Disappeared and gets no stray
        // call.
        return;
    }
    const QList<ViewController*> children = childrenForAppearance();
    for (ViewController* child : children)
        child->endAppearanceTransition();
}

void ViewController::transition(const Change& change, bool onScreen, bool animated, const Swap& swap,
                                std::function<void()> after)
{
    // The appearance calls run code of the screens, and the swap may finish much later, so either
    // screen can be gone before a later step.
    QPointer<ViewController> from(change.from);
    QPointer<ViewController> to(change.to);
    const bool animate = animated && onScreen && animationsOn;
    // Loaded even when off screen, so that the swap places a screen whose content is built.
    if (to)
        to->loadViewIfNeeded();
    if (onScreen) {
        if (from) {
            // Set before the will-call, so that isBeingPresented() and its peers already answer
            // there.
            from->motion_ = change.fromMotion;
            from->beginAppearanceTransition(false, animate);
        }
        if (to) {
            to->motion_ = change.toMotion;
            to->beginAppearanceTransition(true, animate);
        }
    }
    // For screen P presented full screen over root R: R will disappear, P will appear, the overlay
    // moves in, R did disappear, P did appear, then `after` runs.
    swap(animate, [from, to, onScreen, after = std::move(after)] {
        if (onScreen) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        // Cleared after the did-calls, which may still ask for the reason, and before `after`,
        // which may start another transition.
        if (from)
            from->motion_ = Motion::None;
        if (to)
            to->motion_ = Motion::None;
        if (after)
            after();
    });
}

void ViewController::viewDidLoad() { }
void ViewController::viewWillAppear(bool) { }
void ViewController::viewDidAppear(bool) { }
void ViewController::viewWillDisappear(bool) { }
void ViewController::viewDidDisappear(bool) { }

QList<ViewController*> ViewController::childrenForAppearance() const
{
    QList<ViewController*> shown;
    // isHidden() rather than isVisible(): a child of a container that is not yet visible itself is
    // not hidden, and must still appear with it.
    for (ViewController* child : children_) {
        if (!child->isHidden())
            shown.append(child);
    }
    return shown;
}

QList<ViewController*> ViewController::replaceChildren(const QList<ViewController*>& screens, QWidget* area)
{
    const QList<ViewController*> before = children_;
    QList<ViewController*> wanted;
    for (ViewController* screen : screens) {
        if (screen && screen != this && !wanted.contains(screen))
            wanted.append(screen);
    }
    // Removing and appending each wanted screen in turn puts them in the requested order. With
    // children A, B, C and C, A wanted, the list goes A, B, C, then B, C, A, and dropping B below
    // leaves C, A.
    for (ViewController* screen : std::as_const(wanted)) {
        // Judged against the list as it was on entry; screens that stay keep their widget's
        // parent, geometry and visibility.
        const bool joining = !before.contains(screen);
        screen->removeFromParentViewController();
        addChildViewController(screen);
        if (joining) {
            screen->setParent(area);
            screen->setGeometry(area->rect());
            // An explicit hide() keeps Qt from showing the newcomer along with its area; the
            // container shows it when its turn comes.
            screen->hide();
        }
    }
    QList<ViewController*> removed;
    for (ViewController* screen : before) {
        if (!wanted.contains(screen)) {
            screen->removeFromParentViewController();
            removed.append(screen);
        }
    }
    return removed;
}

bool ViewController::isTopLevelScreen() const
{
    // Such a screen has no container or presenter to drive its appearance, so its show and hide
    // events do. The others are excluded, or they would get their calls twice.
    return isWindow() && !parentViewController_ && !presentingViewController_;
}

void ViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
    // Spontaneous events come from the window system, as when a minimised window is restored, and
    // do not count as appearing again.
    if (!event->spontaneous() && isTopLevelScreen()) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    }
}

bool ViewController::event(QEvent* event)
{
    // The base class goes first, so that the style's new state is in place when the background is
    // probed.
    const bool handled = QWidget::event(event);
    // The style has just (re)polished this screen: its background may have changed.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        updateBackgroundOpacity();
    return handled;
}

void ViewController::updateBackgroundOpacity()
{
    // The stylesheet's background, drawn on a small transparent picture: a plain colour without
    // transparency leaves no pixel transparent; rounded corners, a transparent or translucent
    // colour, or no background at all do.
    QImage probe(kBackgroundProbeSize, kBackgroundProbeSize, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&probe);
        QStyleOption option;
        option.initFrom(this);
        // Replaces the screen's own rectangle, so that the answer does not depend on its current
        // size, which may be empty before layout.
        option.rect = probe.rect();
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    bool opaque = true;
    // Stops at the first pixel that is not fully opaque: with rounded corners that is the very
    // first one, while an opaque background takes all 65,536.
    for (int y = 0; y < probe.height() && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width() && opaque; ++x)
            opaque = qAlpha(line[x]) == 255;
    }
    // Tells Qt that this widget fills all of its area itself, a promise paintEvent() keeps by
    // drawing the same primitive as the probe; the two must stay in step.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void ViewController::paintEvent(QPaintEvent* event)
{
    // Qt paints the background of a screen that is not opaque; an opaque one draws it here.
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    QPainter painter(this);
    // Limits the drawing to the part that needs repainting.
    painter.setClipRegion(event->region());
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The counterpart of showEvent(): minimising the window is spontaneous and does not count as
    // disappearing.
    if (!event->spontaneous() && isTopLevelScreen()) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}
