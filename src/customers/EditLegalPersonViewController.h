#pragma once
#include "customers/ContactEditorViewController.h"

#include <QLineEdit>

class EIContact;

// The editor of a legal person (a company, an association): the form shared with the
// individual's editor, and the company's own fields: VAT number (copied into the fiscal code on
// request), telephone and e-invoicing destination code, checked at Save. Its scanner reads the
// loyalty card or the e-invoicing QR code, by the button that opened it.
//
// Made by identifier ("Main", "EditLegalPersonViewController"); see ContactEditorViewController
// for what callers set.
class EditLegalPersonViewController : public ContactEditorViewController
{
    Q_OBJECT
public:
    explicit EditLegalPersonViewController(QWidget* parent = nullptr);
    ~EditLegalPersonViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLineEdit> vatNumber;
    QPointer<QLineEdit> tel;
    QPointer<QLineEdit> eiDestinationCode;
    QPointer<QPushButton> EIDecodeDestinationQRCode;
    QPointer<QPushButton> btCopyVatCode;
    QPointer<QPushButton> btFidelityBarcode;
    QPointer<QPushButton> googleAutoCompleteButton;
    QPointer<QLineEdit> tfContactClusters;

    // ---- State ------------------------------------------------------------------------------
    // The scanner was opened for the e-invoicing QR code.
    bool isEIDestinationQRCodeScanned = false;

    // ---- Form -------------------------------------------------------------------------------
    void fillFormFromContact() override;
    void applyFormToContact() override;
    bool validateForm() override;
    QStringList stepList() const override;
    // The e-invoicing destination code: empty, an e-mail address, or a code of 6 or 7 characters.
    static bool isValidDestinationCode(const QString& code);

    // ---- Actions ----------------------------------------------------------------------------
    void copyVatCode_Click();
    void googleAutoCompleteButton_Click();
    void EIDecodeDestinationQRCode_Click();
    void btFidelityBarcode_Click();
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void readEIQRCode(const QString& text);
    // The e-invoicing code's values into the form, each through its field's typing rule; the
    // values a rule refuses are left out, and returned as "caption: value" for the user.
    QStringList applyEIContact(const EIContact& read);
    void AuthNotificationValueChanged();

protected:
    void viewDidLoad() override;
    QLineEdit* clustersField() const override { return tfContactClusters; }
    QString reportFailureTitleKey() const override { return QStringLiteral("Could Not Save SensitiveData Report"); }
    void buildForm(QVBoxLayout* column) override;
    QList<QLineEdit*> textFields() const override;
    bool isLegalPersonEditor() const override { return true; }
    std::optional<QString> duplicateVatCode() const override;
    void endOfSave() override;
    void handleScannedCodeReply(const QString& code, const DecodeBarcodeResult& result,
                                const std::function<void()>& restartCapture) override;
    bool typingEnablesSave(const QLineEdit* field) const override;
    bool isTappedField(const QLineEdit* field) const override;
    void countryPickerShown() override;
};
