#pragma once
#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"
#include "ui/Orientation.h"

#include <QPointer>
#include <QRectF>
#include <QTransform>

class SlideLayerView;
class SlideMenuControllerDelegate;
class SlidePictures;

// The slide-out container that frames every screen: a main screen filling it, and a left and a
// right screen in panels that slide in over it, dimming it. Panels open and close by command,
// by a tap on the dimmed main screen beside an open panel, and by pans from the screen edge
// (SlideMenuGestures.cpp). The delegate hears when a panel starts and finishes opening or closing.
//
// The panels' frames are kept here in points (fractions included) and given to their views; the
// main screen's transform is a shift or a scale about its centre, applied to its view's geometry.
// Only the main screen appears and disappears with the container: a side screen's appearance
// follows its panel.
//
// The left panel covers the main screen's left edge. A screen whose content all sits there (the
// customer list's names) would show nothing but an empty dimmed band beside the open panel: it
// sets the property kMovesAsideForLeftPanel to true, and the panel moves it aside as it opens,
// dimmed beside the panel like any other screen, its rows readable there.
class SlideMenuController : public ViewController, public GestureRecognizerDelegate
{
    Q_OBJECT
public:
    enum class SlideAction { Open, Close };
    enum class TrackAction {
        LeftTapOpen,
        LeftTapClose,
        LeftFlickOpen,
        LeftFlickClose,
        RightTapOpen,
        RightTapClose,
        RightFlickOpen,
        RightFlickClose,
    };
    // The outcome of releasing a pan; velocity 0 when the release is not a flick.
    struct PanDecision
    {
        SlideAction action = SlideAction::Open;
        double velocity = 0.0;
    };
    // What a pan of one side remembers between its events. Shared by all containers.
    struct PanRecord
    {
        GestureRecognizer::State lastRecognizerState = GestureRecognizer::State::Ended;
        QRectF panelFrameAtStart;
        bool wasFullyHiddenAtStart = false;
    };
    static PanRecord leftPanRecord;
    static PanRecord rightPanRecord;

    // The property (a bool) by which a screen asks to be moved aside by the left panel; read on
    // the screen the user sees in the main screen (visibleScreen) each time the panel moves.
    static constexpr const char* kMovesAsideForLeftPanel = "movesAsideForLeftPanel";

    explicit SlideMenuController(QWidget* parent = nullptr);
    ~SlideMenuController() override;

    // The screen the user sees on top of `screen`: through navigation stacks, selected tabs,
    // presented screens and slide-out containers' main screens.
    static ViewController* visibleScreen(ViewController* screen);

    // A new container of type T (this class or a subclass) with its screens and views built.
    template <class T = SlideMenuController>
    static T* initWithLeftMenu(ViewController* main, ViewController* left)
    {
        return build<T>(main, left, nullptr);
    }
    template <class T = SlideMenuController>
    static T* initWithRightMenu(ViewController* main, ViewController* right)
    {
        return build<T>(main, nullptr, right);
    }
    template <class T = SlideMenuController>
    static T* initWithLeftAndRightMenus(ViewController* main, ViewController* left, ViewController* right)
    {
        return build<T>(main, left, right);
    }

    // Fields.
    SlideMenuControllerDelegate* delegate() const;
    void setDelegate(SlideMenuControllerDelegate* delegate);
    SlideLayerView* opacityView() const { return opacityView_; }
    SlideLayerView* mainContainerView() const { return mainContainerView_; }
    SlideLayerView* leftContainerView() const { return leftContainerView_; }
    SlideLayerView* rightContainerView() const { return rightContainerView_; }
    ViewController* mainViewController() const { return mainViewController_; }
    ViewController* leftViewController() const { return leftViewController_; }
    ViewController* rightViewController() const { return rightViewController_; }
    PanGestureRecognizer* leftPanGesture() const { return leftPanGesture_; }
    TapGestureRecognizer* leftTapGesture() const { return leftTapGesture_; }
    PanGestureRecognizer* rightPanGesture() const { return rightPanGesture_; }
    TapGestureRecognizer* rightTapGesture() const { return rightTapGesture_; }

    // Where things stand.
    QRectF leftPanelFrame() const { return leftFrame_; }
    QRectF rightPanelFrame() const { return rightFrame_; }
    QTransform mainContainerTransform() const { return mainTransform_; }
    bool mainContainerTakesTouches() const;
    // Whether the left panel moves the main screen sideways rather than covering it (the options
    // say so for every screen, or the screen shown asks it).
    bool leftPanelMovesMain() const;

    virtual void buildContainers();

    // Gestures (SlideMenuGestures.cpp).
    virtual void installLeftGestures();
    virtual void installRightGestures();
    virtual void uninstallLeftGestures();
    virtual void uninstallRightGestures();

    // Hooks: whether pans are handled at all, and where the panel actions are reported.
    virtual bool allowsPanning() const;
    virtual void reportTrackAction(TrackAction action);

    virtual void handleLeftPanGesture(PanGestureRecognizer* recognizer);
    virtual void handleRightPanGesture(PanGestureRecognizer* recognizer);

