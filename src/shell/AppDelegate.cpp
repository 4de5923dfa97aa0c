/*
 * Takes the application from launch to its first usable screen. showFirstScreen creates the
 * start-up screens, then picks the first configuration, the settings over the login screen, or the
 * splash screen with a login request on its way. That request's reply goes to applyAutoLoginReply
 * and on to finishAutoLogin, which installs a new container holding the customer list or the login
 * screen. chosen_ carries the current choice through these steps, and replies that come late go
 * through a QPointer, so they do nothing once their target is gone.
 */
#include "shell/AppDelegate.h"
#include "shell/AfterLogin.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Analytics.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/DeviceSettings.h"
#include "records/StoreSetupRecords.h"
#include "records/Util.h"
#include "shell/LeftViewController.h"
#include "ui/ExSlideMenuController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SlideMenuControllerDelegate.h"

#include <QDebug>
#include <QMap>

namespace {

// Lives apart from any AppDelegate, so the setup can be handed over before one exists. It is an
// empty function until then, which is why didFinishLaunching tests it before the call.
std::function<void(const QString&)>& cardPaymentSetup()
{
    static std::function<void(const QString&)> setup;
    return setup;
}

QString timeStamp()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

const QString mainStoryboard = QStringLiteral("Main");

}

AppDelegate::AppDelegate(Window* window, QObject* parent)
    : QObject(parent)
    , window_(window)
{
}

AppDelegate::~AppDelegate()
{
    // The start-up screens that were never shown are ours to delete.
    for (const QPointer<ViewController>& screen : {loginScreen_, customerList_, splashScreen_, firstConfigurationScreen_}) {
        // A screen placed in a container has a parent and goes with it. A null pointer here is a
        // screen that was not created or is already deleted.
        if (screen && !screen->parentWidget() && !screen->parentViewController())
            delete screen.data();
    }
}

void AppDelegate::setCardPaymentSetup(std::function<void(const QString&)> setup)
{
    cardPaymentSetup() = std::move(setup);
}

bool AppDelegate::didFinishLaunching()
{
    showFirstScreen();
    // The key is a secret: handed on, never written anywhere.
    const QString apiKey = Util::infoPlistValue(QStringLiteral("API_KEY_SUMUP"));
    if (cardPaymentSetup())
        cardPaymentSetup()(apiKey);
    Analytics::start();
    Util::logAnalyticsEvent(QStringLiteral("app_start"), QStringLiteral("AppDelagate"),
                          QStringLiteral("Application started at ") + timeStamp());
    return true;
}

void AppDelegate::didEnterBackground()
{
    logEnteredBackground();
}

void AppDelegate::willTerminate()
{
    logWillTerminate();
}

// The configuration is missing only when none of these five keys has a value: a device that holds
// nothing but a store id already counts as configured. The cash register is not among them.
bool AppDelegate::isConfigurationMissing()
{
    const UserDefaults& settings = UserDefaults::standard();
    for (const QString& key : {SettingsController::Keys::dataService, SettingsController::Keys::fiscalPrinter,
                               SettingsController::Keys::printerType, SettingsController::Keys::storeId,
                               SettingsController::Keys::printerLabel}) {
        // An empty text counts as a value.
        if (settings.string(key).has_value())
            return false;
    }
    return true;
}

