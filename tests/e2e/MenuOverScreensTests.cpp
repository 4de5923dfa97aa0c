// The menu slid open as staff open it (a tap on the menu button, animated) over the customer list,
// as it first shows and with a search typed, and over the work orders: beside the menu the window
// shows the screen as it was, only dimmed. The work orders stay where they are, what lies under
// the menu's width under it; the customer list, whose names all lie there, is moved aside by the
// menu's width, so that its rows are read beside it.
#include "StoreOnLoopback.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/Localization.h"
#include "ui/SlideLayerView.h"
#include "ui/SlideMenuOptions.h"

#include <QApplication>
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
    int flashTime_ = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        // A steady caret: the typed search is compared beside the menu, caret included, and a
        // blinking one would be in another phase in each picture.
        flashTime_ = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
    }

    void cleanupTestCase()
    {
        QApplication::setCursorFlashTime(flashTime_);
        PendingSalesJournal::setDirectory({});
        Localization::setLanguage(QStringLiteral("en"));
    }

    void theScreenBesideTheMenuIsTheScreenDimmed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("movedAside");
        for (const char* language : {"en", "it"}) {
            QTest::addRow("%s, the customers as they first show", language) << language << "customers" << true;
            QTest::addRow("%s, the customers with a search typed", language) << language << "search" << true;
            QTest::addRow("%s, the work orders", language) << language << "work orders" << false;
        }
    }
    void theScreenBesideTheMenuIsTheScreenDimmed()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(bool, movedAside);
        const bool workOrders = screen == QLatin1String("work orders");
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
            QTRY_VERIFY_WITH_TIMEOUT(customers->tableView->count() > 0, 15000);
        }
        if (screen == QLatin1String("search")) {
            MasterViewController* customers = app.customerList();
            // A tap in the field begins the search as staff begin it: Cancel and the head-office
            // button come out.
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
        // Beside the menu: each pixel is the screen's own under the dimming, where the screen
        // stands with the menu open.
        const double dimming = SlideMenuOptions::dimmingOpacity;
        const int aside = movedAside ? int(SlideMenuOptions::leftPanelWidth) : 0;
        int differing = 0;
        QString first;
        for (int y = 0; y < open.height(); ++y) {
            for (int x = int(SlideMenuOptions::leftPanelWidth); x < open.width(); ++x) {
                const QColor under = before.pixelColor(x - aside, y);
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
        QCOMPARE(app.container()->mainContainerView()->geometry(), app.container()->rect());
    }
};

BREVAN_TEST(MenuOverScreensTests)

#include "MenuOverScreensTests.moc"
