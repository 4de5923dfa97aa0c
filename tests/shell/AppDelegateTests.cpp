/*
 * Drives the start of the app from end to end: an AppDelegate fills a Window while a
 * FakeHttpServer answers as the back office and AlertRecorder collects the alerts. Most tests
 * write settings first, call didFinishLaunching(), and then read the outcome from the name of the
 * shown screen, the requests the server received and the values left in UserDefaults. The
 * defaults, the store setup, the shared state and the credential store are reached through
 * process-wide accessors, so init() resets them before each row. Where a delegate is launched it
 * lives in an inner block: it is destroyed before the window, and the events still pending are
 * flushed after it has gone.
 */
#include "../backoffice/BackOfficeTestSupport.h"
#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/StoreSetupRecords.h"
#include "shell/AppDelegate.h"
#include "shell/LeftViewController.h"
#include "shell/MenuScreens.h"
#include "shell/SettingsScreens.h"
#include "platform/Localization.h"
#include "records/DeviceSettings.h"
#include "shell/SplashScreenViewController.h"
#include "ui/ExSlideMenuController.h"

#include <QTest>

using namespace testing_support;
using namespace backoffice_testing;
using Reply = FakeHttpServer::Reply;
using Keys = SettingsController::Keys;

// Stand-ins for the start-up screens of other subsystems, each named after its identifier.
namespace start_fixture {
// Has no content of its own, because the tests only compare its object name. Q_OBJECT inside a
// .cpp file is the reason the generated .moc file is included at the end.
class StartScreen : public ViewController
{
    Q_OBJECT
};
}
using start_fixture::StartScreen;

namespace {

// The screen the window shows inside the container's navigation controller.
QString shownScreen(const Window& window)
{
    // The way down is window root, slide menu container, navigation controller, top screen. A miss
    // on the way returns a readable text instead of dereferencing null, so a failed comparison
    // tells how far the start got, and QTRY_COMPARE can call this repeatedly while the screens are
    // being swapped.
    auto* container = qobject_cast<ExSlideMenuController*>(window.rootViewController());
    if (!container)
        return QStringLiteral("no container");
    auto* navigation = qobject_cast<NavigationController*>(container->mainViewController());
    // A main view of another type and an empty navigation stack give the same answer.
    if (!navigation || !navigation->topViewController())
        return QStringLiteral("no screen");
    return navigation->topViewController()->objectName();
}

// A login reply with its three flags false and the store setup nested inside. Tests derive other
// replies from it by editing the bytes, so the spacing and the opening brace in first place
// matter: a changed spelling would make those edits miss silently.
const QByteArray accepted = R"({"UserName":"anna","IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":false,)"
                            R"("ChangePasswordOnFirstLogon":false,"StoreSetup_Result":{"ClientName":"Acme","IsOpticalClient":true}})";

}

