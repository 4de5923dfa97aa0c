/*
 * Drives a sliding side-menu container through its public calls and synthetic touches, and checks
 * panel frames, dimming, main-screen geometry, window level and the order of notifications. Before
 * each test, init() resets the shared static options and pan records and puts a fresh container in
 * a window; cleanup() takes it down and restores the options. Screens, delegate and container
 * write to one shared string log, so a single list comparison proves their relative order.
 * Animations are switched on only inside the two picture tests, so elsewhere the end state can be
 * checked straight after a call. Some tests replace the window's root with a container of their
 * own and from then on work on that one.
 */
#include "GuiTestHelpers.h"
#include "SlideMenuTestSupport.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/SlidePictures.h"
#include "platform/Window.h"
#include "platform/WindowLevel.h"
#include "ui/SlideLayerView.h"
#include "ui/SlideMenuOptions.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace slide_fixture;
using namespace testing_support;

// Expected geometry follows from a window of 1180 by 820 and a default panel width of 270: the
// closed left panel sits at x = -270 and the open one at 0, while the right one moves between 1180
// and 910.
class SlideMenuControllerTests : public QObject
{
    Q_OBJECT

    QStringList log;
    // Owned by the fixture: created in init() and deleted in cleanup(). A test that deletes it
    // early must also set it to null, or cleanup() would delete it twice.
    RecordingDelegate* delegate = nullptr;
    // The three pointers from here on are borrowed and are assigned anew by showContainer(). A
    // test that replaces the main screen or the window's root must not rely on the old values
    // afterwards.
    RecordingContainer* container = nullptr;
    ColourScreen* menu = nullptr;
    ColourScreen* main = nullptr;
    std::unique_ptr<Window> window;

    // A shown window whose root is a container with a main screen and a left menu.
    void showContainer()
    {
        // The picture tests look for these exact colours in a grabbed frame, so a change here has
        // to be repeated in their expected pixels.
        main = new ColourScreen(QStringLiteral("Main"), QColor(0xf4, 0xf1, 0xea), &log);
        menu = new ColourScreen(QStringLiteral("Menu"), QColor(0x1f, 0x3b, 0x57), &log);
        container = SlideMenuController::initWithLeftMenu<RecordingContainer>(main, menu);
        container->log = &log;
        container->setDelegate(delegate);
        window = showInWindow(container);
        // Showing the container can already write entries; dropping them lets each test compare
        // the log from an empty start.
        log.clear();
    }

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    // The options and pan records are static and would otherwise carry over from whatever ran
    // before, including tests of other classes. They are reset before the container is built, so
    // that it starts from the defaults.
    void init()
    {
        SlideMenuOptions::restoreDefaults();
        SlideMenuController::leftPanRecord = {};
        SlideMenuController::rightPanRecord = {};
        log.clear();
        delegate = new RecordingDelegate(&log);
        showContainer();
    }

    // The window goes first, while the delegate and the log still exist. flushEvents() then runs
    // the work that was queued during teardown, and the options are restored last, so nothing run
    // there leaves changed values behind.
    void cleanup()
    {
        window.reset();
        // Does nothing when a test has already deleted the delegate and set the pointer to null.
        delete delegate;
        flushEvents();
        SlideMenuOptions::restoreDefaults();
    }

