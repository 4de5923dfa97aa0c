/*
 * Lists work orders with a search bar and loads them page by page. The orders live in
 * StateController's shared _workOrders, and the table only mirrors that list. requestOrders lets
 * one request run at a time, ordersLoaded takes its answer and refreshes the table, and building
 * the cell of the last row asks for the next page. Only rows in view get a cell, so scrolling,
 * resizing and reloading all lead to fillVisibleRows. A tapped or new order is handed to the
 * detail screen through the shared _workOrder.
 */
#include "optical/workorders/WorkOrderViewContoller.h"

#include "optical/workorders/WorkOrderCustomCell.h"
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SearchBar.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/WorkOrder.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

WorkOrderViewContoller::WorkOrderViewContoller(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("workOrdersViewController"));
    searchTimer = new QTimer(this);
    searchTimer->setObjectName(QStringLiteral("searchTimer"));
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(kSearchDelayMs);
    // searchBar does not exist yet at this point; the timer is first started by a change of its
    // text, so it is there when this runs.
    connect(searchTimer, &QTimer::timeout, this, [this] { filteredOrdersWithSearchText(searchBar->text()); });
}

WorkOrderViewContoller::~WorkOrderViewContoller() = default;

void WorkOrderViewContoller::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Work orders")));
    buildView();
}

void WorkOrderViewContoller::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("WorkOrderViewContoller { background: white; }"));
    searchBar = new SearchBar(this);
    searchBar->setObjectName(QStringLiteral("searchBar"));
    searchBar->setPlaceholder(localized(QStringLiteral("Search")));
    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar);
    layout->addWidget(tableView, 1);

    // The viewport's size decides which rows are in view, so its events are watched and not those
    // of the table.
    tableView->viewport()->installEventFilter(this);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { openOrder(row); });
    connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisibleRows(); });
    connect(searchBar, &SearchBar::textDidBeginEditing, this, &WorkOrderViewContoller::searchBarTextDidBeginEditing);
    connect(searchBar, &SearchBar::textDidChange, this, &WorkOrderViewContoller::searchBarTextDidChange);
    connect(searchBar, &SearchBar::searchButtonClicked, this, &WorkOrderViewContoller::searchBarSearchButtonClicked);
    connect(searchBar, &SearchBar::cancelButtonClicked, this, &WorkOrderViewContoller::searchBarCancelButtonClicked);
}

void WorkOrderViewContoller::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (isSlideMenuEnabled)
        SlideMenu::installMenuButton(this);
    if (isAddNewOrderEnabled) {
        auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { insertNewObject(); });
        add->setObjectName(QStringLiteral("addButton"));
        navigationItem()->setRightBarButtonItem(add);
    }
    // Asks for the first page at each appearance, with the text still in the search bar, so coming
    // back from an order loads the list again under the same search.
    requestOrders(kFirstPageSize, 0, currentText());
}

bool WorkOrderViewContoller::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter runs before the viewport handles the event, so the filling waits for the
    // next turn of the event loop, when the table knows its new size. The event itself is passed
    // on.
    if (tableView && watched == tableView->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, [this] { fillVisibleRows(); });
    return ViewController::eventFilter(watched, event);
}

// No value means there is no search bar yet; an empty bar gives an empty text, which is a value.
std::optional<QString> WorkOrderViewContoller::currentText() const
{
    return searchBar ? std::optional<QString>(searchBar->text()) : std::nullopt;
}

// While a request runs, a new first page is remembered and replaces one remembered earlier: with
// "a" running, "ab" and then "abc" lead to one more request, for "abc". A next page is dropped,
// because its `skip` was counted on a list that may be about to change.
void WorkOrderViewContoller::requestOrders(qint64 top, qint64 skip, const std::optional<QString>& text)
{
    if (requestInFlight_) {
        if (skip == 0)
            pendingFirstPage_ = text;
        return;
    }
    // Set before the call, so that an answer given at once finds the flag up and its clearing is
    // not undone.
    requestInFlight_ = true;
    // Counted before the call, since the answer has already changed the shared list when
    // ordersLoaded compares.
    const qsizetype before = StateController::shared()._workOrders.size();
    const QPointer<WorkOrderViewContoller> self(this);
    StateController::shared().searchWorkOrders(contact, top, skip, text, [self, skip, before](std::optional<bool> result) {
        if (self)
            self->ordersLoaded(result, skip, before);
    });
}

void WorkOrderViewContoller::ordersLoaded(std::optional<bool> result, qint64 skip, qsizetype countBefore)
{
    // Cleared first, or the remembered search below would be put off again instead of being sent.
    requestInFlight_ = false;
    if (!result) {
        NetworkController::showNoConnectionAlert(this);
    } else {
        // A search reports data even when nothing matched: the next page is asked for only
        // after a page that brought orders.
        const qsizetype count = StateController::shared()._workOrders.size();
        // A first page is judged by its own count, as the earlier one belongs to another search.
        // For a next page, 40 orders growing to 55 gives true, while 40 staying at 40 gives false
        // and ends the paging. A failed request leaves the flag as it was.
        lastRequestReturnData = *result && (skip == 0 ? count > 0 : count > countBefore);
    }
    // Sent before the table is refilled: with a request under way again, buildOrderCell asks for
    // no next page of a search that has been replaced.
    if (pendingFirstPage_) {
        const std::optional<QString> text = *pendingFirstPage_;
        pendingFirstPage_.reset();
        requestOrders(kFirstPageSize, 0, text);
    }
    if (result)
        reloadData();
}

