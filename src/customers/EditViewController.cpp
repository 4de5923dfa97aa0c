/*
 * Runs the private person's form, keeping the fiscal code and the birth data in step and carrying
 * a save through its person-specific stages. Leaving a field either decodes the typed code into
 * birth data or asks the server for a code from them. At Save, validateForm comes first;
 * checkAfterValidation then compares the typed code with a generated one and passes on to
 * checkFidelityCardBarcode. The welcome voucher is one of the after-save steps, and endOfSave
 * leaves the screen. Server replies come later, so their callbacks hold a QPointer and do nothing
 * once the editor is gone.
 */
#include "customers/EditViewController.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "payments/LoyaltyWrites.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/Toolbar.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PlaceRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPersonEditor, "brevan.customers.person", QtInfoMsg)

namespace {
// A text with its arguments in the places the table marks ("%1", "%2").
QString twoArgumentText(const QString& key, const QString& first, const QString& second)
{
    QString text = localized(key);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first value stays
    // as text.
    if (text.contains(QLatin1String("%1")))
        return text.arg(first, second);
    // A key shown as it is marks its places with "%@".
    const qsizetype one = text.indexOf(QLatin1String("%@"));
    if (one >= 0)
        text.replace(one, 2, first);
    // The search for the second place starts after the inserted first value, so a "%@" inside that
    // value is not taken for a place. In "A %@ B %@" with "XY" first, the first place is at 2 and
    // the search resumes at 4.
    const qsizetype two = text.indexOf(QLatin1String("%@"), one >= 0 ? one + first.size() : 0);
    if (two >= 0)
        text.replace(two, 2, second);
    return text;
}
}

EditViewController::EditViewController(QWidget* parent)
    : ContactEditorViewController(parent)
{
    setObjectName(QStringLiteral("editViewController"));
}

EditViewController::~EditViewController() = default;

// ---- Form --------------------------------------------------------------------------------------

void EditViewController::viewDidLoad()
{
    // Made before the base class's viewDidLoad, so that it exists whenever the form is filled:
    // showBirthDate writes to it without a null check.
    birthDatePicker = new DatePicker(this);
    birthDatePicker->setObjectName(QStringLiteral("birthDatePicker"));
    // Today, as the application's clock has it.
    birthDatePicker->setDate(Clock::now().date());
    birthDatePicker->hide();
    ContactEditorViewController::viewDidLoad();
    // Only a new customer is due a welcome voucher. The flag is cleared once the voucher is
    // settled or given up, so a later save from the same screen does not ask for another.
    shouldGenerateVoucher = isNew;
    // The connections stand after the base call because they need the widgets that buildForm
    // makes.
    connect(gender, &SegmentedControl::valueChanged, this, &EditViewController::GenderValueChanged);
    connect(birthDatePicker, &DatePicker::dateChanged, this, &EditViewController::handleDatePicker);
    // The field is read-only, so gaining the focus opens the date wheels instead of starting to
    // type.
    InputViews::onBeginEditing(birthDate, this, [this] { editBirthDate(birthDate); });
    connect(authMarketingNotification, &Switch::valueChanged, this, &EditViewController::AuthValueChanged);
    connect(mapButton, &QPushButton::clicked, this, &EditViewController::mapButton_Click);
    connect(btFiscalCode, &QPushButton::clicked, this, &EditViewController::buttonScanFiscalCode_Click);
    connect(btFidelityBarcode, &QPushButton::clicked, this, &EditViewController::btFidelityBarcode_Click);
}

