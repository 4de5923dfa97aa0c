#pragma once
#include "backoffice/SearchPrinterViewDelegate.h"
#include "platform/PickerView.h"
#include "platform/ViewController.h"
#include "ui/PopupSelectorScreen.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class AlertController;
class BarButtonItem;
class NavigationController;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SegmentedControl;
class Switch;

// The one place where the device's configuration is edited by hand: the back-office host, the
// store and cash register, the printer and its connection, the fiscal document behaviour, the
// label printer and the payment terminal. It shows the saved settings, writes them all on
// Save and hands the printer settings to the settings store, which rebuilds the driver. The
// store id, cash register and SSL switch are locked behind a PIN. It also shows the logged-in
// user and offers Logout.
//
// Opened from the main menu, which keeps one instance, or in pre-configuration state (set
// before it shows, by property) by the first-configuration and login screens: no user is
// logged in then, the user section is hidden and Save leads to the login screen.
class SettingsViewController : public ViewController,
                               public SearchPrinterViewDelegate,
                               public PickerViewDataSource,
                               public PickerViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isInPreConfigState MEMBER isInPreConfigState)
public:
    // The device setting holding the PIN that unlocks the advanced fields; kBuiltInPin while
    // it is absent or empty (an empty PIN would lock the fields for good).
    static inline const QString pinKey = QStringLiteral("ST_SETTINGSPIN");
    static inline const QString kBuiltInPin = QStringLiteral("8391");
    static QString pinForEdit();

    // The form's sections and rows, in order.
    enum Section { UserSection, ServerSection, PrinterSection, TerminalSection, SectionCount };
    enum PrinterRow {
        EnablePrinterRow,
        PrinterTypeRow,
        PrinterAddressRow,
        PrinterSeriesRow,
        PrinterFontRow,
        PrinterButtonsRow,
        FiscalDocumentRow,
        LabelPrinterRow,
    };
    static constexpr int kRowHeight = 56;
    static constexpr int kHeaderHeight = 44;

    explicit SettingsViewController(QWidget* parent = nullptr);
    ~SettingsViewController() override;

    // ---- State -------------------------------------------------------------------------
    // The screens that the last Save or Logout made the container's main screen.
    QPointer<NavigationController> contactsViewController;
    QPointer<NavigationController> loginViewController;
    // When set, the next appearance reloads the form from the settings and locks it; a store
    // or printer choice clears it so that the choice survives the reappearance.
    bool isLoadingSettingsEnabled = true;
    bool isInPreConfigState = false;
    // The printer maker and series chosen; written on Save.
    QString printerManufacturerString;
    QString printerModelString;
    int modelIndex = 0;
    // The code of the store chosen in the store picker; written on Save with the store id.
    QString storeCode;
    // The input view of the series field, created with the screen.
    PickerView* printerSeriesPicker() const { return printerSeriesPicker_; }

    // ---- Form --------------------------------------------------------------------------
    void loadSettingsIntoForm();
    // False, with an alert and nothing written, when the store id or cash register is not
    // a whole number, or an address typed (back office, printer, terminal service) is not one.
    bool saveSettings();
    // True when `text` is a host with an optional port (with the receipt printer's own forms
    // when `printerForms`); otherwise false, after the alert that says so.
    bool checkAddress(const QString& text, bool printerForms = false);
    void applySettings();
    void setAdvancedSettingsEnabled(bool enabled);
    bool areAdvancedSettingsEnabled() const { return advancedSettingsEnabled_; }
    void setPrinterFieldsEnabled(bool enabled);
    void setFontControlsHidden(bool hidden);
    void showPinPrompt(const QString& message);
    void checkPin(const QString& typed);
    void logout();
    void showLoginScreen();
    // The table's row and header heights: 0 hides.
    int heightForRow(int section, int row) const;
    int heightForHeader(int section) const;

    // ---- Printer choice ------------------------------------------------------------------
    static QStringList printerMakers(qint64 printerType);
    // 0 when the maker is not one of the current printer type's.
    int makerIndex(const QString& maker) const;
    // The series of the held maker and current printer type that `text` names: the one equal
    // to it, else the longest one it contains (the first of equal length); 0 when none.
    int seriesIndex(const QString& text) const;
    // "1" … "n" segments on the font control, the first selected.
    void setFontSegmentCount(int count);
    void printerSelected(const QString& deviceName, const QString& address) override;
    // The store picker's choice: the store's id and code are taken over.
    void storePicked(const PickerObject& selection);

    // ---- Actions -------------------------------------------------------------------------
    void applyButtonPressed();
    void btEditAdvancedSettings_Click();
    void swEnablePrinter_ValueChanged();
    void printerType_ValueChanged();
    void tfStoreId_Click();
    void btTestAdvanceSettings_Click();
    void btTestPrinter_Click();
    void btTestTerminal_Click();
    void btSearchPrinter_Click();
    void btLogout_Click();
    void selectPrinterSeries(QLineEdit* sender);
    void donePicker();
    void cancelPicker();
    void textChanged(const QString& text);
    void dismissKeyboard();
    void textFieldDidEndEditing(QLineEdit* field);

    // ---- Series picker -------------------------------------------------------------------
    int numberOfComponents(PickerView* picker) override;
    int numberOfRows(PickerView* picker, int component) override;
    QString titleForRow(PickerView* picker, int row, int component) override;
    int widthForComponent(PickerView* picker, int component) override;
    void didSelectRow(PickerView* picker, int row, int component) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 printerType() const;
    QString seriesFieldText(const QString& series) const;
    // Characters per line of the held maker's series number `series` in font `fontIndex`: the
    // font's entry of its column list, the first entry for a font beyond it, the default
    // without a list.
    int printerColumns(int series, int fontIndex) const;
    void showSeries(int row);
    // The screen `identifier` of "Main" in a new navigation controller as the main screen of
    // the enclosing container, its menu closed; null when there is no container.
    NavigationController* showAsMainScreen(const QString& identifier);
    void reloadData();
    void buildForm();
    void styleLogoutButton();
    void keyboardDidShow(const QRect& frame);
    void keyboardWillHide();

    // Controls; each widget's objectName is its name here.
    QLabel* lfDataSource_ = nullptr;
    QLineEdit* tfWebServiceUrl_ = nullptr;
    QLabel* lfStoreId_ = nullptr;
    QLineEdit* tfStoreId_ = nullptr;
    QLabel* lfCashRegister_ = nullptr;
    QLineEdit* tfCashRegister_ = nullptr;
    QLabel* lfEnableSSL_ = nullptr;
    Switch* swEnableSSL_ = nullptr;
    QPushButton* btEditAdvancedSettings_ = nullptr;
    QPushButton* btTestAdvanceSettings_ = nullptr;
    Switch* swEnablePrinter_ = nullptr;
    QLabel* lfPrinterType_ = nullptr;
    SegmentedControl* scPrinterType_ = nullptr;
    QLabel* lfPrinterIp_ = nullptr;
    QLineEdit* tfFiscalPrinterUrl_ = nullptr;
    QLabel* lfPrinterSeries_ = nullptr;
    QLineEdit* tfPrinterSeries_ = nullptr;
    QLabel* lfPrinterFont_ = nullptr;
    SegmentedControl* scPrinterFont_ = nullptr;
    QPushButton* btTestPrinter_ = nullptr;
    QPushButton* btSearchPrinter_ = nullptr;
    SegmentedControl* scFiscalDocumentType_ = nullptr;
    SegmentedControl* scLabelPrinter_ = nullptr;
    QLineEdit* tfTerminalId_ = nullptr;
    QLineEdit* tfTerminalIp_ = nullptr;
    QLineEdit* tfTerminalPort_ = nullptr;
    QLineEdit* tfWSTerminal_ = nullptr;
    QPushButton* btTestTerminal_ = nullptr;
    QLabel* lfLoggedInUserName_ = nullptr;
    QPushButton* btLogout_ = nullptr;

    PickerView* printerSeriesPicker_ = nullptr;
    BarButtonItem* saveItem_ = nullptr;
    QPointer<AlertController> pinPrompt_;
    QScrollArea* scrollArea_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    struct SectionView
    {
        QWidget* header = nullptr;
        QWidget* card = nullptr;
        QList<QWidget*> rows;
    };
    QList<SectionView> sections_;
    bool advancedSettingsEnabled_ = false;
};