// Gives each order a row of fixed height, so the scroll bar fits the whole list, but leaves the
// cells to fillVisibleRows. Old cells must go first, because that method passes over rows that
// have one.
void WorkOrderViewContoller::reloadData()
{
    if (!tableView)
        return;
    const auto& orders = StateController::shared()._workOrders;
    tableView->setRowCount(int(orders.size()));
    for (int row = 0; row < tableView->rowCount(); ++row) {
        tableView->setRowHeight(row, WorkOrderCustomCell::rowHeight);
        // A row refilled as it comes into view: its old cell goes.
        tableView->removeCellWidget(row, 0);
    }
    fillVisibleRows();
}

// rowAt gives -1 where there is no row. With 5 rows in a tall table the bottom lies below them, so
// `last` becomes 4. Cells once built are kept when they scroll out of view.
void WorkOrderViewContoller::fillVisibleRows()
{
    if (!tableView || tableView->rowCount() == 0 || !isViewLoaded())
        return;
    const int first = std::max(0, tableView->rowAt(0));
    int last = tableView->rowAt(tableView->viewport()->height() - 1);
    if (last < 0)
        last = tableView->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (!tableView->cellWidget(row, 0))
            buildOrderCell(row);
    }
}

WorkOrderCustomCell* WorkOrderViewContoller::buildOrderCell(int row)
{
    const auto& orders = StateController::shared()._workOrders;
    // The row is checked against both the list and the table, because the shared list can change
    // before reloadData has set the row count.
    if (!tableView || row < 0 || row >= orders.size() || row >= tableView->rowCount())
        return nullptr;
    auto* cell = qobject_cast<WorkOrderCustomCell*>(tableView->cellWidget(row, 0));
    if (!cell) {
        cell = new WorkOrderCustomCell;
        // The table takes ownership of the cell, so it is not deleted here.
        tableView->setCellWidget(row, 0, cell);
    }
    if (const auto& order = orders.at(row)) {
        cell->wONumber->setText(QString::number(order->OrderNumber));
        cell->wODate->setText(relativeTimeText(order->CreateTime));
        cell->wOFirstName->setText(order->contact ? order->contact->FirstName : QString());
        cell->wOLastName->setText(order->contact ? order->contact->LastName : QString());
        cell->wOPrice->setText(workorderscreen::amountText(order->NetValueVatIncluded));
        cell->wOState->setPixmap(workorderscreen::bundlePicture(QStringLiteral("glasses.png")));
        cell->wOStatus->setText(order->saleStateText());
    }
    // The next page is asked for when the last row is built, provided at least a full first page
    // is loaded and the last answer brought orders. The list's size is the number to skip: 40
    // loaded orders give skip 40, which starts at the 41st.
    if (row == orders.size() - 1 && orders.size() > kFirstPageSize - 1 && lastRequestReturnData && !requestInFlight_)
        requestOrders(kNextPageSize, orders.size(), currentText());
    return cell;
}

void WorkOrderViewContoller::openOrder(int row)
{
    const auto& orders = StateController::shared()._workOrders;
    if (row < 0 || row >= orders.size() || !orders.at(row))
        return;
    StateController::shared()._workOrder = orders.at(row);
    if (ViewController* detail = workorderscreen::instantiate(this, QStringLiteral("workOrderDetail")))
        navigationController()->pushViewController(detail, true);
}

void WorkOrderViewContoller::insertNewObject()
{
    if (!contact || !navigationController())
        return;
    // The screen is made before the order, so a failure here leaves the shared _workOrder as it
    // was.
    ViewController* detail = workorderscreen::instantiate(this, QStringLiteral("workOrderDetail"));
    if (!detail)
        return;
    detail->setProperty("isNew", true);
    auto order = std::make_shared<WorkOrder>();
    order->contact = contact;
    order->CreateContactId = contact->ContactId;
    order->CreateUserId = DeviceSettings::loggedInUserIdText();
    StateController::shared()._workOrder = order;
    navigationController()->pushViewController(detail, true);
}

// ---- Search ------------------------------------------------------------------------------------------

void WorkOrderViewContoller::searchBarTextDidBeginEditing()
{
    searchBar->setShowsCancelButton(true, true);
}

// Each change starts the delay anew, so a search goes out only when typing pauses for
// kSearchDelayMs.
void WorkOrderViewContoller::searchBarTextDidChange(const QString&)
{
    searchTimer->start();
}

void WorkOrderViewContoller::filteredOrdersWithSearchText(const QString& text)
{
    requestOrders(kFirstPageSize, 0, text);
}

// Only ends the editing; the search itself comes from the timer that the last change started.
void WorkOrderViewContoller::searchBarSearchButtonClicked()
{
    searchBar->endEditing();
}

void WorkOrderViewContoller::searchBarCancelButtonClicked()
{
    searchTimer->stop();
    searchBar->setText(QString());
    searchBar->setShowsCancelButton(false, true);
    searchBar->endEditing();
    // Asks at once and with no text at all, where currentText() would pass an empty one. During a
    // running request it waits as the remembered first page.
    requestOrders(kFirstPageSize, 0, std::nullopt);
}
