/*
 * Drives the side menu from the outside: the rows it builds from the store setup, the cart and the
 * authorizations request, and the area screen that each entry brings into the container. The area
 * screens come from a table of factories that a test fills before it makes a menu, because the
 * menu makes nearly all of its areas while it is being loaded. The store setup, cart source, user
 * defaults and factory table are shared by the whole process, so init() resets them before each
 * test. An entry navigates only when the menu sits in a container, so the navigation tests go
 * through InstalledMenu.
 */
#include "../backoffice/BackOfficeTestSupport.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/StoreSetupRecords.h"
#include "shell/LeftViewController.h"
#include "shell/MenuScreens.h"
#include "ui/ExSlideMenuController.h"
#include "ui/MenuCartScreen.h"

#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>

using namespace testing_support;
using namespace backoffice_testing;
using Reply = FakeHttpServer::Reply;

// Stand-ins for the area screens of other subsystems.
namespace menu_fixture {
class AreaScreen : public ViewController
{
    Q_OBJECT
};
// The menu cannot know this type, so it can reach the delegate only by its property name. The test
// then reads the plain member to see what was handed over.
class ProductFamilyScreen : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate MEMBER delegate)
public:
    // Starts null, so that a value found after the products entry was opened can only have come
    // from the menu.
    QObject* delegate = nullptr;
};
}
using namespace menu_fixture;

namespace {

// A row without a title is listed as "-" and not left out, so a missing title shows up in a
// comparison at its own position.
QStringList titles(const LeftViewController& menu)
{
    QStringList shown;
    for (const Menu& row : menu.menus)
        shown.append(row.value.value_or(QStringLiteral("-")));
    return shown;
}

// Replaces the whole shared setup with a new one in which only these two fields are set. The menu
// reads it when it is built, so call this before buildMenu() or before the menu opens; init()
// takes the setup away again.
void setStoreSetup(bool optical, const QString& clientName)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->isOpticalClient = optical;
    setup->clientName = clientName;
    SettingsController::shared().setStoreSetupSettings(setup);
}

// A menu in a container on screen, as the application installs it.
struct InstalledMenu
{
    // Fill areaFactories() before making one of these: by the time the constructor returns, the
    // menu has already asked the storyboard for its areas, and a factory added later is used only
    // by an area that is made on opening.
    InstalledMenu()
    {
        menu = Storyboard::instantiate<LeftViewController>(QStringLiteral("Main"), QStringLiteral("leftViewController"));
        container = SlideMenuController::initWithLeftMenu<ExSlideMenuController>(new ViewController, menu);
        window = showInWindow(container);
    }
    // Only the window is owned here. The menu and the container are plain pointers for the test's
    // use and must not be used once this struct is gone.
    LeftViewController* menu = nullptr;
    ExSlideMenuController* container = nullptr;
    std::unique_ptr<Window> window;
};

// Every area identifier is registered once, with a factory that makes a screen only when the test
// gave one; otherwise the area has no screen.
QHash<QString, std::function<ViewController*()>>& areaFactories()
{
    // The storyboard closures are registered once but look into this table at each call, so a test
    // changes the screens by changing the table. Factories may hold references to a test's local
    // variables; the clear() in init() drops them before the next test makes a menu.
    static QHash<QString, std::function<ViewController*()>> factories;
    return factories;
}

// The order here carries no meaning: the product family screen stands last, yet it is the fifth
// that the menu makes. The lens order screen is made with the others although no entry in these
// tests opens it.
const QStringList allAreas{
    QStringLiteral("contactsViewController"),        QStringLiteral("history"),
    QStringLiteral("workOrdersViewController"),      QStringLiteral("lensOrderViewController"),
    QStringLiteral("shoppingCartViewController"),    QStringLiteral("reportViewController"),
    QStringLiteral("scannerViewController"),         QStringLiteral("settingsViewController"),
    QStringLiteral("prospectViewController"),        QStringLiteral("productContainersViewController"),
    QStringLiteral("entranceGoodsViewController"),   QStringLiteral("authorizationRequestsViewController"),
    QStringLiteral("appointmentsViewController"),    QStringLiteral("productViewFamilyUserControl"),
};