void EditViewController::buildForm(QVBoxLayout* column)
{
    gender = new SegmentedControl({localized(QStringLiteral("Female")), localized(QStringLiteral("Male"))}, this);
    gender->setObjectName(QStringLiteral("gender"));
    birthDate = makeField(QStringLiteral("birthDate"), QStringLiteral("dd/mm/yyyy"));
    // Typing is barred so that the text can only come from a date held by the picker. Saving
    // relies on this: the text tells whether there is a birth date, the picker tells which one.
    birthDate->setReadOnly(true);
    birthDate->setCursor(Qt::PointingHandCursor);
    birthCity = makeField(QStringLiteral("birthCity"));
    tfClusters = makeField(QStringLiteral("tfClusters"));
    btFiscalCode = makeButton(QStringLiteral("btFiscalCode"), QStringLiteral("Scan"));
    btFidelityBarcode = makeButton(QStringLiteral("btFidelityBarcode"), QStringLiteral("Scan"));
    mapButton = makeButton(QStringLiteral("mapButton"), QStringLiteral("SearchAddress"));

    // The fiscal code and its Scan button share one row widget, because addSection takes a single
    // widget per caption. The stretch of 1 gives the code the spare width.
    auto* codeRow = new QWidget(this);
    auto* code = new QHBoxLayout(codeRow);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(10);
    fiscalCode->setParent(codeRow);
    btFiscalCode->setParent(codeRow);
    code->addWidget(fiscalCode, 1);
    code->addWidget(btFiscalCode);
    auto* genderRow = new QWidget(this);
    auto* genderLine = new QHBoxLayout(genderRow);
    genderLine->setContentsMargins(0, 4, 0, 4);
    gender->setParent(genderRow);
    genderLine->addWidget(gender);
    // The trailing stretch takes the spare width, so the segments stay at the left in their
    // natural size.
    genderLine->addStretch(1);

    addSection(column, QStringLiteral("PersonalData"),
               {{{QStringLiteral("First Name"), firstName}, {QStringLiteral("Last Name"), lastName}},
                {{QStringLiteral("Gender"), genderRow}, {QStringLiteral("BirthDate"), birthDate}},
                {{QStringLiteral("BirthCity"), birthCity}, {QStringLiteral("Fiscal Code"), codeRow}}});
    addSection(column, QStringLiteral("ContactDetails"),
               {{{QStringLiteral("Mobile"), mobile}, {QStringLiteral("Email"), email}}});
    addAddressSection(column, mapButton);
    addConsentSection(column);
    addLoyaltySection(column, tfClusters, btFidelityBarcode);
    addNotesSection(column);
}

QList<QLineEdit*> EditViewController::textFields() const
{
    return {firstName, lastName, city,     mobile,   email,   fiscalCode,        streetName, birthDate,
            birthCity, postalCode, streetNo, region, country, tfFidelityBarcode, tfClusters};
}

bool EditViewController::isTappedField(const QLineEdit* field) const
{
    // These two fields open a chooser when tapped. fieldTapped handles the birth city itself and
    // leaves the clusters to the base class.
    return field == birthCity || field == tfClusters;
}

void EditViewController::fieldTapped(QLineEdit* field)
{
    if (field == birthCity)
        btBirtCity_Click();
    else
        ContactEditorViewController::fieldTapped(field);
}

void EditViewController::fillFormFromContact()
{
    // The contact must be set before the form is filled, as it is read here without a check.
    const Contact& record = *contact;
    firstName->setText(record.FirstName);
    lastName->setText(record.LastName);
    city->setText(record.City.value_or(QString()));
    mobile->setText(record.Mobile.value_or(QString()));
    email->setText(record.Email.value_or(QString()));
    streetName->setText(record.StreetName.value_or(QString()));
    fiscalCode->setText(record.FiscalCode.value_or(QString()));
    postalCode->setText(record.PostalCode.value_or(QString()));
    streetNo->setText(record.StreetNumber.value_or(QString()));
    region->setText(record.RegionCode.value_or(QString()));
    country->setText(record.countryName().value_or(QString()));
    birthCity->setText(record.BirthCity.value_or(QString()));
    // Without a birth date only the text is cleared and the picker keeps its date. That date is
    // not saved, since applyFormToContact reads the picker only when the text is filled.
    if (record.BirthDate)
        showBirthDate(record.BirthDate->date());
    else
        birthDate->clear();
    // A gender other than "F" or "M" leaves no segment chosen, which also keeps
    // hasFiscalCodeInputs false until the user picks one.
    if (record.Gender == QLatin1String("F"))
        gender->setSelectedSegmentIndex(kFemaleSegment);
    else if (record.Gender == QLatin1String("M"))
        gender->setSelectedSegmentIndex(kMaleSegment);
    else
        gender->setSelectedSegmentIndex(SegmentedControl::kNoSegment);
    fillConsentSwitches(true);
    fillNotes();
    showFidelityCardAndClusters();
}