void AppDelegate::showFirstScreen()
{
    loginScreen_ = Storyboard::instantiate(mainStoryboard, QStringLiteral("loginViewController"));
    customerList_ = Storyboard::instantiate(mainStoryboard, QStringLiteral("contactsViewController"));
    splashScreen_ = Storyboard::instantiate(mainStoryboard, QStringLiteral("splashScreenViewController"));
    firstConfigurationScreen_ =
        Storyboard::instantiate(mainStoryboard, QStringLiteral("firstConfigurationViewController"));

    // The server has to be set before sendLogin below makes its request. The default address
    // serves only when none is stored; a stored one is taken as it stands.
    const std::optional<QString> host = UserDefaults::standard().string(SettingsController::Keys::dataService);
    StateController::shared().configureSessionManager(host ? *host : DefaultsController::shared().defaultDataService);

    chosen_ = splashScreen_;
    // Nothing is configured yet, so no login is tried: the return skips the request below.
    if (isConfigurationMissing()) {
        chosen_ = firstConfigurationScreen_;
        installSlideMenu(chosen_, customerList_);
        return;
    }
    if (const std::optional<QString> unreadable = DeviceSettings::unreadableRegisterSetting()) {
        // A configured till whose store or register does not read sells under no other number:
        // no login until Settings has it again.
        chosen_ = loginScreen_;
        // The container comes first: it puts the login screen into a navigation controller, and
        // openSettingsOnUnreadable needs that controller to push the settings on.
        installSlideMenu(chosen_, customerList_);
        openSettingsOnUnreadable(*unreadable);
        return;
    }

    const std::optional<QString> savedName = UserDefaults::standard().string(SettingsController::Keys::loggedInUserName);
    QPointer<AppDelegate> self(this);
    // Sends the login and remembers the name for the event that finishAutoLogin logs. The password
    // travels along in the callback, because applyAutoLoginReply must know whether it was empty.
    const auto sendLogin = [self](const QString& name, const QString& password) {
        if (!self)
            return;
        self->autoLoginUser_ = name;
        StateController::shared().validateUser(name, password, false,
                                               [self, password](std::shared_ptr<UserValidationResponse> reply) {
                                                   if (self)
                                                       self->applyAutoLoginReply(std::move(reply), password);
                                               });
    };
    // Without a saved name or password the request still goes out with empty texts. It cannot
    // count as a login, as applyAutoLoginReply wants a password, but a store setup in its reply is
    // applied all the same.
    if (savedName) {
        // The password lives in the credential store, which answers on the event loop.
        const QString name = *savedName;
        SettingsController::shared().loadLoginPassword([sendLogin, name](std::optional<QString> password) {
            if (password)
                sendLogin(name, *password);
            else
                sendLogin(QString(), QString());
        });
    } else {
        sendLogin(QString(), QString());
    }

    // Not waiting for the reply: the splash screen shows meanwhile.
    installSlideMenu(chosen_, customerList_);
}

// Works only after installSlideMenu has given the login screen its navigation controller; without
// one, or without a settings screen, it only writes the log line.
void AppDelegate::openSettingsOnUnreadable(const QString& key)
{
    qWarning().noquote() << "The setting" << key << "does not read as a number: Settings opens on it";
    NavigationController* navigation = loginScreen_ ? loginScreen_->navigationController() : nullptr;
    ViewController* settings = Storyboard::instantiate(mainStoryboard, QStringLiteral("settingsViewController"));
    if (!navigation || !settings) {
        // Nothing has taken the new screen yet, so it is deleted here; deleting a null one does
        // nothing.
        delete settings;
        return;
    }
    // Set before the push, so that the screen already has it when it is shown.
    settings->setProperty("isInPreConfigState", true);
    navigation->pushViewController(settings, false);
    // Any key other than the store id's is treated as the cash register's, here and in the choice
    // of the field below.
    const QString message = localized(key == DeviceSettings::storeIdKey ? QStringLiteral("StoreIdUnreadable")
                                                                        : QStringLiteral("CashRegisterUnreadable"));
    Util::showAlert(settings, message, Util::kAppTitle);
    if (QWidget* field = settings->findChild<QWidget*>(key == DeviceSettings::storeIdKey ? QStringLiteral("tfStoreId")
                                                                                          : QStringLiteral("tfCashRegister")))
        field->setFocus();
}

// Builds a new menu, navigation controller and container on each call. A normal start calls it
// twice: with the splash screen, then with the screen that the login's outcome chose.
void AppDelegate::installSlideMenu(ViewController* main, ViewController* customerList)
{
    auto* menu = Storyboard::instantiate<LeftViewController>(mainStoryboard, QStringLiteral("leftViewController"));
    setCurrentMenuController(menu);
    // A screen that is not registered yet leaves an empty place rather than no container.
    auto* navigation = new NavigationController(main ? main : new ViewController);
    auto* container = SlideMenuController::initWithLeftMenu<ExSlideMenuController>(navigation, menu);
    // The cast gives null for a missing customer list and for one that does not implement the
    // interface; the container then gets no delegate from here.
    if (auto* delegate = dynamic_cast<SlideMenuControllerDelegate*>(customerList))
        container->setDelegate(delegate);
    if (window_) {
        // The window's background, rgb(236, 238, 241), is the stylesheet's (#mainWindow).
        window_->setRootViewController(container);
        window_->show();
        window_->activateWindow();
    } else {
        // No window takes the container, so it is deleted once control is back in the event loop.
        container->deleteLater();
    }
}

