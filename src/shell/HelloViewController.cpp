/*
 * Shows the form that registers a new store, sends the registration and acts on its outcome. Each
 * edit by the user goes to updateNextButton, which copies the fields into members once all are
 * filled and only then enables the button. The button asks for confirmation, after which
 * registerNewStore sends copies of those members through sendonce, under a key made from the
 * e-mail address. applyRegistrationOutcome then shows a message, offers to send again, or
 * finishes: it configures a device that has no configuration and returns to the login screen.
 */
#include "shell/HelloViewController.h"

#include "shell/AppDelegate.h"
#include "shell/LoginViewController.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/Storyboard.h"
#include "platform/Theme.h"
#include "platform/UserDefaults.h"
#include "records/Mapper.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/Orientation.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString mainStoryboardName = QStringLiteral("Main");
}

// Has to run before anything asks the storyboard for this screen by name.
void registerRegistrationScreens()
{
    Storyboard::registerScreen<HelloViewController>(mainStoryboardName, QStringLiteral("CreateStoreViewController"));
}

HelloViewController::HelloViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("CreateStoreViewController"));
    setProperty("supportedInterfaceOrientations", int(InterfaceOrientation::Portrait));
}

HelloViewController::~HelloViewController() = default;

// Adds one captioned row at the bottom of the form, so the order of the calls is the order on
// screen. The form and its vertical layout must exist already: the cast of the layout is not
// checked.
QLineEdit* HelloViewController::addField(const QString& objectName, const QString& placeholderKey)
{
    auto* field = new QLineEdit(form_);
    field->setObjectName(objectName);
    field->setPlaceholderText(localized(placeholderKey));
    Util::enableClearButtonEndingEditing(field);
    field->setMinimumHeight(48);
    // The same text serves as placeholder and caption, so the field stays named once typing hides
    // the placeholder.
    auto* caption = new QLabel(localized(placeholderKey), form_);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    caption->setFixedWidth(130);
    caption->setBuddy(field);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(caption);
    row->addWidget(field, 1);
    static_cast<QVBoxLayout*>(form_->layout())->addLayout(row);
    return field;
}

void HelloViewController::viewDidLoad()
{
    ViewController::viewDidLoad();

    // The form and its layout come before the first addField, which puts its widgets into them.
    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("registrationForm"));
    form_->setAttribute(Qt::WA_StyledBackground);
    form_->setFixedWidth(640);
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(40, 32, 40, 32);
    formLayout->setSpacing(12);

    auto* heading = new QLabel(localized(QStringLiteral("Register your store")), form_);
    heading->setObjectName(QStringLiteral("registrationTitle"));
    heading->setAlignment(Qt::AlignHCenter);
    formLayout->addWidget(heading);
    auto* subtitle = new QLabel(localized(QStringLiteral("Your e-mail address will be your user name.")), form_);
    subtitle->setObjectName(QStringLiteral("registrationSubtitle"));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    formLayout->addWidget(subtitle);
    formLayout->addSpacing(8);

    companyNametf = addField(QStringLiteral("companyNametf"), QStringLiteral("Company name"));
    vatCodetf = addField(QStringLiteral("vatCodetf"), QStringLiteral("VAT number"));
    citytf = addField(QStringLiteral("citytf"), QStringLiteral("City"));
    emailtf = addField(QStringLiteral("emailtf"), QStringLiteral("E-mail"));
    emailtf->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    phonetf = addField(QStringLiteral("phonetf"), QStringLiteral("Phone"));
    phonetf->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    tfPassword = addField(QStringLiteral("tfPassword"), QStringLiteral("Password"));
    tfPassword->setEchoMode(QLineEdit::Password);
    tfPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    formLayout->addSpacing(8);
    nextButton = new QPushButton(localized(QStringLiteral("Next")), form_);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    nextButton->setMinimumHeight(50);
    formLayout->addWidget(nextButton);
    // Made without a text; styleRegistrationButtons gives it one at the end.
    btBackToLogin = new QPushButton(form_);
    btBackToLogin->setObjectName(QStringLiteral("btBackToLogin"));
    btBackToLogin->setMinimumHeight(50);
    formLayout->addWidget(btBackToLogin);

    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(form_);
    centre->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addLayout(centre);
    outer->addStretch();

    for (QLineEdit* field : {companyNametf.data(), vatCodetf.data(), citytf.data(), emailtf.data(), phonetf.data(),
                             tfPassword.data()}) {
        // Edits only: a text set by the program is not the user's.
        connect(field, &QLineEdit::textEdited, this, &HelloViewController::textFieldDidChange);
        connect(field, &QLineEdit::returnPressed, this, &HelloViewController::dismissKeyboard);
    }
    connect(nextButton, &QPushButton::clicked, this, &HelloViewController::nextButton_Click);
    connect(btBackToLogin, &QPushButton::clicked, this, &HelloViewController::btBackToLogin_Click);
    // Touches both buttons, so it can only run once they have been created.
    styleRegistrationButtons();
}

void HelloViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Off at each appearance, even if the fields still hold texts; the user's next edit decides
    // again.
    nextButton->setEnabled(false);
}

// A press that reaches the screen itself, beside the fields, ends the editing; it is then passed
// on as usual.
void HelloViewController::mousePressEvent(QMouseEvent* event)
{
    dismissKeyboard();
    ViewController::mousePressEvent(event);
}

void HelloViewController::dismissKeyboard()
{
    QWidget* focused = QApplication::focusWidget();
    // Only a focus inside this screen is cleared; a widget elsewhere keeps its own.
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

void HelloViewController::textFieldDidChange()
{
    updateNextButton();
}

void HelloViewController::nextButton_Click()
{
    confirmRegistration();
}

void HelloViewController::btBackToLogin_Click()
{
    returnToLogin();
}

// Names the disabled state too, so that the title has this colour whether the button is enabled or
// not. White, for example, is written into the style as "#ffffff".
void HelloViewController::setNextTitleColor(const QColor& colour)
{
    nextTitleColor_ = colour;
    nextButton->setStyleSheet(QStringLiteral("QPushButton, QPushButton:disabled { color: %1; }").arg(colour.name()));
}

void HelloViewController::styleRegistrationButtons()
{
    // The rest of both buttons' look (brand colour, border, corners) is the stylesheet's.
    setNextTitleColor(Theme::disabledTitle);
    btBackToLogin->setText(localized(QStringLiteral("backToLogin")));
}

// One empty field is enough to switch the button off: with five of six filled, the loop returns
// before the members are touched, and they keep the values of the last complete form. Only
// emptiness is tested, so a field holding just a space counts as filled.
void HelloViewController::updateNextButton()
{
    const QList<QLineEdit*> fields{companyNametf, vatCodetf, citytf, emailtf, phonetf, tfPassword};
    for (QLineEdit* field : fields) {
        if (field->text().isEmpty()) {
            nextButton->setEnabled(false);
            setNextTitleColor(Theme::disabledTitle);
            return;
        }
    }
    name = companyNametf->text();
    vatCode = vatCodetf->text();
    city = citytf->text();
    email = emailtf->text();
    phone = phonetf->text();
    password = tfPassword->text();
    nextButton->setEnabled(true);
    setNextTitleColor(Qt::white);
}

// The user name will be the e-mail address, so the user confirms before anything is sent. "No" has
// no handler: nothing is sent and the form stays as it was.
void HelloViewController::confirmRegistration()
{
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("emailValidation")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [this] { registerNewStore(); });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

// Sends the registration. `again` is true only when the user chose to repeat one whose answer was
// lost.
void HelloViewController::registerNewStore(bool again)
{
    // The members have no value until the form has been complete once; without all of them nothing
    // is sent.
    if (!name || !vatCode || !city || !email || !phone || !password)
        return;
    // The sending function holds these copies and not the members, so later edits in the form do
    // not change what it sends.
    const QString theName = *name, theVatCode = *vatCode, theCity = *city, theEmail = *email, thePhone = *phone,
                  thePassword = *password;
    sendonce::Write registration;
    registration.write.key = registrationKey(theEmail);
    registration.write.screen = this;
    registration.write.failureNotice = localized(QStringLiteral("RegistrationNotSavedNotice"));
    // The overlay ("Please wait...") and the activity indicator cover the request.
    registration.write.send = [=](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().registerNewUser(theName, theVatCode, theCity, theEmail, thePhone, thePassword,
                                                  std::move(sent));
    };
    registration.question = localized(QStringLiteral("RegistrationSendAgainQuestion"));
    registration.sendAgainTitle = localized(QStringLiteral("RegisterAgain"));
    registration.lostNotice = localized(QStringLiteral("RegistrationMayHaveBeenReceived"));
    // The outcome may arrive after the screen has gone, in which case it is not shown here.
    const auto told = [screen = QPointer<HelloViewController>(this)](const WriteOutcome& outcome) {
        if (screen)
            screen->applyRegistrationOutcome(outcome);
    };
    // Both calls take the same registration under the same key; only the way in differs, so that a
    // repeat is told from a first attempt.
    if (again)
        sendonce::sendAgain(registration, told);
    else
        sendonce::send(registration, told);
}

// Spaces around the address and capitals do not make a different registration: " INFO " and "info"
// give the same key.
QString HelloViewController::registrationKey(const QString& email)
{
    // The user name is the e-mail address: one registration of it at a time.
    return WriteRoad::key(QStringLiteral("Registration"), email.trimmed().toLower());
}

// Handles the outcomes by elimination: lost, unsent and the two sorts of refusal each return, so
// whatever gets past them is a success. The order of the two refusals matters, as the second takes
// all that the first leaves.
void HelloViewController::applyRegistrationOutcome(const WriteOutcome& outcome)
{
    if (outcome.kind == WriteOutcome::Kind::Lost) {
        // It may have been received: registered again only by the user's choice.
        QPointer<HelloViewController> self(this);
        sendonce::tellLost(this, localized(QStringLiteral("RegistrationMayHaveBeenReceived")),
                           localized(QStringLiteral("RegisterAgain")), [self] {
                               if (self)
                                   self->registerNewStore(true);
                           });
        return;
    }
    const QString cannotSave = localized(QStringLiteral("Cannot save your information.")) + QLatin1Char('\n')
                             + localized(QStringLiteral("Please try again later."));
    if (outcome.kind == WriteOutcome::Kind::Unsent) {
        Util::showAutoDismissAlert(this, cannotSave, 1.5);
        return;
    }
    // A refusal with an error status, such as 500, is a failure to save and is shown with its
    // reason. One with status 200, or with no status at all, counts as 0 to 299 and goes to the
    // next branch, which takes the user name as already in use.
    if (outcome.kind == WriteOutcome::Kind::Refused && outcome.status.value_or(0) >= 300) {
        Util::showAlert(this, cannotSave + QLatin1Char('\n') + sendonce::reasonOf(outcome), Util::kAppTitle);
        return;
    }
    if (outcome.kind == WriteOutcome::Kind::Refused) {
        // A user of that e-mail address already there: the store's word for it, if any, then ours.
        if (!outcome.messages.isEmpty())
            Util::showAlert(this, outcome.message(), Util::kAppTitle);
        Util::showAlert(this, localized(QStringLiteral("usernameExist")).arg(email.value_or(QString())), Util::kAppTitle);
        return;
    }
    // A body that cannot be decoded does not undo the success: there is then no message and no
    // store id, so no configuration is written, but the user still gets back to the login screen.
    const auto reply = decodeRecord<StoreInformationResponse>(outcome.body);
    // On success this screen goes: the server's message is shown over the login screen
    // that stays, so that the user gets to read it.
    if (reply && reply->responseMessage) {
        // A screen that was not presented by another one has none beneath it, so the message is
        // shown over this one.
        ViewController* presenting = presentingViewController();
        Util::showAlert(presenting ? static_cast<QWidget*>(presenting) : this, *reply->responseMessage, Util::kAppTitle);
    }
    storeId = reply ? reply->storeId : std::nullopt;
    // The default configuration points at the new store: without its id there is nothing
    // to point at, and the device stays unconfigured.
    if (AppDelegate::isConfigurationMissing() && storeId)
        writeDefaultConfiguration();
    // A static member, so it outlives this screen and is there for the login screen that comes
    // next.
    LoginViewController::lastRegisteredEmail = email;
    returnToLogin();
}

// Points the device at the default server and the new store, with printing off. It fills keys that
// AppDelegate::isConfigurationMissing looks for, so the device counts as configured from now on.
// The caller makes sure that there is a store id; without one, "0" would be stored.
void HelloViewController::writeDefaultConfiguration()
{
    using Keys = SettingsController::Keys;
    UserDefaults& settings = UserDefaults::standard();
    const DefaultsController& defaults = DefaultsController::shared();
    settings.setString(Keys::dataService, defaults.defaultDataService);
    settings.setString(Keys::fiscalPrinter, defaults.defaultFiscalPrinter);
    settings.setString(Keys::storeId, QString::number(storeId.value_or(0)));
    settings.setString(Keys::cashRegister, defaults.defaultCashRegister);
    settings.setFlag(Keys::enablePrinter, false);
    SettingsController::shared().setPrinterType(0);
    settings.sync();
}

// Leaves in the way the screen was opened: dismissed when another screen presented it, which
// uncovers that screen as it was; otherwise a new login screen takes its place as the main screen.
void HelloViewController::returnToLogin()
{
    if (presentingViewController()) {
        dismiss(true);
        return;
    }
    SlideMenu::replaceMainScreen(this, Storyboard::instantiate(mainStoryboardName, QStringLiteral("loginViewController")));
}