void EditViewController::showBirthDate(const QDate& date)
{
    // Text and picker are set together, because the text is what the user sees and the picker's
    // date is what gets saved.
    birthDate->setText(formatDayMonthYear(date.day(), date.month(), date.year()));
    birthDatePicker->setDate(date, true);
}

bool EditViewController::validateForm()
{
    // The checks stop at the first missing field, so the user gets one alert at a time, with the
    // focus on the field it names. The consents are looked at only when names and country are
    // filled.
    if (firstName->text().isEmpty()) {
        Util::showRequiredFieldAlertAndFocus(firstName, localized(QStringLiteral("First Name")), this);
        return false;
    }
    if (lastName->text().isEmpty()) {
        Util::showRequiredFieldAlertAndFocus(lastName, localized(QStringLiteral("Last Name")), this);
        return false;
    }
    if (country->text().isEmpty()) {
        Util::showRequiredFieldAlertAndFocus(country, localized(QStringLiteral("Country")), this);
        return false;
    }
    return validateConsents();
}

void EditViewController::applyFormToContact()
{
    // Writes into the shared record itself, not into a copy, so whoever else holds this contact
    // sees the new values at once.
    Contact& record = *contact;
    record.IsLegalPerson = false;
    record.FirstName = withPlainApostrophes(firstName->text());
    record.LastName = withPlainApostrophes(lastName->text());
    record.Mobile = mobile->text();
    record.Email = email->text();
    // An empty fiscal code is saved as no value, unlike the address fields below, which are saved
    // as empty texts.
    record.FiscalCode = std::nullopt;
    if (!fiscalCode->text().isEmpty())
        record.FiscalCode = fiscalCode->text();
    // A person's empty address fields are saved as empty texts.
    record.City = city->text();
    record.StreetName = streetName->text();
    record.PostalCode = postalCode->text();
    record.StreetNumber = streetNo->text();
    record.RegionCode = region->text();
    applyCountry(false);
    // With no segment chosen, neither branch runs and the record keeps the gender it had.
    if (gender->selectedSegmentIndex() == kFemaleSegment)
        record.Gender = QStringLiteral("F");
    else if (gender->selectedSegmentIndex() == kMaleSegment)
        record.Gender = QStringLiteral("M");
    // The date comes from the picker rather than from parsing the text, and is stored at midnight
    // local time. An empty text removes the birth date from the record, whatever the picker shows.
    if (birthDate->text().isEmpty())
        record.BirthDate = std::nullopt;
    else
        record.BirthDate = QDateTime(birthDatePicker->date(), QTime(0, 0));
    record.BirthCity = birthCity->text();
    // A hidden marketing-notification consent keeps what the customer gave before.
    applyConsentsNotesAndTimes(storeSetup()->authMarketingNotificationsRequirements == QLatin1String("H"));
}

QStringList EditViewController::stepList() const
{
    // Each name listed here reaches runStep, which handles the welcome voucher in this class and
    // leaves the others to the base class.
    return {saveFidelityStep, saveClusterDetailStep, welcomeVoucherStep, reportsStep, updateClientFidelityStep};
}

// ---- Fiscal code -------------------------------------------------------------------------------

bool EditViewController::hasFiscalCodeInputs() const
{
    return !firstName->text().isEmpty() && !lastName->text().isEmpty() && !birthDate->text().isEmpty()
        && !birthCity->text().isEmpty() && gender->selectedSegmentIndex() != SegmentedControl::kNoSegment;
}

