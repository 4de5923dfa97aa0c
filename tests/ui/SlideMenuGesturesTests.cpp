/*
 * Drives a slide-out menu container with hand-timed touches and mouse events, then checks where
 * its panels end up, how long the animation takes and which calls were reported in what order. A
 * fresh container is built in a window before each test. The container, its delegate and both its
 * screens append to one shared log, which is cleared once the window is up, so order across
 * objects can be compared. Many tests feed the left pan recognizer directly through one drag
 * helper, while the last goes through real mouse events. Results are read right after the last
 * event, with no waiting in between.
 */
#include "GuiTestHelpers.h"
#include "SlideMenuTestSupport.h"
#include "TestRegistry.h"

#include "platform/Window.h"
#include "ui/SlideLayerView.h"
#include "ui/SlideMenuOptions.h"

#include <QPushButton>
#include <QTest>

using namespace slide_fixture;
using namespace testing_support;

class SlideMenuGesturesTests : public QObject
{
    Q_OBJECT

    QStringList log;
    // Has no parent, so cleanup() deletes it by hand.
    RecordingDelegate* delegate = nullptr;
    // Belongs to the window it is the root of, so nothing here deletes it. A test that puts in
    // another root must point this at the new one, because drag() works on it.
    RecordingContainer* container = nullptr;
    std::unique_ptr<Window> window;

    // A drag of the left pan recognizer from `fromX` to `toX`, released at `velocity` points per
    // second: the last 50 ms of samples carry the velocity, older ones fall out of its window.
    void drag(double fromX, double toX, double velocity, bool release = true)
    {
        PanGestureRecognizer* pan = container->leftPanGesture();
        QVERIFY(pan);
        pan->touchBegan(QPointF(fromX, 400), 0);
        // These 12 points towards the target get the pan recognized. The two moves after it set
        // the speed: drag(5, 25, 1000) is at -25 after 1000 ms and at 25 after 1050 ms, which is
        // 50 points in 0.05 s.
        pan->touchMoved(QPointF(fromX + (toX > fromX ? 12 : -12), 400), 10);
        pan->touchMoved(QPointF(toX - velocity * 0.05, 400), 1000);
        pan->touchMoved(QPointF(toX, 400), 1050);
        // The release repeats the place and time of the last move, since a later one would count
        // as a pause and lower the velocity.
        if (release)
            pan->touchEnded(QPointF(toX, 400), 1050);
    }

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void init()
    {
        // The options and the pan records are static and outlive a container, so without these
        // resets a test that changed an option or stopped in mid-drag would pass its state to the
        // next.
        SlideMenuOptions::restoreDefaults();
        SlideMenuController::leftPanRecord = {};
        SlideMenuController::rightPanRecord = {};
        log.clear();
        delegate = new RecordingDelegate(&log);
        container = SlideMenuController::initWithLeftMenu<RecordingContainer>(
            new ColourScreen(QStringLiteral("Main"), Qt::white, &log),
            new ColourScreen(QStringLiteral("Menu"), Qt::darkBlue, &log));
        container->log = &log;
        container->setDelegate(delegate);
        window = showInWindow(container);
        // Drops the appearance calls made while the window came up, leaving the log to what the
        // test itself causes.
        log.clear();
    }

    void cleanup()
    {
        // The window goes before the delegate, so whatever is reported while it is torn down still
        // finds a live object.
        window.reset();
        delete delegate;
        flushEvents();
        SlideMenuOptions::restoreDefaults();
    }

