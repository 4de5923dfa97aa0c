#pragma once
#include "platform/ViewController.h"

#include <QPointer>

class CommissionCustomCell;
class DateRangeFields;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The store's sales and orders per day between two dates (today and the seven days before
// at first), with each day's total and the grand total. The rows are the shared state's
// commission list as the last load left it; the load runs at every appearance and on the load
// button, which first checks the order of the dates.
class CommissionViewController : public ViewController
{
    Q_OBJECT
public:
    explicit CommissionViewController(QWidget* parent = nullptr);

    QPointer<QTableWidget> tableView;
    QPointer<QLineEdit> tfCommissionStartDate;
    QPointer<QLineEdit> tfCommissionEndDate;
    QPointer<QLabel> lfHeader;
    QPointer<QPushButton> loadButton;
    DateRangeFields* range() const { return range_; }

    void loadButton_Click();
    // The grand total over the shared list: "Total", ":  ", the amount, the symbol.
    void showTotal();
    CommissionCustomCell* cellAt(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void loadCommissions();
    void reloadData();

    DateRangeFields* range_;
};