void EditViewController::requestGeneratedFiscalCode(std::function<void(std::optional<QString>)> completion)
{
    // Anything but the female segment counts as "M", even no choice at all. Callers therefore
    // check hasFiscalCodeInputs first.
    const QString sex = gender->selectedSegmentIndex() == kFemaleSegment ? QStringLiteral("F") : QStringLiteral("M");
    QPointer<EditViewController> self(this);
    StateController::shared().getFiscalCode(firstName->text(), lastName->text(), birthCity->text(), sex,
                                            QDateTime(birthDatePicker->date(), QTime(0, 0)),
                                            [self, completion = std::move(completion)](std::optional<QString> code) {
                                                // When the editor has closed before the reply, the
                                                // completion is not called.
                                                if (self)
                                                    completion(code);
                                            });
}

void EditViewController::fillFiscalCodeIfEmpty()
{
    // A code already in the field is left alone, even when a name or the birth date changes
    // afterwards. The difference comes up at Save, in compareWithGeneratedFiscalCode.
    if (!fiscalCode->text().isEmpty() || !hasFiscalCodeInputs())
        return;
    QPointer<EditViewController> self(this);
    requestGeneratedFiscalCode([self](std::optional<QString> code) {
        // Written only into a field still empty: a code typed meanwhile stays.
        if (self && code && self->fiscalCode->text().isEmpty())
            self->fiscalCode->setText(*code);
    });
}

void EditViewController::decodeTypedFiscalCode()
{
    // A filled birth city counts as birth data already entered, and nothing is decoded. With the
    // city empty, the decoded gender and birth date replace the ones in the form.
    if (fiscalCode->text().isEmpty() || !birthCity->text().isEmpty())
        return;
    QPointer<EditViewController> self(this);
    StateController::shared().decodeFiscalCode(fiscalCode->text(), [self](std::shared_ptr<DecodeFiscalCodeResponse> decoded) {
        if (self && decoded)
            self->fillBirthData(*decoded);
    });
}

void EditViewController::fillBirthData(const DecodeFiscalCodeResponse& decoded)
{
    // A reply without a city empties the field, while a missing gender or an invalid date leaves
    // what the form shows.
    birthCity->setText(decoded.birthCity.value_or(QString()));
    if (decoded.gender == QLatin1String("M"))
        gender->setSelectedSegmentIndex(kMaleSegment);
    else if (decoded.gender == QLatin1String("F"))
        gender->setSelectedSegmentIndex(kFemaleSegment);
    if (decoded.birthDate && decoded.birthDate->isValid())
        showBirthDate(decoded.birthDate->date());
}

void EditViewController::checkAfterValidation()
{
    // The comparison waits for the server, so this returns before it is finished. While the editor
    // lives, each way through generateFiscalCode and compareWithGeneratedFiscalCode ends in
    // checkFidelityCardBarcode; a new branch must call it too, or the save stops there.
    generateFiscalCode();
}

void EditViewController::generateFiscalCode()
{
    // Without all the inputs there is no code to compare with, and the save goes on with the typed
    // code, even an empty one.
    if (!hasFiscalCodeInputs()) {
        checkFidelityCardBarcode();
        return;
    }
    QPointer<EditViewController> self(this);
    requestGeneratedFiscalCode([self](std::optional<QString> code) {
        if (self)
            self->compareWithGeneratedFiscalCode(code);
    });
}

void EditViewController::compareWithGeneratedFiscalCode(const std::optional<QString>& generated)
{
    const QString typed = fiscalCode->text();
    // No generated code, for instance after a failed request, does not hold up the save. Letter
    // case is ignored, so "abc123" matches "ABC123". An empty field differs from a generated code
    // and leads to the question below.
    if (!generated || typed.toUpper() == generated->toUpper()) {
        checkFidelityCardBarcode();
        return;
    }
    auto* question = new AlertController(
        Util::kAppTitle, twoArgumentText(QStringLiteral("The inserted fiscal code %@ is different from the generated fiscal code %@"),
                                         typed, *generated));
    QPointer<EditViewController> self(this);
    // Copied because the reference belongs to the reply's callback, which has ended by the time
    // the user presses a button.
    const QString code = *generated;
    question->addAction(localized(QStringLiteral("Use generated code")), AlertAction::Style::Default, [self, code] {
        if (!self)
            return;
        self->fiscalCode->setText(code);
        self->checkFidelityCardBarcode();
    });
    // Cancel refuses the generated code, not the save: the typed code stays and the save goes on.
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Default, [self] {
        if (self)
            self->checkFidelityCardBarcode();
    });
    present(question, true);
}

