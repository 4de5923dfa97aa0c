/*
 * Checks how a tab bar controller switches between its screens, shows their titles and badges,
 * lets a subclass refuse a tab and works inside a navigation controller. Recording screens write
 * their life-cycle calls to one list, so the order across screens can be compared as a whole. Each
 * test declares that list before the window, so it is destroyed after it.
 */
#include "GuiTestHelpers.h"
#include "RecordingScreen.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/TabBarController.h"
#include "platform/TabBarItem.h"
#include "platform/Window.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace testing_support;

namespace {
// Refuses the last tab, as a screen that checks something first would.
class GuardedTabs : public TabBarController
{
protected:
    // Compares by pointer, and last() needs at least one screen in the list.
    bool shouldSelectViewController(ViewController* screen) override { return screen != viewControllers().last(); }
};
}

class TabBarControllerTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void switchingTabsCallsTheOldTabOutAndTheNewOneIn()
    {
        QStringList log;
        auto* tabs = new TabBarController;
        auto* product = new RecordingScreen(QStringLiteral("Product"), &log);
        auto* features = new RecordingScreen(QStringLiteral("Features"), &log);
        tabs->setViewControllers({product, features});
        auto window = showInWindow(tabs);
        QCOMPARE(tabs->selectedIndex(), 0);
        // Only the selected screen has loaded; Features has no entry until its tab is chosen.
        QCOMPARE(log, (QStringList{"Product didLoad", "Product willAppear", "Product didAppear"}));
        QCOMPARE(product->tabBarController(), tabs);

        // Emptied so that the next comparisons see only what the clicks cause.
        log.clear();
        QVERIFY(clickButton(tabs, QStringLiteral("tabBarButton"))); // the first: nothing changes
        QVERIFY(log.isEmpty());
        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(tabs->selectedViewController(), features);
        // The new screen loads before anything else happens, then both are told what is coming,
        // and only after that what is done, the old screen first each time.
        QCOMPARE(log, (QStringList{"Features didLoad", "Product willDisappear", "Features willAppear",
                                   "Product didDisappear", "Features didAppear"}));
        QVERIFY(tabs->tabButton(1)->isChecked());
    }

    void tabsShowTheirScreensTitlesAndBadges()
    {
        QStringList log;
        auto* tabs = new TabBarController;
        auto* a = new RecordingScreen(QStringLiteral("Glasses"), &log);
        auto* b = new RecordingScreen(QStringLiteral("Technical data"), &log);
        tabs->setViewControllers({a, b});
        auto window = showInWindow(tabs);
        // The button text is the title that RecordingScreen sets from its name.
        QCOMPARE(tabs->tabButton(1)->text(), QStringLiteral("Technical data"));
        b->tabBarItem()->setBadgeValue(QStringLiteral("3"));
        // The badge is set with the window already shown, so pending events are handled before its
        // widget is looked for.
        flushEvents();
        auto* badge = tabs->tabButton(1)->findChild<QWidget*>(QStringLiteral("tabBadge"));
        QVERIFY(badge);
    }

    void aSubclassMayRefuseATab()
    {
        QStringList log;
        auto* tabs = new GuardedTabs;
        tabs->setViewControllers({new RecordingScreen(QStringLiteral("A"), &log), new RecordingScreen(QStringLiteral("B"), &log)});
        auto window = showInWindow(tabs);
        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 0);
        // A checkable button checks itself when clicked, so a refusal has to undo that or the bar
        // would mark a tab that is not selected.
        QVERIFY(!tabs->tabButton(1)->isChecked());
        tabs->setSelectedIndex(1); // code is not refused
        QCOMPARE(tabs->selectedIndex(), 1);
    }

    void aTabBarInsideANavigationFindsBoth()
    {
        QStringList log;
        auto* tabs = new TabBarController;
        auto* tab = new RecordingScreen(QStringLiteral("Tab"), &log);
        tabs->setViewControllers({tab});
        auto* navigation = new NavigationController(tabs);
        auto window = showInWindow(navigation);
        // The tab sits two levels down: the search for a navigation controller has to go on past
        // the tab bar controller to what holds it.
        QCOMPARE(tab->navigationController(), navigation);
        QCOMPARE(tab->tabBarController(), tabs);
        // Two containers pass the calls on, yet the screen must get each one just once.
        QCOMPARE(log, (QStringList{"Tab didLoad", "Tab willAppear", "Tab didAppear"}));
    }
};

BREVAN_TEST(TabBarControllerTests)
#include "TabBarControllerTests.moc"
