/*
 * Counts the electronic invoices of a chosen period, hands them over for sending, and edits the
 * sender's details. A change of period leads to load(), whose reply goes through showLoaded() into
 * ei, the sender fields, the count and the send button. The selected segment decides whether the
 * fields hold the company's details, locked, or an intermediary's, open for typing. The fields and
 * the advanced settings switch together decide the outline colour, and the send handler checks the
 * same two conditions again before it submits. Replies come back asynchronously, so the callbacks
 * check that the screen still exists.
 */
#include "documents/ElectronicInvoiceViewController.h"

#include "documents/DocumentTexts.h"
#include "documents/PeriodPicker.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "documents/InvoiceWrites.h"
#include "platform/Localization.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/Mapper.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor senderCompleteColour(0x34, 0xC7, 0x59);
const QColor senderIncompleteColour(0xFF, 0x3B, 0x30);

QLineEdit* senderField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMinimumHeight(44);
    field->setStyleSheet(QStringLiteral("font-size: 17px;"));
    return field;
}

}

// ei starts as an empty response rather than null, because applySenderType() and the send handler
// read it without a null check and may run before the first reply.
ElectronicInvoiceViewController::ElectronicInvoiceViewController(QWidget* parent)
    : ViewController(parent)
    , ei(std::make_shared<ElectronicInvoiceResponse>())
{
    setObjectName(QStringLiteral("electronicInvoiceViewController"));
    periods_ = new PeriodPicker(this);
    datePicker = periods_->picker();
}

ElectronicInvoiceViewController::~ElectronicInvoiceViewController() = default;

QStringList ElectronicInvoiceViewController::past12Months() const
{
    return periods_->titles();
}

// One list drives the layout, the placeholders, the enabled state, the change signals and the
// completeness check, so a field added here takes part in them. fillSender(), the captions and the
// save request name the fields one by one and need their own line. The fields must exist first:
// callers use the pointers unchecked, so buildView() creates the four before its first call.
QList<QLineEdit*> ElectronicInvoiceViewController::senderFields() const
{
    return {tfName, tfFiscalCode, tfEmail, tfTel};
}