void EditViewController::textFieldDidEndEditing(QLineEdit* field)
{
    // The two directions are kept apart: leaving the fiscal code decodes it into birth data,
    // leaving another field may generate the code from them.
    if (field == fiscalCode)
        decodeTypedFiscalCode();
    else
        fillFiscalCodeIfEmpty();
}

// ---- After-save steps and the end of the save ------------------------------------------------------

void EditViewController::runStep(const QString& name)
{
    // A step must end by calling runNextJob, at once or after its reply or alert, so that the
    // steps after it get their turn.
    if (name == welcomeVoucherStep)
        generateWelcomeVoucher();
    else
        ContactEditorViewController::runStep(name);
}

void EditViewController::generateWelcomeVoucher()
{
    // The generator's id only decides whether this shop gives welcome vouchers; it is not part of
    // the request made here. A step with nothing to ask passes straight on.
    const std::optional<QString> generator = storeSetup()->welcomeVoucherGeneratorId;
    if (!shouldGenerateVoucher || !generator || generator->isEmpty()) {
        runNextJob();
        return;
    }
    QPointer<EditViewController> self(this);
    // A customer just made holds no voucher but the one this asks for.
    const bool taken = WriteRoad::shared().submit(loyaltywrites::welcomeVoucher(contact->ContactId, {}, this),
                                                  [self](const WriteOutcome& outcome) {
                                                      if (self)
                                                          self->welcomeVoucherAnswered(outcome);
                                                  });
    // A request that was not taken is passed over, so the remaining steps still run.
    if (!taken)
        runNextJob();
}

void EditViewController::welcomeVoucherAnswered(const WriteOutcome& outcome)
{
    QPointer<EditViewController> self(this);
    // Retry asks again (after a lost answer, once the customer's vouchers show none came);
    // Cancel gives it up.
    const auto askRetry = [self](const QString& message) {
        // The steps wait while this alert is open. Retry leaves shouldGenerateVoucher set, as
        // generateWelcomeVoucher would otherwise skip the request; Cancel clears it and moves on.
        auto* alert = new AlertController(localized(QStringLiteral("Warning")), message);
        alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
            if (self)
                self->generateWelcomeVoucher();
        });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self] {
            if (!self)
                return;
            self->shouldGenerateVoucher = false;
            self->runNextJob();
        });
        self->present(alert, true);
    };
    // Each failure has its own message, since the user's choice depends on it: after a refusal or
    // an unsent request there is no voucher, after a lost answer there may be one. Only Done goes
    // on below the switch.
    switch (outcome.kind) {
    case WriteOutcome::Kind::Refused:
        askRetry(localized(QStringLiteral("WelcomeVoucherRefused")).arg(sendonce::reasonOf(outcome)));
        return;
    case WriteOutcome::Kind::Unsent:
        askRetry(localized(QStringLiteral("WelcomeVoucherNotAsked")).arg(sendonce::reasonOf(outcome)));
        return;
    case WriteOutcome::Kind::Lost:
        askRetry(localized(QStringLiteral("WelcomeVoucherMayHaveBeenGenerated")));
        return;
    case WriteOutcome::Kind::Done:
        break;
    }
    if (outcome.lookedUp) {
        // Found among the customer's vouchers: it came with the answer that was lost.
        shouldGenerateVoucher = false;
        runNextJob();
        return;
    }
    // A body that cannot be decoded is handled as a default-made answer, and goes through the same
    // checks as a real one.
    const auto reply = decodeRecord<WelcomeVoucherResponse>(outcome.body);
    const WelcomeVoucherResponse answer = reply ? *reply : WelcomeVoucherResponse();
    // The server may answer that no voucher is due to this customer. That settles the matter
    // without a message.
    if (!answer.shouldGenerateVoucher) {
        shouldGenerateVoucher = false;
        runNextJob();
        return;
    }
    // A voucher that is due but comes without a code counts as not generated, so the user may ask
    // again.
    if (!answer.voucherCode || answer.voucherCode->isEmpty()) {
        askRetry(localized(QStringLiteral("GenerateVoucherError")));
        return;
    }
    // The voucher exists from here on. A failed e-mail or SMS is only reported, because asking
    // again would be a request for a second voucher.
    shouldGenerateVoucher = false;
    QString message;
    if (!answer.isEmailSent)
        message += localizedFormat(QStringLiteral("SendEmailFailed"), contact->Email.value_or(QString()));
    if (!answer.isSMSSent)
        message += localizedFormat(QStringLiteral("SendSMSFailed"), contact->Mobile.value_or(QString()));
    // Both failures share one alert, and the next step waits for its OK. With both messages sent
    // there is nothing to tell.
    if (message.isEmpty()) {
        runNextJob();
        return;
    }
    auto* warning = new AlertController(localized(QStringLiteral("Warning")), message);
    warning->addAction(Util::kOkTitle, AlertAction::Style::Default, [self] {
        if (self)
            self->runNextJob();
    });
    present(warning, true);
}

