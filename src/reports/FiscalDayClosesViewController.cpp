/*
 * Lists the register's day closes for a range of days and leads on to the detail screen. Each
 * appearance and each accepted press of the load button asks StateController for the range held by
 * the date fields; the answer replaces fiscalDayClosesViewer, and reloadData then writes it into
 * the table. Table row n stands for element n of that list, which is how a click finds the close
 * to open. Opening a row and adding a close both end in pushDayClose, which differs only by
 * whether it is given an id.
 */
#include "reports/FiscalDayClosesViewController.h"

#include "reports/DateRangeFields.h"
#include "reports/FiscalDayClosesDetailViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "documents/DocumentTexts.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/DayCloseRecords.h"
#include "records/StoreSetupRecords.h"
#include "platform/ListRowDelegate.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The company code whose closes are not started on the device.
bool closesElsewhere()
{
    // Without store settings the answer is no, so Add is offered. The code matches in upper or
    // lower case.
    const auto setup = SettingsController::shared().storeSetupSettings();
    return setup && setup->clientName.toUpper() == QLatin1String("TAVOS");
}
}

FiscalDayClosesViewController::FiscalDayClosesViewController(QWidget* parent)
    : ViewController(parent)
    , range_(new DateRangeFields(this))
{
    setObjectName(QStringLiteral("fiscalDayClosesViewController"));
}

void FiscalDayClosesViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Fiscal Day Closes")));
    // A QWidget subclass paints its style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("FiscalDayClosesViewController { background: white; }"));
    // The dates 16 points in, the list from edge to edge with its rows' text 16 points in, under
    // the dates, as every list's rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(10);
    QWidget* bar = range_->makeBar(QStringLiteral("tfStartDate"), QStringLiteral("tfEndDate"), true,
                                   [this] { loadButton_Click(); });
    bar->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(bar);
    tfStartDate = range_->startField();
    tfEndDate = range_->endField();
    loadButton = range_->loadButton();

    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    // The user over the day, as a name over its details reads on every list.
    tableView->setItemDelegate(new ListRowDelegate(ListRowDelegate::Kind::TitlesOverDetails, kRowHeight, tableView));
    // Every row, those added by each load too.
    tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { openDayClose(row); });
    layout->addWidget(tableView, 1);
    // Set here and not at each appearance, so a range the user picked is still there on coming
    // back from a close.
    setDefaultDates();
}

void FiscalDayClosesViewController::setDefaultDates()
{
    const QDateTime now = Clock::now().toLocalTime();
    // Opened on 15 March, the fields run from 8 March to 15 March.
    range_->setRange(now.addDays(-7), now);
}

void FiscalDayClosesViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    SlideMenu::installMenuButton(this);
    // Decided anew at each appearance, from the store settings as they are then.
    if (closesElsewhere()) {
        navigationItem()->setRightBarButtonItem(nullptr);
    } else {
        auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { openNewDayClose(); }, this);
        add->setObjectName(QStringLiteral("addNewFiscalDay"));
        navigationItem()->setRightBarButtonItem(add);
    }
    loadDayCloses();
}

void FiscalDayClosesViewController::loadButton_Click()
{
    // A reversed range sends no request, and the rows already shown stay.
    if (range_->isReversed()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("Start date must be less than end date!")), this);
        return;
    }
    loadDayCloses();
}

void FiscalDayClosesViewController::loadDayCloses()
{
    // The reply may come after the screen is gone: the callback holds a guarded pointer and does
    // nothing once it is null.
    QPointer<FiscalDayClosesViewController> self(this);
    StateController::shared().loadFiscalDayCloses(
        range_->startDayText(), range_->endDayText(),
        [self](std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>> closes) {
            if (!self)
                return;
            // No list means the load failed, and the former rows stay under the alert. An empty
            // list is a real answer and empties the table.
            if (!closes) {
                NetworkController::showNoConnectionAlert(self);
                return;
            }
            self->fiscalDayClosesViewer = *closes;
            self->reloadData();
        });
}

void FiscalDayClosesViewController::reloadData()
{
    const int rows = int(fiscalDayClosesViewer.size());
    // Shrinking deletes the surplus rows' items, and growing adds rows without any. Going from 5
    // closes to 3 and then to 6, rows 0 to 2 reuse their items and rows 3 to 5 get new ones below.
    tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const auto& close = fiscalDayClosesViewer.at(row);
        auto* item = tableView->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            tableView->setItem(row, 0, item);
        }
        // Outside text, drawn as plain text whatever it holds.
        item->setText(close && close->user ? *close->user : QString());
        // A null close leaves a blank row instead of being skipped, so that the rows after it keep
        // matching their list positions.
        item->setData(ListRowDelegate::kSubtitleRole,
                      close ? close->day.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    }
}

void FiscalDayClosesViewController::openDayClose(int row)
{
    // Blank rows of null closes open nothing.
    if (row < 0 || row >= fiscalDayClosesViewer.size() || !fiscalDayClosesViewer.at(row))
        return;
    pushDayClose(fiscalDayClosesViewer.at(row)->fiscalDayCloseId);
}

void FiscalDayClosesViewController::openNewDayClose()
{
    pushDayClose(std::nullopt);
}

void FiscalDayClosesViewController::pushDayClose(const std::optional<QUuid>& closeId)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto* detail = Storyboard::instantiate<FiscalDayClosesDetailViewController>(
        QStringLiteral("Second"), QStringLiteral("fiscalDayClosesDetailViewController"));
    if (!detail)
        return;
    // Set before the push, so the detail screen knows which close it is for when it comes up; no
    // id makes it a new close.
    detail->fiscalDayCloseId = closeId;
    detail->navigationItem()->setLeftItemsSupplementBackButton(true);
    navigation->pushViewController(detail, true);
}
