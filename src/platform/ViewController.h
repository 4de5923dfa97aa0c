#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

class AlertController;
class BarButtonItem;
class ModalOverlay;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;

// A screen: a widget with the life cycle of a tablet screen.
//
// Life cycle. viewDidLoad() runs once, before the screen first appears (or at loadViewIfNeeded()).
// The appearance calls run only while the screen is on screen: the root of a shown Window (or a
// shown top-level screen), the visible screen of a container that is on screen, or a presented
// screen. A change between two screens calls, in this order: will-disappear of the old, will-appear
// of the new, then did-disappear of the old and did-appear of the new. A container passes its own
// appearance on to the child screens it shows.
//
// Ownership. Qt's parent/child: a container or a presentation adopts the screen's widget. A screen
// that leaves the place where it was shown (popped, dropped from a stack or a tab bar, replaced as a
// window's root, dismissed) is deleted at the next pass of the event loop (deleteLater), unless it is
// shown again before then or it is kept: setKeptWhenRemoved(true) hands it back to whoever keeps it,
// who then deletes it.
//
// Animations. Transitions may slide briefly; setAnimationsEnabled(false) makes every transition
// immediate and synchronous (tests), whatever `animated` the callers pass.
//
// Background. A screen whose style fills its background with no transparency (the stylesheet's
// screen colour) draws it itself and is opaque to Qt, so that what lies beneath it (the window,
// its containers) is not painted first only to be covered; a screen with a transparent or
// partly transparent background is painted over its container as any widget.
class ViewController : public QWidget
{
    Q_OBJECT
public:
    enum class ModalPresentationStyle { FullScreen, FormSheet, Popover };
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    // Why a screen comes or goes in a transition (see isMovingToParentViewController() and peers).
    enum class Motion { None, MovingToParent, MovingFromParent, BeingPresented, BeingDismissed };

    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

    // Loading and appearance.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return loaded_; }
    Appearance appearance() const { return appearance_; }
    // True from will-appear until will-disappear.
    bool isOnScreen() const;
    // During the appearance calls: why the screen comes or goes.
    bool isMovingToParentViewController() const { return motion_ == Motion::MovingToParent; }
    bool isMovingFromParentViewController() const { return motion_ == Motion::MovingFromParent; }
    bool isBeingPresented() const { return motion_ == Motion::BeingPresented; }
    bool isBeingDismissed() const { return motion_ == Motion::BeingDismissed; }

    // Title and bar items. setTitle() also titles the navigation item and the tab bar item.
    QString title() const { return title_; }
    void setTitle(const QString& title);
    NavigationItem* navigationItem() const { return navigationItem_; }
    TabBarItem* tabBarItem() const { return tabBarItem_; }
    // An "Edit"/"Done" item that toggles setEditing().
    BarButtonItem* editButtonItem();
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // Where the storyboard made this screen from (empty when it was made directly).
    QString storyboardName() const { return storyboardName_; }
    QString storyboardIdentifier() const { return storyboardIdentifier_; }

    // Containment: the screen that holds this one as a child (navigation, tab bar or a custom
    // container) and the children in the container's order. A custom container adds a child, places
    // its widget, and drives the child's appearance with beginAppearanceTransition() and
    // endAppearanceTransition() or with transition().
    ViewController* parentViewController() const { return parentViewController_; }
    QList<ViewController*> childViewControllers() const;
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    // The nearest enclosing navigation or tab bar controller among the parent screens.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Presentation over the window's content. A screen presents one screen at a time; presenting
    // while another is shown writes a console line and drops the new one. FullScreen covers the
    // window and makes the screens beneath disappear; FormSheet and Popover float over them (a
    // popover by its source widget, closing on a tap outside it) and the screens beneath stay.
    void present(ViewController* screen, bool animated, std::function<void()> completion = {});
    // Shows an alert through the current AlertPresenter; completion runs once it is shown.
    void present(AlertController* alert, bool animated, std::function<void()> completion = {});
    // Dismisses, in this order of precedence: the alert this screen presents, the screen it
    // presents (with whatever that one presents), this screen if it is presented, or else asks its
    // parent screen. The completion runs when done, also when there was nothing to dismiss.
    void dismiss(bool animated, std::function<void()> completion = {});
    // The presenting screen of this screen or of its nearest presented ancestor.
    ViewController* presentingViewController() const;
    // The screen presented by this screen or by its nearest ancestor that presents one.
    ViewController* presentedViewController() const;
    // The alert that this screen presents, while it is shown.
    AlertController* presentedAlert() const;

    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
    // Size of a form sheet or popover (an empty size takes the style's default).
    QSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(const QSize& size) { preferredContentSize_ = size; }
    // The widget a popover points at, and the rectangle in its coordinates (empty: all of it).
    void setPopoverSource(QWidget* source, const QRect& rect = {});
    QWidget* popoverSourceWidget() const { return popoverSource_; }
    QRect popoverSourceRect() const { return popoverSourceRect_; }

    void setKeptWhenRemoved(bool kept) { keptWhenRemoved_ = kept; }
    bool isKeptWhenRemoved() const { return keptWhenRemoved_; }
    // A screen has left its place: deleteLater unless it is kept (see the class comment).
    static void releaseRemoved(ViewController* screen);

    // Appearance calls, forwarded to the children returned by childrenForAppearance().
    // Repeated calls in the same direction are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Changes from `from` to `to` (either may be null) with the appearance calls in the platform's
    // order when `onScreen`. `swap` puts the views in place, at once or animated, and must call
    // `done` when they are; `after` runs last. The swap is animated only when `animated`,
    // `onScreen` and animationsEnabled() all hold.
    struct Change
    {
        ViewController* from = nullptr;
        ViewController* to = nullptr;
        Motion fromMotion = Motion::None;
        Motion toMotion = Motion::None;
    };
    using Swap = std::function<void(bool animate, std::function<void()> done)>;
    static void transition(const Change& change, bool onScreen, bool animated, const Swap& swap,
                           std::function<void()> after = {});

    // Length of a slide, in milliseconds.
    static constexpr int kTransitionMs = 250;

protected:
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

    // The children that appear and disappear with this screen: by default those not hidden.
    virtual QList<ViewController*> childrenForAppearance() const;
    // For containers: makes `screens` (without nulls, repeats or this one) the children in that
    // order; newcomers join `area` hidden. Returns the children that left, whose widgets stay until
    // the caller releases them.
    QList<ViewController*> replaceChildren(const QList<ViewController*>& screens, QWidget* area);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class AlertController;
    friend class Storyboard;
    friend class Window;

    bool isTopLevelScreen() const;
    ViewController* containmentRoot();
    void dismissPresented(bool animated, std::function<void()> completion);
    void adopted();
    // After every polish: opaque when the style fills the whole background with no transparency.
    void updateBackgroundOpacity();

    bool loaded_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    Motion motion_ = Motion::None;
    QString title_;
    NavigationItem* navigationItem_;
    TabBarItem* tabBarItem_;
    BarButtonItem* editButtonItem_ = nullptr;
    bool editing_ = false;
    QString storyboardName_;
    QString storyboardIdentifier_;
    QPointer<ViewController> parentViewController_;
    QList<ViewController*> children_;
    QPointer<ViewController> presentingViewController_;
    QPointer<ViewController> presentedViewController_;
    QPointer<ModalOverlay> overlay_;
    QPointer<AlertController> presentedAlert_;
    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
    QSize preferredContentSize_;
    QPointer<QWidget> popoverSource_;
    QRect popoverSourceRect_;
    bool keptWhenRemoved_ = false;
    bool releasePending_ = false;
    bool dismissing_ = false;
};
