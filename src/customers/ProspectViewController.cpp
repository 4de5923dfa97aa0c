#include "customers/ProspectViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/Switch.h"
#include "records/CustomerCompanionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString kProspectStyle = QStringLiteral(
    "#prospectForm { background-color: white; border-radius: 10px; }"
    "QLineEdit { min-height: 44px; font-size: 17px; border: 1px solid #C8C7CC; border-radius: 6px; padding: 0 10px; }"
    "QLabel { font-size: 17px; }"
    "QPlainTextEdit#tvNotes { border: 1px solid black; font-size: 17px; }");

constexpr int kProspectNoticeMs = 1500;

bool isProspectAddress(const QString& address)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}")));
    return pattern.match(address).hasMatch();
}
}

ProspectViewController::ProspectViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("prospectViewController"));
}

void ProspectViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Prospect")));
    setStyleSheet(kProspectStyle);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("prospectForm"));
    form->setAttribute(Qt::WA_StyledBackground, true);
    form->setMaximumWidth(900);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);
    const auto field = [this, form](const char* name, const QString& placeholder) {
        auto* line = new QLineEdit(form);
        line->setObjectName(QLatin1String(name));
        line->setPlaceholderText(placeholder);
        connect(line, &QLineEdit::returnPressed, this, &ProspectViewController::dismissKeyboard);
        return line;
    };
    tfFirstName = field("tfFirstName", QStringLiteral("*") + localized(QStringLiteral("First Name")));
    tfLastName = field("tfLastName", QStringLiteral("*") + localized(QStringLiteral("Last Name")));
    tfEmail = field("tfEmail", QStringLiteral("*") + localized(QStringLiteral("Email")));
    tfEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    tfTel = field("tfTel", localized(QStringLiteral("Mobile")));
    tfTel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    lfSensitiveData = new QLabel(QStringLiteral("*") + localized(QStringLiteral("Sensitive data")), form);
    lfSensitiveData->setObjectName(QStringLiteral("lfSensitiveData"));
    swAuthSensitiveData = new Switch(form);
    swAuthSensitiveData->setObjectName(QStringLiteral("swAuthSensitiveData"));
    lfNotes = new QLabel(localized(QStringLiteral("Notes")), form);
    lfNotes->setObjectName(QStringLiteral("lfNotes"));
    tvNotes = new QPlainTextEdit(form);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setMinimumHeight(140);
    grid->addWidget(tfFirstName, 0, 0);
    grid->addWidget(tfLastName, 0, 1);
    grid->addWidget(tfEmail, 1, 0);
    grid->addWidget(tfTel, 1, 1);
    auto* consent = new QHBoxLayout;
    consent->addWidget(lfSensitiveData, 1);
    consent->addWidget(swAuthSensitiveData);
    grid->addLayout(consent, 2, 0, 1, 2);
    grid->addWidget(lfNotes, 3, 0, 1, 2);
    grid->addWidget(tvNotes, 4, 0, 1, 2);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(form, 100);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}

void ProspectViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto* save = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { addNewProspect(); }, this);
    save->setObjectName(QStringLiteral("save"));
    navigationItem()->setRightBarButtonItem(save);
    SlideMenu::installMenuButton(this);
}

void ProspectViewController::dismissKeyboard()
{
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void ProspectViewController::mousePressEvent(QMouseEvent* event)
{
    dismissKeyboard();
    ViewController::mousePressEvent(event);
}

void ProspectViewController::addNewProspect()
{
    dismissKeyboard();
    if (validateProspect())
        saveProspect();
}

bool ProspectViewController::validateProspect()
{
    const struct
    {
        QLineEdit* field;
        const char* name;
    } required[] = {{tfFirstName, "First Name"}, {tfLastName, "Last Name"}, {tfEmail, "Email"}};
    for (const auto& entry : required) {
        if (entry.field->text().isEmpty()) {
            Util::showRequiredFieldAlertAndFocus(entry.field, localized(QLatin1String(entry.name)), this);
            return false;
        }
    }
    if (!isProspectAddress(tfEmail->text())) {
        Util::showAlert(this, localized(QStringLiteral("Email address invalid")), Util::kAppTitle);
        return false;
    }
    // Always required here, whatever the store's setup says.
    if (!swAuthSensitiveData->isOn()) {
        Util::showAlert(this, localized(QStringLiteral("SensitiveDataReq")), Util::kAppTitle);
        return false;
    }
    return true;
}

void ProspectViewController::saveProspect()
{
    auto prospect = std::make_shared<Prospect>();
    prospect->FirstName = tfFirstName->text();
    prospect->LastName = tfLastName->text();
    prospect->Tel = tfTel->text();
    prospect->Email = tfEmail->text();
    prospect->Notes = tvNotes->toPlainText();
    prospect->AuthSensitiveData = swAuthSensitiveData->isOn();
    const QString address = tfEmail->text();
    QPointer<ProspectViewController> self(this);
    StateController::shared().createProspect(prospect, [self, address](std::optional<bool> saved) {
        if (!self)
            return;
        if (!saved) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        if (!*saved) {
            Util::showErrorAlert(self, localized(QStringLiteral("The contact cannot be added for the moment, try again later.")));
            return;
        }
        self->resendProspectEmail(address);
        self->clearProspectForm();
    });
}

void ProspectViewController::clearProspectForm()
{
    for (QLineEdit* field : {tfFirstName.data(), tfLastName.data(), tfEmail.data(), tfTel.data()})
        field->clear();
    tvNotes->clear();
    swAuthSensitiveData->setOn(false);
}

void ProspectViewController::resendProspectEmail(const QString& address)
{
    QPointer<ProspectViewController> self(this);
    StateController::shared().sendEmail(EmailRequest::init(address, QStringLiteral("EMAIL_PRS")), [self, address](bool sent) {
        if (self)
            self->emailSent(sent, address);
    });
}

void ProspectViewController::emailSent(bool sent, const QString& address)
{
    if (sent) {
        Util::showAutoDismissAlert(this, localized(QStringLiteral("The email was sent successfully!")), kProspectNoticeMs / 1000.0);
        return;
    }
    auto* failure = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("The email could not be sent!")));
    QPointer<ProspectViewController> self(this);
    failure->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self, address] {
        if (self)
            self->resendProspectEmail(address);
    });
    failure->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(failure, true);
}
