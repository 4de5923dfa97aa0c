#pragma once
#include "customers/ContactEditorViewController.h"

class DatePicker;
class SegmentedControl;
struct WriteOutcome;

// The editor of a private person: the form shared with the legal person's editor, and the
// person's own fields (gender, birth date and city) with the fiscal code kept consistent with
// them (generated into an empty field, decoded from a typed one, compared at Save), the birth-date
// wheels and the birth-city search, a welcome voucher for a new customer, and the registration
// e-mail at the end of a save without a delegate.
//
// Made by identifier ("Main", "editViewController"); see ContactEditorViewController for what
// callers set.
class EditViewController : public ContactEditorViewController
{
    Q_OBJECT
public:
    // Gender segments.
    static constexpr int kFemaleSegment = 0;
    static constexpr int kMaleSegment = 1;

    explicit EditViewController(QWidget* parent = nullptr);
    ~EditViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<SegmentedControl> gender;
    QPointer<QLineEdit> birthDate;
    QPointer<QLineEdit> birthCity;
    QPointer<QPushButton> btFiscalCode;
    QPointer<QPushButton> btFidelityBarcode;
    QPointer<QPushButton> mapButton;
    QPointer<QLineEdit> tfClusters;
    QPointer<DatePicker> birthDatePicker;

    // ---- State ------------------------------------------------------------------------------
    bool shouldGenerateVoucher = false;

    // ---- Form -------------------------------------------------------------------------------
    void fillFormFromContact() override;
    void applyFormToContact() override;
    bool validateForm() override;
    QStringList stepList() const override;

    // ---- Fiscal code ------------------------------------------------------------------------
    void fillFiscalCodeIfEmpty();
    void decodeTypedFiscalCode();
    void generateFiscalCode();
    void compareWithGeneratedFiscalCode(const std::optional<QString>& generated);
    // Whether first and last name, birth date and city are filled and a gender chosen.
    bool hasFiscalCodeInputs() const;

    // ---- Saving -----------------------------------------------------------------------------
    void generateWelcomeVoucher();
    void welcomeVoucherAnswered(const WriteOutcome& outcome);

    // ---- Scanning ---------------------------------------------------------------------------
    void buttonScanFiscalCode_Click();
    void btFidelityBarcode_Click();
    void showExistingContactAlert(const QString& code, const std::function<void()>& restartCapture);
    void fillFromScannedFiscalCode(const QString& code, const DecodeBarcodeResult& result);

    // ---- Address ----------------------------------------------------------------------------
    void mapButton_Click();

    // ---- Birth date and city, gender, consents ---------------------------------------------
    void editBirthDate(QLineEdit* sender);
    void doneButton();
    void cancelButton();
    void handleDatePicker();
    void updateBirthDateText();
    void btBirtCity_Click();
    void showBirthCityPopup();
    void GenderValueChanged();
    void AuthValueChanged();

protected:
    void viewDidLoad() override;
    QLineEdit* clustersField() const override { return tfClusters; }
    QString reportFailureTitleKey() const override { return QStringLiteral("Could Not Save Data Report"); }
    void buildForm(QVBoxLayout* column) override;
    QList<QLineEdit*> textFields() const override;
    bool isLegalPersonEditor() const override { return false; }
    void checkAfterValidation() override;
    void endOfSave() override;
    void runStep(const QString& name) override;
    void handleScannedCodeReply(const QString& code, const DecodeBarcodeResult& result,
                                const std::function<void()>& restartCapture) override;
    void textFieldDidEndEditing(QLineEdit* field) override;
    bool isTappedField(const QLineEdit* field) const override;
    void fieldTapped(QLineEdit* field) override;

private:
    // The server's code for the form's data: the overlay "Generating..." while it runs.
    void requestGeneratedFiscalCode(std::function<void(std::optional<QString>)> completion);
    // Birth city, gender and birth date from a decoded fiscal code.
    void fillBirthData(const DecodeFiscalCodeResponse& decoded);
    void showBirthDate(const QDate& date);
};
