/*
 * Edits the customer record of a company: the form is filled from `contact`, checked, and written
 * back into that same record, through overrides of ContactEditorViewController's methods. Fields
 * can also be filled from an e-invoicing QR code, and a loyalty card can be scanned. Both scans
 * come back through codeScanned, where isEIDestinationQRCodeScanned, set before the scanner opens,
 * tells them apart. A company has no name fields of its own: its name is kept in FirstName and its
 * delegate in LastName.
 */
#include "customers/EditLegalPersonViewController.h"

#include "customers/EIContact.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Switch.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/PlaceRecords.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <QVBoxLayout>

// Info messages are on by default, so the line logged in handleScannedCodeReply comes out, while
// debug messages would need the category switched on.
Q_LOGGING_CATEGORY(lcCompanyEditor, "brevan.customers.company", QtInfoMsg)

namespace {
// A company's empty address fields are left unset.
std::optional<QString> companyAddressText(const QLineEdit* field)
{
    if (field->text().isEmpty())
        return std::nullopt;
    return field->text();
}

// How many characters a reader sees (grapheme clusters).
qsizetype visibleCharacterCount(const QString& text)
{
    // The finder starts at position 0 and each step lands on the end of one cluster, until -1 ends
    // the loop. An "e" followed by a combining accent counts as 1, though QString::size() gives 2;
    // an empty text counts as 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}
}

EditLegalPersonViewController::EditLegalPersonViewController(QWidget* parent)
    : ContactEditorViewController(parent)
{
    setObjectName(QStringLiteral("EditLegalPersonViewController"));
}

EditLegalPersonViewController::~EditLegalPersonViewController() = default;

// ---- Form --------------------------------------------------------------------------------------

void EditLegalPersonViewController::viewDidLoad()
{
    // The buttons connected below don't exist until buildForm has made them, so the base class has
    // its turn before the first connect.
    ContactEditorViewController::viewDidLoad();
    connect(authMarketingNotification, &Switch::valueChanged, this, &EditLegalPersonViewController::AuthNotificationValueChanged);
    connect(btCopyVatCode, &QPushButton::clicked, this, &EditLegalPersonViewController::copyVatCode_Click);
    connect(googleAutoCompleteButton, &QPushButton::clicked, this,
            &EditLegalPersonViewController::googleAutoCompleteButton_Click);
    connect(EIDecodeDestinationQRCode, &QPushButton::clicked, this,
            &EditLegalPersonViewController::EIDecodeDestinationQRCode_Click);
    connect(btFidelityBarcode, &QPushButton::clicked, this, &EditLegalPersonViewController::btFidelityBarcode_Click);
}

// Creates the fields and buttons that only the company form has, then lays out the sections from
// top to bottom. The names, fiscal code, mobile and email fields are used but not created here, so
// they must exist before the call.
void EditLegalPersonViewController::buildForm(QVBoxLayout* column)
{
    vatNumber = makeField(QStringLiteral("vatNumber"));
    tel = makeField(QStringLiteral("tel"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    eiDestinationCode = makeField(QStringLiteral("eiDestinationCode"));
    tfContactClusters = makeField(QStringLiteral("tfContactClusters"));
    EIDecodeDestinationQRCode = makeButton(QStringLiteral("EIDecodeDestinationQRCode"), QStringLiteral("Scan"));
    btCopyVatCode = makeButton(QStringLiteral("btCopyVatCode"), QStringLiteral("CopyVatNumber"));
    btFidelityBarcode = makeButton(QStringLiteral("btFidelityBarcode"), QStringLiteral("Scan"));
    googleAutoCompleteButton = makeButton(QStringLiteral("googleAutoCompleteButton"), QStringLiteral("SearchAddress"));

    // The field takes the spare width and the button keeps its own. Both are moved into the new
    // row widget, which from then on is their parent and deletes them with itself.
    const auto withButton = [this](QLineEdit* field, QPushButton* button) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        field->setParent(row);
        button->setParent(row);
        line->addWidget(field, 1);
        line->addWidget(button);
        return row;
    };
    // The VAT number as wide as the fiscal code beside it; the button that copies one into the
    // other under them, at its own width.
    const auto leftAligned = [this](QPushButton* button) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        button->setParent(row);
        line->addWidget(button);
        // The stretch takes the rest of the row; without it the layout could widen the button.
        line->addStretch(1);
        return row;
    };
    addSection(column, QStringLiteral("CompanyData"),
               {{{QStringLiteral("Company name"), firstName}, {QStringLiteral("Delegate"), lastName}},
                {{QStringLiteral("VAT number"), vatNumber}, {QStringLiteral("Fiscal Code"), fiscalCode}},
                {{QString(), leftAligned(btCopyVatCode)}},
                {{QStringLiteral("EIDestinationCode"), withButton(eiDestinationCode, EIDecodeDestinationQRCode)}}});
    addSection(column, QStringLiteral("ContactDetails"),
               {{{QStringLiteral("Phone"), tel}, {QStringLiteral("Mobile"), mobile}}, {{QStringLiteral("Email"), email}}});
    addAddressSection(column, googleAutoCompleteButton);
    addConsentSection(column);
    addLoyaltySection(column, tfContactClusters, btFidelityBarcode);
    addNotesSection(column);
}

QList<QLineEdit*> EditLegalPersonViewController::textFields() const
{
    return {firstName, lastName, city,     tel,     mobile,  email,      vatNumber,         streetName,
            postalCode, streetNo, region, country, fiscalCode, eiDestinationCode, tfFidelityBarcode, tfContactClusters};
}

bool EditLegalPersonViewController::isTappedField(const QLineEdit* field) const
{
    return field == tfContactClusters;
}

// False for the fiscal code and the province alone. Code that fills these two, such as
// copyVatCode_Click and readEIQRCode, calls enableSave itself.
bool EditLegalPersonViewController::typingEnablesSave(const QLineEdit* field) const
{
    return field != fiscalCode && field != region;
}

// Showing the picker is enough to enable saving, whether or not another country is then chosen.
void EditLegalPersonViewController::countryPickerShown()
{
    enableSave();
}

void EditLegalPersonViewController::fillFormFromContact()
{
    // `contact` must be set before this runs, as it is dereferenced unchecked. Unset values appear
    // as empty fields, so the form alone can't tell unset from empty; applyFormToContact decides
    // which of the two is stored.
    const Contact& record = *contact;
    firstName->setText(record.FirstName);
    lastName->setText(record.LastName);
    city->setText(record.City.value_or(QString()));
    tel->setText(record.Tel.value_or(QString()));
    mobile->setText(record.Mobile.value_or(QString()));
    email->setText(record.Email.value_or(QString()));
    streetName->setText(record.StreetName.value_or(QString()));
    vatNumber->setText(record.VatCode.value_or(QString()));
    fiscalCode->setText(record.FiscalCode.value_or(QString()));
    postalCode->setText(record.PostalCode.value_or(QString()));
    streetNo->setText(record.StreetNumber.value_or(QString()));
    region->setText(record.RegionCode.value_or(QString()));
    country->setText(record.countryName().value_or(QString()));
    fillConsentSwitches(false);
    fillNotes();
    // Unlike the fields above, this one keeps the text it has when the record holds no code.
    if (record.EIDestinationCode)
        eiDestinationCode->setText(*record.EIDestinationCode);
    showFidelityCardAndClusters();
}

// The field takes either a certified mail address or a destination code, the same two values
// applyEIContact may put there. Empty is valid because the field is optional.
bool EditLegalPersonViewController::isValidDestinationCode(const QString& code)
{
    if (code.isEmpty())
        return true;
    // Anchored, so the whole text has to be an address and not just contain one. The pattern is
    // static to be compiled once.
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}")));
    if (address.match(code).hasMatch())
        return true;
    // Past this point only the length decides: "ABC1234" has 7 characters and passes, "ABC12" has
    // 5 and fails.
    const qsizetype length = visibleCharacterCount(code);
    return length == 6 || length == 7;
}

