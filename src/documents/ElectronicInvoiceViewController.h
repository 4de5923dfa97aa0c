#pragma once
#include "platform/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <memory>

class Company;
class ElectronicInvoiceRequest;
class ElectronicInvoiceResponse;
class PeriodPicker;
class PickerView;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedControl;
struct WriteOutcome;
class Switch;

// The store's electronic invoices of a period, handed to the back office for sending, and who
// sends them: the firm itself ("D", its company's details) or an intermediary ("I", typed
// here and saved). The send button's outline is green while the sender is complete and its
// panel closed, red otherwise. The hand-over and the sender's save go by the write road
// (InvoiceWrites): once at a time, a failure after the screen left told by a notice.
//
// Made by identifier ("Main", "electronicInvoiceViewController"); nothing is handed to it.
class ElectronicInvoiceViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ElectronicInvoiceViewController(QWidget* parent = nullptr);
    ~ElectronicInvoiceViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QPushButton> btSendElectronicInvoice;
    QPointer<QLineEdit> tfMonth;
    QPointer<QLineEdit> tfName;
    QPointer<QLineEdit> tfFiscalCode;
    QPointer<QLineEdit> tfEmail;
    QPointer<QLineEdit> tfTel;
    QPointer<SegmentedControl> scSenderSettings;
    QPointer<QLabel> lfElectronicInvoiceCount;
    QPointer<QLabel> lfNewElectronicInvoices;
    QPointer<QPushButton> saveSenderSettings;
    QPointer<QWidget> svAdvancedSettings;
    QPointer<QLabel> lfShowAdvancedSettings;
    QPointer<Switch> swShowAdvancedSettings;
    QPointer<PickerView> datePicker;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<ElectronicInvoiceResponse> ei;
    std::shared_ptr<Company> currentCompany;

    QStringList past12Months() const;
    bool isSenderComplete() const;
    QColor outlineColour() const { return outline_; }

    void load();
    void applySenderType();
    void setOutlineColour();

    // ---- Actions ----------------------------------------------------------------------------
    void btSendElectronicInvoice_Click();
    void scSenderSettings_ValueChanged();
    void saveSenderSettings_Click();
    void swShowAdvancedSettings_ValueChanged();
    void doneButton();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    // A request of `action` ("L" count, "E" hand over) for the chosen period.
    std::shared_ptr<ElectronicInvoiceRequest> periodRequest(const QString& action) const;
    void showLoaded(const std::shared_ptr<ElectronicInvoiceResponse>& reply);
    void fillSender(const QString& name, const QString& fiscalCode, const QString& email, const QString& telephone);
    // A failure told: a refusal with its reasons (else `refused`), anything else as no connection.
    void showFailure(const WriteOutcome& outcome, const QString& refused = {});
    QList<QLineEdit*> senderFields() const;

    PeriodPicker* periods_ = nullptr;
    QColor outline_;
    bool companyAsked_ = false;
};
