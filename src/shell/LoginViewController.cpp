/*
 * Builds the sign-in form and carries a sign-in from the typed texts to the first working screen.
 * Edits in either field pass through updateSignInButton, which copies the texts into userName and
 * password and switches the button. A click either opens the settings screen, for an empty user
 * name with the settings password, or sends the texts to StateController; the reply comes back to
 * applyLoginReply, which refuses it with an alert or stores user, store and printer data before it
 * replaces the main screen. Replies arrive later, so the callbacks hold the screen through a
 * QPointer and do nothing once it is gone.
 */
#include "shell/LoginViewController.h"
#include "shell/AfterLogin.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BundleInfo.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Theme.h"
#include "platform/UserDefaults.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QString LoginViewController::settingsPassword()
{
    return UserDefaults::standard().string(settingsPasswordKey).value_or(kBuiltInSettingsPassword);
}

LoginViewController::LoginViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("loginViewController"));
}

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad()
{
    setTitle(QStringLiteral("Brevan"));

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setFixedWidth(440);

    auto* heading = new QLabel(QStringLiteral("Brevan"), card);
    heading->setObjectName(QStringLiteral("loginHeading"));
    heading->setAlignment(Qt::AlignCenter);

    tfUsername = new QLineEdit(card);
    tfUsername->setObjectName(QStringLiteral("tfUsername"));
    tfUsername->setPlaceholderText(localized(QStringLiteral("E-mail")));
    Util::enableClearButtonEndingEditing(tfUsername);
    tfUsername->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);

    tfPassword = new QLineEdit(card);
    tfPassword->setObjectName(QStringLiteral("tfPassword"));
    tfPassword->setPlaceholderText(localized(QStringLiteral("Password")));
    tfPassword->setEchoMode(QLineEdit::Password);
    Util::enableClearButtonEndingEditing(tfPassword);

    // Both buttons are made without a text; styleLoginButtons, called at the end of this method,
    // sets the titles.
    btSignIn = new QPushButton(card);
    btSignIn->setObjectName(QStringLiteral("btSignIn"));
    btSignUp = new QPushButton(card);
    btSignUp->setObjectName(QStringLiteral("btSignUp"));

    lfAppVersion = new QLabel(this);
    lfAppVersion->setObjectName(QStringLiteral("lfAppVersion"));
    lfAppVersion->setAlignment(Qt::AlignCenter);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(36, 32, 36, 32);
    cardLayout->setSpacing(14);
    cardLayout->addWidget(heading);
    cardLayout->addSpacing(10);
    cardLayout->addWidget(tfUsername);
    cardLayout->addWidget(tfPassword);
    cardLayout->addSpacing(8);
    cardLayout->addWidget(btSignIn);
    cardLayout->addWidget(btSignUp);

    // Equal stretches on both sides centre the card across the screen; the two in the outer layout
    // centre it in the height and push the version label to the bottom.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(lfAppVersion);

    // A tap anywhere on the screen puts the keyboard away.
    installEventFilter(this);

    for (QLineEdit* field : {tfUsername, tfPassword}) {
        // QLineEdit emits textEdited for the user's edits but not for setText, so the address that
        // viewWillAppear fills in does not reach updateSignInButton by itself.
        connect(field, &QLineEdit::textEdited, this, &LoginViewController::textFieldDidChange);
        connect(field, &QLineEdit::returnPressed, this, &LoginViewController::dismissKeyboard);
    }
    connect(btSignIn, &QPushButton::clicked, this, &LoginViewController::btSignIn_Click);
    connect(btSignUp, &QPushButton::clicked, this, &LoginViewController::btSignUp_Click);

    styleLoginButtons();
    showAppVersion();

    // The app's own version is on the label already; the service's is added when it arrives, which
    // may be after the screen has been destroyed, hence the guarded pointer.
    QPointer<LoginViewController> self(this);
    StateController::shared().getServiceVersion([self](bool) {
        if (!self)
            return;
        // Writes the label afresh before the service part is appended, because
        // appendServiceVersion adds to whatever text is there.
        self->showAppVersion();
        self->appendServiceVersion();
    });
}

bool LoginViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress)
        dismissKeyboard();
    // The press is only observed, not consumed: it goes on to the base class and its normal
    // handling.
    return ViewController::eventFilter(watched, event);
}

void LoginViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    const bool bothEmpty = tfUsername->text().isEmpty() && tfPassword->text().isEmpty();
    btSignIn->setEnabled(!bothEmpty);
    // Filled after the button's state is set: the address counts only after the next edit.
    if (lastRegisteredEmail)
        tfUsername->setText(*lastRegisteredEmail);
    const auto setup = SettingsController::shared().storeSetupSettings();
    // Without a store setup, as before the first sign-in that delivers one, the sign-up button is
    // hidden, just as when the setup does not allow new users.
    btSignUp->setHidden(!(setup && setup->isAddingNewUserEnabled));
}

void LoginViewController::styleLoginButtons()
{
    // The rest of both buttons' look (brand colour, border, corners) is the stylesheet's.
    btSignIn->setText(localized(QStringLiteral("Sign In")));
    setSignInTitleColour(Theme::disabledTitle);
    btSignUp->setText(localized(QStringLiteral("Sign Up")));
}

void LoginViewController::setSignInTitleColour(const QColor& colour)
{
    signInTitleColour_ = colour;
    // The colour is given for the plain and the disabled state alike, so the title follows this
    // method and not the style's own grey for disabled buttons. Qt::white, for example, is written
    // as #ffffff.
    btSignIn->setStyleSheet(QStringLiteral("QPushButton, QPushButton:disabled { color: %1; }").arg(colour.name()));
}

void LoginViewController::showAppVersion()
{
    lfAppVersion->setText(localized(QStringLiteral("App version")) + QLatin1Char(' ')
                          + BundleInfo::value(QStringLiteral("CFBundleShortVersionString")).value_or(QString()));
}

void LoginViewController::appendServiceVersion()
{
    // An unknown service version leaves the label with the app version alone. With app version 3.2
    // and service version 7 the untranslated text is "App version 3.2 - Ws version 7".
    const QString version = StateController::shared().wsVersionString;
    if (version.isEmpty())
        return;
    lfAppVersion->setText(lfAppVersion->text() + QStringLiteral(" - ") + localized(QStringLiteral("Ws version"))
                          + QLatin1Char(' ') + version);
}

void LoginViewController::textFieldDidChange()
{
    updateSignInButton();
}