// Takes the automatic login's reply, null included, which counts as a failed login. The settings
// in a reply are applied even when the login itself is rejected, so the login screen then works
// with the store's current setup.
void AppDelegate::applyAutoLoginReply(std::shared_ptr<UserValidationResponse> reply, const QString& password)
{
    // All the conditions must hold: a valid, enabled user whose password is not due for a change
    // still fails here when the password sent was empty.
    autoLoginSucceeded_ = reply && !reply->isUsernameOrPasswordInvalid && !reply->isUsernameDisabled
        && !reply->changePasswordOnFirstLogon && !password.isEmpty();
    if (reply) {
        SettingsController& settings = SettingsController::shared();
        settings.setUserSettings(reply);
        if (reply->storeSetup) {
            settings.setStoreSetupSettings(reply->storeSetup);
            settings.setupPrinter();
            settings.applyPrinterLabelSetting();
            // Left running: the login goes on without the printer's answers.
            if (settings.printer())
                settings.readPrinterIdentity();
            DefaultsController::shared().googleApiKey = reply->storeSetup->apiKeyGooglePlaces;
        }
    }
    // What the back office says of the user now, rights included, as the login by hand writes it.
    if (autoLoginSucceeded_)
        SettingsController::shared().storeLoggedInUser(*reply);
    // Comes after the user is stored, so that the steps run by AfterLogin find the new user in the
    // settings.
    finishAutoLogin(autoLoginSucceeded_);
}

// Ends the automatic login either way: picks the screen, logs the event, replaces the splash
// screen and then asks for the server's version, also after a failed login.
void AppDelegate::finishAutoLogin(bool success)
{
    if (success) {
        chosen_ = customerList_;
    } else {
        SettingsController::shared().forgetLoggedInUser();
        chosen_ = loginScreen_;
    }
    const std::optional<QString> storeId = UserDefaults::standard().string(SettingsController::Keys::storeId);
    Util::logLoginEvent(QStringLiteral("Login"), success ? 1 : 0,
                      {{QStringLiteral("User"), autoLoginUser_},
                       {QStringLiteral("StoreId"), storeId ? *storeId : DefaultsController::shared().defaultStoreId}});
    // The screen is installed before the steps run, since AfterLogin hands them a main screen that
    // is already shown.
    installSlideMenu(chosen_, customerList_);
    if (success)
        AfterLogin::run(chosen_);
    // The version arrives later, when another screen may have replaced this one, so the callback
    // holds this screen and not chosen_. Its flag is ignored: the check reads the version text
    // kept in StateController.
    QPointer<ViewController> screen = chosen_;
    StateController::shared().getServiceVersion([screen](bool) {
        if (screen)
            warnIfVersionIncompatible(screen);
    });
}

void AppDelegate::warnIfVersionIncompatible(ViewController* screen)
{
    if (!isWebServiceVersionCompatible())
        Util::showAlert(screen, localized(QStringLiteral("LoginVersionNotCompatible")), QStringLiteral("Brevan"));
}

bool AppDelegate::isWebServiceVersionCompatible()
{
    return isWebServiceVersionCompatible(BundleInfo::value(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
                                         StateController::shared().wsVersionString);
}

// Only the major numbers count, and the server may be ahead: server 5.0 suits application 4.9, but
// server 4.9 does not suit application 5.0. An unknown server version passes, so that a version
// that could not be read raises no warning.
bool AppDelegate::isWebServiceVersionCompatible(const QString& applicationVersion, const QString& serverVersion)
{
    if (serverVersion.isEmpty())
        return true;
    return Util::Version(serverVersion).major >= Util::Version(applicationVersion).major;
}

void AppDelegate::logEnteredBackground()
{
    Util::logAnalyticsEvent(QStringLiteral("app_background"), QStringLiteral("AppDelagate"),
                          QStringLiteral("Application status background at ") + timeStamp());
}

void AppDelegate::logWillTerminate()
{
    Util::logAnalyticsEvent(QStringLiteral("app_end"), QStringLiteral("AppDelagate"),
                          QStringLiteral("Application status inactive at ") + timeStamp());
}