void ElectronicInvoiceViewController::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("ElectronicInvoiceViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(14);

    tfMonth = new QLineEdit(this);
    tfMonth->setObjectName(QStringLiteral("tfMonth"));
    // The text comes from the period picker, not from typing. Click focus keeps the field from
    // taking the keyboard focus when the screen first opens.
    tfMonth->setReadOnly(true);
    tfMonth->setFocusPolicy(Qt::ClickFocus);
    tfMonth->setAlignment(Qt::AlignCenter);
    tfMonth->setMinimumHeight(44);
    tfMonth->setStyleSheet(QStringLiteral("font-size: 18px;"));
    tfMonth->installEventFilter(this);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(16);
    btSendElectronicInvoice = new QPushButton(this);
    btSendElectronicInvoice->setObjectName(QStringLiteral("btSendElectronicInvoice"));
    // The count is a child of the button and lies over its whole 80 by 80 face. It lets mouse
    // events through, otherwise it would swallow the taps meant for the button.
    lfElectronicInvoiceCount = new QLabel(btSendElectronicInvoice);
    lfElectronicInvoiceCount->setObjectName(QStringLiteral("lfElectronicInvoiceCount"));
    lfElectronicInvoiceCount->setAlignment(Qt::AlignCenter);
    lfElectronicInvoiceCount->setGeometry(0, 0, 80, 80);
    lfElectronicInvoiceCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    lfElectronicInvoiceCount->setStyleSheet(
        QStringLiteral("font-size: 26px; font-weight: bold; color: #1C1C1E; background: transparent;"));
    lfNewElectronicInvoices = new QLabel(this);
    lfNewElectronicInvoices->setObjectName(QStringLiteral("lfNewElectronicInvoices"));
    lfNewElectronicInvoices->setStyleSheet(QStringLiteral("font-size: 18px; color: #1C1C1E;"));
    countRow->addWidget(btSendElectronicInvoice);
    countRow->addWidget(lfNewElectronicInvoices, 1);

    auto* switchRow = new QHBoxLayout;
    lfShowAdvancedSettings = new QLabel(this);
    lfShowAdvancedSettings->setObjectName(QStringLiteral("lfShowAdvancedSettings"));
    lfShowAdvancedSettings->setStyleSheet(QStringLiteral("font-size: 17px;"));
    swShowAdvancedSettings = new Switch(this);
    swShowAdvancedSettings->setObjectName(QStringLiteral("swShowAdvancedSettings"));
    switchRow->addWidget(lfShowAdvancedSettings, 1);
    switchRow->addWidget(swShowAdvancedSettings);

    svAdvancedSettings = new QWidget(this);
    svAdvancedSettings->setObjectName(QStringLiteral("svAdvancedSettings"));
    auto* panel = new QVBoxLayout(svAdvancedSettings);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(10);
    scSenderSettings = new SegmentedControl(svAdvancedSettings);
    scSenderSettings->setObjectName(QStringLiteral("scSenderSettings"));
    // The index carries the meaning in the rest of the class: 0 is the direct sender, 1 the
    // intermediary. The titles stay empty here and are set in viewDidLoad().
    scSenderSettings->insertSegment(QString(), 0, false);
    scSenderSettings->insertSegment(QString(), 1, false);
    tfName = senderField(QStringLiteral("tfName"), svAdvancedSettings);
    tfFiscalCode = senderField(QStringLiteral("tfFiscalCode"), svAdvancedSettings);
    tfEmail = senderField(QStringLiteral("tfEmail"), svAdvancedSettings);
    tfTel = senderField(QStringLiteral("tfTel"), svAdvancedSettings);
    saveSenderSettings = new QPushButton(svAdvancedSettings);
    saveSenderSettings->setObjectName(QStringLiteral("saveSenderSettings"));
    saveSenderSettings->setMinimumSize(160, 50);
    saveSenderSettings->setStyleSheet(QStringLiteral("QPushButton { font-size: 18px; color: white; background: #007AFF;"
                                                     " border: none; border-radius: 8px; padding: 0 24px; }"));
    panel->addWidget(scSenderSettings);
    for (QLineEdit* field : senderFields())
        panel->addWidget(field);
    panel->addWidget(saveSenderSettings, 0, Qt::AlignHCenter);
    // Starts hidden, in step with the switch, which viewDidLoad() sets to off.
    svAdvancedSettings->hide();

    layout->addWidget(tfMonth);
    layout->addLayout(countRow);
    layout->addLayout(switchRow);
    layout->addWidget(svAdvancedSettings);
    layout->addStretch(1);

    // The signals are connected after the widgets exist, because the handlers reach across several
    // of them; setOutlineColour(), for one, reads the four fields, the switch and the button.
    connect(btSendElectronicInvoice, &QPushButton::clicked, this, [this] { btSendElectronicInvoice_Click(); });
    connect(saveSenderSettings, &QPushButton::clicked, this, [this] { saveSenderSettings_Click(); });
    connect(scSenderSettings, &SegmentedControl::valueChanged, this, [this] { scSenderSettings_ValueChanged(); });
    connect(swShowAdvancedSettings, &Switch::valueChanged, this, [this] { swShowAdvancedSettings_ValueChanged(); });
    for (QLineEdit* field : senderFields())
        connect(field, &QLineEdit::textChanged, this, [this] { setOutlineColour(); });
}