    void aNewContainerHasItsMenuOutOfSightAndOpensInTwoTenthsOfASecond()
    {
        QCOMPARE(container->leftPanelFrame(), QRectF(-270, 0, 270, 820));
        QCOMPARE(container->leftContainerView()->geometry(), QRect(-270, 0, 270, 820));
        QCOMPARE(container->opacityView()->layerOpacity(), 0.0);
        QCOMPARE(container->mainViewController(), main);
        QCOMPARE(main->parentWidget(), container->mainContainerView());
        QCOMPARE(main->geometry(), QRect(0, 0, 1180, 820));
        QCOMPARE(menu->parentViewController(), container);
        QVERIFY(container->isLeftFullyHidden());
        QVERIFY(!container->isLeftFullyOpen());
        QVERIFY(container->mainContainerTakesTouches());
        // Bottom to top: main, dimming, left panel, right panel.
        const QList<QWidget*> order = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Qt keeps a widget's children in stacking order, with later ones drawn on top, so
        // comparing list positions compares what covers what.
        QVERIFY(order.indexOf(container->mainContainerView()) < order.indexOf(container->opacityView()));
        QVERIFY(order.indexOf(container->opacityView()) < order.indexOf(container->leftContainerView()));
        QVERIFY(order.indexOf(container->leftContainerView()) < order.indexOf(container->rightContainerView()));

        Durations durations;
        container->openLeft();
        // One entry means that the opening asked for a single animation. The requested time is
        // recorded even though the panel has already arrived when openLeft() returns.
        QCOMPARE(durations.seen, QList<double>{0.2});
        QCOMPARE(container->leftPanelFrame(), QRectF(0, 0, 270, 820));
        QVERIFY(container->isLeftFullyOpen());
        QCOMPARE(container->opacityView()->layerOpacity(), 0.5);
        QVERIFY(container->mainContainerTransform().isIdentity()); // scale 1.0: unscaled
        QCOMPARE(container->mainContainerView()->geometry(), QRect(0, 0, 1180, 820));
        QVERIFY(!container->mainContainerTakesTouches());

        container->closeLeft();
        QVERIFY(container->isLeftFullyHidden());
        QCOMPARE(container->opacityView()->layerOpacity(), 0.0);
        QVERIFY(container->mainContainerTakesTouches());
    }

    // An animated opening moves a picture of the menu over a picture of the main screen, dimmed
    // more at each frame; at the end the live screens show again.
    void anAnimatedOpeningSlidesPicturesOfTheScreens()
    {
        // A failing check leaves the test function early, so a scope guard and not a last
        // statement switches animations off again; the later tests depend on immediate moves.
        ViewController::setAnimationsEnabled(true);
        const auto restore = qScopeGuard([] { ViewController::setAnimationsEnabled(false); });
        // A slow slide (cleanup() restores the options), so that its frames in between are seen
        // on a loaded machine too.
        SlideMenuOptions::slideDuration = 3.0;
        // Hidden layers are filtered out because only visible pictures count: the final check
        // passes whether a finished layer was deleted or merely hidden.
        const auto pictures = [this] {
            QList<SlidePictures*> shown = container->findChildren<SlidePictures*>();
            shown.removeIf([](const SlidePictures* layer) { return !layer->isVisible(); });
            return shown;
        };
        container->openLeft();
        // Waiting for some dimming as well as for a picture makes sure that the grabbed frame is
        // from the middle of the slide, with the main screen measurably darker than its plain
        // colour.
        QTRY_VERIFY(!pictures().isEmpty() && container->opacityView()->layerOpacity() > 0.05);
        const QImage frame = container->grab().toImage();
        // The menu's colour at its left edge, the dimmed main screen at the right.
        QCOMPARE(frame.pixelColor(2, 400), QColor(0x1f, 0x3b, 0x57));
        const QColor dimmed = frame.pixelColor(1170, 400);
        // The red part of the main screen is 0xf4 (244), and the full dimming of 0.5 would bring
        // it to 0x7a (122). A value strictly between the two shows a slide still under way.
        QVERIFY2(dimmed.red() < 0xf4 && dimmed.red() > 0x7a, qPrintable(dimmed.name()));
        // The slide alone lasts 3 seconds, so the wait is raised to 15 seconds to leave room for a
        // slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(container->isLeftFullyOpen(), 15000);
        QTRY_VERIFY(pictures().isEmpty());
    }