void LoginViewController::dismissKeyboard()
{
    // Taking the focus away is what ends the editing; with no focused child there is nothing to
    // do.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void LoginViewController::updateSignInButton()
{
    // One filled field is enough to enable the button, because an empty user name with a password
    // is a valid entry too: btSignIn_Click compares it with the settings password.
    if (tfUsername->text().isEmpty() && tfPassword->text().isEmpty()) {
        password.clear();
        tfPassword->clear();
        btSignIn->setEnabled(false);
        setSignInTitleColour(Theme::disabledTitle);
        return;
    }
    // These copies outlive the edit: applyLoginReply tests the copied password, not the field,
    // when it looks for a user without one.
    userName = tfUsername->text();
    password = tfPassword->text();
    btSignIn->setEnabled(true);
    setSignInTitleColour(Qt::white);
}

void LoginViewController::btSignIn_Click()
{
    // Tested before signIn, so this entry opens the settings screen without a request to the
    // server. With a user name present the same password is sent as an ordinary sign-in.
    if (tfUsername->text().isEmpty() && tfPassword->text() == settingsPassword()) {
        const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
        ViewController* settings = Storyboard::instantiate(storyboard, QStringLiteral("settingsViewController"));
        NavigationController* navigation = navigationController();
        if (!settings)
            return;
        // Set before the push, so that the screen finds the value when it appears and shows its
        // first-configuration form, without user section and menu button.
        settings->setProperty("isInPreConfigState", true);
        if (!navigation) {
            // The screen was not handed to a navigation controller, so it is deleted here instead
            // of being left without an owner.
            delete settings;
            return;
        }
        navigation->pushViewController(settings, true);
        return;
    }
    signIn();
}

void LoginViewController::btSignUp_Click()
{
    // A screen that carries no storyboard name of its own falls back to "Main".
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    if (ViewController* registration = Storyboard::instantiate(storyboard, QStringLiteral("CreateStoreViewController")))
        present(registration, true);
}

void LoginViewController::signIn()
{
    QPointer<LoginViewController> self(this);
    StateController::shared().validateUser(tfUsername->text(), tfPassword->text(), true,
                                           [self](std::shared_ptr<UserValidationResponse> reply) {
                                               if (self)
                                                   self->applyLoginReply(std::move(reply));
                                           });
}

// The refusals are tested in order and the first that applies ends the method, so one reply raises
// one alert: a reply marked both invalid and disabled shows the invalid-password text. Nothing is
// stored until all the tests have passed. A null reply is reported as a missing connection.
void LoginViewController::applyLoginReply(std::shared_ptr<UserValidationResponse> reply)
{
    const QString title = Util::kAppTitle;
    if (!reply) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    if (reply->isUsernameOrPasswordInvalid) {
        Util::showAlert(this, localized(QStringLiteral("invalidUsernameOrPassword")), title);
        return;
    }
    if (reply->isUsernameDisabled) {
        showDisabledUserAlert(reply);
        return;
    }
    if (reply->changePasswordOnFirstLogon) {
        Util::showAlert(this, localized(QStringLiteral("changePasswordAtFirstLogon")), title);
        return;
    }
    if (password.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("userWithoutPassword")), title);
        return;
    }

    SettingsController& settings = SettingsController::shared();
    settings.setUserSettings(reply);
    // The setup must be stored before the two printer calls that follow it. A reply without one
    // leaves the stored setup and the printer untouched.
    if (reply->storeSetup) {
        settings.setStoreSetupSettings(reply->storeSetup);
        settings.setupPrinter();
        settings.applyPrinterLabelSetting();
        // The answers arrive later; the login does not wait for them.
        settings.readPrinterIdentity();
    }
    storeId = reply->storeId;
    storeCode = reply->storeCode;
    settings.storeLoggedInUser(*reply);
    // The password goes to the credential store, never to the settings file.
    settings.saveLoginPassword(tfPassword->text());
    // The sign-in is logged as the automatic one is: who signed in, and into which store.
    Util::logLoginEvent(QStringLiteral("Login"), 1,
                        {{QStringLiteral("User"), tfUsername->text()}, {QStringLiteral("StoreId"), QString::number(reply->storeId)}});

    // Read back from the settings rather than from the reply, so a setup stored earlier still
    // supplies the key when this reply had none. With no setup at all the key becomes empty.
    const auto setup = settings.storeSetupSettings();
    DefaultsController::shared().googleApiKey = setup ? setup->apiKeyGooglePlaces : QString();
    openContactsScreen();
}

void LoginViewController::showDisabledUserAlert(std::shared_ptr<UserValidationResponse> reply)
{
    auto* alert = new AlertController(Util::kAppTitle,
                                      localized(QStringLiteral("disabledUsername")).arg(tfUsername->text()));
    QPointer<LoginViewController> self(this);
    // The action holds its own share of the reply, which keeps the user's id available until the
    // alert is answered; the screen itself is held weakly.
    alert->addAction(localized(QStringLiteral("resendEmail")), AlertAction::Style::Default, [self, reply] {
        if (self)
            self->resendConfirmationEmail(reply);
    });
    alert->addAction(localized(QStringLiteral("OK")), AlertAction::Style::Default);
    present(alert, true);
}

void LoginViewController::resendConfirmationEmail(std::shared_ptr<UserValidationResponse> reply)
{
    // Without the user's id the server cannot tell whom to write to: nothing is sent.
    if (!reply || !reply->userId) {
        Util::showErrorAlert(this, localized(QStringLiteral("resendEmailFailed")));
        return;
    }
    QPointer<LoginViewController> self(this);
    StateController::shared().sendConfirmationEmail(tfUsername->text(), *reply->userId, [self](bool answered) {
        // Only a missing answer is reported; when the server has answered, nothing is shown.
        if (self && !answered)
            NetworkController::showNoConnectionAlert(self);
    });
}

void LoginViewController::openContactsScreen()
{
    // A build without the customers' screens opens on the sale screen instead: a signed-in
    // user is never left on the login screen with nothing to do.
    const QString storyboard = QStringLiteral("Main");
    ViewController* first = Storyboard::instantiate(storyboard, QStringLiteral("contactsViewController"));
    if (!first)
        first = Storyboard::instantiate(storyboard, QStringLiteral("shoppingCartViewController"));
    // AfterLogin runs with the navigation controller returned here, so the screen has to be
    // replaced first.
    contactsViewController = SlideMenu::replaceMainScreen(this, first);
    AfterLogin::run(contactsViewController);
}