// The order matters: buildView() creates the outlets used by the lines after it, and the periods
// are built before load(), which reads the selected row to fill its request.
void ElectronicInvoiceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    periods_->attach(tfMonth, [this] { doneButton(); });
    periods_->buildPeriods();
    setTitle(localized(QStringLiteral("ElectronicInvoices")));
    tfName->setText(localized(QStringLiteral("Name")) + QLatin1Char('*'));
    tfFiscalCode->setText(localized(QStringLiteral("FsicalCode")) + QLatin1Char('*'));
    tfEmail->setText(localized(QStringLiteral("Email")) + QLatin1Char('*'));
    tfTel->setText(localized(QStringLiteral("Telephone")) + QLatin1Char('*'));
    // The captions set just above are copied into the placeholders, so a field that a later reply
    // or a change of segment leaves empty still says what belongs in it, such as the localized
    // "Name" with an asterisk.
    for (QLineEdit* field : senderFields())
        field->setPlaceholderText(field->text());
    saveSenderSettings->setText(localized(QStringLiteral("Save")));
    lfShowAdvancedSettings->setText(localized(QStringLiteral("ShowSenderSettings")));
    swShowAdvancedSettings->setOn(false);
    scSenderSettings->setTitle(localized(QStringLiteral("Direct")), 0);
    scSenderSettings->setTitle(localized(QStringLiteral("Intermediary")), 1);
    lfElectronicInvoiceCount->setText(QStringLiteral("0"));
    lfNewElectronicInvoices->setText(localized(QStringLiteral("NoInvoices")));
    setOutlineColour();
    load();
}

bool ElectronicInvoiceViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The period field's editing ends, whatever ended it: the chosen period is counted.
    if (watched == tfMonth && event->type() == QEvent::FocusOut)
        load();
    // The event is passed on rather than consumed, so the field still handles its own loss of
    // focus.
    return ViewController::eventFilter(watched, event);
}

void ElectronicInvoiceViewController::doneButton()
{
    tfMonth->clearFocus();
    load();
}

// ---- Counting and the sender --------------------------------------------------------------------

std::shared_ptr<ElectronicInvoiceRequest> ElectronicInvoiceViewController::periodRequest(const QString& action) const
{
    // Built anew on each call from the row selected at that moment. Counting and handing over both
    // come through here, so the same row gives the same load type and dates to both, and they
    // differ in the action alone.
    auto request = std::make_shared<ElectronicInvoiceRequest>();
    const documenttexts::Period period = documenttexts::periodOfRow(periods_->selectedRow());
    request->action = action;
    request->loadType = period.loadType;
    request->dateFrom = period.from;
    request->dateTo = period.to;
    return request;
}

void ElectronicInvoiceViewController::load()
{
    const auto request = periodRequest(QStringLiteral("L"));
    QPointer<ElectronicInvoiceViewController> self(this);
    StateController::shared().loadElectronicInvoice(request, [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        // The body is decoded for a done outcome alone. Otherwise an empty response is shown,
        // which replaces the figures of the period shown before and keeps ei from becoming null.
        const auto reply = outcome.isDone() ? decodeRecord<ElectronicInvoiceResponse>(outcome.body) : nullptr;
        self->showLoaded(reply ? reply : std::make_shared<ElectronicInvoiceResponse>());
        // A count that could not be read is not shown as a period without invoices.
        if (!outcome.isDone())
            self->showFailure(outcome);
    });
}

// ei and the segment are set first because applySenderType() reads both. The reply's own sender
// details are filled in last, so they replace whatever applySenderType() put in the fields.
void ElectronicInvoiceViewController::showLoaded(const std::shared_ptr<ElectronicInvoiceResponse>& reply)
{
    ei = reply;
    // Any sender type other than "D", an empty one included, selects the intermediary segment.
    scSenderSettings->setSelectedSegmentIndex(ei->senderType == QLatin1String("D") ? 0 : 1);
    applySenderType();
    lfElectronicInvoiceCount->setText(QString::number(ei->electronicInvoiceCount));
    const bool any = ei->electronicInvoiceCount != 0;
    btSendElectronicInvoice->setEnabled(any);
    lfNewElectronicInvoices->setText(localized(any ? QStringLiteral("SendInvoices") : QStringLiteral("NoInvoices")));
    fillSender(ei->name, ei->fiscalCode, ei->email, ei->telephone);
    setOutlineColour();
}

