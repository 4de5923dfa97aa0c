#pragma once
#include "platform/DelegatePointer.h"
#include "platform/PickerView.h"
#include "platform/PlaceAutocomplete.h"
#include "platform/ViewController.h"
#include "customers/AuthorizationDetailViewController.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Contact.h"
#include "payments/FidelityRegistrationViewControllerDelegate.h"
#include "ui/CustomCheckBoxViewController.h"
#include "ui/EditViewControllerDelegate.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QImage>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BarButtonItem;
class ContactClusterDetails;
class ContactClusters;
class DecodeBarcodeResult;
class FidelityCard;
class GoogleAddress;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StoreSetup_Result;
class Switch;
struct WriteOutcome;

// What the two customer editors share: the individual's (EditViewController) and the legal
// person's (EditLegalPersonViewController). Both edit, in place, the Contact their caller hands
// over, and share the form's common fields, the country picker, the keyboard handling, the address
// search, the code scanner and the whole save: validation, the loyalty-code check, the duplicate
// search in the store and at the head office, the write and the after-save steps (`jobs`), each
// started from the completion of the one before.
//
// The Save button stands for unsaved changes: disabled at first, any edit enables it, and Cancel
// asks for confirmation only then.
//
// Callers set before pushing it (also by property):
//   contact   std::shared_ptr<Contact>, the customer edited in place
//   isNew     true for a customer never saved
//   delegate  QObject*, an EditViewControllerDelegate: the saved customer goes to it
class ContactEditorViewController : public ViewController,
                                    public PickerViewDataSource,
                                    public PickerViewDelegate,
                                    public AutocompleteViewControllerDelegate,
                                    public ScannerViewControllerDelegate,
                                    public AuthorizationRequestDelegate,
                                    public SignatureDelegate,
                                    public CustomCheckBoxViewControllerDelegate,
                                    public FidelityRegistrationViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(bool isNew MEMBER isNew)
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
public:
    // Step names of the after-save queue.
    static inline const QString saveFidelityStep = QStringLiteral("save_fidelity");
    static inline const QString saveClusterDetailStep = QStringLiteral("save_cluster_detail");
    static inline const QString welcomeVoucherStep = QStringLiteral("welcome_voucher");
    static inline const QString reportsStep = QStringLiteral("reports");
    static inline const QString updateClientFidelityStep = QStringLiteral("updateClientFidelity");

    explicit ContactEditorViewController(QWidget* parent = nullptr);
    ~ContactEditorViewController() override;

    // ---- Outlets (both editors) -------------------------------------------------------------
    QPointer<QScrollArea> scrollView;
    QPointer<QLineEdit> firstName;
    QPointer<QLineEdit> lastName;
    QPointer<QLineEdit> city;
    QPointer<QLineEdit> mobile;
    QPointer<QLineEdit> email;
    QPointer<QLineEdit> fiscalCode;
    QPointer<QLineEdit> streetName;
    QPointer<Switch> authMarketingNotification;
    QPointer<Switch> authMarketingAnalysis;
    QPointer<Switch> authSensitiveData;
    QPointer<Switch> authThirdPartyAnalysis;
    QPointer<QLabel> authThirdPartyAnalysisLabel;
    QPointer<QLabel> authMarketingNotificationLabel;
    QPointer<QLineEdit> postalCode;
    QPointer<QLineEdit> streetNo;
    QPointer<QLineEdit> region;
    QPointer<QLineEdit> country;
    QPointer<QPlainTextEdit> notes;
    QPointer<QLineEdit> tfFidelityCardType;
    QPointer<QLineEdit> tfFidelityBarcode;
    QPointer<QPushButton> btRegisterFidelity;
    // The Save button (right of the navigation bar) and Cancel (left).
    BarButtonItem* save = nullptr;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<Contact> contact;
    bool isNew = false;
    DelegatePointer<EditViewControllerDelegate> delegate;
    QPointer<PickerView> countryPicker;
    QStringList countriesNames;
    // The two-letter code of the country of the last address chosen in the address search.
    QString countryShortName;
    bool isTextViewEditing = false;
    // Set when the form is copied into the record (and by the consent screen); never cleared.
    bool isMarketingAgreementChanged = false;
    bool isSensitiveDataChanged = false;
    // The after-save steps still to run, the next first.
    QStringList jobs;
    // A save is under way, from its tap to its write's outcome (or the check that stopped it,
    // or the consent screen): another tap meanwhile starts nothing.
    bool saving = false;
    // The card the enrolment handed back, stored on the customer after the save.
    std::shared_ptr<FidelityCard> fidelityCard;
    // The active clusters, read at every appearance; the working copy of the customer's links.
    std::optional<QList<std::shared_ptr<ContactClusters>>> contactClusters;
    std::optional<QList<std::shared_ptr<ContactClusterDetails>>> contactClusterDetails;
    std::optional<QImage> signatureImage;
    // The privacy reports of the current batch: the codes asked, the documents received (in
    // the order they came), the last one decoded and how many requests have finished.
    QStringList reportsType;
    QList<QByteArray> pdfReports;
    QByteArray reportDataPdf;
    int finishedReports = 0;

    void setDelegateObject(QObject* object);
    QObject* delegateObject() const { return delegateObject_; }
    // Whether Save is enabled: there are unsaved changes.
    bool hasUnsavedChanges() const;

    // ---- Form -------------------------------------------------------------------------------
    virtual void fillFormFromContact() = 0;
    virtual void applyFormToContact() = 0;
    // The first failed check is reported; false then.
    virtual bool validateForm() = 0;
    void loadCountryNames();
    void confirmCancel();

    // ---- Actions ----------------------------------------------------------------------------
    void validateData();
    void backButtonPressed();
    void dismissKeyboard();

    // ---- Saving -----------------------------------------------------------------------------
    void checkFidelityCardBarcode();
    // The loyalty code (when one is shown) checked with the decoder: `next` when it is a card,
    // else the alert and `stopped`.
    void checkFidelityCardBarcode(std::function<void()> next, std::function<void()> stopped);
    bool hasPersonalDataChanged() const;
    // The duplicate search in the store, then (when the store asks for it) at the head office;
    // true when the save may go on.
    void searchContactDuplicates(std::function<void(bool mayGoOn)> completion);
    void saveContact();
    void runNextJob();
    // The step list, put back in `jobs` after every successful write.
    virtual QStringList stepList() const = 0;

    // ---- Loyalty card and clusters -------------------------------------------------------------
    void prepareFidelityCardTypes();
    void loadContactClusters();
    void tfClusters_Click();
    void showClusterPicker();
    ItemList clusterPickerItems() const;
    void checkBoxItemsSelected(const ItemList& items) override;
    void btRegisterFidelity_Click();
    void registerFidelityCard();
    void confirmFidelityRegistration();
    void showFidelityRegistration();
    void fidelityCardRegistered(std::shared_ptr<FidelityCard> card) override;

    // ---- Consents and privacy reports --------------------------------------------------------
    // The consent screen for the customer's signature, at save.
    void openConsentScreen();
    void authorizationSaved(std::shared_ptr<AuthorizationRequest> request) override;
    void openSignaturePad();
    void signatureCaptured(const QImage& image, const QByteArray& png) override;
    void requestPrivacyReports();
    void requestPrivacyReport(const QString& reportType, std::function<void()> finished);
    void showPrivacyReportChoice();
    void printPrivacyReports();
    // The reports mailed to the customer; `again`: the staff chose to send them again after
    // a lost answer.
    void emailPrivacyReports(bool again = false);
    // Whether the store names a report for any consent: a type other than "None" (an empty
    // one counts).
    bool hasPrivacyReportTypes() const;
    // The document received for a code of this batch, if any.
    std::optional<QByteArray> reportDocument(const QString& reportType) const { return reportDocuments_.contains(reportType)
            ? std::optional<QByteArray>(reportDocuments_.value(reportType)) : std::nullopt; }

    // ---- Address search ---------------------------------------------------------------------
    void showPlaceAutocomplete();
    void fillAddressFromPlace(std::shared_ptr<GoogleAddress> reply);
    void clearAddressFields();
    void showAddressLookupError();
    void didAutocompleteWithPlace(AutocompleteViewController* viewController, const AutocompletePlace& place) override;
    void didFailAutocompleteWithError(AutocompleteViewController* viewController, const QString& error) override;
    void wasCancelled(AutocompleteViewController* viewController) override;
    void didRequestAutocompletePredictions(AutocompleteViewController* viewController) override;
    void didUpdateAutocompletePredictions(AutocompleteViewController* viewController) override;

    // ---- Code scanning ----------------------------------------------------------------------
    void openScanner();
    // A code read by the scanner: to the decoder.
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void decodeScannedCode(const QString& code, const std::function<void()>& restartCapture);
    void showCodeNotFoundAlert(const QString& code, const DecodeBarcodeResult& result,
                               const std::function<void()>& restartCapture);

    // ---- Country picker and keyboard --------------------------------------------------------
    void AuthMarketingAnalysisValueChanged();
    void AuthSensitiveDataValueChanged();
    void AuthThirdPartyAnalisysValueChanged();

    void showCountryPicker(QLineEdit* sender);
    void donePicker();
    void cancelPicker();
    void keyboardDidShowWithNotification(const QRect& endFrame);
    void keyboardWillHideWithNotification(const QRect& endFrame);
    // The bottom inset of the form that the keyboard (or a panel in its place) takes.
    int keyboardBottomInset() const { return keyboardInset_; }

    int numberOfComponents(PickerView* picker) override;
    int numberOfRows(PickerView* picker, int component) override;
    QString titleForRow(PickerView* picker, int row, int component) override;
    void didSelectRow(PickerView* picker, int row, int component) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- What each editor gives -------------------------------------------------------------
    // Builds the editor's own form into `column`.
    virtual void buildForm(QVBoxLayout* column) = 0;
    // The text fields the editor is the delegate of.
    virtual QList<QLineEdit*> textFields() const = 0;
    virtual bool isLegalPersonEditor() const = 0;
    // After validation: the individual's fiscal-code check, then the loyalty code.
    virtual void checkAfterValidation() { checkFidelityCardBarcode(); }
    // The duplicate search's VAT number (legal persons only).
    virtual std::optional<QString> duplicateVatCode() const { return std::nullopt; }
    // The end of the save, once the queue is empty.
    virtual void endOfSave() = 0;
    virtual void runStep(const QString& name);
    // The decoder's answer to a scanned code.
    virtual void handleScannedCodeReply(const QString& code, const DecodeBarcodeResult& result,
                                        const std::function<void()>& restartCapture) = 0;
    // Whether typing into `field` enables Save.
    virtual bool typingEnablesSave(const QLineEdit* field) const;
    virtual void textFieldDidEndEditing(QLineEdit*) {}
    // Fields that never keep the keyboard: a tap runs their action.
    virtual bool isTappedField(const QLineEdit*) const { return false; }
    virtual void fieldTapped(QLineEdit* field)
    {
        if (field && field == clustersField())
            tfClusters_Click();
    }
    virtual void countryPickerShown() {}

    // ---- Loyalty card, clusters, consents and privacy reports -------------------------------
    // Not yet kept by these editors: their steps go straight on.
    void showFidelityCardAndClusters();
    // The enabled clusters' names added to the clusters field, joined by "; ".
    void showClustersText();
    virtual QLineEdit* clustersField() const = 0;
    void checkBeforeEnrolment(std::function<void()> next, std::function<void()> stopped);
    void saveFidelityCardStep();
    void saveClusterDetailsStep();
    // The step "reports": the batch, or the signature first, when a consent changed.
    void runReportsStep();
    void updateFidelityCustomerStep();
    // The title of the alert of a report the back office refused.
    virtual QString reportFailureTitleKey() const = 0;

    // ---- Helpers for the twins --------------------------------------------------------------
    std::shared_ptr<StoreSetup_Result> storeSetup() const;
    bool isPrivacySignedInEditor() const;
    void enableSave();
    // Runs `next` once the shared country list is loaded; on failure the no-connection alert,
    // then `failed`.
    void withCountries(std::function<void()> next, std::function<void()> failed = {});
    // The country of the form: by the address search's code, else by the field's name.
    std::shared_ptr<Country> formCountry() const;
    // The common part of validateForm: the four consents (when given in this form).
    bool validateConsents();
    // What both applyFormToContact write: the consents with their change marks, the notes, the
    // times; `keepsNotification` leaves the marketing-notification consent as stored.
    void applyConsentsNotesAndTimes(bool keepsNotification);
    // The consent switches from the record; `notificationMayHide` for the individual's form.
    void fillConsentSwitches(bool notificationMayHide);
    void fillNotes();
    // An alert titled "Brevan" with `message` and OK.
    void showBrevanAlert(const QString& message);
    // Shows `picker` as the input of `sender` in place of the keyboard, centred in a white panel
    // as wide as the screen (`panelName`), with a toolbar (`toolbarName`) of Clear and Done.
    struct PickerButton
    {
        QString name;
        std::function<void()> action;
    };
    void showPickerPanel(QLineEdit* sender, QWidget* picker, const QString& panelName, const QString& toolbarName,
                         const PickerButton& clear, const PickerButton& done);
    // The country of the form into the record: its id and whether it is in the European Union,
    // or no id and `noCountryIsUe`.
    void applyCountry(std::optional<bool> noCountryIsUe);
    // A name as the keyboard's smart apostrophes (U+2019) leave it, with plain ones.
    static QString withPlainApostrophes(QString name);
    // The console line of a decoded code's kind; none for nothing found.
    static const char* decodedKindLine(ResultTypes type);

    // Form building.
    QLineEdit* makeField(const QString& objectName, const QString& placeholderKey = {});
    // A grid card under a section title: rows of up to two labelled cells.
    void addSection(QVBoxLayout* column, const QString& titleKey, const QList<QList<QPair<QString, QWidget*>>>& rows);
    // A consent row: its label and its switch.
    QWidget* consentRow(QLabel* label, Switch* control);
    QPushButton* makeButton(const QString& objectName, const QString& titleKey);
    // Builds the fields both editors have (before buildForm places them).
    void makeCommonFields();
    void addAddressSection(QVBoxLayout* column, QPushButton* searchButton);
    void addConsentSection(QVBoxLayout* column);
    void addLoyaltySection(QVBoxLayout* column, QLineEdit* clusters, QPushButton* scanButton);
    void addNotesSection(QVBoxLayout* column);