void EditViewController::endOfSave()
{
    // A delegate takes over the end of the save: it gets the contact, while this screen neither
    // navigates nor sends the registration e-mail.
    if (EditViewControllerDelegate* receiver = delegate.get()) {
        receiver->contactSaved(contact);
        return;
    }
    // Taken before the pops, which may destroy the editor and its hold on the contact. An empty
    // address is passed as no address.
    const std::optional<QString> address = contact->Email && !contact->Email->isEmpty() ? contact->Email : std::nullopt;
    NavigationController* navigation = navigationController();
    if (!navigation) {
        StateController::shared().sendRegistrationEmail(address, this);
        return;
    }
    // Two pops remove the editor and the screen beneath it: from list, dashboard, editor, the list
    // remains. Only local variables are used after them, as the editor may no longer exist.
    navigation->popViewController(true);
    navigation->popViewController(true);
    // Told on the screen that stays: the editor has gone.
    StateController::shared().sendRegistrationEmail(address, navigation->topViewController());
}

// ---- Scanning ----------------------------------------------------------------------------------

void EditViewController::buttonScanFiscalCode_Click()
{
    // Both Scan buttons open the same scanner. What was read is decided by the reply's type in
    // handleScannedCodeReply, not by the button.
    openScanner();
}

void EditViewController::btFidelityBarcode_Click()
{
    openScanner();
}

void EditViewController::handleScannedCodeReply(const QString& code, const DecodeBarcodeResult& result,
                                                const std::function<void()>& restartCapture)
{
    // Some result types have no log line; for them the pointer is null.
    if (const char* line = decodedKindLine(result.resultType))
        qCInfo(lcPersonEditor) << line;
    // A fiscal code fills the form. A code that already belongs to a customer is reported instead
    // of loaded, so the form being edited is not replaced. Other types are told as not found.
    switch (result.resultType) {
    case ResultTypes::FiscalCode:
        fillFromScannedFiscalCode(code, result);
        return;
    case ResultTypes::Contact:
        showExistingContactAlert(code, restartCapture);
        return;
    default:
        showCodeNotFoundAlert(code, result, restartCapture);
        return;
    }
}

void EditViewController::showExistingContactAlert(const QString& code, const std::function<void()>& restartCapture)
{
    auto* alert = new AlertController(code, localizedFormat(QStringLiteral("FiscalCodeAlreadyExist"), code));
    QPointer<EditViewController> self(this);
    // OK resumes the capture, so the user can try another code without reopening the scanner.
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self, restartCapture] {
        if (self)
            Util::dismissAndResumeScanning(self, restartCapture);
    });
    present(alert, true);
}

void EditViewController::fillFromScannedFiscalCode(const QString& code, const DecodeBarcodeResult& result)
{
    fiscalCode->setText(code);
    // The scanned code's birth data replace the form's even when the birth city is filled, unlike
    // those of a typed code.
    if (result.fiscalCode)
        fillBirthData(*result.fiscalCode);
    enableSave();
    // Back from the scanner, which is on top of the editor.
    NavigationController* navigation = navigationController();
    // Pops only when another screen is on top; with the editor itself on top, the pop would close
    // the form.
    if (navigation && navigation->topViewController() != this)
        navigation->popViewController(true);
}