// Stops at the first rule that fails, so later ones aren't looked at until it is met. Nothing is
// written to the record here.
bool EditLegalPersonViewController::validateForm()
{
    if (firstName->text().isEmpty()) {
        Util::showRequiredFieldAlertAndFocus(firstName, localized(QStringLiteral("First Name")), this);
        return false;
    }
    if (country->text().isEmpty()) {
        Util::showRequiredFieldAlertAndFocus(country, localized(QStringLiteral("Country")), this);
        return false;
    }
    if (!validateConsents())
        return false;
    if (!isValidDestinationCode(eiDestinationCode->text())) {
        showBrevanAlert(localized(QStringLiteral("EIInvalid")));
        return false;
    }
    return true;
}

// Changes the record in place, so whoever else holds `contact` sees the new values at once. Run
// validateForm first: no value is checked here.
void EditLegalPersonViewController::applyFormToContact()
{
    Contact& record = *contact;
    record.IsLegalPerson = true;
    record.FirstName = withPlainApostrophes(firstName->text());
    record.LastName = withPlainApostrophes(lastName->text());
    // Phone, mobile, email and VAT number are stored even when empty, as an empty text. The fiscal
    // code and the address fields become unset instead.
    record.Tel = tel->text();
    record.Mobile = mobile->text();
    record.Email = email->text();
    record.VatCode = vatNumber->text();
    record.FiscalCode = std::nullopt;
    if (!fiscalCode->text().isEmpty())
        record.FiscalCode = fiscalCode->text();
    record.City = companyAddressText(city);
    record.StreetName = companyAddressText(streetName);
    record.PostalCode = companyAddressText(postalCode);
    record.StreetNumber = companyAddressText(streetNo);
    record.RegionCode = companyAddressText(region);
    applyCountry(std::nullopt);
    applyConsentsNotesAndTimes(false);
    record.EIDestinationCode = eiDestinationCode->text();
}

