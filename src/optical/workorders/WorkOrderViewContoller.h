#pragma once
// The store's work orders, newest first, with a search field: the main menu's list of every
// order, or, pushed from a customer's dashboard, that customer's orders with an add button for
// a new one. The rows are the shared state's order list, read a page at a time (100, then 20 at
// a time as the last row comes into view); a row opens the order's detail screen.
//
// Made by identifier ("Main", "workOrdersViewController"); the dashboard sets, by property,
//   contact               std::shared_ptr<Contact>, the customer whose orders are listed
//   isSlideMenuEnabled    bool, false: no menu button
//   isAddNewOrderEnabled  bool, true: the add button for a new order of the customer

#include "platform/ViewController.h"
#include "records/Contact.h"

#include <QPointer>
#include <memory>
#include <optional>

class QTableWidget;
class QTimer;
class SearchBar;
class WorkOrder;
class WorkOrderCustomCell;

class WorkOrderViewContoller : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(bool isSlideMenuEnabled MEMBER isSlideMenuEnabled)
    Q_PROPERTY(bool isAddNewOrderEnabled MEMBER isAddNewOrderEnabled)
public:
    static constexpr int kFirstPageSize = 100;
    static constexpr int kNextPageSize = 20;
    // The search runs this long after the last keystroke.
    static constexpr int kSearchDelayMs = 2000;

    explicit WorkOrderViewContoller(QWidget* parent = nullptr);
    ~WorkOrderViewContoller() override;

    std::shared_ptr<Contact> contact;
    bool isSlideMenuEnabled = true;
    bool isAddNewOrderEnabled = false;
    // The last page that came back added orders: only then is the next one asked for.
    bool lastRequestReturnData = true;

    QPointer<QTableWidget> tableView;
    QPointer<SearchBar> searchBar;
    // The delayed search that each keystroke arms again (named "searchTimer").
    QPointer<QTimer> searchTimer;

    void insertNewObject();
    // A row tapped: the shared state's order becomes the row's order and its detail opens.
    void openOrder(int row);
    void filteredOrdersWithSearchText(const QString& text);
    void searchBarTextDidBeginEditing();
    void searchBarTextDidChange(const QString& text);
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    // Fills the cell of a row; the last row asks for the next page.
    WorkOrderCustomCell* buildOrderCell(int row);
    void reloadData();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    // One request at a time: a first page asked for while another request runs goes once that
    // one is back (the latest text wins).
    void requestOrders(qint64 top, qint64 skip, const std::optional<QString>& text);
    void ordersLoaded(std::optional<bool> result, qint64 skip, qsizetype countBefore);
    void fillVisibleRows();
    std::optional<QString> currentText() const;

    bool requestInFlight_ = false;
    std::optional<std::optional<QString>> pendingFirstPage_;
};