    void panRecognizersTakeTouchesOnlyFromTheEdgeOfAClosedMenu_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("received");
        QTest::newRow("10 points from the edge") << false << 10.0 << true;
        QTest::newRow("on the edge") << false << 0.0 << true;
        // The far end does not belong to the strip: a touch at exactly 16 is already refused.
        QTest::newRow("16 points: just outside the strip") << false << 16.0 << false;
        QTest::newRow("20 points from the edge") << false << 20.0 << false;
        QTest::newRow("anywhere once fully open") << true << 700.0 << true;
    }
    void panRecognizersTakeTouchesOnlyFromTheEdgeOfAClosedMenu()
    {
        QFETCH(bool, open);
        QFETCH(double, x);
        QFETCH(bool, received);
        if (open)
            container->openLeft();
        QCOMPARE(container->gestureRecognizerShouldReceiveTouch(container->leftPanGesture(), QPointF(x, 300)),
                 received);
    }

    void edgeOptionsWidenOrSwitchOffThePull()
    {
        PanGestureRecognizer* pan = container->leftPanGesture();
        // With no width set there is no strip, and a closed menu takes the pan from anywhere.
        SlideMenuOptions::leftEdgeStripWidth.reset();
        QVERIFY(container->gestureRecognizerShouldReceiveTouch(pan, QPointF(700, 300)));
        SlideMenuOptions::leftEdgePanEnabled = false;
        QVERIFY(!container->gestureRecognizerShouldReceiveTouch(pan, QPointF(5, 300)));
        // The switch concerns pulling the menu out; an open one must still take pans, or it could
        // not be dragged shut.
        container->openLeft();
        QVERIFY(container->gestureRecognizerShouldReceiveTouch(pan, QPointF(5, 300)));
    }

    void tapsAreTakenOnlyBesideAFullyOpenPanel()
    {
        TapGestureRecognizer* tap = container->leftTapGesture();
        QVERIFY(!container->gestureRecognizerShouldReceiveTouch(tap, QPointF(700, 300)));
        container->openLeft();
        QVERIFY(container->gestureRecognizerShouldReceiveTouch(tap, QPointF(700, 300)));
        // The open panel is 270 points wide and covers x from 0 up to 270, so 269 is still on the
        // panel and 270 is the first point beside it.
        QVERIFY(container->gestureRecognizerShouldReceiveTouch(tap, QPointF(270, 300)));
        QVERIFY(!container->gestureRecognizerShouldReceiveTouch(tap, QPointF(269, 300)));
        QVERIFY(container->gestureRecognizerShouldRecognizeSimultaneously(tap, container->leftPanGesture()));
    }

    void releasingADragOpensOrClosesBySpeedAndPosition_data()
    {
        QTest::addColumn<double>("panelX"); // where the panel is at the release
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<double>("seconds");
        // Below 1000 points per second the position alone decides, whatever the direction: the
        // panel rests at -270, so -226 is 44 points out and closes, while -225 is 45 out and
        // opens.
        QTest::newRow("slow, 44 points out: closes") << -226.0 << 0.0 << false << 0.2;
        QTest::newRow("slow, 45 points out: opens") << -225.0 << 0.0 << true << 0.2;
        QTest::newRow("slow backwards, far out: opens") << -50.0 << -999.0 << true << 0.2;
        // From 1000 on, in either direction, the speed decides, even for a panel just 20 points
        // out. An opening flick lasts the distance left divided by the speed, 250 / 1000 = 0.25 s
        // here; both closing flicks are expected to last 0.1 s.
        QTest::newRow("exactly 1000: opens") << -250.0 << 1000.0 << true << 0.25;
        QTest::newRow("exactly -1000: closes") << -100.0 << -1000.0 << false << 0.1;
        QTest::newRow("flick at 1500 from -200") << -200.0 << 1500.0 << true << 200.0 / 1500.0;
        QTest::newRow("flick closing") << -30.0 << -1500.0 << false << 0.1;
    }
    void releasingADragOpensOrClosesBySpeedAndPosition()
    {
        QFETCH(double, panelX);
        QFETCH(double, velocity);
        QFETCH(bool, opens);
        QFETCH(double, seconds);
        Durations durations;
        // The pan's translation is added to the resting place -270, so a finger travelling 270 +
        // panelX leaves the panel at panelX. For -226 it goes from 5 to 49.
        drag(5, 5 + 270 + panelX, velocity);
        QCOMPARE(container->isLeftFullyOpen(), opens);
        QCOMPARE(container->isLeftFullyHidden(), !opens);
        QCOMPARE(durations.seen.size(), 1);
        QVERIFY2(qAbs(durations.seen.first() - seconds) < 1e-9, qPrintable(QString::number(durations.seen.first())));
        // The opening is announced when the pan begins, so this comes first even if the release
        // closes the menu again.
        QCOMPARE(log.first(), QStringLiteral("leftWillOpen"));
        QCOMPARE(log.last(), opens ? QStringLiteral("report leftFlickOpen") : QStringLiteral("report leftFlickClose"));
        QVERIFY(log.contains(opens ? QStringLiteral("leftDidOpen") : QStringLiteral("leftDidClose")));
        QCOMPARE(SlideMenuController::leftPanRecord.lastRecognizerState, GestureRecognizer::State::Ended);
    }

    void theVelocityComesFromTheLastTenthOfASecond()
    {
        PanGestureRecognizer pan;
        pan.touchBegan(QPointF(0, 0), 0);
        pan.touchMoved(QPointF(15, 0), 10);
        pan.touchMoved(QPointF(515, 0), 500);  // slow start, out of the window at the end
        pan.touchMoved(QPointF(545, 0), 550);
        pan.touchMoved(QPointF(575, 0), 600);
        // From 500 to 600 ms the finger covers 60 points in 0.1 s, hence 600. Averaged over the
        // whole gesture it would be about 958.
        QCOMPARE(pan.velocityInView(), QPointF(600, 0));
        QCOMPARE(pan.translationInView(), QPointF(575, 0));
        pan.touchEnded(QPointF(575, 0), 700); // a pause before lifting slows it
        QCOMPARE(pan.velocityInView(), QPointF(0, 0));
    }

    void draggingFollowsTheFingerWithinThePanelsRange()
    {
        drag(5, 140, 0, false);
        // The finger went 135 points, half the panel's width.
        QCOMPARE(container->leftPanelFrame().x(), -135.0);
        QCOMPARE(container->opacityView()->layerOpacity(), 0.25); // half out, half the dimming
        QVERIFY(container->mainContainerTransform().isIdentity());
        QCOMPARE(log, (QStringList{"leftWillOpen", "Menu willAppear"}));
        PanGestureRecognizer* pan = container->leftPanGesture();
        pan->touchMoved(QPointF(900, 400), 1100);
        // The finger is 895 points from its start here and 405 points to the other side below, yet
        // the panel stops at its two ends.
        QCOMPARE(container->leftPanelFrame().x(), 0.0);
        pan->touchMoved(QPointF(-400, 400), 1200);
        QCOMPARE(container->leftPanelFrame().x(), -270.0);
        QCOMPARE(container->opacityView()->layerOpacity(), 0.0);
    }

    void aPanFromTheOpenMenuReleasedOpenStaysOpen()
    {
        container->openLeft();
        log.clear();
        // Moves the panel to -40, well within the range that opens on a slow release. The pan
        // announces a closing as it begins, so the release has to announce the appearance anew.
        drag(600, 560, 0);
        QCOMPARE(log, (QStringList{"leftWillClose", "Menu willDisappear", "Menu willAppear", "Menu didAppear",
                                   "leftDidOpen", "report leftFlickOpen"}));
        QVERIFY(container->isLeftFullyOpen());
    }

    void aPanWithoutAMoveBetweenBeganAndEndedIsRememberedAsBegan()
    {
        PanGestureRecognizer* pan = container->leftPanGesture();
        pan->touchBegan(QPointF(5, 400), 0);
        // This move gets the pan recognized, which uses up its began; the release follows with no
        // further move to report.
        pan->touchMoved(QPointF(20, 400), 10);
        pan->touchEnded(QPointF(20, 400), 20);
        QCOMPARE(SlideMenuController::leftPanRecord.lastRecognizerState, GestureRecognizer::State::Began);
        QVERIFY(container->isLeftFullyHidden());
        log.clear();

        // The next pan's began is ignored; its moves start from the earlier frame.
        drag(5, 205, 0);
        QVERIFY(!log.contains(QStringLiteral("leftWillOpen")));
        // The 200 points count from the closed place, -270, so the panel is at -70 at the release
        // and opens.
        QVERIFY(container->isLeftFullyOpen());
        QCOMPARE(log.last(), QStringLiteral("report leftFlickOpen"));
        QCOMPARE(SlideMenuController::leftPanRecord.lastRecognizerState, GestureRecognizer::State::Ended);
    }

    void whilePanningIsNotAllowedPansDoNothingButTapsWork()
    {
        container->panning = false;
        drag(5, 300, 2000);
        QVERIFY(container->isLeftFullyHidden());
        QVERIFY(log.isEmpty());
        // A record left at Began would make the next pan's began be ignored.
        QCOMPARE(SlideMenuController::leftPanRecord.lastRecognizerState, GestureRecognizer::State::Ended);

        container->openLeft();
        log.clear();
        TapGestureRecognizer* tap = container->leftTapGesture();
        tap->touchBegan(QPointF(700, 300), 0);
        // Two points of drift in 80 ms still make a tap.
        QVERIFY(tap->touchEnded(QPointF(702, 300), 80));
        QVERIFY(container->isLeftFullyHidden());
        QCOMPARE(log.last(), QStringLiteral("report leftTapClose"));
    }

    void aPanOfOneSideIsIgnoredWhileTheOtherPanelIsOpen()
    {
        // These screens get no log and the container no delegate, so from here on the log receives
        // nothing but the container's own reports.
        auto* both = SlideMenuController::initWithLeftAndRightMenus<RecordingContainer>(
            new ColourScreen(QStringLiteral("Main2"), Qt::white), new ColourScreen(QStringLiteral("Left2"), Qt::blue),
            new ColourScreen(QStringLiteral("Right2"), Qt::green));
        both->log = &log;
        window->setRootViewController(both);
        flushEvents(); // the window lays its new root out
        // Needed for drag(), which would otherwise use the container that was just replaced.
        container = both;
        both->openRight();
        log.clear();
        drag(5, 200, 0);
        QVERIFY(both->isLeftFullyHidden());
        QVERIFY(log.isEmpty());

        both->closeRight();
        both->openLeft();
        log.clear();
        PanGestureRecognizer* right = both->rightPanGesture();
        right->touchBegan(QPointF(1175, 400), 0);
        right->touchMoved(QPointF(1100, 400), 10);
        right->touchMoved(QPointF(900, 400), 20);
        right->touchEnded(QPointF(900, 400), 30);
        QVERIFY(both->isRightFullyHidden());
        QVERIFY(log.isEmpty());

        // And with the left one closed, the right pan works as the mirror of the left.
        both->closeLeft();
        log.clear();
        right->touchBegan(QPointF(1175, 400), 0);
        right->touchMoved(QPointF(1160, 400), 10);
        right->touchMoved(QPointF(1000, 400), 1000);
        right->touchMoved(QPointF(1000, 400), 1050);
        // The window is 1180 points wide, so the pan started 5 points from the right edge and has
        // gone 175 points inwards.
        QCOMPARE(both->rightPanelFrame().x(), 1180.0 - 175.0);
        right->touchEnded(QPointF(1000, 400), 1050);
        QVERIFY(both->isRightFullyOpen());
        QCOMPARE(log.last(), QStringLiteral("report rightFlickOpen"));
    }

    void theMouseDrivesTheMenuLikeAFinger()
    {
        auto* button = new QPushButton(QStringLiteral("Press me"), container->mainViewController());
        button->setGeometry(0, 300, 200, 60);
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        Pointer finger(window.get());

        // From 20 points in, a drag is the button's, not the menu's.
        finger.press({20, 320}, 100);
        finger.move({200, 320}, 150);
        // The button spans x from 0 to 199, so letting go at 200 is outside it and adds no click.
        finger.release({200, 320}, 200);
        QVERIFY(container->isLeftFullyHidden());

        // From the edge it pulls the menu out, and the button under the finger does not click.
        finger.press({6, 320}, 1000);
        finger.move({30, 320}, 1010);
        finger.move({150, 320}, 1100);
        finger.move({250, 320}, 1150);
        // The finger covered 100 points in the last 50 ms, so this is a flick at 2000 points per
        // second.
        finger.release({250, 320}, 1150);
        QVERIFY(container->isLeftFullyOpen());
        QCOMPARE(clicks, 0);
        // The button must not stay pressed after the menu has taken the drag over.
        QVERIFY(!button->isDown());
        QCOMPARE(log.last(), QStringLiteral("report leftFlickOpen"));

        // A tap on the dimmed main screen closes it.
        finger.press({800, 500}, 2000);
        finger.release({801, 500}, 2050);
        QVERIFY(container->isLeftFullyHidden());
        QCOMPARE(log.last(), QStringLiteral("report leftTapClose"));

        // A plain click on the main screen is the main screen's again.
        finger.press({50, 320}, 3000);
        finger.release({50, 320}, 3050);
        QCOMPARE(clicks, 1);
    }
};

// A class with Q_OBJECT defined in a .cpp needs its .moc included, and after the class itself.
BREVAN_TEST(SlideMenuGesturesTests)
#include "SlideMenuGesturesTests.moc"
