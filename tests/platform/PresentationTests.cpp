/*
 * Presents screens on one another in a window and checks what each is told, how they are linked
 * and when they are deleted. The recording screens write their calls into one shared log as they
 * come, and a test clears it once its starting state is up, so that a comparison covers the next
 * step alone. A dismissed or refused screen is deleted without the test's doing, so a QPointer
 * watches it and is read after flushEvents(). Animations are a process-wide switch, which the one
 * test that turns it on turns off again at its end.
 */
#include "GuiTestHelpers.h"
#include "RecordingScreen.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/ModalOverlay.h"
#include "platform/Window.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

class PresentationTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFullScreenPresentationHidesTheScreensBeneathUntilDismissed()
    {
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto* navigation = new NavigationController(a);
        auto window = showInWindow(navigation);
        log.clear();

        auto* p = new RecordingScreen(QStringLiteral("P"), &log);
        bool presented = false;
        // Animation is asked for, yet the completion has run by the time present() returns: this
        // is how it goes while animations are not switched on for the process.
        a->present(p, true, [&presented] { presented = true; });
        QVERIFY(presented);
        QCOMPARE(log, (QStringList{"P didLoad", "A willDisappear", "P willAppear", "A didDisappear", "P didAppear"}));
        QCOMPARE(a->presentedViewController(), p);
        // The link is kept on A, which did the presenting, and not on the navigation around it;
        // visibleViewController() must still find P from the navigation.
        QCOMPARE(navigation->presentedViewController(), nullptr);
        QCOMPARE(navigation->visibleViewController(), p);
        QCOMPARE(p->presentingViewController(), a);
        QVERIFY(p->isVisible());
        QCOMPARE(p->geometry(), window->rect()); // full screen

        log.clear();
        QPointer<ViewController> guard(p);
        bool dismissed = false;
        p->dismiss(true, [&dismissed] { dismissed = true; });
        QVERIFY(dismissed);
        QCOMPARE(log, (QStringList{"P willDisappear", "A willAppear", "P didDisappear", "A didAppear"}));
        QCOMPARE(a->presentedViewController(), nullptr);
        flushEvents();
        QVERIFY(guard.isNull());
    }

    void aFormSheetFloatsOverScreensThatStay()
    {
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto window = showInWindow(a);
        log.clear();

        auto* sheet = new RecordingScreen(QStringLiteral("Sheet"), &log);
        sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
        sheet->setPreferredContentSize(QSize(500, 400));
        a->present(sheet, false);
        // A is told nothing, since it stays in view around the sheet, unlike under a full-screen
        // presentation.
        QCOMPARE(log, (QStringList{"Sheet didLoad", "Sheet willAppear", "Sheet didAppear"}));
        QCOMPARE(sheet->size(), QSize(500, 400));
        QCOMPARE(sheet->geometry().center(), window->rect().center());

        log.clear();
        a->dismiss(false); // the presenter dismisses what it presents
        QCOMPARE(log, (QStringList{"Sheet willDisappear", "Sheet didDisappear"}));
    }

    void aScreenInsideAPresentedNavigationDismissesItsNavigation()
    {
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto window = showInWindow(a);
        auto* picker = new RecordingScreen(QStringLiteral("Picker"), &log);
        auto* navigation = new NavigationController(picker);
        a->present(navigation, false);
        // The picker was not presented itself; its navigation was. Both this lookup and dismiss()
        // have to climb from the picker to the navigation, so that the whole navigation goes and
        // not the picker alone.
        QCOMPARE(picker->presentingViewController(), a);
        QCOMPARE(picker->navigationController(), navigation);

        QPointer<ViewController> guard(navigation);
        picker->dismiss(false);
        QCOMPARE(a->presentedViewController(), nullptr);
        flushEvents();
        QVERIFY(guard.isNull());
    }

    void presentingTwiceKeepsTheFirstAndDropsTheSecond()
    {
        auto* a = new ViewController;
        auto window = showInWindow(a);
        auto* first = new ViewController;
        a->present(first, false);
        QPointer<ViewController> second(new ViewController);
        // Has to come before the call that warns. The test also fails if the warning does not
        // come, so the message is part of what is checked.
        QTest::ignoreMessage(QtWarningMsg,
                             "ViewController: cannot present ViewController on ViewController, which already presents ViewController");
        // present() takes the screen over even when it turns it down: the second one is deleted
        // once events have run, so a caller must not go on using it.
        a->present(second, false);
        QCOMPARE(a->presentedViewController(), first);
        flushEvents();
        QVERIFY(second.isNull());
    }

    void aTapBesideAPopoverClosesIt()
    {
        auto* a = new ViewController;
        auto* anchor = new QPushButton(QStringLiteral("Sort"), a);
        anchor->setGeometry(100, 100, 120, 44);
        auto window = showInWindow(a);
        auto* popover = new ViewController;
        popover->setModalPresentationStyle(ViewController::ModalPresentationStyle::Popover);
        popover->setPreferredContentSize(QSize(200, 200));
        popover->setPopoverSource(anchor);
        a->present(popover, false);
        QCOMPARE(popover->geometry().top(), 100 + 44 + 8); // just below its source
        auto* overlay = qobject_cast<ModalOverlay*>(popover->parentWidget());
        QVERIFY(overlay);

        // The popover starts at 100 + 44 + 8 = 152 and is asked to be 200 high, so it ends near
        // 352. A click at y 700 is well below it and lands on the overlay.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(900, 700));
        QCOMPARE(a->presentedViewController(), nullptr);
    }

    // The completion runs although there is nothing to take down, so a caller may put its next
    // step there without first asking whether anything is presented.
    void dismissingFromTheRootWithNothingPresentedStillCompletes()
    {
        auto* a = new ViewController;
        auto window = showInWindow(a);
        bool done = false;
        a->dismiss(false, [&done] { done = true; });
        QVERIFY(done);
    }

    void anAnimatedPresentationCompletesAfterItsSlide()
    {
        ViewController::setAnimationsEnabled(true);
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto window = showInWindow(a);
        log.clear();
        auto* sheet = new RecordingScreen(QStringLiteral("Sheet"), &log);
        sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
        bool presented = false;
        a->present(sheet, true, [&presented] { presented = true; });
        // willAppear comes as the slide starts and didAppear only at its end, so the sheet's place
        // is compared further down, once the completion has run.
        QCOMPARE(log, (QStringList{"Sheet didLoad", "Sheet willAppear"}));
        QVERIFY(!presented);
        QTRY_VERIFY(presented);
        QCOMPARE(log.last(), QStringLiteral("Sheet didAppear"));
        QCOMPARE(sheet->geometry().center(), window->rect().center());

        bool dismissed = false;
        sheet->dismiss(true, [&dismissed] { dismissed = true; });
        QVERIFY(!dismissed);
        QTRY_VERIFY(dismissed);
        QCOMPARE(log.last(), QStringLiteral("Sheet didDisappear"));
        ViewController::setAnimationsEnabled(false);
    }

    // A screen taken off its navigation while it presents one full screen takes its
    // presentation down first: the screens beneath appear again, and a screen shown later in
    // their place is told it appears.
    void aScreenPoppedWhilePresentingGivesTheScreensBeneathBack()
    {
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto* navigation = new NavigationController(a);
        auto window = showInWindow(navigation);
        auto* b = new RecordingScreen(QStringLiteral("B"), &log);
        navigation->pushViewController(b, false);
        QPointer<RecordingScreen> p(new RecordingScreen(QStringLiteral("P"), &log));
        b->present(p, false);
        QVERIFY(!navigation->isOnScreen());

        log.clear();
        navigation->popViewController(false);
        flushEvents();
        QVERIFY(navigation->isOnScreen());
        QVERIFY(a->isOnScreen());
        QVERIFY2(log.contains(QStringLiteral("A willAppear")), qPrintable(log.join(QStringLiteral(", "))));
        // Either end is accepted: P may be deleted by now or merely taken off the screen. The
        // QPointer lets the first case be told without touching a deleted screen.
        QVERIFY(p.isNull() || !p->isOnScreen());

        log.clear();
        auto* c = new RecordingScreen(QStringLiteral("C"), &log);
        navigation->pushViewController(c, false);
        QVERIFY2(log.contains(QStringLiteral("C willAppear")), qPrintable(log.join(QStringLiteral(", "))));
    }

    void aDeletedPresenterTakesItsPresentedScreenAlong()
    {
        auto* a = new ViewController;
        auto window = showInWindow(a);
        auto* presenter = new ViewController;
        a->present(presenter, false);
        QPointer<ViewController> presented(new ViewController);
        presenter->present(presented, false);
        // The middle screen of the chain is deleted directly, without dismiss(). No events are run
        // before the checks: the screen above it must be gone, and A's link to it cleared, by the
        // time delete returns.
        delete presenter;
        QVERIFY(presented.isNull());
        QCOMPARE(a->presentedViewController(), nullptr);
    }
};

BREVAN_TEST(PresentationTests)
#include "PresentationTests.moc"