QStringList EditLegalPersonViewController::stepList() const
{
    return {saveFidelityStep, saveClusterDetailStep, reportsStep};
}

// An empty field gives nothing instead of an empty text, so that the caller can tell "no number"
// from a number to look for.
std::optional<QString> EditLegalPersonViewController::duplicateVatCode() const
{
    if (vatNumber->text().isEmpty())
        return std::nullopt;
    return vatNumber->text();
}

void EditLegalPersonViewController::endOfSave()
{
    // With a delegate, leaving the editor is up to the receiver; popping here as well could remove
    // a second screen. Only without one does the editor close itself.
    if (EditViewControllerDelegate* receiver = delegate.get()) {
        receiver->contactSaved(contact);
        return;
    }
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// ---- Actions -----------------------------------------------------------------------------------

void EditLegalPersonViewController::copyVatCode_Click()
{
    // The fiscal code follows the VAT number even when that is empty.
    if (vatNumber->text().isEmpty()) {
        fiscalCode->clear();
        return;
    }
    fiscalCode->setText(vatNumber->text());
    enableSave();
}

void EditLegalPersonViewController::googleAutoCompleteButton_Click()
{
    showPlaceAutocomplete();
}

void EditLegalPersonViewController::EIDecodeDestinationQRCode_Click()
{
    // Has to be set before the scanner opens, because codeScanned learns from this flag alone
    // which button started the scan.
    isEIDestinationQRCodeScanned = true;
    openScanner();
}

void EditLegalPersonViewController::btFidelityBarcode_Click()
{
    // Cleared explicitly: a QR scan that was left without a code never reached codeScanned and
    // would still have the flag set.
    isEIDestinationQRCodeScanned = false;
    openScanner();
}

// Sends an e-invoicing code to readEIQRCode and any other to decodeScannedCode. The flag is reset
// after use, so it holds for one scan; only the second path can restart the capture.
void EditLegalPersonViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    if (isEIDestinationQRCodeScanned) {
        readEIQRCode(code);
        isEIDestinationQRCodeScanned = false;
        return;
    }
    decodeScannedCode(code, restartCapture);
}

