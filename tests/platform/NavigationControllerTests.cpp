/*
 * Pushes, pops and replaces screens on a navigation stack and compares the order in which they are
 * told to load, appear and disappear. Each RecordingScreen writes its title and the call into a
 * log owned by the test; the log is cleared before the step of interest, so an expected list holds
 * that step alone. Other tests read the navigation bar, which follows the navigation item of the
 * top screen. Animations are a switch shared by all screens: apart from the slide test they are
 * expected to be off, so that even an animated push is complete when the call returns.
 */
#include "GuiTestHelpers.h"
#include "RecordingScreen.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SlidePictures.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace testing_support;

class NavigationControllerTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushCallsTheOldScreenOutThenTheNewOneIn()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        // Showing the window makes the root screen load and appear; the later logs start from a
        // screen that is already on display.
        QCOMPARE(log, (QStringList{"A didLoad", "A willAppear", "A didAppear"}));

        log.clear();
        navigation->pushViewController(new RecordingScreen(QStringLiteral("B"), &log), true);
        // The new screen loads before the old one hears anything, and both "will" calls come
        // before either "did" call. The whole list is there at once, although the push asks for an
        // animation, because animations are off.
        QCOMPARE(log, (QStringList{"B didLoad", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear"}));
        QCOMPARE(navigation->topViewController()->title(), QStringLiteral("B"));
    }

    void popCallsTheTopOutThenTheOneBelowInAndDeletesThePoppedLater()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        push(navigation, new RecordingScreen(QStringLiteral("B"), &log));
        log.clear();

        // The popped screen is still alive when it is returned, so its title can be read. The
        // event loop deletes it afterwards, and the guarded pointer then turns null; a caller
        // mustn't keep a plain pointer past that moment.
        QPointer<ViewController> popped = navigation->popViewController(true);
        QCOMPARE(popped->title(), QStringLiteral("B"));
        QCOMPARE(log, (QStringList{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
        QCOMPARE(navigation->viewControllers().size(), 1);
        flushEvents();
        QVERIFY(popped.isNull());
    }

    void aPopAtTheRootPopsNothing()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        // The root can't be popped: the call returns null and leaves the stack with its one
        // screen.
        QCOMPARE(navigation->popViewController(false), nullptr);
        QCOMPARE(navigation->viewControllers().size(), 1);
    }

    void aKeptScreenSurvivesItsPopAndAScreenShownAgainStays()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        auto* kept = new RecordingScreen(QStringLiteral("Kept"), &log);
        // Takes the screen out of the usual deletion after a pop. Whoever sets this has to delete
        // the screen, as the last line of this test does.
        kept->setKeptWhenRemoved(true);
        push(navigation, kept);
        pop(navigation);
        QPointer<ViewController> guardKept(kept);
        QVERIFY(!guardKept.isNull());

        auto* moved = new RecordingScreen(QStringLiteral("Moved"), &log);
        push(navigation, moved);
        QPointer<ViewController> guardMoved(moved);
        // The pop marks the screen for deletion by the event loop, and the push puts it back
        // before that loop runs. The deletion must not go through then, or flushEvents() would
        // destroy the screen now on top of the stack.
        navigation->popViewController(false);
        navigation->pushViewController(moved, false); // again, before the event loop ran
        flushEvents();
        QVERIFY(!guardMoved.isNull());
        QCOMPARE(navigation->topViewController(), moved);
        delete kept;
    }

    void theBackButtonNamesThePreviousScreenAndPops()
    {
        QStringList log;
        auto* root = new RecordingScreen(QStringLiteral("Customers"), &log);
        auto* navigation = new NavigationController(root);
        auto window = showInWindow(navigation);
        // The pointer is used through the push and the pop: the bar shows and hides this button
        // and doesn't make a new one for each screen.
        QToolButton* back = navigation->navigationBar()->backButton();
        QVERIFY(!back->isVisible()); // none at the root

        push(navigation, new RecordingScreen(QStringLiteral("Detail"), &log));
        QVERIFY(back->isVisible());
        // The text is the title of the screen below, where a tap leads, while the bar's title is
        // that of the screen on top.
        QCOMPARE(back->text(), QStringLiteral("Customers"));
        QCOMPARE(navigation->navigationBar()->titleText(), QStringLiteral("Detail"));

        QVERIFY(clickButton(navigation, QStringLiteral("backButton")));
        QCOMPARE(navigation->topViewController(), root);
        QVERIFY(!back->isVisible());
    }

    void backButtonReadsBackWithoutATitleAndHidesOnRequest()
    {
        QStringList log;
        // A plain screen without a title, so the button has no name to show and falls back to its
        // own word.
        auto* root = new ViewController;
        auto* navigation = new NavigationController(root);
        auto window = showInWindow(navigation);
        auto* second = new RecordingScreen(QStringLiteral("Second"), &log);
        push(navigation, second);
        QCOMPARE(navigation->navigationBar()->backButton()->text(), QStringLiteral("Back"));

        // Changed while the screen is on display: the bar follows its navigation item at once,
        // without another push.
        second->navigationItem()->setHidesBackButton(true);
        QVERIFY(!navigation->navigationBar()->backButton()->isVisible());
        // Allowed again first, so that the check after the next line can only be met by the left
        // item taking the button's place.
        second->navigationItem()->setHidesBackButton(false);
        second->navigationItem()->setLeftBarButtonItem(new BarButtonItem(QStringLiteral("Cancel")));
        QVERIFY(!navigation->navigationBar()->backButton()->isVisible()); // replaced by the left item
    }

    // The bar's own texts follow the device language, as the platform's system buttons do.
    void systemButtonsAndTheBackButtonSpeakTheDeviceLanguage()
    {
        // Set before the items and the bar are made, so their texts are chosen in this language.
        Localization::setLanguage(QStringLiteral("it"));
        // The language is shared by the whole program, and a failed check returns from the
        // function at once. The guard puts English back in that case too; the tests that expect
        // "Back" and "Save" depend on it.
        auto restore = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        QStringList log;
        auto* root = new ViewController;
        auto* navigation = new NavigationController(root);
        auto window = showInWindow(navigation);
        auto* second = new RecordingScreen(QStringLiteral("Second"), &log);
        auto* save = new BarButtonItem(BarButtonItem::SystemItem::Save);
        save->setObjectName(QStringLiteral("btSave"));
        auto* done = new BarButtonItem(BarButtonItem::SystemItem::Done);
        // The tool button in the bar carries the object name of its item, which is how the tests
        // find it.
        done->setObjectName(QStringLiteral("btDone"));
        second->navigationItem()->setRightBarButtonItems({save, done});
        push(navigation, second);

        QCOMPARE(navigation->navigationBar()->backButton()->text(), QStringLiteral("Indietro"));
        auto* saveButton = findWidget<QToolButton>(navigation->navigationBar(), QStringLiteral("btSave"));
        auto* doneButton = findWidget<QToolButton>(navigation->navigationBar(), QStringLiteral("btDone"));
        QVERIFY(saveButton && doneButton);
        QCOMPARE(saveButton->text(), QStringLiteral("Salva"));
        QCOMPARE(doneButton->text(), QStringLiteral("Fine"));
    }

    void aBarButtonShowsItsTitleAndRunsItsCallback()
    {
        QStringList log;
        auto* screen = new RecordingScreen(QStringLiteral("Cart"), &log);
        int taps = 0;
        auto* save = new BarButtonItem(BarButtonItem::SystemItem::Save, [&taps] { ++taps; });
        save->setObjectName(QStringLiteral("btSave"));
        screen->navigationItem()->setRightBarButtonItem(save);
        auto* navigation = new NavigationController(screen);
        auto window = showInWindow(navigation);

        auto* button = findWidget<QToolButton>(navigation->navigationBar(), QStringLiteral("btSave"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Save"));
        QVERIFY(clickButton(navigation, QStringLiteral("btSave")));
        QCOMPARE(taps, 1);

        save->setEnabled(false);
        // Looked up again, because the bar may have replaced the button when its item changed.
        button = findWidget<QToolButton>(navigation->navigationBar(), QStringLiteral("btSave"));
        QVERIFY(button && !button->isEnabled());
        // A direct call on the item obeys the disabled state as a tap would, so the count stays at
        // 1.
        save->trigger();
        QCOMPARE(taps, 1);
    }

    void popToViewControllerPopsTheScreensAboveIt()
    {
        QStringList log;
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto* navigation = new NavigationController(a);
        auto window = showInWindow(navigation);
        auto* b = new RecordingScreen(QStringLiteral("B"), &log);
        push(navigation, b);
        push(navigation, new RecordingScreen(QStringLiteral("C"), &log));
        push(navigation, new RecordingScreen(QStringLiteral("D"), &log));
        log.clear();

        const QList<ViewController*> popped = navigation->popToViewController(b, false);
        QCOMPARE(popped.size(), 2);
        // The stack was A, B, C, D. The two popped screens, C and D, come back from the bottom up,
        // so the last one is the former top.
        QCOMPARE(popped.last()->title(), QStringLiteral("D"));
        // Only the top and the new top see a transition; C was already off screen.
        QCOMPARE(log, (QStringList{"D willDisappear", "B willAppear", "D didDisappear", "B didAppear"}));

        // B and the root are left by now, so this pops B alone.
        navigation->popToRootViewController(false);
        QCOMPARE(navigation->viewControllers(), (QList<ViewController*>{a}));
    }

    void setViewControllersReplacesTheStack()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("Splash"), &log));
        auto window = showInWindow(navigation);
        auto* a = new RecordingScreen(QStringLiteral("A"), &log);
        auto* b = new RecordingScreen(QStringLiteral("B"), &log);
        log.clear();
        navigation->setViewControllers({a, b}, false);
        QCOMPARE(navigation->viewControllers(), (QList<ViewController*>{a, b}));
        // A gets no entry, not even didLoad: a screen placed below the top isn't loaded until it
        // has to be shown. B is loaded before the old top is told to leave.
        QCOMPARE(log, (QStringList{"B didLoad", "Splash willDisappear", "B willAppear",
                                   "Splash didDisappear", "B didAppear"}));
        QCOMPARE(b->navigationController(), navigation);
        QVERIFY(b->isVisible());
        QVERIFY(!a->isVisible());
    }

    void aStackOffScreenCallsNoAppearance()
    {
        QStringList log;
        // Never put in a window. Each screen loads as it becomes the top, but nothing appears or
        // disappears until the stack itself is on display.
        NavigationController navigation(new RecordingScreen(QStringLiteral("A"), &log));
        navigation.pushViewController(new RecordingScreen(QStringLiteral("B"), &log), false);
        QCOMPARE(log, (QStringList{"A didLoad", "B didLoad"}));
    }

    void anAnimatedPushFinishesAfterTheSlide()
    {
        // Switched on for this test alone and off again at its end, since the other tests count on
        // pushes that finish within the call.
        ViewController::setAnimationsEnabled(true);
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        log.clear();
        auto* b = new RecordingScreen(QStringLiteral("B"), &log);
        navigation->pushViewController(b, true);
        // Three of the five calls come within the push. The two "did" calls wait for the end of
        // the slide.
        QCOMPARE(log, (QStringList{"B didLoad", "A willDisappear", "B willAppear"}));
        // The slide moves pictures of the two screens over them; the screens stand where the
        // slide ends.
        const auto pictures = [navigation] {
            // Hidden layers are left out of the count: one whose slide is over may still be a
            // child of the controller.
            QList<SlidePictures*> shown = navigation->findChildren<SlidePictures*>();
            shown.removeIf([](const SlidePictures* layer) { return !layer->isVisible(); });
            return shown.size();
        };
        QCOMPARE(pictures(), 1);
        // The new screen already stands at its final place while the pictures move, so its
        // position is the same before and after the slide.
        QCOMPARE(b->pos(), QPoint(0, 0));
        QTRY_COMPARE(log.size(), 5);
        QCOMPARE(log.mid(3), (QStringList{"A didDisappear", "B didAppear"}));
        QCOMPARE(b->pos(), QPoint(0, 0));
        QCOMPARE(pictures(), 0);

        // A pop during a slide finishes the slide first.
        log.clear();
        navigation->pushViewController(new RecordingScreen(QStringLiteral("C"), &log), true);
        navigation->popViewController(true);
        // The push of C gives three calls: C loads, B will disappear, C will appear. The pop first
        // ends that slide with two "did" calls, which makes five, then adds its own two "will" and
        // two "did" calls, which makes nine. Without finishing the first slide, the calls of the
        // two transitions would mix.
        QTRY_COMPARE(log.size(), 9);
        QCOMPARE(navigation->topViewController(), b);
        ViewController::setAnimationsEnabled(false);
    }

    // A screen that goes is hidden at once and deleted by the event loop; a kept one leaves its
    // place at once, for whoever keeps it.
    void aScreenThatGoesIsDeletedAndAKeptOneLeaves()
    {
        QStringList log;
        auto* navigation = new NavigationController(new RecordingScreen(QStringLiteral("A"), &log));
        auto window = showInWindow(navigation);
        // Guarded, because the screen is looked at again after the event loop may have deleted it.
        const QPointer<ViewController> gone(new RecordingScreen(QStringLiteral("B"), &log));
        auto* kept = new RecordingScreen(QStringLiteral("C"), &log);
        kept->setKeptWhenRemoved(true);
        navigation->pushViewController(gone, false);
        navigation->pushViewController(kept, false);
        navigation->popToRootViewController(false);
        // Removed and hidden, yet still there until the events run.
        QVERIFY(gone && !gone->isVisible());
        QVERIFY(!kept->isVisible());
        // Without a parent the kept screen no longer goes with the window, so this test deletes it
        // itself.
        QCOMPARE(kept->parentWidget(), nullptr);
        flushEvents();
        QVERIFY(!gone);
        delete kept;
    }

    // A screen sets its bar items each time it appears: the same items again leave the bar's
    // buttons as they are.
    void theSameBarItemsAgainKeepTheBarsButtons()
    {
        QStringList log;
        auto* screen = new RecordingScreen(QStringLiteral("Cart"), &log);
        auto* navigation = new NavigationController(screen);
        auto window = showInWindow(navigation);
        auto* edit = new BarButtonItem(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editItem"));
        screen->navigationItem()->setRightBarButtonItem(edit);
        // Setting an item on a screen already on display builds its button within the call, so it
        // can be looked up without running events.
        const QPointer<QToolButton> button(navigation->navigationBar()->findChild<QToolButton*>(QStringLiteral("editItem")));
        QVERIFY(button);
        screen->navigationItem()->setRightBarButtonItem(edit);
        // Gives a deferred deletion the time to happen: had the bar rebuilt its buttons, the
        // guarded pointer would be null afterwards.
        flushEvents();
        QVERIFY(button);
        QVERIFY(button->isVisible());
    }

    void grabOfANavigationBar()
    {
        QStringList log;
        auto* root = new RecordingScreen(QStringLiteral("Customers"), &log);
        auto* navigation = new NavigationController(root);
        auto window = showInWindow(navigation);
        auto* detail = new RecordingScreen(QStringLiteral("Customer detail"), &log);
        detail->navigationItem()->setRightBarButtonItems(
            {new BarButtonItem(BarButtonItem::SystemItem::Save), new BarButtonItem(QStringLiteral("Print"))});
        auto* label = new QLabel(QStringLiteral("Mario Rossi"), detail);
        label->move(40, 40);
        // The screen has no layout to size the label, so it takes the size of its text here; the
        // area examined below is this label's.
        label->adjustSize();
        push(navigation, detail);
        // The bar's light grey above the screen, and the label written on the screen.
        const QImage picture = grabToImage(window.get(), QStringLiteral("navigation-controller"));
        // Sampled in the middle, 3 points below the top edge, where the bar's background is
        // expected and no title text. The comparison allows a small difference in colour.
        QVERIFY(isNear(colourIn(picture, window.get(), window.get(), QPoint(window->width() / 2, 3)), QColor(0xF9, 0xF9, 0xF9)));
        // An empty area would show a single colour. Smoothed letters bring in shades between text
        // and background, so more than two colours mean that the text was drawn.
        QVERIFY(colourCount(picture, areaIn(picture, window.get(), label)) > 2);
    }
};

BREVAN_TEST(NavigationControllerTests)
#include "NavigationControllerTests.moc"