    // Animated moves; velocity in points per second along x, 0 when not a flick.
    virtual void animateLeftOpen(double velocity);
    virtual void animateRightOpen(double velocity);
    virtual void animateLeftClosed(double velocity);
    virtual void animateRightClosed(double velocity);
    // Seconds of a move over `distance` at `velocity`.
    static double moveDuration(double distance, double velocity);

    virtual bool isLeftFullyOpen() const;
    virtual bool isLeftFullyHidden() const;
    virtual bool isRightFullyOpen() const;
    virtual bool isRightFullyHidden() const;

    virtual void replaceMainViewController(ViewController* screen, bool closeMenus);
    virtual void setLeftPanelWidth(double width);
    virtual void setRightPanelWidth(double width);
    virtual void replaceLeftViewController(ViewController* screen, bool closeLeft);
    virtual void replaceRightViewController(ViewController* screen, bool closeRight);

    // Steps of the pans (SlideMenuGestures.cpp).
    virtual PanDecision leftReleaseDecision(double velocity) const;
    virtual PanDecision rightReleaseDecision(double velocity) const;
    virtual double clampLeftPanelOrigin(double x) const;
    virtual double clampRightPanelOrigin(double x) const;
    virtual void applyLeftDimming();
    virtual void applyRightDimming();
    virtual void applyLeftContentTransform();
    virtual void applyRightContentTransform();

    virtual void snapLeftClosed();
    virtual void snapRightClosed();

    // As the recognizers' delegate.
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer, const QPointF& location) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer* recognizer,
                                                        GestureRecognizer* other) override;
    virtual bool isInLeftEdgeStrip(const QPointF& location) const;
    virtual bool isInRightEdgeStrip(const QPointF& location) const;

    // A size change (the tablet's rotation): the panels snap closed.
    virtual void viewWillTransitionToSize(const QSize& size);
    // Rotation is the main screen's to decide; without one every orientation, and no turning.
    virtual InterfaceOrientations supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const;

public Q_SLOTS:
    // The panel commands; subclasses may override them, and the container always calls them
    // through these virtual functions.
    virtual void openLeft();
    virtual void openRight();
    virtual void closeLeft();
    virtual void closeRight();
    virtual void toggleLeft();
    virtual void toggleRight();

protected:
    void viewDidLoad() override;
    virtual void viewWillLayoutSubviews();
    QList<ViewController*> childrenForAppearance() const override;
    void resizeEvent(QResizeEvent* event) override;

    void embedChildScreen(ViewController* screen, SlideLayerView* container);
    void detachChildScreen(ViewController* screen);
    void setLeftPanelX(double x);
    void setRightPanelX(double x);
    void setMainContainerTransform(const QTransform& transform);
    void setMainContainerTakesTouches(bool takes);
    void addPanelShadow(SlideLayerView* panel);
    void removePanelShadow(SlideLayerView* panel);
    void raiseWindowLevel();
    void restoreWindowLevel();

private:
    enum class Side { Left, Right };
    template <class T>
    static T* build(ViewController* main, ViewController* left, ViewController* right)
    {
        auto* container = new T;
        container->mainViewController_ = main;
        container->leftViewController_ = left;
        container->rightViewController_ = right;
        container->loadViewIfNeeded();
        container->buildContainers();
        return container;
    }
    void notify(void (SlideMenuControllerDelegate::*notification)());
    void moveMain(const QRectF& bounds);
    // One animated move of a panel; a move still running on that panel is finished first.
    void animatePanel(Side side, double targetX, double targetOpacity, const QTransform& targetTransform,
                      double seconds, std::function<void()> completion);
    void finishMove(Side side);
    // While a panel's move is animated, pictures of the main screen, the dimming and the panel
    // stand for them (SlidePictures); where the move cannot be shown so (a main screen that is
    // scaled, the other panel out, a panel's shadow) it is painted live.
    void followInPictures(Side side);
    void dropPictures();
    struct PanSide;
    void handlePan(Side sideName, const PanSide& side, PanGestureRecognizer* recognizer);
    void replaceSideScreen(QPointer<ViewController>& slot, SlideLayerView* panel, ViewController* screen);

    SlideMenuControllerDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
    SlideLayerView* opacityView_;
    SlideLayerView* mainContainerView_;
    SlideLayerView* leftContainerView_;
    SlideLayerView* rightContainerView_;
    QPointer<ViewController> mainViewController_;
    QPointer<ViewController> leftViewController_;
    QPointer<PanGestureRecognizer> leftPanGesture_;
    QPointer<TapGestureRecognizer> leftTapGesture_;
    QPointer<ViewController> rightViewController_;
    QPointer<PanGestureRecognizer> rightPanGesture_;
    QPointer<TapGestureRecognizer> rightTapGesture_;

    QRectF leftFrame_;
    QRectF rightFrame_;
    QTransform mainTransform_;
    // The move running on each panel: a serial number and how to finish it at once.
    struct Move
    {
        quint64 serial = 0;
        std::function<void()> finish;
    };
    Move leftMove_;
    Move rightMove_;
    quint64 nextMoveSerial_ = 0;
    bool built_ = false;
    QPointer<SlidePictures> pictures_;
    int mainPicture_ = -1;
    int dimmingPicture_ = -1;
    int panelPicture_ = -1;
};