    void commandsNotifyTheDelegateAndTheMenuInOrder_data()
    {
        QTest::addColumn<bool>("startOpen");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        // Without animations the did-notifications come before the command returns, so a row can
        // list the whole sequence. The report of a tap comes after the delegate has heard
        // leftDidOpen.
        QTest::newRow("open a closed menu")
            << false << "openLeft"
            << QStringList{"leftWillOpen", "Menu willAppear", "Menu didAppear", "leftDidOpen", "report leftTapOpen"};
        // Appearing is asked by whether the panel is hidden at that moment, as it always was.
        QTest::newRow("open an open menu") << true << "openLeft"
                                           << QStringList{"leftWillOpen", "Menu willDisappear", "Menu didDisappear",
                                                          "leftDidOpen", "report leftTapOpen"};
        // Unlike openLeft and toggleLeft, closeLeft ends without a report entry; compare the
        // toggle rows, where closing adds "report leftTapClose".
        QTest::newRow("close an open menu")
            << true << "closeLeft"
            << QStringList{"leftWillClose", "Menu willDisappear", "Menu didDisappear", "leftDidClose"};
        // The panel is hidden at that moment, so the menu is told that it appears although the
        // command closes it. The delegate still gets its pair of close notifications.
        QTest::newRow("close a closed menu")
            << false << "closeLeft" << QStringList{"leftWillClose", "Menu willAppear", "Menu didAppear", "leftDidClose"};
        QTest::newRow("toggle a closed menu")
            << false << "toggleLeft"
            << QStringList{"leftWillOpen", "Menu willAppear", "Menu didAppear", "leftDidOpen", "report leftTapOpen"};
        QTest::newRow("toggle an open menu") << true << "toggleLeft"
                                             << QStringList{"leftWillClose", "Menu willDisappear", "Menu didDisappear",
                                                            "leftDidClose", "report leftTapClose"};
    }
    // Each row runs on a fresh container, and opening it beforehand is wiped from the log, so only
    // the command under test is compared.
    void commandsNotifyTheDelegateAndTheMenuInOrder()
    {
        QFETCH(bool, startOpen);
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        if (startOpen) {
            container->openLeft();
            log.clear();
        }
        // Calling by name lets the data rows choose the command. It works only while the commands
        // stay invokable through Qt's meta-object; otherwise invokeMethod returns false and the
        // check fails.
        QVERIFY(QMetaObject::invokeMethod(container, command.toLatin1().constData()));
        QCOMPARE(log, expected);
        // The expected end state is worked out from the command: openLeft ends open whatever came
        // before, closeLeft ends closed, and toggleLeft ends open only if it started closed.
        const bool openAfter = command == QLatin1String("openLeft") || (command == QLatin1String("toggleLeft") && !startOpen);
        QCOMPARE(container->isLeftFullyOpen(), openAfter);
    }

    void toggleOpensAHalfOpenMenu()
    {
        // A drag that has not been released leaves the menu half out.
        PanGestureRecognizer* pan = container->leftPanGesture();
        // The panel follows the distance from the press point: 140 - 5 = 135, and -270 + 135 =
        // -135, which is exactly half out.
        pan->touchBegan(QPointF(5, 400), 0);
        pan->touchMoved(QPointF(20, 400), 10);
        pan->touchMoved(QPointF(140, 400), 20);
        QCOMPARE(container->leftPanelFrame().x(), -135.0);
        log.clear();
        // A half-open panel is not fully open, so toggling opens it instead of closing it.
        container->toggleLeft();
        QVERIFY(container->isLeftFullyOpen());
        QCOMPARE(log.last(), QStringLiteral("report leftTapOpen"));
        // Ends the unfinished touch, so that the recognizer is not still tracking it when
        // cleanup() destroys the window.
        pan->touchCancelled();
    }

