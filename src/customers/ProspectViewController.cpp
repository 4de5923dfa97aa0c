/*
 * Builds a one-page form, checks it, files the record through WriteRoad and then has an e-mail
 * sent for it through sendonce. Both writes answer later through callbacks, which hold the screen
 * by a QPointer and do nothing once it is gone. The record being saved lives in prospect_ from the
 * first Save until a Done answer, so repeated attempts share one id. The mail is started only
 * after that Done, from the saved record rather than from the fields, which are emptied at the
 * same moment.
 */
#include "customers/ProspectViewController.h"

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
#include "ui/SendOnce.h"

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
    // kProspectStyle selects the white rounded panel by this object name; the two must change
    // together.
    form->setObjectName(QStringLiteral("prospectForm"));
    form->setAttribute(Qt::WA_StyledBackground, true);
    form->setMaximumWidth(900);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);
    // Makes one line of the form. Return in it only closes the keyboard; it neither saves nor
    // moves to the next field.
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
    // With stretches 1, 100 and 1 the form takes nearly the whole width until it meets its maximum
    // of 900, and the side stretches then share the rest and keep it centred: in 1200 pixels,
    // about 150 are left on each side.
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
    // isAncestorOf() is false for the widget itself, so focus is taken only from a child of this
    // screen.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void ProspectViewController::mousePressEvent(QMouseEvent* event)
{
    dismissKeyboard();
    ViewController::mousePressEvent(event);
}

// The keyboard is closed before the checks, not after, so that focus given to an empty field by a
// failed check is not taken away again.
void ProspectViewController::addNewProspect()
{
    dismissKeyboard();
    if (validateProspect())
        saveProspect();
}

// Stops at the first failure, in the order required fields, address format, consent. The empty
// test comes before the format test, so a missing e-mail is told as a required field and not as an
// invalid address. Mobile and notes are not checked.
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
    // The prospect keeps its id until it is saved: a Save after a failure is the same record.
    if (!prospect_)
        prospect_ = std::make_shared<Prospect>();
    // The callbacks below share this pointer, so the record outlives the screen if need be. After
    // a failed attempt it is the same object, and the lines below overwrite it with what the form
    // holds now.
    const std::shared_ptr<Prospect> prospect = prospect_;
    prospect->FirstName = tfFirstName->text();
    prospect->LastName = tfLastName->text();
    prospect->Tel = tfTel->text();
    prospect->Email = tfEmail->text();
    prospect->Notes = tvNotes->toPlainText();
    prospect->AuthSensitiveData = swAuthSensitiveData->isOn();
    WriteRoad::Write write;
    // Derived from the record's id, so the key is the same for each attempt at this prospect.
    write.key = WriteRoad::key(QStringLiteral("Prospect"), QUuid::fromString(prospect->ProspectsId));
    write.mode = WriteRoad::Mode::Create;
    write.screen = this;
    write.failureNotice = localized(QStringLiteral("ProspectNotSavedNotice")).arg(prospect->FirstName + QLatin1Char(' ') + prospect->LastName);
    write.send = [prospect](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().createProspect(prospect, std::move(sent));
    };
    // The back office keeps no change of a prospect: one found filed is done as it was sent.
    write.lookUp = [id = prospect->ProspectsId](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().findProspect(id, [found](std::optional<bool> kept) {
            WriteRoad::Found answer;
            // The first test asks whether there is an answer at all, the second what it says: no
            // value gives Unknown, true gives Done, false gives Absent. Treating no value as false
            // would report a prospect as absent when nobody knows.
            answer.state = !kept ? WriteRoad::Found::State::Unknown
                         : *kept ? WriteRoad::Found::State::Done
                                 : WriteRoad::Found::State::Absent;
            found(answer);
        });
    };
    QPointer<ProspectViewController> self(this);
    WriteRoad::shared().submit(write, [self, prospect](const WriteOutcome& outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Done:
            // Let go only if it is still the record this answer belongs to. The next Save then
            // makes a new Prospect with its own id instead of writing over the one just filed.
            if (self->prospect_ == prospect)
                self->prospect_.reset();
            self->resendProspectEmail(prospect->Email.value_or(QString()), prospect->ProspectsId);
            self->clearProspectForm();
            return;
        // Here and in the cases below, prospect_ and the fields stay as they are, so another Save
        // goes out under the same id.
        case WriteOutcome::Kind::Lost:
            Util::showAlert(self, localized(QStringLiteral("ProspectAnswerLost")), Util::kAppTitle);
            return;
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::Unsent:
            Util::showErrorAlert(self, localized(QStringLiteral("The contact cannot be added for the moment, try again later."))
                                           + QLatin1Char('\n') + sendonce::reasonOf(outcome));
            return;
        }
    });
}

void ProspectViewController::clearProspectForm()
{
    for (QLineEdit* field : {tfFirstName.data(), tfLastName.data(), tfEmail.data(), tfTel.data()})
        field->clear();
    tvNotes->clear();
    // Consent belongs to one person, so the next prospect starts with it off and
    // validateProspect() asks for it anew.
    swAuthSensitiveData->setOn(false);
}

// The key joins the mail's type and the prospect's id in upper case, so attempts for one prospect
// share it however the id is spelled. With `again` false the mail goes through send(), with true
// through sendAgain(); both report to emailSent(), which may lead back here.
void ProspectViewController::resendProspectEmail(const QString& address, const QString& prospectsId, bool again)
{
    const sendonce::Write mail = sendonce::mail(QStringLiteral("EMAIL_PRS/") + prospectsId.toUpper(),
                                                EmailRequest::init(address, QStringLiteral("EMAIL_PRS")), this);
    QPointer<ProspectViewController> self(this);
    const auto told = [self, address, prospectsId](const WriteOutcome& outcome) {
        if (self)
            self->emailSent(outcome, address, prospectsId);
    };
    if (again)
        sendonce::sendAgain(mail, told);
    else
        sendonce::send(mail, told);
}

// Done shows a short notice. Lost offers a second sending, which comes back with `again` true. The
// other outcomes show the reason with a Retry, which goes through the plain send. The address and
// id travel in the callbacks because the form has already been cleared by now.
void ProspectViewController::emailSent(const WriteOutcome& outcome, const QString& address, const QString& prospectsId)
{
    if (outcome.isDone()) {
        // Dividing by 1000.0 gives 1.5 seconds; an integer division would cut it to 1.
        Util::showAutoDismissAlert(this, localized(QStringLiteral("The email was sent successfully!")), kProspectNoticeMs / 1000.0);
        return;
    }
    QPointer<ProspectViewController> self(this);
    if (outcome.kind == WriteOutcome::Kind::Lost) {
        // It may have gone: sent again only by the staff's choice.
        sendonce::tellLost(this, localized(QStringLiteral("EmailMayHaveBeenSent")), localized(QStringLiteral("SendAgain")),
                           [self, address, prospectsId] {
                               if (self)
                                   self->resendProspectEmail(address, prospectsId, true);
                           });
        return;
    }
    auto* failure = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("The email could not be sent!"))
                                                                               + QLatin1Char('\n') + sendonce::reasonOf(outcome));
    failure->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self, address, prospectsId] {
        if (self)
            self->resendProspectEmail(address, prospectsId);
    });
    // Cancel has no handler: the prospect stays saved and only its e-mail is given up.
    failure->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(failure, true);
}