// Qt Test runs init() before each data row, and takes the rows of a test from the slot of the same
// name ending in _data.
class AppDelegateTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerMenuScreens();
        registerSettingsScreens();
        // One class serves three identifiers, so the tests can tell these screens apart only by
        // the name an instance carries.
        for (const char* identifier : {"loginViewController", "contactsViewController", "firstConfigurationViewController"})
            Storyboard::registerScreen<StartScreen>(QStringLiteral("Main"), QString::fromLatin1(identifier));
    }
    void init()
    {
        AlertRecorder::install();
        // Empty defaults mean a device that was never configured; a test that wants a configured
        // one has to write its settings after this point.
        UserDefaults::standard().removeAll();
        // Cleared so that finding the client name "Acme" later proves that the reply of this very
        // row was applied.
        SettingsController::shared().setStoreSetupSettings(nullptr);
        StateController::replaceShared();
        // A fresh store in memory keeps a password saved by one row from being found by the next,
        // which matters for the row that expects an empty one to be sent.
        CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
    }

    // Each row stores one key at most. What counts is that the key is present, not what it holds:
    // the number 0 and an empty text both make the device configured, while the cash register
    // alone does not.
    void configurationMissingOnlyWithoutAllFiveKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("missing");
        QTest::newRow("fresh device") << QString() << QVariant() << true;
        QTest::newRow("only the label printer, a number") << Keys::printerLabel << QVariant(qint64(0)) << false;
        QTest::newRow("only the store id, an empty text") << Keys::storeId << QVariant(QString()) << false;
        QTest::newRow("only the host") << Keys::dataService << QVariant(QStringLiteral("shop")) << false;
        QTest::newRow("another key does not count") << Keys::cashRegister << QVariant(QStringLiteral("3")) << true;
    }
    void configurationMissingOnlyWithoutAllFiveKeys()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, missing);
        // The type of the variant picks the setter: qint64(0) goes through setInteger, texts
        // through setString. The fresh device has an empty key and an invalid variant, so neither
        // branch writes anything.
        if (value.typeId() == QMetaType::LongLong)
            UserDefaults::standard().setInteger(key, value.toLongLong());
        else if (!key.isEmpty())
            UserDefaults::standard().setString(key, value.toString());
        QCOMPARE(AppDelegate::isConfigurationMissing(), missing);
    }

    // The major numbers decide: 6.9.4 against 6.0.0 passes because 6 reaches 6, and 6.0.0 against
    // 5.0.0 fails. "7.1" has two pieces instead of three and is read as 0, so it fails although
    // its 7 would be enough. An empty server version passes, so there is no warning before the
    // server has answered.
    void serverMajorVersionMustReachTheApplications_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("newer server") << "6.9.4" << "7.1.0" << true;
        QTest::newRow("same major, older minor") << "6.9.4" << "6.0.0" << true;
        QTest::newRow("older server") << "6.0.0" << "5.0.0" << false;
        QTest::newRow("two pieces read as 0") << "6.0.0" << "7.1" << false;
        QTest::newRow("no server version yet") << "6.0.0" << "" << true;
    }
    void serverMajorVersionMustReachTheApplications()
    {
        QFETCH(QString, application);
        QFETCH(QString, server);
        QFETCH(bool, compatible);
        QCOMPARE(AppDelegate::isWebServiceVersionCompatible(application, server), compatible);
    }

    void freshDeviceShowsFirstConfigurationWithoutRequests()
    {
        QStringList events;
        // The sink refers to the local list, which is why an empty sink takes its place at the end
        // of the test.
        Analytics::setSink([&events](const QString& name, const Analytics::Parameters&) { events.append(name); });
        Window window;
        {
            AppDelegate delegate(&window);
            QVERIFY(delegate.didFinishLaunching());
            // Checked without waiting: on this road the screen must stand as soon as
            // didFinishLaunching() returns, with no splash in between.
            QCOMPARE(shownScreen(window), QStringLiteral("firstConfigurationViewController"));
            QVERIFY(currentMenuController());
            // The container's left side and currentMenuController() must be the same object, not
            // two menus of the same kind.
            QCOMPARE(static_cast<ExSlideMenuController*>(window.rootViewController())->leftViewController(),
                     currentMenuController());
            // Leaves late events 50 ms to change the chosen screen or to add an analytics event
            // before both are checked.
            QTest::qWait(50);
            QCOMPARE(delegate.chosenScreen()->objectName(), QStringLiteral("firstConfigurationViewController"));
            QCOMPARE(events, QStringList{QStringLiteral("app_start")}); // no login event on this road

            // Going to the background twice in a row is written down twice; the delegate does not
            // fold repeated calls into one event.
            delegate.didEnterBackground();
            delegate.didEnterBackground();
            delegate.willTerminate();
            QCOMPARE(events, (QStringList{"app_start", "app_background", "app_background", "app_end"}));
        }
        Analytics::setSink({});
        flushEvents();
    }

    // The replies all carry false for an invalid or disabled user, so the outcome turns on the
    // saved login and the password flag. Without a saved user or with an empty password the login
    // screen comes up even though the server accepts, and the user name stays stored only where
    // the contacts are reached.
    void configuredDeviceLogsInAgainBehindTheSplash_data()
    {
        QTest::addColumn<bool>("savedUser");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("userKept");
        QTest::newRow("accepted") << true << "secret" << accepted << "contactsViewController" << true;
        QTest::newRow("no saved user sends empty texts")
            << false << "" << accepted << "loginViewController" << false;
        QTest::newRow("empty saved password") << true << "" << accepted << "loginViewController" << false;
        // The user is turned back to the login screen here, yet the reply still carries the store
        // setup, and the client name is checked for this row too.
        QByteArray mustChange = accepted;
        mustChange.replace("\"ChangePasswordOnFirstLogon\":false", "\"ChangePasswordOnFirstLogon\":true");
        QTest::newRow("password to change, store setup still applied")
            << true << "secret" << mustChange << "loginViewController" << false;
    }
    void configuredDeviceLogsInAgainBehindTheSplash()
    {
        QFETCH(bool, savedUser);
        QFETCH(QString, password);
        QFETCH(QByteArray, reply);
        QFETCH(QString, screen);
        QFETCH(bool, userKept);
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12"));
        server.on("GET", odataPath + "ValidateUser", Reply::json(200, reply));
        server.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"1.4.0"})"));
        if (savedUser) {
            UserDefaults::standard().setString(Keys::loggedInUserName, QStringLiteral("anna"));
            SettingsController::shared().saveLoginPassword(password);
            // Runs what saving the password may have queued, before the delegate comes to read it.
            flushEvents();
        }
        Window window;
        {
            AppDelegate delegate(&window);
            delegate.didFinishLaunching();
            // No wait before this check: the splash must be up at once, ahead of any reply from
            // the server.
            QCOMPARE(shownScreen(window), QStringLiteral("splashScreenViewController"));
            if (savedUser && !password.isEmpty()) {
                window.resize(1180, 820);
                flushEvents();
                grabToPng(&window, QStringLiteral("start-splash"));
            }
            QVERIFY(server.waitForRequests(1));
            const QByteArray target = server.requests().first().target;
            // The first request must be the login, not the version query. Without a saved user it
            // still goes out, with both texts empty.
            QVERIFY2(target.contains(savedUser ? "UserName='anna'" : "UserName=''&Password=''"), target);
            // The splash stays until the reply has been handled, hence the retry. The store setup
            // read next was null at the start of the row, so it must be in place by the time the
            // screen changes.
            QTRY_COMPARE(shownScreen(window), screen);
            QCOMPARE(SettingsController::shared().storeSetupSettings()->clientName, QStringLiteral("Acme"));
            QCOMPARE(UserDefaults::standard().contains(Keys::loggedInUserName), userKept);
            // The second request is the version query. The extra 50 ms give a warning time to
            // appear, otherwise a count of 0 would prove nothing.
            QVERIFY(server.waitForRequests(2));
            QTest::qWait(50);
            QCOMPARE(AlertRecorder::instance().count(), 0); // 1.4.0 suits 1.0.0
            // The row's name becomes part of the picture's name with its spaces turned into
            // hyphens, for example "start-empty-saved-password".
            grabToPng(&window, QStringLiteral("start-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        }
        flushEvents();
    }

    // As main() starts the app: the credential store is installed at once but only decided
    // later (the desktop keychain answers over D-Bus), and the saved password is read after.
    void automaticLoginWaitsForTheCredentialStore()
    {
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        server.on("GET", odataPath + "ValidateUser", Reply::json(200, accepted));
        server.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"1.4.0"})"));
        UserDefaults::standard().setString(Keys::loggedInUserName, QStringLiteral("anna"));
        auto keychain = std::make_unique<MemoryCredentialStore>();
        // Ownership moves into decide() further down; this plain pointer remains to recognise the
        // store and to look at its secrets.
        MemoryCredentialStore* kept = keychain.get();
        keychain->save(Keys::loggedInUserPassword, QStringLiteral("secret"), {});
        CredentialStore::Decided decide;
        // The starter merely keeps the callback, so the choice of a store stays open until the
        // test calls decide() itself.
        CredentialStore::installWhenDecided([&decide](CredentialStore::Decided decided) { decide = decided; });
        Window window;
        {
            AppDelegate delegate(&window);
            delegate.didFinishLaunching();
            // Half of the proof: while the store is undecided the splash stays and no request
            // leaves, not even one with an empty password.
            QTest::qWait(50);
            QCOMPARE(shownScreen(window), QStringLiteral("splashScreenViewController"));
            QCOMPARE(server.requests().size(), 0);
            QVERIFY(decide);
            decide(std::move(keychain));

            QVERIFY(server.waitForRequests(1));
            const QByteArray target = server.requests().first().target;
            QVERIFY2(target.contains("UserName='anna'&Password='secret'"), target);
            QTRY_COMPARE(shownScreen(window), QStringLiteral("contactsViewController"));
            QVERIFY(UserDefaults::standard().contains(Keys::loggedInUserName));
            // The store in use is the very object handed over, and the successful login has left
            // the password in it.
            QCOMPARE(&CredentialStore::current(), static_cast<CredentialStore*>(kept));
            QCOMPARE(kept->secrets().value(Keys::loggedInUserPassword), QStringLiteral("secret"));
        }
        flushEvents();
    }

    // A configured till whose register or store line no longer reads sells under no built-in
    // "1": it is told at start, Settings opens on it and nobody is logged in.
    void aConfiguredTillWithoutItsRegisterStartsOnSettings_data()
    {
        // The last two columns are names, not shown texts: "field" is the object name of a widget
        // on the settings screen, "told" the localization key of the alert's message.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text"); // "absent": the line is gone
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("told");
        QTest::newRow("register line gone") << Keys::cashRegister << "absent" << "tfCashRegister" << "CashRegisterUnreadable";
        QTest::newRow("register no number") << Keys::cashRegister << "2x" << "tfCashRegister" << "CashRegisterUnreadable";
        QTest::newRow("store line gone") << Keys::storeId << "absent" << "tfStoreId" << "StoreIdUnreadable";
    }
    void aConfiguredTillWithoutItsRegisterStartsOnSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, told);
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        // User and password are both saved, so an automatic login would have all it needs; that
        // gives the zero requests at the end their meaning.
        UserDefaults::standard().setString(Keys::loggedInUserName, QStringLiteral("anna"));
        SettingsController::shared().saveLoginPassword(QStringLiteral("secret"));
        flushEvents();
        if (text == QLatin1String("absent"))
            UserDefaults::standard().remove(key);
        else
            UserDefaults::standard().setString(key, text);
        // Confirms that the row really made one of the two numbers unreadable before anything is
        // launched.
        QVERIFY(!DeviceSettings::cashRegister() || !DeviceSettings::storeId());
        Window window;
        {
            AppDelegate delegate(&window);
            delegate.didFinishLaunching();
            QCOMPARE(shownScreen(window), QStringLiteral("settingsViewController"));
            QCOMPARE(AlertRecorder::instance().count(), 1);
            QCOMPARE(AlertRecorder::instance().last().message, localized(told));
            auto* main = qobject_cast<NavigationController*>(
                static_cast<ExSlideMenuController*>(window.rootViewController())->mainViewController());
            QVERIFY(main);
            // The login screen lies at the bottom of the stack with Settings above it, so leaving
            // Settings leads to the login.
            QCOMPARE(main->viewControllers().first()->storyboardIdentifier(), QStringLiteral("loginViewController"));
            QVERIFY(main->topViewController()->findChild<QWidget*>(field));
            QTest::qWait(50);
            // Nothing asked of the back office: no login, no sale.
            QCOMPARE(server.requests().size(), 0);
        }
        flushEvents();
    }

    // The automatic login writes what the back office says of the user now, as the login by
    // hand does: a right taken away at the store goes at the next start, and a reply that
    // names no rights leaves none.
    void automaticLoginRenewsTheRights_data()
    {
        // The stored texts follow the format the test builds, "key=value" or "key absent". The
        // reply's comma-separated "Sales,Customers" is kept as the JSON list
        // ["Sales","Customers"]. Without rights in the reply the user code is removed, while the
        // two lists stay as empty ones.
        QTest::addColumn<QByteArray>("rights"); // the reply's members naming them
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("the right to change prescriptions taken away")
            << QByteArray(R"("UserCode":9,"UserPermissionsString":"Sales,Customers","UserRolesString":"SALES",)")
            << QStringList{"ST_LOGGEDINUSERCODE=9", R"(ST_LOGGEDINUSERPERMISSONS=["Sales","Customers"])",
                           R"(ST_LOGGEDINUSERROLES=["SALES"])"};
        QTest::newRow("a reply without rights leaves none")
            << QByteArray() << QStringList{"ST_LOGGEDINUSERCODE absent", "ST_LOGGEDINUSERPERMISSONS=[]", "ST_LOGGEDINUSERROLES=[]"};
    }
    void automaticLoginRenewsTheRights()
    {
        QFETCH(QByteArray, rights);
        QFETCH(QStringList, stored);
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        QByteArray reply = accepted;
        // Position 1 is just behind the opening brace. The fragment ends with a comma so that the
        // JSON stays valid, and an empty fragment leaves the reply as it was.
        reply.insert(1, rights);
        server.on("GET", odataPath + "ValidateUser", Reply::json(200, reply));
        server.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"1.4.0"})"));
        // What the last login by hand wrote.
        UserDefaults& settings = UserDefaults::standard();
        // Code 7, the extra permission and the MANAGER role differ from what both rows expect, so
        // a leftover would show.
        settings.setString(Keys::loggedInUserName, QStringLiteral("anna"));
        settings.setString(Keys::loggedInUserCode, QStringLiteral("7"));
        settings.setString(Keys::loggedInUserPermissions, QStringLiteral(R"(["Sales","Customers","CANMODIFYPRESCRIPTION"])"));
        settings.setString(Keys::loggedInUserRoles, QStringLiteral(R"(["MANAGER"])"));
        SettingsController::shared().saveLoginPassword(QStringLiteral("secret"));
        flushEvents();
        Window window;
        {
            AppDelegate delegate(&window);
            delegate.didFinishLaunching();
            // The rights are read right after this without another wait, so they must be written
            // before the contacts appear.
            QTRY_COMPARE(shownScreen(window), QStringLiteral("contactsViewController"));
            QStringList now;
            for (const QString& key : {Keys::loggedInUserCode, Keys::loggedInUserPermissions, Keys::loggedInUserRoles}) {
                const auto value = settings.string(key);
                now << (value ? key + QLatin1Char('=') + *value : key + QStringLiteral(" absent"));
            }
            QCOMPARE(now, stored);
            // Reads the list back through SettingsController as well, so the check does not rest
            // on the stored text alone.
            QVERIFY(!SettingsController::shared().textList(Keys::loggedInUserPermissions).contains(QStringLiteral("CANMODIFYPRESCRIPTION")));
        }
        flushEvents();
    }

    // The failed login leads to the login screen without an alert of its own: the single alert is
    // the version warning, as major 0 does not reach the application's 1.
    void olderServerWarnsOverTheChosenScreen()
    {
        FakeHttpServer server;
        useBackOffice(hostOf(server));
        server.on("GET", odataPath + "ValidateUser", Reply::withStatus(500));
        server.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"0.9.0"})"));
        Window window;
        {
            AppDelegate delegate(&window);
            delegate.didFinishLaunching();
            // The alert is awaited first and the screen compared at once, so the warning may not
            // come before the login screen has replaced the splash.
            QTRY_COMPARE(AlertRecorder::instance().count(), 1);
            QCOMPARE(shownScreen(window), QStringLiteral("loginViewController"));
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
            QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{QStringLiteral("OK")});
            QVERIFY(AlertRecorder::instance().last().message.contains(QStringLiteral("not compatible")));
        }
        flushEvents();
    }
};

BREVAN_TEST(AppDelegateTests)
#include "AppDelegateTests.moc"
