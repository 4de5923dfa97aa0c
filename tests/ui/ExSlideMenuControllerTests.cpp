/*
 * Exercises the sliding left menu in the application's own arrangement: a customer list inside a
 * navigation controller, held by an ExSlideMenuController with a menu on its left. Menu button,
 * taps and pans are simulated and the outcome is read from the container's state, from the lines
 * it writes to the console and from screenshots. The static menu options and pan record are reset
 * before each container is built, as they would otherwise carry over. The menu button and the
 * gesture recognizers belong together: installing the button gives the container its recognizers,
 * and removing it takes them away.
 */
#include "GuiTestHelpers.h"
#include "SlideMenuTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/TabBarController.h"
#include "platform/Window.h"
#include "ui/ExSlideMenuController.h"
#include "ui/MenuButton.h"
#include "ui/SlideMenuOptions.h"

#include <QImage>
#include <QTest>

using namespace slide_fixture;
using namespace testing_support;

// Stand-ins named as the application's main screens.
namespace fixture {
// Counts as a main screen for allowsPanning(), unlike a plain ColourScreen.
class MasterViewController : public ColourScreen
{
    Q_OBJECT
public:
    MasterViewController()
        : ColourScreen(QStringLiteral("Customers"), QColor(0xf4, 0xf1, 0xea))
    {
    }
    // Installs the button when the view loads, so the cases find it and the recognizers without
    // any call of their own.
    void viewDidLoad() override { SlideMenu::installMenuButton(this); }
};
// Adds nothing but its own type, to show that panning is also allowed on a class derived from a
// main screen.
class SortedCustomersViewController : public MasterViewController
{
    Q_OBJECT
};
}

namespace {
// What the application writes to the console while alive.
class Console
{
public:
    // The list is emptied first, as it is static and may hold lines from an earlier Console. Qt
    // takes a plain function pointer as handler, so the lambda cannot capture and has to write to
    // that static list.
    Console()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
    }
    // Puts the former handler back; without this, later messages would go on being swallowed into
    // the list.
    ~Console() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};
}

class ExSlideMenuControllerTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> window;
    // These three point into the window's tree of screens; init sets them again for each case.
    ExSlideMenuController* container = nullptr;
    NavigationController* navigation = nullptr;
    fixture::MasterViewController* master = nullptr;

    // The application's shape: the customer list in a navigation controller, a menu on the left.
    void showApplication()
    {
        master = new fixture::MasterViewController;
        navigation = new NavigationController(master);
        auto* menu = new ColourScreen(QStringLiteral("LeftMenu"), QColor(0x1f, 0x3b, 0x57));
        container = SlideMenuController::initWithLeftMenu<ExSlideMenuController>(navigation, menu);
        window = showInWindow(container);
    }

    // An edge drag released fast enough to open the menu.
    void edgeDrag()
    {
        // The menu's recognizers exist only while the menu button is installed.
        PanGestureRecognizer* pan = container->leftPanGesture();
        QVERIFY(pan);
        // Starts 5 from the left edge. The finger covers 80 between the times 10 and 1000 but 100
        // between 1000 and 1050, so it is fast at the release, and that opens the menu.
        pan->touchBegan(QPointF(5, 400), 0);
        pan->touchMoved(QPointF(20, 400), 10);
        pan->touchMoved(QPointF(100, 400), 1000);
        pan->touchMoved(QPointF(200, 400), 1050);
        pan->touchEnded(QPointF(200, 400), 1050);
    }

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void init()
    {
        // Both resets touch static state and must come before the container is built.
        SlideMenuOptions::restoreDefaults();
        SlideMenuController::leftPanRecord = {};
        showApplication();
    }

    void cleanup()
    {
        // The container and its screens go with the window; pending deletions then run before the
        // next case.
        window.reset();
        flushEvents();
    }

    // One row for each combination of side, tap or flick, and open or close, with the exact text
    // expected.
    void everyActionHasItsConsoleLine_data()
    {
        using T = SlideMenuController::TrackAction;
        QTest::addColumn<T>("action");
        QTest::addColumn<QString>("line");
        QTest::newRow("left tap open") << T::LeftTapOpen << "TrackAction: left tap open.";
        QTest::newRow("left tap close") << T::LeftTapClose << "TrackAction: left tap close.";
        QTest::newRow("left flick open") << T::LeftFlickOpen << "TrackAction: left flick open.";
        QTest::newRow("left flick close") << T::LeftFlickClose << "TrackAction: left flick close.";
        QTest::newRow("right tap open") << T::RightTapOpen << "TrackAction: right tap open.";
        QTest::newRow("right tap close") << T::RightTapClose << "TrackAction: right tap close.";
        QTest::newRow("right flick open") << T::RightFlickOpen << "TrackAction: right flick open.";
        QTest::newRow("right flick close") << T::RightFlickClose << "TrackAction: right flick close.";
    }
    void everyActionHasItsConsoleLine()
    {
        QFETCH(SlideMenuController::TrackAction, action);
        QFETCH(QString, line);
        // Has to be set before the call. Qt Test fails the case if the announced message does not
        // come.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        container->reportTrackAction(action);
    }

    // Each gesture writes one line, in order: button open, button close, edge drag open, tap
    // close, slow drag close. The last one writes its line although the menu was never open.
    void theMenuButtonTapsAndPansWriteTheirLines()
    {
        // Made first, so that the button's lines are caught; its destructor gives the console back
        // at the end of the case.
        Console console;
        BarButtonItem* button = master->navigationItem()->leftBarButtonItem();
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("leftMenuButton"));
        QVERIFY(!button->icon().isNull());
        // The same button toggles: the first press opens the menu, the second closes it.
        button->trigger();
        QVERIFY(container->isLeftFullyOpen());
        button->trigger();
        QVERIFY(container->isLeftFullyHidden());
        edgeDrag();
        QVERIFY(container->isLeftFullyOpen());
        TapGestureRecognizer* tap = container->leftTapGesture();
        // At x 800 the touch is on the main screen beside the open menu, where a tap closes it.
        tap->touchBegan(QPointF(800, 400), 0);
        tap->touchEnded(QPointF(800, 400), 50);
        QVERIFY(container->isLeftFullyHidden());
        // A slow drag released near the edge is a flick too.
        PanGestureRecognizer* pan = container->leftPanGesture();
        // Reaches only x 30 and then rests for 200 before the release, too short and too slow to
        // open the menu.
        pan->touchBegan(QPointF(5, 400), 0);
        pan->touchMoved(QPointF(20, 400), 10);
        pan->touchMoved(QPointF(30, 400), 500);
        pan->touchEnded(QPointF(30, 400), 700);
        QVERIFY(container->isLeftFullyHidden());
        QCOMPARE(Console::lines(),
                 (QStringList{"TrackAction: left tap open.", "TrackAction: left tap close.",
                              "TrackAction: left flick open.", "TrackAction: left tap close.",
                              "TrackAction: left flick close."}));

        // Choosing another main screen closes the menu and writes nothing.
        container->openLeft();
        // Cleared after the opening, so that only what the change of screen writes can count.
        Console::lines().clear();
        container->replaceMainViewController(new NavigationController(new ColourScreen("Other", Qt::white)), true);
        QVERIFY(container->isLeftFullyHidden());
        QVERIFY(Console::lines().isEmpty());
    }

    // Panning depends on the screen visible on top, not on the one at the bottom of the navigation
    // stack. A pushed detail and a presented sheet both switch it off, and popping the detail
    // switches it on again.
    void pansMoveTheMenuOnlyOnAMainScreenOnTop()
    {
        QVERIFY(container->allowsPanning());
        edgeDrag();
        QVERIFY(container->isLeftFullyOpen());
        container->closeLeft();

        auto* detail = new ColourScreen(QStringLiteral("Detail"), Qt::white);
        push(navigation, detail);
        QVERIFY(!container->allowsPanning());
        // The recognizer is still there and gets the whole drag; the menu just does not follow.
        edgeDrag();
        QVERIFY(container->isLeftFullyHidden());
        pop(navigation);
        QVERIFY(container->allowsPanning());

        auto* popup = new ColourScreen(QStringLiteral("Popup"), Qt::white);
        // A form sheet leaves the customer list visible around it, yet it is the top screen and so
        // blocks panning.
        popup->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
        master->present(popup, false);
        QVERIFY(!container->allowsPanning());
        edgeDrag();
        QVERIFY(container->isLeftFullyHidden());
        // The button still works.
        master->navigationItem()->leftBarButtonItem()->trigger();
        QVERIFY(container->isLeftFullyOpen());
        // Without animation; the sheet has to be gone before the main screen is replaced.
        master->dismiss(false);
        flushEvents();

        // A subclass of a main screen counts; any other screen does not.
        container->replaceMainViewController(new NavigationController(new fixture::SortedCustomersViewController), true);
        QVERIFY(container->allowsPanning());
        container->replaceMainViewController(new ColourScreen(QStringLiteral("Plain"), Qt::white), true);
        QVERIFY(!container->allowsPanning());
    }

    // The search goes down through containers: from the menu container to its main screen, from a
    // navigation controller to its top, from a tab bar to the selected tab. Index 1 therefore
    // gives the second screen. A plain screen is its own answer, and null gives null.
    void theTopVisibleScreenLooksThroughContainers()
    {
        QCOMPARE(ExSlideMenuController::topVisibleViewController(nullptr), nullptr);
        QCOMPARE(ExSlideMenuController::topVisibleViewController(container), master);
        auto* tabs = new TabBarController;
        auto* first = new ColourScreen(QStringLiteral("First"), Qt::white);
        auto* second = new ColourScreen(QStringLiteral("Second"), Qt::white);
        tabs->setViewControllers({first, second});
        tabs->setSelectedIndex(1);
        container->replaceMainViewController(tabs, false);
        QCOMPARE(ExSlideMenuController::topVisibleViewController(container), second);
        QCOMPARE(ExSlideMenuController::topVisibleViewController(first), first);
    }

    // Installing may be repeated at will: the button object stays and the container still has
    // exactly one pan and one tap recognizer, with no older ones piling up.
    void theMenuButtonGivesTheContainerFreshRecognizersAndRemovingItTakesThemAway()
    {
        SlideMenu::installMenuButton(master);
        // A QPointer turns null if the button is deleted, so it shows that the repeated install
        // kept the object and did not replace it.
        const QPointer<BarButtonItem> installed(master->navigationItem()->leftBarButtonItem());
        // Installed again (each time the screen appears): the button there stays.
        SlideMenu::installMenuButton(master);
        flushEvents();
        QVERIFY(installed);
        QCOMPARE(master->navigationItem()->leftBarButtonItem(), installed.data());
        // Read after flushEvents, so replaced recognizers that were waiting for deletion no longer
        // count.
        const QList<GestureRecognizer*> recognizers = GestureRecognizer::recognizersOf(container);
        QCOMPARE(recognizers.size(), 2);
        QVERIFY(recognizers.contains(container->leftPanGesture()));
        QVERIFY(recognizers.contains(container->leftTapGesture()));
        QCOMPARE(master->navigationItem()->leftBarButtonItems().size(), 1);

        auto* right = new BarButtonItem(QStringLiteral("Save"));
        master->navigationItem()->setRightBarButtonItem(right);
        SlideMenu::installMenuButton(master);
        QCOMPARE(master->navigationItem()->rightBarButtonItem(), right); // left alone

        // Clears the right side too, including the Save button that the screen had set itself.
        SlideMenu::removeMenuButtons(master);
        QVERIFY(!master->navigationItem()->leftBarButtonItem());
        QVERIFY(!master->navigationItem()->rightBarButtonItem());
        // The container lets go of its recognizers at once; the objects leave its list only after
        // events have run.
        QVERIFY(!container->leftPanGesture());
        QVERIFY(!container->leftTapGesture());
        flushEvents();
        QVERIFY(GestureRecognizer::recognizersOf(container).isEmpty());
        // Commands by message still work.
        SlideMenu::toggleLeft(master);
        QVERIFY(container->isLeftFullyOpen());
        SlideMenu::closeLeft(master);
        QVERIFY(container->isLeftFullyHidden());

        // Installing after a removal has to bring the gestures back as well.
        SlideMenu::installMenuButton(master);
        QVERIFY(container->leftPanGesture());
    }

    // The screen has no menu container around it. Pressing the button and sending the menu
    // commands must pass without effect, as there is nothing to open.
    void outsideAContainerTheButtonIsThereButDoesNothing()
    {
        ColourScreen alone(QStringLiteral("Alone"), Qt::white);
        QCOMPARE(SlideMenu::findSlideMenuController(&alone), nullptr);
        SlideMenu::installMenuButton(&alone);
        BarButtonItem* button = alone.navigationItem()->leftBarButtonItem();
        QVERIFY(button);
        button->trigger();
        SlideMenu::openLeft(&alone);
        SlideMenu::removeMenuButtons(&alone);
        QVERIFY(!alone.navigationItem()->leftBarButtonItem());
        QCOMPARE(SlideMenu::findSlideMenuController(master), container);
        // The search includes its starting point, so the container finds itself.
        QCOMPARE(SlideMenu::findSlideMenuController(container), container);
    }

    void theMenuLooksLikeATabletsSideMenu()
    {
        // Taken before the menu opens, as the reference for the dimming measured below.
        const QString closed = grabToPng(window.get(), QStringLiteral("slide-menu-closed"));
        QImage shotClosed(closed);
        QVERIFY(!shotClosed.isNull());
        master->navigationItem()->leftBarButtonItem()->trigger();
        flushEvents();
        const QString open = grabToPng(window.get(), QStringLiteral("slide-menu-open"));
        QImage shotOpen(open);
        QVERIFY(!shotOpen.isNull());
        // Menu colour on the left, the main screen dimmed by half on the right.
        const qreal ratio = shotOpen.devicePixelRatio();
        // pixelColor counts device pixels, so the point is scaled: at a ratio of 2, (100, 600) is
        // read at (200, 1200).
        const QColor menuPixel = shotOpen.pixelColor(QPoint(100, 600) * ratio);
        QCOMPARE(menuPixel, QColor(0x1f, 0x3b, 0x57));
        const QColor before = shotClosed.pixelColor(QPoint(800, 600) * ratio);
        const QColor after = shotOpen.pixelColor(QPoint(800, 600) * ratio);
        // Half the earlier red, give or take 2 for rounding: a red of 244 has to come out between
        // 120 and 124.
        QVERIFY2(qAbs(after.red() - before.red() / 2) <= 2, qPrintable(after.name()));
    }
};

// The moc output covers the fixture classes as well, since they too declare Q_OBJECT in this .cpp.
BREVAN_TEST(ExSlideMenuControllerTests)
#include "ExSlideMenuControllerTests.moc"