private:
    void afterValidation();
    void searchDuplicatesIn(bool headOffice, std::function<void(bool)> completion);
    // The first duplicate named in the "Brevan" alert.
    void showDuplicateAlert(const ContactDuplicate& duplicate);
    // The duplicate search's own id: the customer's, unless it is new and not yet sent.
    std::optional<QString> ownIdInDuplicateSearch() const;
    // The write on the write road: created or updated, then the after-save steps.
    void writeContact();
    void written(const WriteOutcome& outcome, const QString& refusedKey);
    // What a check that stopped the save runs: Save may be tapped again (unless the editor left).
    std::function<void()> giveSaveBack();
    void dismissPlaceAutocomplete(std::function<void()> then = {});
    void setPlaceIndicator(bool on);
    void applyAddressComponent(const Address_Component& component);

    QPointer<QObject> delegateObject_;
    QVBoxLayout* content_ = nullptr;
    QPointer<QWidget> notesContainer_;
    QMetaObject::Connection keyboardShown_;
    QMetaObject::Connection keyboardHidden_;
    int keyboardInset_ = 0;
    QPointer<AutocompleteViewController> placeSearch_;
    QHash<QString, QByteArray> reportDocuments_;
    // Replies of an earlier batch are not counted in this one.
    quint64 reportBatch_ = 0;
    bool placeIndicatorOn_ = false;
};
