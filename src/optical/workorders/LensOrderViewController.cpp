/*
 * Lists lens orders in a one-column table and opens the tapped one. Each appearance starts a fetch
 * through LoginRequest::login; its completion replaces lensOrders and calls reloadData, which
 * builds a LensOrderCell for every order. Row numbers and list indexes must stay the same, since
 * openOrder uses the row to pick the order it hands to the detail screen. When no reply comes, the
 * completion does not run and the rows stay as they are.
 */
#include "optical/workorders/LensOrderViewController.h"

#include "optical/workorders/LensOrderDetailViewController.h"
#include "optical/workorders/LensSupplierService.h"

#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Theme.h"
#include "ui/MenuButton.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Fixed, since a cell widget does not size its row: less the cell's margins (8 + 8) and spacing
// (2), 46 pixels remain for the two labels.
constexpr int lensOrderRowHeight = 64;
}

LensOrderCell::LensOrderCell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Cell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setTextFormat(Qt::PlainText);
    // As the titles over details of every list (platform/ListRowDelegate).
    textLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: #1C1C1E;"));
    detailTextLabel = new QLabel(this);
    detailTextLabel->setObjectName(QStringLiteral("detailTextLabel"));
    detailTextLabel->setTextFormat(Qt::PlainText);
    detailTextLabel->setStyleSheet(QStringLiteral("font-size: 14px; color: #6D6D72;"));
    layout->addWidget(textLabel);
    layout->addWidget(detailTextLabel);
}

LensOrderViewController::LensOrderViewController(QWidget* parent) : ViewController(parent)
{
}

// With number "A17", no date and station "North" the result is "A17 - North".
QString LensOrderViewController::detailText(const LensOrder& order)
{
    QString text = order.orderNumber;
    // The date is an optional and is tested for presence; the station is a plain string, so an
    // empty one counts as missing.
    if (order.orderDate)
        text += QStringLiteral(" - ") + *order.orderDate;
    if (!order.stationName.isEmpty())
        text += QStringLiteral(" - ") + order.stationName;
    return text;
}

void LensOrderViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("LensOrderViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new QTableWidget(0, 1, this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->horizontalHeader()->hide();
    tableView->verticalHeader()->hide();
    tableView->horizontalHeader()->setStretchLastSection(true);
    // Set as the default, the height also applies to the rows reloadData adds later.
    tableView->verticalHeader()->setDefaultSectionSize(lensOrderRowHeight);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setShowGrid(false);
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setStyleSheet(QStringLiteral("QTableWidget::item { border-bottom: 1px solid #E5E5EA; }"));
    layout->addWidget(tableView);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { openOrder(row); });

    setTitle(localized(QStringLiteral("Lens Orders")));
    SlideMenu::installMenuButton(this);
}

void LensOrderViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The screen may be destroyed while the request is out; the pointer then turns null and the
    // reply is dropped.
    QPointer<LensOrderViewController> self(this);
    LoginRequest::login([self](QList<LensOrder> orders) {
        if (!self)
            return;
        self->lensOrders = std::move(orders);
        self->reloadData();
    });
}

void LensOrderViewController::reloadData()
{
    // The table exists from viewDidLoad on; before that the orders are merely kept in lensOrders.
    if (!tableView)
        return;
    // This drops the selection too, which would otherwise stay on a row that may now show another
    // order.
    tableView->clearContents();
    tableView->setRowCount(int(lensOrders.size()));
    for (int row = 0; row < lensOrders.size(); ++row) {
        // Created without a parent: setCellWidget hands the cell to the table, which deletes it.
        auto* cell = new LensOrderCell;
        cell->textLabel->setText(lensOrders.at(row).commission1);
        cell->detailTextLabel->setText(detailText(lensOrders.at(row)));
        tableView->setCellWidget(row, 0, cell);
    }
}

void LensOrderViewController::openOrder(int row)
{
    // Checked before the detail screen is created, so none is left without an owner when there is
    // nowhere to push it.
    if (row < 0 || row >= lensOrders.size() || !navigationController())
        return;
    auto* detail = Storyboard::instantiate<LensOrderDetailViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("lensOrderDetailViewController"));
    if (!detail)
        return;
    // Set before the push, because the detail screen reads it in viewWillAppear. It is a copy, so
    // a later fetch that replaces lensOrders leaves the open detail as it was.
    detail->lensOrder = lensOrders.at(row);
    navigationController()->pushViewController(detail, true);
}
