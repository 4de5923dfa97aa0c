#pragma once
#include "platform/ViewController.h"

#include <QPointer>

class DatePicker;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class QWidget;
class Receipt;
class ReceiptCustomCell;

// The receipts of a day (day mode, from the reports menu) or of one customer (customer mode,
// after a customer dashboard loaded them), with the economic ("E") and financial ("F") totals.
// The rows are the shared state's receipt list, read at each use. An "E" receipt opens its rows
// ("receiptDetailViewController", property "receipt"); "F" receipts are dimmed and open nothing.
//
// Made by identifier ("Main", "receiptViewController"); the opener may set, by property:
//   isLoadReceiptsAvailable  bool, false for customer mode (true when not set)
class ReceiptViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isLoadReceiptsAvailable MEMBER isLoadReceiptsAvailable)
public:
    // Seconds between the last turn of the date wheels and the load of that day.
    static constexpr int kLoadDelayMs = 500;

    explicit ReceiptViewController(QWidget* parent = nullptr);
    ~ReceiptViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QTableWidget> tableView;
    QPointer<QLineEdit> tfReceiptDate;
    QPointer<QLabel> lfEconomicTotal;
    QPointer<QLabel> lfFinanciarTotal;
    QPointer<QWidget> totalStackView;
    QPointer<DatePicker> datePicker;
    // The delayed load that each change of the picker arms again (named "loadTimer").
    QPointer<QTimer> loadTimer;

    bool isLoadReceiptsAvailable = true;

    // The background colours of the two totals, which also colour the rows of their type.
    static QColor economicColour();
    static QColor financialColour();

    void setupTotals();
    void styleTotalLabels();
    void calculateTotals();
    void loadReceipt();
    void reloadData();

    // ---- Actions ----------------------------------------------------------------------------
    void editReceiptDate();
    void handleDatePicker();
    void todayButton();
    void doneButton();
    void selectRow(int row);

    ReceiptCustomCell* cellAt(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildView();
    void fillCell(ReceiptCustomCell* cell, const Receipt& receipt) const;
    void showDay(const QDate& day);
};