void ElectronicInvoiceViewController::fillSender(const QString& name, const QString& fiscalCode, const QString& email,
                                                 const QString& telephone)
{
    tfName->setText(name);
    tfFiscalCode->setText(fiscalCode);
    tfEmail->setText(email);
    tfTel->setText(telephone);
}

void ElectronicInvoiceViewController::scSenderSettings_ValueChanged()
{
    applySenderType();
}

// Refills the fields for the selected segment. They are cleared first so that one kind of sender's
// details do not linger under the other.
void ElectronicInvoiceViewController::applySenderType()
{
    for (QLineEdit* field : senderFields())
        field->clear();
    if (scSenderSettings->selectedSegmentIndex() == 1) {
        for (QLineEdit* field : senderFields())
            field->setEnabled(true);
        // The details in ei belong to the kind of sender it names. If it names "D", the
        // intermediary's fields stay blank for typing.
        if (ei->senderType == QLatin1String("I"))
            fillSender(ei->name, ei->fiscalCode, ei->email, ei->telephone);
        setOutlineColour();
        return;
    }
    for (QLineEdit* field : senderFields())
        field->setEnabled(false);
    // Needs currentCompany to be set. Details the company lacks become empty strings, which makes
    // the sender count as incomplete.
    const auto fillFromCompany = [this] {
        const Company& company = *currentCompany;
        fillSender(company.name.value_or(QString()), company.fiscalCode.value_or(QString()),
                   company.email.value_or(QString()), company.tel.value_or(QString()));
    };
    // With the company already at hand the fields are filled at once. Without it they stay empty
    // and the outline red until the reply below fills them.
    if (currentCompany) {
        fillFromCompany();
        setOutlineColour();
        return;
    }
    setOutlineColour();
    // The company is read once; before a login there is none to read.
    if (companyAsked_ || !SettingsController::shared().userSettings())
        return;
    // Set before the request goes out, so switching segments back and forth while it is pending
    // does not start a second one.
    companyAsked_ = true;
    QPointer<ElectronicInvoiceViewController> self(this);
    StateController::shared().loadCompany([self, fillFromCompany](std::shared_ptr<Company> company) {
        if (!self)
            return;
        // A failed load stores an empty company, so later switches to the direct sender take the
        // cached branch above and show blank fields.
        self->currentCompany = company ? company : std::make_shared<Company>();
        // The user may have moved to the intermediary while the company was loading. Filling the
        // fields then would overwrite what is being typed, so the company is just kept for the
        // next switch.
        if (self->scSenderSettings->selectedSegmentIndex() == 0)
            fillFromCompany();
    });
}

// Tests that the four fields hold some text; what the text looks like is not checked.
bool ElectronicInvoiceViewController::isSenderComplete() const
{
    for (const QLineEdit* field : senderFields()) {
        if (field->text().isEmpty())
            return false;
    }
    return true;
}

void ElectronicInvoiceViewController::setOutlineColour()
{
    // Callable from outside, so it may run before buildView() has made the button, fields and
    // switch that it uses.
    if (!btSendElectronicInvoice)
        return;
    // Green needs both conditions: four filled fields with the panel open still give red, because
    // btSendElectronicInvoice_Click() refuses to send until the panel is closed.
    outline_ = isSenderComplete() && !swShowAdvancedSettings->isOn() ? senderCompleteColour : senderIncompleteColour;
    // A round outline, half the button's width for its corners, 2 points wide.
    btSendElectronicInvoice->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 40px; background: white; min-width: 76px;"
                       " max-width: 76px; min-height: 76px; max-height: 76px; padding: 0px; }")
            .arg(outline_.name()));
}