// Console lines written while alive.
class Console
{
public:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture anything
    // and the lines go to a static list. That list is shared, hence the clear() here and the rule
    // that only one Console should be alive at a time.
    Console()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            lines().append(line);
        });
    }
    // Puts the earlier handler back, so that messages after the test go where they went before.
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

class LeftMenuTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Registers each area once for the whole run. An identifier that is not in the table yields an
    // empty std::function, which is turned into a null screen here instead of being called.
    void initTestCase()
    {
        installUiTestSeams();
        registerMenuScreens();
        for (const QString& identifier : allAreas)
            Storyboard::registerScreen(QStringLiteral("Main"), identifier, [identifier]() -> ViewController* {
                const auto factory = areaFactories().value(identifier);
                return factory ? factory() : nullptr;
            });
    }
    // Brings the shared state back to a start without login: no setup, no cart source and no area
    // screens. With the empty source the cart counts 0 rows, which is why the plain menu is
    // expected to say "Shopping Cart(0)".
    void init()
    {
        UserDefaults::standard().removeAll();
        SettingsController::shared().setStoreSetupSettings(nullptr);
        LeftViewController::setCartQuantitiesSource({});
        StateController::replaceShared();
        areaFactories().clear();
    }

    // "Clinical Status" needs the optical flag alone. "Prospect" needs the flag and the client
    // name with its exclamation mark, compared without regard to case: "Vintor!" gets it, "VINTOR"
    // does not, and "VINTOR!" without the flag gets neither entry.
    void entriesFollowTheStoreSetup_data()
    {
        QTest::addColumn<bool>("hasSetup");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QStringList>("expected");
        const QStringList before{"Contacts"};
        const QStringList after{"Work Orders", "Products", "Shopping Cart(0)", "Reports", "Appointments",
                                "Fiscal Day Closes", "Barcode Scanner", "Product Containers", "Entrance Goods",
                                "Authorizations", "Settings", "Help"};
        QTest::newRow("no login yet") << false << false << "" << before + after;
        QTest::newRow("not optical") << true << false << "VINTOR!" << before + after;
        QTest::newRow("optical") << true << true << "Acme" << before + QStringList{"Clinical Status"} + after;
        QTest::newRow("optical VINTOR without the mark")
            << true << true << "VINTOR" << before + QStringList{"Clinical Status"} + after;
        QTest::newRow("optical vintor! in any case")
            << true << true << "Vintor!" << before + QStringList{"Clinical Status", "Prospect"} + after;
    }
    void entriesFollowTheStoreSetup()
    {
        QFETCH(bool, hasSetup);
        QFETCH(bool, optical);
        QFETCH(QString, clientName);
        QFETCH(QStringList, expected);
        if (hasSetup)
            setStoreSetup(optical, clientName);
        // The controller is used without a view or a container, since buildMenu() needs neither to
        // fill the list. The setup has to be in place by now.
        LeftViewController menu;
        menu.buildMenu();
        QCOMPARE(titles(menu), expected);
        for (const Menu& row : menu.menus)
            QVERIFY(row.key.has_value());
        // Contacts stay first and help stays last whatever the setup adds, because the optional
        // entries go in right after the contacts.
        QCOMPARE(menu.menus.at(0).key, LeftMenu::contacts);
        QCOMPARE(menu.menus.last().key, LeftMenu::help);
    }

    // A raw value outside the entries gives an empty optional, not an entry without a meaning: 14
    // is still help, 15 is already nothing, and -1 covers the negative side. The entry named
    // receipt carries the title "Reports", so its name cannot be used to find its title.
    void entriesComeFromRawValuesUpTo14()
    {
        QCOMPARE(leftmenu::fromRaw(5), LeftMenu::receipt);
        QCOMPARE(leftmenu::titleKey(LeftMenu::receipt), QStringLiteral("Reports"));
        QCOMPARE(leftmenu::fromRaw(14), LeftMenu::help);
        QVERIFY(!leftmenu::fromRaw(15));
        QVERIFY(!leftmenu::fromRaw(-1));
    }

    // The number counts the rows whose quantity is not zero; it is no sum. {1, 0, 3} gives 2 and
    // not 4, and {-1, 2.5} gives 2 although the quantities add up to 1.5.
    void cartTitleCountsRowsWithAQuantity_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty cart") << QList<double>{} << "Shopping Cart(0)";
        QTest::newRow("one row of quantity 0 of three") << QList<double>{1, 0, 3} << "Shopping Cart(2)";
        QTest::newRow("a row taken back counts") << QList<double>{-1, 2.5} << "Shopping Cart(2)";
    }
    // Index 3 holds only without a store setup: contacts, work orders, products, then the cart.
    // With an optical setup "Clinical Status" would move the cart to index 4. The source copies
    // the quantities, so it stays valid after this function returns.
    void cartTitleCountsRowsWithAQuantity()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(QString, title);
        LeftViewController::setCartQuantitiesSource([quantities] { return quantities; });
        LeftViewController menu;
        menu.buildMenu();
        QCOMPARE(menu.menus.at(3).key, LeftMenu::shoppingCart);
        QCOMPARE(menu.menus.at(3).value, title);
    }

    // The whole client name is compared without regard to case, so "TaVoS" asks for the counter
    // while "TAVOS SPA" sends nothing and keeps the bare title. The counter is the number of
    // elements in the reply's "value": two requests give "Authorizations(2)".
    void authorizationsCounterForTavosStores_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("title");
        QTest::newRow("two unsigned") << "tavos" << Reply::json(200, R"({"value":[{"AuthorizationRequestId":1},{"AuthorizationRequestId":2}]})")
                                      << 1 << "Authorizations(2)";
        QTest::newRow("none unsigned") << "TaVoS" << Reply::json(200, R"({"value":[]})") << 1 << "Authorizations(0)";
        QTest::newRow("request fails, list as before")
            << "TAVOS" << Reply::withStatus(500) << 1 << "Authorizations(0)";
        QTest::newRow("other client asks nothing")
            << "TAVOS SPA" << Reply::json(200, R"({"value":[]})") << 0 << "Authorizations";
    }
    // The server's rule, the store id and the client name are all set before the menu exists,
    // because building the menu is what sends the request.
    void authorizationsCounterForTavosStores()
    {
        QFETCH(QString, clientName);
        QFETCH(Reply, reply);
        QFETCH(int, requests);
        QFETCH(QString, title);
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        UserDefaults::standard().setString(SettingsController::Keys::storeId, QStringLiteral("12"));
        server.on("GET", odataPath + "AuthorizationRequests", reply);
        setStoreSetup(false, clientName);

        InstalledMenu installed;
        installed.menu->buildMenu();
        // Finds the row by its key, since its index moves with the optional entries. It reads the
        // menu anew at each call, which lets QTRY_COMPARE see a title that changes only when the
        // reply has come in.
        const auto authorizations = [&] {
            for (const Menu& row : installed.menu->menus)
                if (row.key == LeftMenu::authorization)
                    return row.value.value_or(QString());
            return QString();
        };
        if (requests > 0) {
            QVERIFY(server.waitForRequests(1));
            QTRY_COMPARE(authorizations(), title);
        } else {
            // Nothing signals a request that is not sent, so the event loop runs for 50 ms to give
            // a stray one time to arrive before the count is checked.
            QTest::qWait(50);
            QCOMPARE(server.requests().size(), 0);
            QCOMPARE(authorizations(), title);
        }
    }

    // Follows one counter through the menu's life: 12 screens after loading, none more for
    // returning to the contacts, and one for each of the two visits to the appointments, which
    // makes 14.
    void areaScreensAreMadeOnceAndKept()
    {
        int made = 0;
        for (const QString& identifier : allAreas) {
            // The product family screen gets no factory, which leaves 13 of the 14 areas; the
            // appointments wait for their entry, so 12 are made at loading.
            if (identifier != QLatin1String("productViewFamilyUserControl"))
                areaFactories().insert(identifier, [&made] {
                    ++made;
                    return new AreaScreen;
                });
        }
        Console console;
        {
            // The inner block takes the menu and its window down while the counter and the console
            // still exist, and the last flushEvents() lets the deletions left over from that run.
            InstalledMenu installed;
            LeftViewController* menu = installed.menu;
            QCOMPARE(made, 12); // appointments not yet; help and fiscal day closes are not test areas
            QVERIFY(menu->lensOrderViewController);

            menu->openMenuEntry(LeftMenu::contacts);
            NavigationController* contacts = menu->contactsViewController;
            QCOMPARE(installed.container->mainViewController(), contacts);
            // The extra screen marks this stack. Finding two screens on it after coming back shows
            // that the area was kept as the user left it and not started again.
            push(contacts, new AreaScreen);

            menu->openMenuEntry(LeftMenu::receipt);
            QCOMPARE(installed.container->mainViewController(), menu->reportViewController.data());
            // Lets pending deletions run while the contacts are off screen; had leaving the area
            // scheduled its removal, the way back would show it.
            flushEvents();
            menu->openMenuEntry(LeftMenu::contacts);
            QCOMPARE(installed.container->mainViewController(), contacts);
            QCOMPARE(contacts->viewControllers().size(), 2);

            menu->openMenuEntry(LeftMenu::appointments);
            // The appointments are the exception: each opening makes a new navigation controller.
            // A QPointer is needed because it turns null when the old one is deleted, which is
            // checked after the events have run; a plain pointer would just dangle.
            QPointer<NavigationController> firstVisit = menu->appointmentsViewController;
            QVERIFY(firstVisit);
            QCOMPARE(installed.container->mainViewController(), firstVisit.data());
            menu->openMenuEntry(LeftMenu::appointments);
            QVERIFY(menu->appointmentsViewController != firstVisit);
            QCOMPARE(installed.container->mainViewController(), menu->appointmentsViewController.data());
            QCOMPARE(made, 14);
            flushEvents();
            QVERIFY(!firstVisit); // the earlier appointments screen is gone

            // An area without a registered screen: nothing changes, one console line names it.
            Console::lines().clear();
            menu->openMenuEntry(LeftMenu::fiscalDayCloses);
            QCOMPARE(installed.container->mainViewController(), menu->appointmentsViewController.data());
            QCOMPARE(Console::lines().filter(QStringLiteral("fiscalDayClosesViewController")).size(), 1);
        }
        flushEvents();
    }

    // The areas of the "Main" storyboard (help and fiscal day closes come from "Second").
    void eachEntryOpensItsOwnAreaMadeInOrder()
    {
        // The list records the order in which the factories are called. The 13 names expected
        // after loading leave out the appointments, which are made when their entry is opened.
        QStringList made;
        for (const QString& identifier : allAreas)
            areaFactories().insert(identifier, [&made, identifier] {
                made.append(identifier);
                return new AreaScreen;
            });
        InstalledMenu installed;
        LeftViewController* menu = installed.menu;
        QCOMPARE(made, (QStringList{"contactsViewController", "history", "workOrdersViewController",
                                    "lensOrderViewController", "productViewFamilyUserControl",
                                    "shoppingCartViewController", "reportViewController", "scannerViewController",
                                    "settingsViewController", "prospectViewController",
                                    "productContainersViewController", "entranceGoodsViewController",
                                    "authorizationRequestsViewController"}));

        const QList<QPair<LeftMenu, QString>> opens{
            {LeftMenu::contacts, "contactsViewController"},
            {LeftMenu::clinicalStatus, "history"},
            {LeftMenu::workOrders, "workOrdersViewController"},
            {LeftMenu::products, "productViewFamilyUserControl"},
            {LeftMenu::shoppingCart, "shoppingCartViewController"},
            {LeftMenu::receipt, "reportViewController"},
            {LeftMenu::appointments, "appointmentsViewController"},
            {LeftMenu::barcodeScanner, "scannerViewController"},
            {LeftMenu::prospects, "prospectViewController"},
            {LeftMenu::productContainers, "productContainersViewController"},
            {LeftMenu::entranceGoods, "entranceGoodsViewController"},
            {LeftMenu::authorization, "authorizationRequestsViewController"},
            {LeftMenu::settings, "settingsViewController"},
        };
        for (const auto& [entry, identifier] : opens) {
            menu->openMenuEntry(entry);
            auto* shown = qobject_cast<NavigationController*>(installed.container->mainViewController());
            QVERIFY2(shown && shown == menu->navigationControllerFor(entry), qPrintable(identifier));
            QCOMPARE(shown->topViewController()->storyboardIdentifier(), identifier);
        }
    }

    // Clicks a real row, so the menu has to be fully open first for the row to have its place on
    // screen. Row 0 is the contacts. The main screen is already changed when the click returns,
    // while the menu may still be sliding, hence the wait at the end.
    void choosingAnEntryClosesTheMenu()
    {
        areaFactories().insert(QStringLiteral("contactsViewController"), [] { return new AreaScreen; });
        InstalledMenu installed;
        installed.container->openLeft();
        QTRY_VERIFY(installed.container->isLeftFullyOpen());
        QListWidget* table = installed.menu->tableView;
        QVERIFY(table);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0)).center());
        QCOMPARE(installed.container->mainViewController(), installed.menu->contactsViewController.data());
        QTRY_VERIFY(installed.container->isLeftFullyHidden());
    }

    // The two screens are made separately at loading; opening the products entry is what must
    // leave the cart as the delegate of the product families. The other areas have no factory
    // here, so the menu also has to load without them.
    void productsHandTheCatalogueToTheCart()
    {
        areaFactories().insert(QStringLiteral("productViewFamilyUserControl"), [] { return new ProductFamilyScreen; });
        areaFactories().insert(QStringLiteral("shoppingCartViewController"), [] { return new AreaScreen; });
        InstalledMenu installed;
        auto* families = qobject_cast<ProductFamilyScreen*>(installed.menu->productFamilyView);
        QVERIFY(families);
        QVERIFY(installed.menu->shoppingCartView);
        installed.menu->openMenuEntry(LeftMenu::products);
        QCOMPARE(families->delegate, installed.menu->shoppingCartView.data());
        QCOMPARE(installed.container->mainViewController(), installed.menu->productFamilyViewController.data());

        // The shared screens (the scanner's product detail) reach the cart of the current menu.
        setCurrentMenuController(installed.menu);
        QCOMPARE(MenuCartScreen::current(), installed.menu->shoppingCartView.data());
        // The current menu is kept outside this test, while the menu itself ends with it, so the
        // pointer is taken back here. Without a current menu there is no cart screen either.
        setCurrentMenuController(nullptr);
        QCOMPARE(MenuCartScreen::current(), nullptr);
    }

    // Loading the view is enough to make the areas, so the contacts exist. Opening their entry
    // must still leave them without a parent, as there is no container that could show them.
    void withoutAContainerAnEntryDoesNothing()
    {
        areaFactories().insert(QStringLiteral("contactsViewController"), [] { return new AreaScreen; });
        LeftViewController menu;
        menu.loadViewIfNeeded();
        QVERIFY(menu.contactsViewController);
        menu.openMenuEntry(LeftMenu::contacts);
        QVERIFY(!menu.contactsViewController->parentViewController());
    }

    // The menu is filled again each time it opens: with the same entries its rows keep their
    // cells and take their titles again (the cart's count); other entries make their rows anew.
    void theMenuOpenedAgainKeepsItsRowsWithTheirNewTitles()
    {
        // The source reads this variable by reference, so a later assignment is seen the next time
        // the menu opens. The guard is declared after it and therefore clears the source before
        // the variable goes away.
        QList<double> quantities;
        LeftViewController::setCartQuantitiesSource([&quantities] { return quantities; });
        const auto forget = qScopeGuard([] { LeftViewController::setCartQuantitiesSource({}); });
        InstalledMenu installed;
        // Gives the cell widgets themselves, row by row, with null for a row that has none;
        // shownTitles turns such a null into "no cell".
        const auto cells = [&installed] {
            QList<LeftViewCustomCell*> shown;
            QListWidget* table = installed.menu->tableView;
            for (int row = 0; row < table->count(); ++row)
                shown << qobject_cast<LeftViewCustomCell*>(table->itemWidget(table->item(row)));
            return shown;
        };
        const auto shownTitles = [&cells] {
            QStringList texts;
            for (LeftViewCustomCell* cell : cells())
                texts << (cell ? cell->lfText->text() : QStringLiteral("no cell"));
            return texts;
        };
        // The menu is filled when it opens, so it has to be fully hidden first for the second
        // opening to count as one.
        const auto reopen = [&installed] {
            installed.container->closeLeft();
            QTRY_VERIFY(installed.container->isLeftFullyHidden());
            installed.container->openLeft();
            QTRY_VERIFY(installed.container->isLeftFullyOpen());
        };
        installed.container->openLeft();
        QTRY_VERIFY(installed.container->isLeftFullyOpen());
        const QList<LeftViewCustomCell*> first = cells();
        QVERIFY(shownTitles().contains(QStringLiteral("Shopping Cart(0)")));

        quantities = {1, 2};
        reopen();
        // Compares pointers, not texts: the same cell objects must still be in place while the
        // cart's title has gone from 0 to 2 for the quantities {1, 2}.
        QCOMPARE(cells(), first);
        QVERIFY(shownTitles().contains(QStringLiteral("Shopping Cart(2)")));

        // The optical setup adds one entry, so 13 rows become 14 and the rows are made anew. From
        // here on only the length of the first list is used, because its pointers may refer to
        // deleted cells.
        setStoreSetup(true, QStringLiteral("Acme"));
        reopen();
        QCOMPARE(shownTitles(), titles(*installed.menu));
        QVERIFY(shownTitles().contains(QStringLiteral("Clinical Status")));
        QCOMPARE(cells().size(), first.size() + 1);
    }

    void menuLooksLikeASideMenu()
    {
        setStoreSetup(true, QStringLiteral("Acme"));
        LeftViewController::setCartQuantitiesSource([] { return QList<double>{1, 2, 0}; });
        InstalledMenu installed;
        installed.window->resize(1180, 820);
        installed.container->openLeft();
        QTRY_VERIFY(installed.container->isLeftFullyOpen());
        flushEvents();
        // Counts every cell below the menu, not just those in the table, so a cell left over from
        // an earlier filling would make the number too high.
        const QList<LeftViewCustomCell*> cells = installed.menu->findChildren<LeftViewCustomCell*>();
        QCOMPARE(cells.size(), installed.menu->menus.size());
        for (LeftViewCustomCell* cell : cells)
            QVERIFY(!cell->listImage->pixmap().isNull());
        grabToPng(installed.container, QStringLiteral("left-menu-open"));
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so the code that moc generates for them has
// to be included after them.
BREVAN_TEST(LeftMenuTests)
#include "LeftMenuTests.moc"