    // Without a velocity the default of 0.2 seconds applies. Otherwise the time is distance over
    // velocity, held between 0.1 and 1.0: 270 / 1500 = 0.18 is kept, 270 / 100 = 2.7 becomes 1.0,
    // and 70 / 1500 = 0.047 becomes 0.1. A negative velocity also ends at 0.1.
    void animatedMovesTakeTheirDurations_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("seconds");
        QTest::newRow("not a flick") << 270.0 << 0.0 << 0.2;
        QTest::newRow("fast flick open") << 270.0 << 1500.0 << 0.18;
        QTest::newRow("slow flick: at most one second") << 270.0 << 100.0 << 1.0;
        QTest::newRow("short flick: at least a tenth") << 70.0 << 1500.0 << 0.1;
        QTest::newRow("flick against the move") << 270.0 << -1500.0 << 0.1;
        QTest::newRow("from -200 at 1500") << 200.0 << 1500.0 << 200.0 / 1500.0;
    }
    void animatedMovesTakeTheirDurations()
    {
        QFETCH(double, distance);
        QFETCH(double, velocity);
        QFETCH(double, seconds);
        QCOMPARE(SlideMenuController::moveDuration(distance, velocity), seconds);
    }

    // Runs the same arithmetic through the real moves, where the container supplies the distance.
    // The third move gets 1.0 because the panel is back at -270 by then: 270 / 100 = 2.7, cut to
    // the upper limit.
    void flickedMovesMeasureFromWhereThePanelIs()
    {
        Durations durations;
        container->animateLeftOpen(1500);  // from -270
        container->animateLeftClosed(-1500);
        container->animateLeftOpen(100);
        QCOMPARE(durations.seen.size(), 3);
        QCOMPARE(durations.seen.at(0), 0.18);
        QCOMPARE(durations.seen.at(1), 0.1);
        QCOMPARE(durations.seen.at(2), 1.0);
    }

    // The level is changed by a queued call, so each expectation after a move needs flushEvents()
    // first. With coverStatusBar off, an open panel leaves the level at normal.
    void aPanelThatMovesRaisesTheWindowUntilItCloses()
    {
        container->openLeft();
        QCOMPARE(WindowLevel::level(window.get()), 0.0); // queued, never at once
        flushEvents();
        QCOMPARE(WindowLevel::level(window.get()), WindowLevel::StatusBar + 1.0);
        container->closeLeft();
        flushEvents();
        QCOMPARE(WindowLevel::level(window.get()), WindowLevel::Normal);

        SlideMenuOptions::coverStatusBar = false;
        container->openLeft();
        flushEvents();
        QCOMPARE(WindowLevel::level(window.get()), WindowLevel::Normal);
    }

    // Both screens hear of the change in interleaved order, will before did, and only then does
    // the menu close. "Silently" concerns the tap report: the delegate and the menu are still
    // notified, but no report entry is written.
    void replacingTheMainScreenSwapsItsAppearanceAndClosesTheMenuSilently()
    {
        container->openLeft();
        log.clear();
        // The guarded pointer turns null once the old screen is deleted. The member main keeps the
        // old address, so it must not be used after this replacement.
        QPointer<ViewController> old(main);
        auto* next = new ColourScreen(QStringLiteral("Next"), Qt::white, &log);
        container->replaceMainViewController(next, true);
        QCOMPARE(log, (QStringList{"Main willDisappear", "Next willAppear", "Main didDisappear", "Next didAppear",
                                   "leftWillClose", "Menu willDisappear", "Menu didDisappear", "leftDidClose"}));
        QCOMPARE(container->mainViewController(), next);
        QCOMPARE(next->parentViewController(), container);
        QCOMPARE(next->parentWidget(), container->mainContainerView());
        QCOMPARE(next->geometry(), container->mainContainerView()->rect());
        QVERIFY(container->isLeftFullyHidden());
        flushEvents();
        QVERIFY(old.isNull());

        // A screen kept by its owner survives being replaced.
        next->setKeptWhenRemoved(true);
        // The third screen gets no log because only the fate of the kept one matters here. That
        // one is now without a parent, so the test owns it and has to delete it.
        container->replaceMainViewController(new ColourScreen(QStringLiteral("Third"), Qt::gray), false);
        flushEvents();
        QVERIFY(next->parentViewController() == nullptr);
        QVERIFY(!next->isOnScreen());
        delete next;
    }

    // Turning the window from 1180 by 820 to 820 by 1180 closes the panel at once: its frame takes
    // the new height of 1180 and the dimming goes, yet the log stays empty. The pan gesture and
    // the panel's view must survive, or the menu could not be dragged out again.
    void aSizeChangeSnapsAnOpenPanelClosedWithoutNotifications()
    {
        container->openLeft();
        log.clear();
        window->resize(820, 1180);
        QVERIFY(container->isLeftFullyHidden());
        QCOMPARE(container->leftPanelFrame(), QRectF(-270, 0, 270, 1180));
        QCOMPARE(container->opacityView()->layerOpacity(), 0.0);
        QVERIFY(container->mainContainerTakesTouches());
        QCOMPARE(main->geometry(), QRect(0, 0, 820, 1180));
        QVERIFY(log.isEmpty());
        QVERIFY(container->leftPanGesture());
        QVERIFY(container->leftContainerView()->isVisible());
    }

    // The width is also written to the static options, so it would reach containers built later if
    // cleanup() did not restore the defaults.
    void aWiderPanelMovesEveryLaterOpenAndClose()
    {
        container->setLeftPanelWidth(300);
        QCOMPARE(container->leftPanelFrame(), QRectF(-300, 0, 300, 820));
        QCOMPARE(SlideMenuOptions::leftPanelWidth, 300.0);
        container->openLeft();
        QCOMPARE(container->leftPanelFrame(), QRectF(0, 0, 300, 820));
        container->closeLeft();
        QCOMPARE(container->leftPanelFrame().x(), -300.0);
        QVERIFY(container->isLeftFullyHidden());
    }

    void theOpenPanelScalesOrShiftsTheMainScreenAsTheOptionsSay()
    {
        SlideMenuOptions::contentScale = 0.8;
        container->openLeft();
        QCOMPARE(container->mainContainerTransform(), QTransform::fromScale(0.8, 0.8));
        // 1180 x 0.8 = 944 and 820 x 0.8 = 656; the space left over is halved on each side, giving
        // 118 and 82.
        QCOMPARE(container->mainContainerView()->geometry(), QRect(118, 82, 944, 656)); // about the centre
        container->closeLeft();
        QVERIFY(container->mainContainerTransform().isIdentity());

        // contentScale is still 0.8 here, so the full-size result also shows that following the
        // panel takes precedence over scaling.
        SlideMenuOptions::contentFollowsPanel = true;
        container->openLeft();
        QCOMPARE(container->mainContainerView()->geometry(), QRect(270, 0, 1180, 820));
        container->closeLeft();
        QCOMPARE(container->mainContainerView()->geometry(), QRect(0, 0, 1180, 820));
    }

    // A screen whose content lies under the menu asks to be moved aside: the screen the user sees
    // decides, the navigation's top and not a screen under it, and only while it asks.
    void aScreenThatAsksIsMovedAsideByTheLeftPanel_data()
    {
        QTest::addColumn<QString>("asking");
        QTest::addColumn<int>("asideX");
        QTest::newRow("no screen asks: covered in place") << "none" << 0;
        QTest::newRow("the main screen asks") << "main" << 270;
        QTest::newRow("the top of the main navigation asks") << "top" << 270;
        QTest::newRow("a screen under the top asks: the top is covered") << "under" << 0;
    }
    // The property is set only after the container is on screen, so the answer must be looked up
    // when needed and not stored at construction. In the "main" row the screen stands alone; the
    // other rows put it on top of a second screen in a navigation controller.
    void aScreenThatAsksIsMovedAsideByTheLeftPanel()
    {
        QFETCH(QString, asking);
        QFETCH(int, asideX);
        auto* top = new ColourScreen(QStringLiteral("Top"), Qt::white);
        ViewController* shown = top;
        ColourScreen* under = nullptr;
        if (asking != QLatin1String("main")) {
            under = new ColourScreen(QStringLiteral("Under"), Qt::white);
            auto* navigation = new NavigationController(under);
            navigation->pushViewController(top, false);
            shown = navigation;
        }
        auto* moved = SlideMenuController::initWithLeftMenu<RecordingContainer>(
            shown, new ColourScreen(QStringLiteral("Menu2"), Qt::blue));
        // Takes the fixture's container out of the window, so the rest of the test works on moved
        // alone.
        window->setRootViewController(moved);
        flushEvents();
        if (asking == QLatin1String("main") || asking == QLatin1String("top"))
            top->setProperty(SlideMenuController::kMovesAsideForLeftPanel, true);
        else if (asking == QLatin1String("under"))
            under->setProperty(SlideMenuController::kMovesAsideForLeftPanel, true);
        QCOMPARE(moved->leftPanelMovesMain(), asideX > 0);

        moved->openLeft();
        QVERIFY(moved->isLeftFullyOpen());
        QCOMPARE(moved->mainContainerView()->geometry(), QRect(asideX, 0, 1180, 820));
        QCOMPARE(moved->opacityView()->layerOpacity(), 0.5);
        moved->closeLeft();
        QCOMPARE(moved->mainContainerView()->geometry(), QRect(0, 0, 1180, 820));

        // A pan that has the panel half out moves the screen half aside.
        moved->openLeft();
        PanGestureRecognizer* pan = moved->leftPanGesture();
        QVERIFY(pan);
        pan->touchBegan(QPointF(600, 400), 0);
        pan->touchMoved(QPointF(588, 400), 10);
        // The drag covers 465 - 600 = -135 from the press point, so the open panel goes from 0 to
        // -135. A main screen that moves aside by 270 then stands at 135, and one that is covered
        // in place stays at 0.
        pan->touchMoved(QPointF(465, 400), 200);
        QCOMPARE(moved->leftPanelFrame().x(), -135.0);
        QCOMPARE(moved->mainContainerView()->geometry(), QRect(asideX / 2, 0, 1180, 820));
        // The finger rests for 1000 time units before it lifts. From halfway the panel may settle
        // on either side, so both ends are accepted, and snapLeftClosed() then brings it to a
        // known state.
        pan->touchEnded(QPointF(465, 400), 1200);
        QTRY_VERIFY(moved->isLeftFullyOpen() || moved->isLeftFullyHidden());
        moved->snapLeftClosed();
        QCOMPARE(moved->mainContainerView()->geometry(), QRect(0, 0, 1180, 820));
    }

    // A screen moved aside slides in pictures like one covered in place: the picture of the
    // screen follows it, and the live screen shows again, aside, at the end.
    void aScreenMovedAsideSlidesInPictures()
    {
        // Set on the fixture's main screen directly, since here it is the one the user sees, with
        // no navigation controller around it.
        main->setProperty(SlideMenuController::kMovesAsideForLeftPanel, true);
        ViewController::setAnimationsEnabled(true);
        const auto restore = qScopeGuard([] { ViewController::setAnimationsEnabled(false); });
        SlideMenuOptions::slideDuration = 3.0;
        const auto pictures = [this] {
            QList<SlidePictures*> shown = container->findChildren<SlidePictures*>();
            shown.removeIf([](const SlidePictures* layer) { return !layer->isVisible(); });
            return shown;
        };
        container->openLeft();
        // More than 20 pixels of travel leaves room to sample 3 pixels to either side of the
        // shared edge while the slide is still running.
        QTRY_VERIFY(!pictures().isEmpty() && container->mainContainerView()->x() > 20);
        const QImage frame = container->grab().toImage();
        const int panelRight = int(container->leftPanelFrame().right());
        const int mainLeft = container->mainContainerView()->x();
        // The panel's frame is fractional while a widget's position is in whole pixels, so the two
        // edges may differ by one pixel through rounding.
        QVERIFY2(qAbs(panelRight - mainLeft) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(panelRight).arg(mainLeft)));
        // The menu's colour left of its edge, the dimmed main screen right of it.
        QCOMPARE(frame.pixelColor(qMax(0, panelRight - 3), 400), QColor(0x1f, 0x3b, 0x57));
        const QColor dimmed = frame.pixelColor(qMin(1179, mainLeft + 3), 400);
        QVERIFY2(dimmed.red() < 0xf4 && dimmed.red() > 0x7a, qPrintable(dimmed.name()));
        QTRY_VERIFY_WITH_TIMEOUT(container->isLeftFullyOpen(), 15000);
        QTRY_VERIFY(pictures().isEmpty());
        QCOMPARE(container->mainContainerView()->geometry(), QRect(270, 0, 1180, 820));
    }

    // The right panel rests just past the window's right edge at 1180 and opens to 1180 - 270 =
    // 910. Only the right menu is given the log, so entries from the other two screens cannot mix
    // into the expected list.
    void theRightPanelMirrorsTheLeftOne()
    {
        auto* right = new ColourScreen(QStringLiteral("Right"), Qt::darkGreen, &log);
        auto* both = SlideMenuController::initWithLeftAndRightMenus<RecordingContainer>(
            new ColourScreen(QStringLiteral("Main2"), Qt::white), new ColourScreen(QStringLiteral("Left2"), Qt::blue),
            right);
        both->log = &log;
        both->setDelegate(delegate);
        window->setRootViewController(both);
        flushEvents(); // the window lays its new root out
        log.clear();
        QCOMPARE(both->rightPanelFrame(), QRectF(1180, 0, 270, 820));
        QVERIFY(both->isRightFullyHidden());
        both->toggleRight();
        QCOMPARE(both->rightPanelFrame().x(), 910.0);
        QVERIFY(both->isRightFullyOpen());
        QCOMPARE(both->opacityView()->layerOpacity(), 0.5);
        both->toggleRight();
        QVERIFY(both->isRightFullyHidden());
        QCOMPARE(log, (QStringList{"rightWillOpen", "Right willAppear", "Right didAppear", "rightDidOpen",
                                   "report rightTapOpen", "rightWillClose", "Right willDisappear",
                                   "Right didDisappear", "rightDidClose", "report rightTapClose"}));
    }

    // A null menu means that no left side is set up: the commands return without notifying anyone,
    // and no gesture recognizer is attached to the container. toggleRight() is included because
    // this container has no right menu either.
    void withoutASideScreenItsCommandsDoNothing()
    {
        auto* lone = SlideMenuController::initWithLeftMenu<RecordingContainer>(
            new ColourScreen(QStringLiteral("Lone"), Qt::white), nullptr);
        lone->log = &log;
        lone->setDelegate(delegate);
        window->setRootViewController(lone);
        flushEvents();
        log.clear();
        lone->openLeft();
        lone->toggleRight();
        lone->closeLeft();
        QVERIFY(log.isEmpty());
        QVERIFY(!lone->isLeftFullyOpen());
        QVERIFY(!lone->isRightFullyOpen());
        QVERIFY(!lone->leftPanGesture());
        QVERIFY(GestureRecognizer::recognizersOf(lone).isEmpty());
    }

    void rotationIsTheMainScreensToDecide_data()
    {
        // Minus one and an invalid QVariant stand for "not there", so that the cases of a missing
        // screen and a missing declaration fit in the same typed columns as real answers.
        QTest::addColumn<int>("declared");        // the main screen's orientations; -1: no main screen
        QTest::addColumn<QVariant>("autorotates"); // the main screen's answer; invalid: not declared
        QTest::addColumn<bool>("inNavigation");
        QTest::addColumn<int>("supported");
        QTest::addColumn<bool>("turns");
        const int all = int(Orientation::kAll);
        const int landscape = int(InterfaceOrientation::LandscapeRight);
        QTest::newRow("no main screen: all, no turning") << -1 << QVariant() << false << all << false;
        QTest::newRow("a plain screen: all, turning") << all << QVariant() << false << all << true;
        QTest::newRow("a screen that stays put") << landscape << QVariant(false) << false << landscape << false;
        QTest::newRow("a screen in its navigation controller") << landscape << QVariant() << true << landscape << true;
    }
    void rotationIsTheMainScreensToDecide()
    {
        QFETCH(int, declared);
        QFETCH(QVariant, autorotates);
        QFETCH(bool, inNavigation);
        QFETCH(int, supported);
        QFETCH(bool, turns);
        ViewController* screen = nullptr;
        if (declared >= 0) {
            screen = new ColourScreen(QStringLiteral("Rotating"), Qt::white);
            screen->setProperty("supportedInterfaceOrientations", declared);
            if (autorotates.isValid())
                screen->setProperty("shouldAutorotate", autorotates);
            // The declared properties stay on the inner screen, so this row passes only if the
            // navigation controller hands on the answer of the screen it shows.
            if (inNavigation)
                screen = new NavigationController(screen);
        }
        // This container is never put in a window, so the test owns it through the unique_ptr. A
        // null main screen is a valid argument here.
        std::unique_ptr<SlideMenuController> lone(SlideMenuController::initWithLeftMenu(screen, nullptr));
        QCOMPARE(lone->supportedInterfaceOrientations().toInt(), supported);
        QCOMPARE(lone->shouldAutorotate(), turns);
        QCOMPARE(Orientation::supportedByScreen(lone.get()), InterfaceOrientations::fromInt(supported));
    }

    // The container still has the delegate set when it is deleted, so it must notice the loss by
    // itself. The menu's entries and the tap report remain in the log because they are not written
    // by the delegate.
    void aDelegateThatHasGoneIsSkipped()
    {
        delete delegate;
        delegate = nullptr;
        container->openLeft();
        container->closeLeft();
        QCOMPARE(log, (QStringList{"Menu willAppear", "Menu didAppear", "report leftTapOpen", "Menu willDisappear",
                                   "Menu didDisappear"}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it; without that the meta-object code would be missing at link time.
BREVAN_TEST(SlideMenuControllerTests)
#include "SlideMenuControllerTests.moc"
