/*
 * Drives the login screen as a user would, by keys and clicks, against a fake HTTP server, and
 * checks what each reply leaves on screen, in the settings and in the credential store. init()
 * points the settings at the server, swaps in an in-memory credential store and shows the screen;
 * cleanup() takes it down. Showing the screen sends the version request, so a login is the second
 * request and a confirmation mail the third, and the waits count on that order. A test that needs
 * other state at loading closes the window, sets the state and calls showLogin() again.
 */
#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "LoginTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Theme.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/StoreSetupRecords.h"
#include "shell/LoginScreens.h"
#include "shell/LoginViewController.h"
#include "ui/SlideMenuController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace testing_support;
using namespace login_testing;
using Keys = SettingsController::Keys;
using Reply = FakeHttpServer::Reply;

namespace {
// A reply that passes every check, with all three refusing flags false. Store 12 differs from the
// store 1 that the till is set up with, so a test can see whether the reply was written. Some
// tests parse this text and remove one field to get their own variant.
const QByteArray kAcceptedReply =
    R"({"StoreId":12,"StoreCode":"S012","UserId":"0f8fad5b-d9cb-469f-a165-70867728950e","UserCode":41,)"
    R"("UserName":"anna@ottica.it","IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":false,)"
    R"("ChangePasswordOnFirstLogon":false,"UserPermissionsString":"Sales,Stock","UserRolesString":"Manager",)"
    R"("StoreSetup_Result":{"APIKeyGooglePlaces":"places-key","IsAddingNewUserEnabled":true}})";
}

class LoginViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the window and the container of the current test; show() builds them and close() takes
    // them down together with the login screen.
    LoginWorld world_;
    // Turns null by itself when the screen is deleted, so a test can ask whether it still exists.
    QPointer<LoginViewController> login_;
    // Borrowed: CredentialStore owns the object, and the next init() replaces it.
    MemoryCredentialStore* credentials_ = nullptr;

    // Whatever the screen reads while loading has to be set before this call: the registered
    // address, the store setup, the language and the server's answer for the version.
    void showLogin()
    {
        login_ = Storyboard::instantiate<LoginViewController>(QStringLiteral("Main"), QStringLiteral("loginViewController"));
        QVERIFY(login_);
        world_.show(login_);
    }

    // Types into the fields as a user would and taps "Sign In".
    void signInWith(const QString& user, const QString& password)
    {
        // Key events are sent because the button follows the user's editing. At least one of the
        // two texts must not be empty, or the button stays disabled and the check below fails.
        QTest::keyClicks(login_->tfUsername, user);
        QTest::keyClicks(login_->tfPassword, password);
        QVERIFY(login_->btSignIn->isEnabled());
        QTest::mouseClick(login_->btSignIn, Qt::LeftButton);
    }

    // Compares the end of the path, which carries no query; the tests that look at the parameters
    // read the request's target instead.
    int requestsTo(const QByteArray& operation) const
    {
        int count = 0;
        for (const auto& request : server_.requests())
            count += request.path.endsWith(operation) ? 1 : 0;
        return count;
    }

    void waitForLoginReply()
    {
        // That the server has received the request does not mean the screen has dealt with the
        // answer. The progress overlay going back to 0 is the sign for that, and flushEvents()
        // lets the work that is still queued finish.
        QVERIFY(server_.waitForRequests(2)); // the version, then the login
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        flushEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerLoginScreens();
        registerStandIns();
        // Checked once here, so that a server that could not start is reported as such and not as
        // a timeout in each test.
        QVERIFY(server_.isListening());
    }

    // The rules, the host and the stores come first and showLogin() last, because the screen asks
    // for the version as soon as it is shown. The fallback gives a request without a rule a plain
    // 404 answer.
    void init()
    {
        server_.clear();
        server_.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
        server_.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"2.3.1"})"));
        useBackOffice(hostOf(server_));
        auto store = std::make_unique<MemoryCredentialStore>();
        // The pointer is taken before the move, after which the unique_ptr is empty.
        credentials_ = store.get();
        CredentialStore::setCurrent(std::move(store));
        SettingsController::shared().setUserSettings(nullptr);
        SettingsController::shared().setStoreSetupSettings(nullptr);
        DefaultsController::shared().googleApiKey.clear();
        LoginViewController::lastRegisteredEmail.reset();
        AlertRecorder::instance().clear();
        showLogin();
    }

    void cleanup()
    {
        // The window goes first, so that nothing on it can start new work; then the overlay must
        // come back to 0, or the next test would start with a count that is not its own.
        world_.close();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        LoginViewController::lastRegisteredEmail.reset();
    }

    // Either field alone is enough to enable the button. The last row erases both again and must
    // end where the first row starts.
    void signInEnabling_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("erased"); // backspaces typed into each field afterwards
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing typed") << "" << "" << 0 << false;
        QTest::newRow("a user name") << "a" << "" << 0 << true;
        QTest::newRow("a password") << "" << "p" << 0 << true;
        QTest::newRow("both") << "anna" << "pw" << 0 << true;
        QTest::newRow("both typed then erased") << "a" << "p" << 1 << false;
    }
    void signInEnabling()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, erased);
        QFETCH(bool, enabled);
        QVERIFY(!login_->btSignIn->isEnabled());
        QTest::keyClicks(login_->tfUsername, user);
        QTest::keyClicks(login_->tfPassword, password);
        // One backspace goes to each field per round, so the count suits texts of one length: "a"
        // and "p" are both empty after one round.
        for (int i = 0; i < erased; ++i) {
            QTest::keyClick(login_->tfUsername, Qt::Key_Backspace);
            QTest::keyClick(login_->tfPassword, Qt::Key_Backspace);
        }
        QCOMPARE(login_->btSignIn->isEnabled(), enabled);
        // The title is white on an enabled button and a grey of two thirds, 170 of 255 in each
        // channel, on a disabled one.
        QCOMPARE(login_->signInTitleColour(), enabled ? QColor(Qt::white) : QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
        if (enabled) {
            QCOMPARE(login_->userName, user);
            QCOMPARE(login_->password, password);
        } else {
            QVERIFY(login_->password.isEmpty());
            QVERIFY(login_->tfPassword->text().isEmpty());
        }
    }

    // The address is read when the screen loads, so the one from init() is closed first. The
    // filled-in text alone leaves the button disabled; typing into the password field makes the
    // screen take over both texts, and userName then holds the address that was never typed.
    void aRegisteredAddressIsFilledInButCountsOnlyAfterAnEdit()
    {
        world_.close();
        LoginViewController::lastRegisteredEmail = QStringLiteral("new@store.it");
        showLogin();
        QCOMPARE(login_->tfUsername->text(), QStringLiteral("new@store.it"));
        QVERIFY(!login_->btSignIn->isEnabled());
        QTest::keyClicks(login_->tfPassword, QStringLiteral("x"));
        QVERIFY(login_->btSignIn->isEnabled());
        QCOMPARE(login_->userName, QStringLiteral("new@store.it"));
    }

    // The password opens the settings only when the user name is empty, and upper and lower case
    // count. A password held in the setting replaces the built-in one and is not accepted beside
    // it, as the last row shows.
    void theSettingsPasswordOpensTheSettingsScreen_data()
    {
        QTest::addColumn<QString>("storedPassword"); // empty: the setting is absent
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opensSettings");
        QTest::newRow("built-in password, no user") << "" << "" << "velrunk" << true;
        QTest::newRow("built-in password with a user") << "" << "anna" << "velrunk" << false;
        QTest::newRow("another password, no user") << "" << "" << "velrunK" << false;
        QTest::newRow("password from the setting") << "s3cret" << "" << "s3cret" << true;
        QTest::newRow("built-in one once the setting holds another") << "s3cret" << "" << "velrunk" << false;
    }
    void theSettingsPasswordOpensTheSettingsScreen()
    {
        QFETCH(QString, storedPassword);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, opensSettings);
        if (!storedPassword.isEmpty())
            UserDefaults::standard().setString(LoginViewController::settingsPasswordKey, storedPassword);
        // The login is refused in all rows, so a row that does not open the settings stays on the
        // login screen.
        server_.on("GET", odataPath + "ValidateUser", Reply::json(200, R"({"IsUsernameOrPasswordInvalid":true})"));
        // The version request is awaited first, so that the second request below can only be the
        // login.
        QVERIFY(server_.waitForRequests(1));
        signInWith(user, password);
        if (opensSettings) {
            ViewController* top = login_->navigationController()->topViewController();
            QCOMPARE(top->storyboardIdentifier(), QStringLiteral("settingsViewController"));
            // The flag is read as a property by its name, the way a screen of another type would
            // have to be asked.
            QCOMPARE(top->property("isInPreConfigState").toBool(), true);
            // Gives a login request that should not be sent 50 ms to arrive before the count is
            // taken.
            QTest::qWait(50);
            QCOMPARE(requestsTo("ValidateUser"), 0);
        } else {
            QVERIFY(server_.waitForRequests(2));
            QCOMPARE(requestsTo("ValidateUser"), 1);
            // The last request is the login. For the rows without a user the target must still
            // carry the parameter, as UserName=''&.
            const QByteArray target = server_.requests().last().target;
            QVERIFY2(target.contains("UserName='" + user.toUtf8() + "'&"), target.constData());
            QCOMPARE(login_->navigationController()->topViewController(), login_);
        }
    }

    // The reply decides in this order; the first match wins. Only the last row logs in.
    void theLoginReplyDecides_data()
    {
        // Where two refusals could apply, the row sets both flags, so the alert shows which one is
        // looked at first. The last but one row uses the accepted reply with no password typed,
        // which is refused by the screen itself and not by the server.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("alertTitle"); // empty: no alert
        QTest::addColumn<QString>("alertMessage");
        QTest::addColumn<QStringList>("actions");
        const QString brevan = QStringLiteral("Brevan");
        // The texts are compared exactly, so the button of this alert is "Ok" while the others say
        // "OK".
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "pw" << "No network connection!"
                                   << "Check your internet settings and try again" << QStringList{"Ok"};
        QTest::newRow("invalid wins over disabled")
            << Reply::json(200, R"({"IsUsernameOrPasswordInvalid":true,"IsUsernameDisabled":true})") << "pw" << brevan
            << "The user name or the password is not correct." << QStringList{"OK"};
        QTest::newRow("disabled wins over a password change")
            << Reply::json(200, R"({"IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":true,)"
                                R"("ChangePasswordOnFirstLogon":true})")
            << "pw" << brevan << "The user anna@ottica.it is not active yet. Confirm the e-mail address to activate it."
            << QStringList{"Resend e-mail", "OK"};
        QTest::newRow("password change required")
            << Reply::json(200, R"({"IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":false,)"
                                R"("ChangePasswordOnFirstLogon":true})")
            << "pw" << brevan << "The password must be changed at the first sign-in." << QStringList{"OK"};
        QTest::newRow("accepted without a password") << Reply::json(200, kAcceptedReply) << "" << brevan
                                                     << "This user has no password." << QStringList{"OK"};
        QTest::newRow("accepted") << Reply::json(200, kAcceptedReply) << "pw" << "" << "" << QStringList{};
    }
    void theLoginReplyDecides()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, password);
        QFETCH(QString, alertTitle);
        QFETCH(QString, alertMessage);
        QFETCH(QStringList, actions);
        server_.on("GET", odataPath + "ValidateUser", reply);
        QVERIFY(server_.waitForRequests(1));
        QList<Analytics::Parameters> logins;
        // Collects only the events named "login". The sink refers to a local list, so it is taken
        // away right after the reply and before the checks, which may leave the function early.
        Analytics::setSink([&logins](const QString& name, const Analytics::Parameters& parameters) {
            if (name == QLatin1String("login"))
                logins << parameters;
        });
        signInWith(QStringLiteral("anna@ottica.it"), password);
        waitForLoginReply();
        Analytics::setSink({});

        AlertRecorder& alerts = AlertRecorder::instance();
        SlideMenuController* container = world_.container();
        const bool loggedIn = alertTitle.isEmpty();
        if (loggedIn) {
            QCOMPARE(alerts.count(), 0);
            // The screen may be gone after a login, so the pointer is tested before it is used.
            QVERIFY(login_ == nullptr || container->mainViewController() != login_->navigationController());
            auto* main = qobject_cast<NavigationController*>(container->mainViewController());
            QVERIFY(main);
            QCOMPARE(main->topViewController()->storyboardIdentifier(), QStringLiteral("contactsViewController"));
            QCOMPARE(UserDefaults::standard().string(Keys::loggedInUserName), QStringLiteral("anna@ottica.it"));
            // The sign-in is logged with its user, its store and its success.
            QCOMPARE(logins.size(), 1);
            QCOMPARE(logins.first().value("User").toString(), QStringLiteral("anna@ottica.it"));
            QCOMPARE(logins.first().value("success").toInt(), 1);
            QCOMPARE(logins.first().value("StoreId").toString(), QStringLiteral("12"));
            return;
        }
        QVERIFY(logins.isEmpty());
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, alertTitle);
        QCOMPARE(alerts.last().message, alertMessage);
        QCOMPARE(alerts.last().actionTitles, actions);
        // Nothing of a refused login is kept; the screen and its fields stay.
        QCOMPARE(container->mainViewController(), login_->navigationController());
        // For the accepted reply without a password this shows the order of steps: the reply names
        // store 12, yet 1 is still stored, so nothing is written before the password has been
        // checked.
        QCOMPARE(login_->tfUsername->text(), QStringLiteral("anna@ottica.it"));
        // The till's own store stays as set up.
        QCOMPARE(UserDefaults::standard().string(Keys::storeId), std::optional<QString>(QStringLiteral("1")));
        for (const QString& key : {Keys::storeCode, Keys::loggedInUserName, Keys::loggedInUserId, Keys::loggedInUserCode,
                                   Keys::loggedInUserRoles, Keys::loggedInUserPermissions})
            QVERIFY2(!UserDefaults::standard().contains(key), qPrintable(key));
        QVERIFY(credentials_->secrets().isEmpty());
        // Either there are no user settings at all or they hold -1, which stands for no store
        // here; the screen's own storeId must be -1 as well.
        QVERIFY(!SettingsController::shared().userSettings() || SettingsController::shared().userSettings()->storeId == -1);
        QCOMPARE(login_->storeId, qint64(-1));
    }

    // The password contains & and ', which both have a meaning in the request's query, and it must
    // reach the credential store unchanged.
    void anAcceptedLoginWritesTheUserAndKeepsThePasswordOutOfTheSettings()
    {
        server_.on("GET", odataPath + "ValidateUser", Reply::json(200, kAcceptedReply));
        QVERIFY(server_.waitForRequests(1));
        signInWith(QStringLiteral("anna@ottica.it"), QStringLiteral("p&ss'1"));
        waitForLoginReply();
        QCOMPARE(AlertRecorder::instance().count(), 0);

        UserDefaults& defaults = UserDefaults::standard();
        // The reply's store 12 now replaces the till's 1.
        QCOMPARE(defaults.string(Keys::storeId), QStringLiteral("12"));
        QCOMPARE(defaults.string(Keys::storeCode), QStringLiteral("S012"));
        QCOMPARE(defaults.string(Keys::loggedInUserName), QStringLiteral("anna@ottica.it"));
        // The id arrives in lower case and is stored in upper case; whoever compares it with the
        // server's text has to allow for that.
        QCOMPARE(defaults.string(Keys::loggedInUserId), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        // The code is a number in the reply and is stored as text, 41 as "41". The permissions are
        // one text, "Sales,Stock", and are read back as a list of two.
        QCOMPARE(defaults.string(Keys::loggedInUserCode), QStringLiteral("41"));
        QCOMPARE(SettingsController::shared().textList(Keys::loggedInUserPermissions), (QStringList{"Sales", "Stock"}));
        QCOMPARE(SettingsController::shared().textList(Keys::loggedInUserRoles), (QStringList{"Manager"}));

        QVERIFY(!defaults.contains(Keys::loggedInUserPassword));
        // The password may reach the store a little after the login has finished, hence the
        // repeated look. The check above makes sure that it is not in the plain settings.
        QTRY_COMPARE(credentials_->secrets().value(Keys::loggedInUserPassword), QStringLiteral("p&ss'1"));

        QCOMPARE(login_->storeId, qint64(12));
        QCOMPARE(login_->storeCode, QStringLiteral("S012"));
        QCOMPARE(SettingsController::shared().userSettings()->storeCode, QStringLiteral("S012"));
        // The setup is nested in the login reply; taking it over also hands its places key to
        // DefaultsController.
        QVERIFY(SettingsController::shared().storeSetupSettings()->isAddingNewUserEnabled);
        QCOMPARE(DefaultsController::shared().googleApiKey, QStringLiteral("places-key"));
        QVERIFY(SettingsController::shared().printerDiscoverType().has_value());
        QVERIFY(login_->contactsViewController);
        QCOMPARE(world_.container()->mainViewController(), login_->contactsViewController.data());
    }

    // Missing optional values remove what an earlier user left; they never become empty texts.
    // Until the customers' screens are built in, a signed-in user lands on the sale screen.
    void withoutTheCustomerListTheSaleScreenOpens()
    {
        Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("contactsViewController"), {});
        Storyboard::registerScreen<StandInScreen>(QStringLiteral("Main"), QStringLiteral("shoppingCartViewController"));
        const auto restore = qScopeGuard([] { registerStandIns(); });
        server_.on("GET", odataPath + "ValidateUser", Reply::json(200, kAcceptedReply));
        QVERIFY(server_.waitForRequests(1));
        signInWith(QStringLiteral("anna@ottica.it"), QStringLiteral("pw"));
        waitForLoginReply();
        auto* main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QCOMPARE(main->topViewController()->storyboardIdentifier(), QStringLiteral("shoppingCartViewController"));
    }

    void missingValuesRemoveTheEarlierOnes_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("key");
        QTest::newRow("user name") << "UserName" << Keys::loggedInUserName;
        QTest::newRow("user code") << "UserCode" << Keys::loggedInUserCode;
        QTest::newRow("user id") << "UserId" << Keys::loggedInUserId;
    }
    // All three values are set to "earlier" first, then the reply comes without one of them. Its
    // key must be gone altogether, while the store code shows that the login itself went through.
    void missingValuesRemoveTheEarlierOnes()
    {
        QFETCH(QString, missing);
        QFETCH(QString, key);
        QJsonObject reply = QJsonDocument::fromJson(kAcceptedReply).object();
        reply.remove(missing);
        for (const QString& earlier : {Keys::loggedInUserName, Keys::loggedInUserCode, Keys::loggedInUserId})
            UserDefaults::standard().setString(earlier, QStringLiteral("earlier"));
        server_.on("GET", odataPath + "ValidateUser", Reply::json(200, QJsonDocument(reply).toJson()));
        QVERIFY(server_.waitForRequests(1));
        signInWith(QStringLiteral("anna@ottica.it"), QStringLiteral("pw"));
        waitForLoginReply();
        QVERIFY(!UserDefaults::standard().contains(key));
        QCOMPARE(UserDefaults::standard().string(Keys::storeCode), QStringLiteral("S012"));
        QVERIFY(login_->contactsViewController);
    }

    // The comparison is between pointers, so the very same setup must still be in place. init()
    // has cleared the places key, and so "earlier-key" can only have been copied from that kept
    // setup afterwards.
    void aReplyWithoutStoreSetupKeepsTheEarlierPlacesKey()
    {
        auto earlier = std::make_shared<StoreSetup_Result>();
        earlier->apiKeyGooglePlaces = QStringLiteral("earlier-key");
        SettingsController::shared().setStoreSetupSettings(earlier);
        QJsonObject reply = QJsonDocument::fromJson(kAcceptedReply).object();
        reply.remove(QStringLiteral("StoreSetup_Result"));
        server_.on("GET", odataPath + "ValidateUser", Reply::json(200, QJsonDocument(reply).toJson()));
        QVERIFY(server_.waitForRequests(1));
        signInWith(QStringLiteral("anna@ottica.it"), QStringLiteral("pw"));
        waitForLoginReply();
        QCOMPARE(SettingsController::shared().storeSetupSettings(), earlier);
        QCOMPARE(DefaultsController::shared().googleApiKey, QStringLiteral("earlier-key"));
    }

    void theConfirmationMailIsSentAgain_data()
    {
        // A piece of JSON that is put into the reply as it stands, with its closing comma; left
        // empty, it gives a valid reply without a user id.
        QTest::addColumn<QByteArray>("userId");
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("alertTitle"); // empty: nothing shown
        QTest::newRow("sent") << QByteArray(R"("UserId":"0f8fad5b-d9cb-469f-a165-70867728950e",)")
                              << Reply::json(200, "{}") << 1 << "";
        QTest::newRow("no answer") << QByteArray(R"("UserId":"0f8fad5b-d9cb-469f-a165-70867728950e",)")
                                   << Reply::closeWithoutAnswer() << 1 << "No network connection!";
        QTest::newRow("no user id") << QByteArray() << Reply::json(200, "{}") << 0 << "Oops, something went wrong";
    }
    void theConfirmationMailIsSentAgain()
    {
        QFETCH(QByteArray, userId);
        QFETCH(Reply, answer);
        QFETCH(int, sent);
        QFETCH(QString, alertTitle);
        // Only the reply for a disabled user brings up the alert that offers to send the mail
        // again.
        server_.on("GET", odataPath + "ValidateUser",
                   Reply::json(200, "{" + userId + R"("IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":true})"));
        server_.on("GET", odataPath + "SendConfirmationEmail", answer);
        QVERIFY(server_.waitForRequests(1));
        signInWith(QStringLiteral("anna+1@ottica.it"), QStringLiteral("pw"));
        waitForLoginReply();
        AlertRecorder& alerts = AlertRecorder::instance();
        // The alert of the refused login is already counted, so only the difference from here on
        // tells whether sending the mail showed another.
        const int shownBefore = alerts.count();
        QVERIFY(alerts.tap(QStringLiteral("Resend e-mail")));
        // The version and the login were the first two requests, so the mail is the third. Without
        // a user id nothing is sent and there is nothing to wait for.
        if (sent)
            QVERIFY(server_.waitForRequests(3));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // Leaves time for a late alert or an unwanted request to turn up before both are counted.
        QTest::qWait(50);
        // The network layer may try a dropped connection once more; never without a user id.
        if (sent)
            QVERIFY(requestsTo("SendConfirmationEmail") >= 1);
        else
            QCOMPARE(requestsTo("SendConfirmationEmail"), 0);
        if (sent) {
            const QByteArray target = server_.requests().last().target;
            // The + of the address has to go out as %2B, because a bare + in a query can be read
            // as a space. The id is sent in upper case inside an OData guid literal.
            QVERIFY2(target.contains("Email='anna%2B1@ottica.it'"), target.constData());
            QVERIFY2(target.contains("&Key=guid'0F8FAD5B-D9CB-469F-A165-70867728950E'"), target.constData());
        }
        QCOMPARE(alerts.count() - shownBefore, alertTitle.isEmpty() ? 0 : 1);
        if (!alertTitle.isEmpty())
            QCOMPARE(alerts.last().title, alertTitle);
    }

    // The server's part is added only when there is a version to show; an empty text and a failed
    // request both leave the app's version alone.
    void theVersionLabel_data()
    {
        QTest::addColumn<Reply>("versionReply");
        QTest::addColumn<QString>("label");
        QTest::newRow("with the server's version")
            << Reply::json(200, R"({"value":"2.3.1"})") << "App version 1.0.0 - Ws version 2.3.1";
        QTest::newRow("empty version") << Reply::json(200, R"({"value":""})") << "App version 1.0.0";
        QTest::newRow("no version") << Reply::withStatus(500) << "App version 1.0.0";
    }
    void theVersionLabel()
    {
        QFETCH(Reply, versionReply);
        QFETCH(QString, label);
        // init() has already shown a screen and answered its version request. Closing it, clearing
        // the server and replacing the shared state make the one request awaited below belong to
        // this row's reply.
        world_.close();
        server_.clear();
        server_.on("GET", odataPath + "GetVersion", versionReply);
        StateController::replaceShared();
        showLogin();
        QVERIFY(server_.waitForRequests(1));
        QTRY_COMPARE(login_->lfAppVersion->text(), label);
        // Without a server version the label can be right before the reply has come in. The second
        // look after 50 ms makes sure that the reply does not change it either.
        QTest::qWait(50);
        QCOMPARE(login_->lfAppVersion->text(), label);
    }

    void clearingAFieldEndsItsEditing()
    {
        showLogin();
        // A widget gets the keyboard focus only in an active window, and some platforms never
        // grant it; the test is then skipped and not failed.
        login_->window()->activateWindow();
        QLineEdit* user = login_->tfUsername;
        user->setFocus();
        if (!QTest::qWaitFor([&] { return user->hasFocus(); }, 1000))
            QSKIP("no keyboard focus on this platform");
        user->setText(QStringLiteral("anna@ottica.it"));
        // The clear button is Qt's own child of the line edit, so it is found by its type.
        auto* clearButton = user->findChild<QToolButton*>();
        QVERIFY(clearButton);
        QTest::mouseClick(clearButton, Qt::LeftButton);
        QVERIFY(user->text().isEmpty());
        QVERIFY(!user->hasFocus());
    }

    // Without a setup the button is hidden. The setup is read when the screen loads, so the screen
    // is closed and shown again after the change. isHidden() asks whether the button itself was
    // hidden, whatever the state of its window.
    void signUpShowsOnlyWhenTheStoreAllowsIt()
    {
        QVERIFY(login_->btSignUp->isHidden());
        world_.close();
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->isAddingNewUserEnabled = true;
        SettingsController::shared().setStoreSetupSettings(setup);
        showLogin();
        QVERIFY(!login_->btSignUp->isHidden());
        QTest::mouseClick(login_->btSignUp, Qt::LeftButton);
        QVERIFY(login_->presentedViewController());
        QCOMPARE(login_->presentedViewController()->storyboardIdentifier(), QStringLiteral("CreateStoreViewController"));
    }

    void looksLikeATabletScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void looksLikeATabletScreen()
    {
        QFETCH(QString, language);
        // The texts are chosen when the screen is built, so the language is set before the screen
        // is shown again. The guard brings English back for the tests that follow, also when a
        // check fails.
        Localization::setLanguage(language);
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        world_.close();
        showLogin();
        QTest::keyClicks(login_->tfUsername, QStringLiteral("anna@ottica.it"));
        QTest::keyClicks(login_->tfPassword, QStringLiteral("secret"));
        // The picture is taken only after the server's version is in the label, so that it shows
        // the finished screen.
        QTRY_VERIFY(login_->lfAppVersion->text().contains(QStringLiteral("2.3.1")));
        QCOMPARE(login_->btSignIn->text(), localized(QStringLiteral("Sign In")));
        QVERIFY(login_->tfUsername->height() >= 44);
        QVERIFY(login_->btSignIn->height() >= 44);

        Window* window = world_.window();
        // The colours are read from one picture of the whole window; each check turns a place in a
        // widget into a place in that picture.
        const QImage picture = grabToImage(window, QStringLiteral("login-screen-") + language);
        auto* card = findWidget<QWidget>(login_, QStringLiteral("loginCard"));
        auto* heading = findWidget<QLabel>(login_, QStringLiteral("loginHeading"));
        QVERIFY(card && heading);
        // A white card, the brand's heading, a brand-coloured button with its title in white.
        QVERIFY(isNear(colourIn(picture, window, card, QPoint(8, 8)), Qt::white));
        // Taken 6 pixels from the left edge at half height, which is on the button's surface and
        // beside its centred title.
        QVERIFY(isNear(colourIn(picture, window, login_->btSignIn, QPoint(6, login_->btSignIn->height() / 2)),
                       Theme::brand));
        // The edges of letters are blended with the ground, so no single pixel is tested; more
        // than 50 pixels near the colour show that the text is there.
        QVERIFY(countNear(picture, areaIn(picture, window, heading), Theme::brand) > 50);
        // The area is drawn in by 6 and 4 pixels, so that the white card around the button's edge
        // is not counted as its title.
        QVERIFY(countNear(picture, areaIn(picture, window, login_->btSignIn).adjusted(6, 4, -6, -4), Qt::white, 20) > 50);
    }
};

// As in any .cpp that defines a class with Q_OBJECT, the generated moc code is included after the
// class.
BREVAN_TEST(LoginViewControllerTests)
#include "LoginViewControllerTests.moc"
