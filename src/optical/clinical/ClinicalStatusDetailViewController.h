#pragma once
// The prescription editor: one customer's prescription (a ClinicalStatus) with the refraction
// values of both eyes at the far, intermediate and near distances, who performed the
// examination, the expiry date and the notes. Values come from wheel pickers filled with the
// back office's clinical parameters, from entry alerts limited to a range, or from the date
// picker; the record is edited in place and created or updated on the server by Save. The
// history opens it ("clinicalStatus") and sets the record, isNew and, for a new record, the
// customer.
//
// Without the permission "CANMODIFYPRESCRIPTION" a saved prescription opens read-only: the
// form takes no touches, Save stays disabled and the more menu offers only Print and Cancel.

#include "optical/clinical/PrescriptionValues.h"

#include "platform/PickerView.h"
#include "platform/ViewController.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class AlertController;
class BarButtonItem;
class ClinicalStatus;
class Contact;
class CustomUITextField;
class DatePicker;
class Prescriber;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTabBar;
class UserRole;
class ClinicalReportResult;
struct WriteOutcome;

class ClinicalStatusDetailViewController : public ViewController, public PickerViewDataSource, public PickerViewDelegate
{
    Q_OBJECT
public:
    explicit ClinicalStatusDetailViewController(QWidget* parent = nullptr);
    ~ClinicalStatusDetailViewController() override;

    // ---- Set by the opener --------------------------------------------------------------------
    std::shared_ptr<ClinicalStatus> originalClinicalStatus;
    std::shared_ptr<ClinicalStatus> copyClinicalStatus;
    std::shared_ptr<Contact> contact;
    bool isNew = false;

    // ---- Outlets ------------------------------------------------------------------------------
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> contentView;
    QPointer<QWidget> headerView;
    QPointer<QWidget> footerView;
    QPointer<QWidget> glView;
    QPointer<QWidget> clView;
    QPointer<QTabBar> tabBar;
    QPointer<QLabel> lfDistance;
    QPointer<CustomUITextField> tfPerformedByName;
    QPointer<CustomUITextField> tfPerformedByType;
    QPointer<CustomUITextField> tfExpiryDate;
    QPointer<QPlainTextEdit> tvNotes;
    QPointer<BarButtonItem> save;
    QPointer<BarButtonItem> moreButton;
    QPointer<DatePicker> datePicker;
    QPointer<PickerView> pickerViewSimple;
    QPointer<PickerView> pickerViewDouble;
    QPointer<AlertController> alert;

    // A value field by eye, distance and kind, or a total; any field by its name ("rFarSph").
    CustomUITextField* valueField(clinical::Eye eye, clinical::Distance distance, clinical::Kind kind) const;
    CustomUITextField* totalField(clinical::Distance distance) const;
    CustomUITextField* field(const QString& name) const;
    // The four rows of a distance (level 1 to 4).
    QWidget* distanceRow(clinical::Distance distance, int level) const;

    // ---- State --------------------------------------------------------------------------------
    std::optional<QString> lastMeasurementMethod;
    std::optional<QString> lastDistanceType;
    int lastSelectedTabIndex = 0;
    bool isTextViewEditing = false;
    QPointer<QLineEdit> textEditing;
    // Performer type code → localised name, in the order offered: OP, OM, OC, CL.
    QList<QPair<QString, QString>> performedByTypeDataSource;
    QStringList addDataSource;
    QStringList sphereDataSource;
    QStringList cylinderDataSource;
    QStringList prismDataSource;
    QStringList baseDataSource;
    QStringList acuityDataSource;
    QList<std::shared_ptr<Prescriber>> prescribersDataSource;
    QList<std::shared_ptr<UserRole>> usersDataSource;
    // A prescriber being added, its id kept until it is.
    std::shared_ptr<Prescriber> pendingPrescriber_;
    // The performer type shown when its picker opened. The name beside it belongs to that type,
    // whether the record already holds it or it was proposed for a new prescription: choosing
    // the same type again keeps the name.
    QString performerTypeAtEntry_;

    // The values behind the combined fields of one eye and distance.
    struct HeldValues
    {
        std::optional<QString> prism1;
        std::optional<QString> prism2;
        std::optional<QString> base1;
        std::optional<QString> base2;
        std::optional<QString> cyl;
        std::optional<QString> axis;
    };
    HeldValues& held(clinical::Eye eye, clinical::Distance distance);

    // ---- Screen, modes and loading --------------------------------------------------------------
    void selectDistanceTab(int tag);
    void loadHeader();
    void confirmCancel();
    void applyPrescriptionPermission();
    void applyPrescriptionTypeLayout();
    void setSectionHeights(int tag);
    void applyDistanceFonts();
    void resizeFieldFont(QLineEdit* field, int delta);
    bool isReadOnly() const { return readOnly_; }
    // The heights of the sections and of one distance row as laid out now.
    int sectionHeight(const QWidget* section) const;

