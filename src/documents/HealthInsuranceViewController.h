#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

struct WriteOutcome;
class HealthInsuranceReceipt;
class HealthInsuranceResponse;
class PeriodPicker;
class PickerView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// One health-expense receipt in the list: number and date, customer and fiscal code, the
// amounts, the back office's message about it, and its send state.
class HealthInsuranceCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit HealthInsuranceCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> lfReceiptDetails;
    QPointer<QLabel> lfContactDetails;
    QPointer<QLabel> lfAmountDetails;
    QPointer<QLabel> lfErrorMessage;
    QPointer<QLabel> ivStatus;
    // The tick of a chosen row.
    QPointer<QLabel> accessoryView;
};

// The store's health-expense receipts of a period as the back office holds them for sending,
// with their send states; the receipts not sent yet (state 0) can be ticked. Every request is
// a load: the screen sends nothing.
//
// Made by identifier ("Main", "healthInsuranceViewController"); nothing is handed to it.
class HealthInsuranceViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int tallRowHeight = 84;
    static constexpr int rowHeight = 63;

    explicit HealthInsuranceViewController(QWidget* parent = nullptr);
    ~HealthInsuranceViewController() override;

    QPointer<QLineEdit> tfFilter;
    QPointer<QPushButton> btSendReceipts;
    QPointer<QLabel> lfReceiptsCount;
    QPointer<QLabel> lfReceipts;
    QPointer<QTableWidget> tableView;
    QPointer<PickerView> datePicker;
    QList<std::shared_ptr<HealthInsuranceReceipt>> receipts;

    QStringList datasource() const;
    void load();
    void doneButton();
    void selectRow(int row);
    void reloadData();
    HealthInsuranceCustomCell* cellAt(int row) const;
    // "T:30.0€ AA:0.0€ AD:30.0€".
    static QString amountDetails(const HealthInsuranceReceipt& receipt, const QString& symbol);

protected:
    void viewDidLoad() override;

private:
    void buildView();
    void showReply(const WriteOutcome& outcome);

    PeriodPicker* periods_ = nullptr;
};
