#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <QUuid>
#include <memory>
#include <optional>

class DateRangeFields;
class FiscalDayClosesViewer;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The day closes of the store's cash register between two days (the last seven days at
// first), reloaded at every appearance; a row opens its close, Add a new close of today
// (no Add for the company code that closes its days elsewhere). A main-menu screen: it keeps
// its range and list while the menu lives.
class FiscalDayClosesViewController : public ViewController
{
    Q_OBJECT
public:
    explicit FiscalDayClosesViewController(QWidget* parent = nullptr);

    QPointer<QTableWidget> tableView;
    QPointer<QLineEdit> tfStartDate;
    QPointer<QLineEdit> tfEndDate;
    QPointer<QPushButton> loadButton;
    QList<std::shared_ptr<FiscalDayClosesViewer>> fiscalDayClosesViewer;
    DateRangeFields* range() const { return range_; }

    void setDefaultDates();
    void loadDayCloses();
    void loadButton_Click();
    void openDayClose(int row);
    void openNewDayClose();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static constexpr int kRowHeight = 60;

    void reloadData();
    void pushDayClose(const std::optional<QUuid>& closeId);

    DateRangeFields* range_;
};