void EditLegalPersonViewController::readEIQRCode(const QString& text)
{
    QString error;
    // The form is filled while the scanner is still on top. A text that can't be decoded changes
    // no field, and `error` then holds the reason for the alert below.
    const std::optional<EIContact> read = EIContact::decode(text.toUtf8(), &error);
    const QStringList refused = read ? applyEIContact(*read) : QStringList();
    // Back from the scanner, which is on top of the editor.
    NavigationController* navigation = navigationController();
    // Without the comparison, a call made while the editor is already on top would close the
    // editor itself.
    if (navigation && navigation->topViewController() != this)
        navigation->popViewController(true);
    // Alerts come after the pop, so that they appear over the editor and not over a scanner about
    // to go. At most one is shown: `refused` is empty when decoding failed.
    if (!read)
        Util::showErrorAlert(this, QStringLiteral("Invalid QR-Code (") + error + QLatin1Char(')'));
    else if (!refused.isEmpty())
        showBrevanAlert(localizedFormat(QStringLiteral("QRValuesNotApplied"), refused.join(QLatin1Char('\n'))));
    enableSave();
}

QStringList EditLegalPersonViewController::applyEIContact(const EIContact& read)
{
    // Each value goes in as typing would put it: through the field's typing rule (upper case
    // for the fiscal code, two characters for the province). A value the rule refuses is left
    // out.
    QStringList refused;
    // The checks come before setText because QLineEdit::setText cuts a text that is too long and
    // doesn't ask the validator. With a maximum length of 2, "ROMA" is refused, the field keeps
    // its old text and the alert lists the caption with "ROMA".
    const auto apply = [&refused](QLineEdit* field, QString value, const char* captionKey) {
        bool fits = value.size() <= field->maxLength();
        if (const QValidator* rule = field->validator(); fits && rule) {
            int position = int(value.size());
            // The validator may rewrite `value`, for instance to upper case, and the rewritten
            // text is what goes into the field; hence the parameter is a copy. Intermediate input
            // is let through, as it is during typing.
            fits = rule->validate(value, position) != QValidator::Invalid;
        }
        if (fits)
            field->setText(value);
        else
            refused.append(localized(QLatin1String(captionKey)) + QStringLiteral(": ") + value);
    };
    // A company name already entered is kept, whereas the fields below are overwritten.
    if (firstName->text().isEmpty())
        apply(firstName, read.anag.denom, "Company name");
    const DomFisc& address = read.anag.domFisc;
    apply(region, address.prov, "Province");
    apply(postalCode, address.cap, "PostalCode");
    apply(city, address.com, "City");
    // An address without words empties both.
    const DomFisc::StreetAndNumber street = address.streetAndNumber();
    apply(streetName, street.street, "StreetName");
    apply(streetNo, street.number, "StreetNumber");
    // The QR code carries a country code but the field shows a name, so the code is looked up in
    // the loaded list. Without a list or a match the field stays as it is.
    if (const auto& countries = StateController::shared().countries()) {
        for (const auto& entry : *countries) {
            if (entry && entry->CodeISO2 == address.naz) {
                country->setText(entry->Name.value_or(QString()));
                break;
            }
        }
    }
    apply(vatNumber, read.anag.piva, "VAT number");
    apply(fiscalCode, read.anag.cf, "Fiscal Code");
    // The mail address wins when the QR code carries both; the code is used only if the address is
    // empty.
    apply(eiDestinationCode, !read.SDI.pec.isEmpty() ? read.SDI.pec : read.SDI.cod, "EIDestinationCode");
    return refused;
}

void EditLegalPersonViewController::handleScannedCodeReply(const QString& code, const DecodeBarcodeResult& result,
                                                           const std::function<void()>& restartCapture)
{
    // Kinds without a line of their own give null and aren't logged. The alert follows for every
    // reply, since this editor opens nothing from a scanned code.
    if (const char* line = decodedKindLine(result.resultType))
        qCInfo(lcCompanyEditor) << line;
    showCodeNotFoundAlert(code, result, restartCapture);
}

void EditLegalPersonViewController::AuthNotificationValueChanged()
{
    enableSave();
}

