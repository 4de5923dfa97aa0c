// The menu slid open as staff open it (a tap on the menu button, animated) over the customer list
// with a search typed and over the work orders: beside the menu the screen stays as it was, only
// dimmed; what lies under the menu's width (a list's names, the typed text) is under the menu.
#include "StoreOnLoopback.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/Localization.h"
#include "ui/SlideMenuOptions.h"

#include <QLineEdit>
#include <QScreen>
#include <QListWidget>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace e2e_testing;

class MenuOverScreensTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
    }

    void cleanupTestCase()
    {
        PendingSalesJournal::setDirectory({});
        Localization::setLanguage(QStringLiteral("en"));
    }

    void theScreenBesideTheMenuIsTheScreenDimmed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("workOrders");
        for (const char* language : {"en", "it"}) {
            QTest::addRow("%s, the customers with a search typed", language) << language << false;
            QTest::addRow("%s, the work orders", language) << language << true;
        }
    }
    void theScreenBesideTheMenuIsTheScreenDimmed()
    {
        QFETCH(QString, language);
        QFETCH(bool, workOrders);
        Localization::setLanguage(language);
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        if (workOrders) {
            auto* list = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"),
                                                                         QStringLiteral("workOrdersViewController"));
            QVERIFY(list && SlideMenu::replaceMainScreen(app.mainNavigation()->topViewController(), list));
            QTRY_VERIFY_WITH_TIMEOUT(list->tableView->rowCount() > 0, 15000);
        } else {
            MasterViewController* customers = app.customerList();
            QVERIFY(customers);
            // A tap in the field begins the search as staff begin it: Cancel and the head-office
            // button come out beside where the menu will be.
            QVERIFY(testing_support::activateWindow(app.window()));
            QVERIFY(testing_support::tapAt(customers->searchBar, customers->searchBar->rect().center()));
            QTRY_VERIFY(customers->searchCancelButton()->isVisible() && customers->btSearchOnHQ->isVisible());
            QTest::keyClicks(customers->searchBar, QStringLiteral("Ferrandi"));
            QTRY_VERIFY_WITH_TIMEOUT(customers->tableView->count() > 0
                                         && customers->tableView->item(0)->text().contains(QStringLiteral("Ferrandi")),
                                     15000);
        }
        settle();
        QTest::qWait(100);
        const QImage before = testing_support::grabToImage(app.window(), QStringLiteral("menu-over-before"));

        ViewController::setAnimationsEnabled(true);
        const auto restore = qScopeGuard([] { ViewController::setAnimationsEnabled(false); });
        QToolButton* menuButton = nullptr;
        for (QToolButton* button : app.window()->findChildren<QToolButton*>(QStringLiteral("leftMenuButton")))
            menuButton = button->isVisible() ? button : menuButton;
        QVERIFY(menuButton);
        QVERIFY(testing_support::tapAt(menuButton, menuButton->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(app.container()->isLeftFullyOpen(), 10000);
        QTest::qWait(100);
        QString name = QString::fromLatin1(QTest::currentDataTag());
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        // What the window shows (its backing store), not the screens drawn again for a picture.
        const QImage open = app.window()->screen()->grabWindow(app.window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        open.save(QDir(testing_support::TestEnvironment::grabDirectory()).filePath(QStringLiteral("menu-over-") + name + QStringLiteral(".png")));
        // Beside the menu: each pixel is the screen's own under the dimming.
        const double dimming = SlideMenuOptions::dimmingOpacity;
        int differing = 0;
        QString first;
        for (int y = 0; y < open.height(); ++y) {
            for (int x = int(SlideMenuOptions::leftPanelWidth); x < open.width(); ++x) {
                const QColor under = before.pixelColor(x, y);
                const QColor expected(int(under.red() * (1 - dimming)), int(under.green() * (1 - dimming)),
                                      int(under.blue() * (1 - dimming)));
                if (testing_support::isNear(open.pixelColor(x, y), expected, 3))
                    continue;
                if (first.isEmpty())
                    first = QStringLiteral("(%1, %2) is %3, not %4").arg(x).arg(y).arg(open.pixelColor(x, y).name(), expected.name());
                ++differing;
            }
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ; %2").arg(differing).arg(first)));
        app.container()->closeLeft();
        QTRY_VERIFY_WITH_TIMEOUT(app.container()->isLeftFullyHidden(), 10000);
    }
};

BREVAN_TEST(MenuOverScreensTests)

#include "MenuOverScreensTests.moc"