void ElectronicInvoiceViewController::swShowAdvancedSettings_ValueChanged()
{
    // Opening the panel turns the outline red even for a complete sender, so it has to be worked
    // out again here.
    svAdvancedSettings->setVisible(swShowAdvancedSettings->isOn());
    setOutlineColour();
}

void ElectronicInvoiceViewController::showFailure(const WriteOutcome& outcome, const QString& refused)
{
    // A refusal says why (or what was not done); no answer is no connection.
    if (outcome.kind == WriteOutcome::Kind::Refused && (!outcome.messages.isEmpty() || !refused.isEmpty()))
        Util::showAlert(Util::kAppTitle, outcome.message(refused), this);
    else
        NetworkController::showNoConnectionAlert(this);
}

// ---- Sending and saving ----------------------------------------------------------------------------

void ElectronicInvoiceViewController::btSendElectronicInvoice_Click()
{
    // Ends any editing first. If the period field had the focus, its focus-out goes through
    // eventFilter() and starts a count.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The checks run from the sender to the panel to the count. The first two explain themselves
    // with an alert, while an empty period simply returns.
    if (!isSenderComplete()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("SenderSettingsIncomplete")), this);
        return;
    }
    if (swShowAdvancedSettings->isOn()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("SaveSenderSettingsBeforeSendInvoice")), this);
        return;
    }
    if (ei->electronicInvoiceCount < 1)
        return;
    // The outcome may arrive after the screen has closed, so the callback tests self before it
    // touches a member.
    QPointer<ElectronicInvoiceViewController> self(this);
    // One hand-over at a time: while one is out, another tap adds nothing.
    WriteRoad::shared().submit(invoicewrites::handOver(periodRequest(QStringLiteral("E")), this),
                               [self](const WriteOutcome& outcome) {
                                   if (!self)
                                       return;
                                   if (outcome.isDone()) {
                                       Util::showAlert(Util::kAppTitle, localized(QStringLiteral("InvoiceSent")), self);
                                       // Counts the period again, so that the number and the
                                       // button reflect the state after the hand-over.
                                       self->load();
                                       return;
                                   }
                                   // The fallback text is used when the refusal brings no messages
                                   // of its own.
                                   self->showFailure(outcome, localized(QStringLiteral("InvoicesNotHandedOver")));
                               });
}

void ElectronicInvoiceViewController::saveSenderSettings_Click()
{
    const bool intermediary = scSenderSettings->selectedSegmentIndex() == 1;
    // Completeness is demanded of an intermediary, whose fields are typed here. The direct
    // sender's fields are locked, so the user could not fill a gap in them, and the save goes
    // ahead.
    if (intermediary && !isSenderComplete()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("CompleteAllFiedls")), this);
        return;
    }
    qInfo().noquote() << "Save sender settings";
    auto request = std::make_shared<EIAddSenderRequest>();
    request->name = tfName->text();
    request->fiscalCode = tfFiscalCode->text();
    request->email = tfEmail->text();
    request->telephone = tfTel->text();
    // The same letters that showLoaded() and applySenderType() compare against when a reply comes
    // back.
    request->senderType = intermediary ? QStringLiteral("I") : QStringLiteral("D");
    QPointer<ElectronicInvoiceViewController> self(this);
    // One save at a time: while one is out, another tap adds nothing.
    WriteRoad::shared().submit(invoicewrites::saveSender(request, this), [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        // On failure the panel stays open with the typed details, so the user can correct them and
        // save again.
        if (!outcome.isDone()) {
            self->showFailure(outcome, localized(QStringLiteral("SenderNotSaved")));
            return;
        }
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("SenderSaved")), self);
        // Closing the panel is what lets the send handler pass its second check. The panel and the
        // outline are updated here directly rather than left to the switch's handler.
        self->swShowAdvancedSettings->setOn(false);
        self->svAdvancedSettings->hide();
        self->setOutlineColour();
    });
}