    // ---- Pickers and entry --------------------------------------------------------------------
    void buildPickerLists();
    bool beginValueEntry(QLineEdit* field);
    void endValueEntry(QLineEdit* field);
    QStringList pickerItems() const;
    void pickerValueSelected(PickerView* picker, int row, int component);
    void donePicker();
    void cancelPicker();
    void doneDateButton();
    void cancelDateButton();
    void showExpiryDate();
    void applyAxisEntry(const std::optional<QString>& text);
    void cancelAxisEntry();
    void splitPdTotal(clinical::Distance distance);

    // ---- Axis notation and transposition ------------------------------------------------------
    void moreButtonAlert();
    void transposeCylinders();
    void switchAxisNotation(const QString& target);
    void convertLeftAxes();

    // ---- Record and fields, validation and saving ---------------------------------------------
    void showFarValues();
    void showIntermediateValues();
    void showNearValues();
    void showValues(clinical::Distance distance);
    void applyFields(clinical::Eye eye, clinical::Distance distance);
    void applyAllFields();
    void applyHeaderFields();
    void recomputeAdditions();
    void recomputeSpheres();
    bool validateFields();
    void saveClinicalStatus();
    // The save on the write road; its outcome: done closes the editor, anything else keeps it
    // open with its values and says why.
    void sendClinicalStatus();
    void saveAnswered(const WriteOutcome& outcome);

    // ---- Performer, optician and prescriber ---------------------------------------------------
    QString performerTypeCode(const QString& text) const;
    QString performerTypeName(const QString& code) const;
    void performerTypeChanged();
    void choosePerformer();
    void performerChosen(const std::shared_ptr<Prescriber>& prescriber, const std::shared_ptr<UserRole>& user,
                         const std::optional<QString>& typedName);
    void addPrescriber(const QString& name, const QString& code);
    void addUser(const QString& name, const QString& code);

    // ---- Printing -----------------------------------------------------------------------------
    void printPrescription();
    void showPrescriptionDocument(const QString& document);

    // PickerViewDataSource / PickerViewDelegate
    int numberOfComponents(PickerView* picker) override;
    int numberOfRows(PickerView* picker, int component) override;
    QString titleForRow(PickerView* picker, int row, int component) override;
    void didSelectRow(PickerView* picker, int row, int component) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldPlace
    {
        clinical::Eye eye = clinical::Eye::Right;
        clinical::Distance distance = clinical::Distance::Far;
        std::optional<clinical::Kind> kind;     // none for a total
    };
    std::optional<FieldPlace> placeOf(const QLineEdit* field) const;

    void buildForm();
    QWidget* buildDistanceRows(clinical::Distance distance);
    QWidget* buildSideSection(const QString& name, const QList<clinical::Kind>& kinds);
    CustomUITextField* makeField(const QString& name, QWidget* parent);
    void installBarButtons();
    void installHeaderFieldLabels();
    void prepareNewPrescription();
    void loadClinicalParameters();
    void showDistance(clinical::Distance distance, bool shown);
    void restoreTabIndex();
    void endEditing();
    void enableSave();

    void showValuePicker(PickerView* picker, QLineEdit* field);
    void selectCurrentValue(PickerView* picker, QLineEdit* field);
    void showDatePicker();
    void showEntryAlert(clinical::Entry entry, const QString& title, const QString& startText,
                        std::function<void(std::optional<QString>)> apply, std::function<void()> cancel = {});
    void validateEntryText(clinical::Entry entry, const QString& text);
    void applyDecimalEntry(QLineEdit* field, const std::optional<QString>& text);
    void copyAddToOtherEye(QLineEdit* field);

    void showMoreMenu();
    void askAxisConversion(const QString& target);
    void reshowAllDistances();
    void blinkFields(const QList<QLineEdit*>& fields);

    QList<clinical::Kind> writtenKinds() const;
    void chooseUser(const std::shared_ptr<UserRole>& user);
    void choosePrescriber(const std::shared_ptr<Prescriber>& prescriber);
    void showUserPicker(const QString& code);
    void showPrescriberPicker();
    void openPeoplePicker(const QList<std::shared_ptr<class INameable>>& people, const QString& kind, bool addHidden);
    QList<std::shared_ptr<class INameable>> performerChoices() const;

    QHash<QString, CustomUITextField*> fields_;
    std::array<std::array<QWidget*, 4>, 3> rows_{};
    std::array<std::array<HeldValues, 3>, 2> held_{};
    QList<QWidget*> glRows_;
    QList<QWidget*> clRows_;
    bool readOnly_ = false;
    bool parametersBuilt_ = false;
    // A print under way: a second tap asks nothing more.
    bool printing_ = false;
    QPointer<QWidget> entryOwner_;
};