// ---- Address -----------------------------------------------------------------------------------

void EditViewController::mapButton_Click()
{
    showPlaceAutocomplete();
}

// ---- Birth date and city, gender, consents -------------------------------------------------------

void EditViewController::editBirthDate(QLineEdit* sender)
{
    if (!sender || !birthDatePicker)
        return;
    // Set at each opening, not once at load, so that today remains the latest date on a screen
    // left open past midnight.
    birthDatePicker->setMaximumDate(Clock::now().date());
    showPickerPanel(sender, birthDatePicker, QStringLiteral("birthDatePickerContainer"), QStringLiteral("birthDateToolbar"),
                    {QStringLiteral("cancelButton"), [this] { cancelButton(); }},
                    {QStringLiteral("doneButton"), [this] { doneButton(); }});
    // The picker's date is written at once, before a wheel is turned. On a new form that means
    // today's date appears on opening; Done accepts it as it is.
    updateBirthDateText();
}

void EditViewController::handleDatePicker()
{
    updateBirthDateText();
}

void EditViewController::updateBirthDateText()
{
    // Copies from picker to text only. showBirthDate sets both and serves dates that come from the
    // record or from a fiscal code.
    const QDate date = birthDatePicker->date();
    birthDate->setText(formatDayMonthYear(date.day(), date.month(), date.year()));
    enableSave();
}

void EditViewController::doneButton()
{
    // The date needs no copying here, since the text has followed the wheels all along.
    birthDate->clearFocus();
    enableSave();
}

void EditViewController::cancelButton()
{
    // Cancel leaves the person without a birth date instead of restoring the earlier one. The
    // picker keeps its date, which shows again at the next opening.
    birthDate->clear();
    birthDate->clearFocus();
    enableSave();
}

void EditViewController::btBirtCity_Click()
{
    showBirthCityPopup();
}

void EditViewController::showBirthCityPopup()
{
    auto* popup = Storyboard::instantiate<PopupSelectorViewController>(
        storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), QStringLiteral("popupSelectorViewController"));
    if (!popup)
        return;
    // The popup starts with an empty list and a visible search bar: the cities are found by
    // searching, not handed over from here.
    popup->shouldBeSearchBarHidden = false;
    popup->dataSource = NameableList();
    popup->dataSourceType = QStringLiteral("Cities");
    popup->setTitle(localized(QStringLiteral("Birth Cities")));
    QPointer<EditViewController> self(this);
    popup->itemSelectedCallback = [self](const PickerObject& chosen, const std::optional<PickerObject>&) {
        // The popup's choice can hold several kinds of object; anything but a city is ignored and
        // the field stays as it was.
        if (!self || !std::holds_alternative<std::shared_ptr<INameable>>(chosen))
            return;
        const auto place = std::dynamic_pointer_cast<City>(std::get<std::shared_ptr<INameable>>(chosen));
        if (!place)
            return;
        self->birthCity->setText(place->name.value_or(QString()));
        self->enableSave();
        // Choosing from the popup completes the birth data without any typing, so the fiscal code
        // is asked for here.
        self->fillFiscalCodeIfEmpty();
    };
    auto* navigation = new NavigationController(popup);
    navigation->setModalPresentationStyle(ModalPresentationStyle::Popover);
    // The popover is as wide as the field and points at the middle of its lower edge: for a field
    // 240 by 36, the anchor is the 1 by 1 rectangle at (120, 36).
    navigation->setPreferredContentSize(QSize(birthCity->width(), 300));
    navigation->setPopoverSource(birthCity, QRect(birthCity->width() / 2, birthCity->height(), 1, 1));
    present(navigation, true);
}

void EditViewController::GenderValueChanged()
{
    enableSave();
    // The gender may be the last input missing for the fiscal code. A code already in the field is
    // not changed by it.
    fillFiscalCodeIfEmpty();
}

void EditViewController::AuthValueChanged()
{
    enableSave();
}

