/*
 * Shows the commissions of a date range as a table of day rows under a titles row, with the grand
 * total above it. A load takes its two days from the range helper and hands them to the shared
 * state, whose list is then read twice: once for the total and once for the rows. Nothing is
 * copied into the screen, so both have to be redrawn after that list changes. The widgets are
 * built before the range is set, and the range is set before the first appearance starts a load.
 */
#include "reports/CommissionViewController.h"

#include "reports/CommissionCustomCell.h"
#include "reports/DateRangeFields.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "documents/DocumentTexts.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "records/DayCloseRecords.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using documenttexts::amountWithSymbol;

namespace {
// A day's sales and orders, each in cents as its row shows it; a row missing either counts
// what it has.
Money commissionDayTotal(const Commission& commission)
{
    // The two parts are turned into cents before they are added, so the total matches the figures
    // in its row: 1.004 and 1.004 show as 1.00 and 1.00 and give 2.00, where adding first would
    // give 2.01.
    return Money::fromAmountOr(commission.salesAmount.value_or(0)) + Money::fromAmountOr(commission.ordersAmount.value_or(0));
}
}

CommissionViewController::CommissionViewController(QWidget* parent)
    : ViewController(parent)
    , range_(new DateRangeFields(this))
{
    setObjectName(QStringLiteral("commissionViewController"));
}

void CommissionViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Commissions")));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("CommissionViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    // The bar has to be made before the three pointers below are taken, because the range's
    // getters return null until makeBar() has created the widgets.
    layout->addWidget(range_->makeBar(QStringLiteral("tfCommissionStartDate"), QStringLiteral("tfCommissionEndDate"),
                                      false, [this] { loadButton_Click(); }));
    tfCommissionStartDate = range_->startField();
    tfCommissionEndDate = range_->endField();
    loadButton = range_->loadButton();

    lfHeader = new QLabel(this);
    lfHeader->setObjectName(QStringLiteral("lfHeader"));
    lfHeader->setTextFormat(Qt::PlainText);
    lfHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lfHeader->setMinimumHeight(44);
    lfHeader->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #1C1C1E;"));
    layout->addWidget(lfHeader);

    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    layout->addWidget(tableView, 1);

    showTotal();
    const QDateTime now = Clock::now().toLocalTime();
    // The start is put at midnight and the end keeps the present time. Opened on 15 May at 14:20,
    // the range runs from 8 May 00:00 to 15 May 14:20, so choosing the same day at both ends is
    // still in order.
    range_->setRange(QDateTime(now.date().addDays(-7), QTime(0, 0)), now);
}

void CommissionViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    loadCommissions();
}

void CommissionViewController::loadButton_Click()
{
    // Instants are compared, not day texts: with the first range's times, a start on 11 May 00:00
    // against an end on 10 May 14:20 is reversed and nothing is loaded.
    if (range_->isReversed()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("Start date must be less than end date!")), this);
        return;
    }
    loadCommissions();
}

void CommissionViewController::loadCommissions()
{
    // The answer can arrive after the screen is gone, so the callback holds a guarded pointer and
    // gives up when it has become null.
    QPointer<CommissionViewController> self(this);
    StateController::shared().loadCommissions(range_->startDayText(), range_->endDayText(), [self](bool loaded) {
        if (!self)
            return;
        // Total and rows are redrawn for a failed load too, so the screen shows what the shared
        // list holds before the alert comes up.
        self->showTotal();
        self->reloadData();
        if (!loaded)
            NetworkController::showNoConnectionAlert(self);
    });
    // The list was emptied as the load began.
    reloadData();
    showTotal();
}

void CommissionViewController::showTotal()
{
    Money total;
    for (const auto& commission : std::as_const(StateController::shared()._commissionView)) {
        // Entries in the list may be null. They add nothing here, while reloadData() still gives
        // them a row of empty values.
        if (commission)
            total += commissionDayTotal(*commission);
    }
    lfHeader->setText(localized(QStringLiteral("Total")) + QStringLiteral(":  ") + formatAmount(total.amount())
                      + documenttexts::currencySymbolText());
}

void CommissionViewController::reloadData()
{
    const auto& commissions = StateController::shared()._commissionView;
    // Table row 0 holds the column titles, so an empty list still gives one row and commission i
    // sits in table row i + 1.
    const int rows = int(commissions.size()) + 1;
    tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        // Cells from an earlier load are reused and only missing ones are made. setCellWidget()
        // hands a new cell to the table, which deletes it when its row goes.
        auto* cell = cellAt(row);
        if (!cell) {
            cell = new CommissionCustomCell(row == 0);
            tableView->setCellWidget(row, 0, cell);
        }
        tableView->setRowHeight(row, row == 0 ? CommissionCustomCell::headerHeight : CommissionCustomCell::rowHeight);
        if (row == 0)
            continue;
        const auto& commission = commissions.at(row - 1);
        const Commission shown = commission ? *commission : Commission();
        cell->lfDay->setText(shown.day ? shown.day->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString());
        cell->lfOrdersAmount->setText(amountWithSymbol(shown.ordersAmount.value_or(0)));
        cell->lfSalesAmount->setText(amountWithSymbol(shown.salesAmount.value_or(0)));
        cell->lfTotalDay->setText(amountWithSymbol(commissionDayTotal(shown).amount()));
    }
}

CommissionCustomCell* CommissionViewController::cellAt(int row) const
{
    return tableView ? qobject_cast<CommissionCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}
