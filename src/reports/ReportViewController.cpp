/*
 * Builds the reports menu as a one-column table and opens the screen behind the row that is
 * clicked. Titles and screen identifiers sit in two separate lists joined only by row number, so
 * both must keep the same order. Loading settles the number of rows first and then fills the
 * table; a click goes through selectRow, which checks the row against both lists before it creates
 * and pushes a screen.
 */
#include "reports/ReportViewController.h"

#include "backoffice/SettingsController.h"
#include "documents/DocumentTexts.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Takes the first `rows` keys in menu order, so a shorter menu loses rows from the end and the
// rest keep their numbers. `rows` must not exceed the five keys, as nothing checks it here.
QStringList localizedMenuTitles(int rows)
{
    static const char* const keys[] = {"Receipts", "Commissions", "Charts", "ElectronicInvoices", "HealthInsurance"};
    QStringList titles;
    for (int row = 0; row < rows; ++row)
        titles << localized(QString::fromLatin1(keys[row]));
    return titles;
}
}

const QStringList& ReportViewController::rowIdentifiers()
{
    static const QStringList identifiers{
        QStringLiteral("receiptViewController"),           QStringLiteral("commissionViewController"),
        QStringLiteral("reportChartsViewController"),      QStringLiteral("electronicInvoiceViewController"),
        QStringLiteral("healthInsuranceViewController"),
    };
    return identifiers;
}

bool ReportViewController::isShortMenuClient(const QString& clientName)
{
    // Codes must be written in upper case, because the name is upper-cased before an exact
    // comparison: "tavos" matches, "tavos " with a trailing space does not.
    static const QStringList codes{QStringLiteral("VINTOR!"), QStringLiteral("ORMELIN"), QStringLiteral("TAVOS"),
                                   QStringLiteral("QUIRENTA")};
    return codes.contains(clientName.toUpper());
}

ReportViewController::ReportViewController(QWidget* parent)
    : ViewController(parent)
    , reportMenus(localizedMenuTitles(5))
{
    setObjectName(QStringLiteral("reportViewController"));
}

void ReportViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Reports")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    // A row stays highlighted until the user comes back from its screen.
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setStyleSheet(QStringLiteral("QTableWidget { font-size: 18px; }"
                                            " QTableWidget::item { border-bottom: 1px solid #E5E5EA; }"));
    layout->addWidget(tableView);
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });

    // Decided before reloadData, which takes its row count from reportMenus. Without a store setup
    // the five titles from the constructor stay.
    const auto setup = SettingsController::shared().storeSetupSettings();
    if (setup && isShortMenuClient(setup->clientName))
        reportMenus = localizedMenuTitles(3);
    reloadData();
    SlideMenu::installMenuButton(this);
}

void ReportViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The row chosen last stays highlighted until the user comes back to the menu.
    if (tableView)
        tableView->clearSelection();
}

void ReportViewController::reloadData()
{
    // The rows must exist before setItem can place anything in them; the table then owns each
    // item.
    tableView->setRowCount(int(reportMenus.size()));
    for (int row = 0; row < reportMenus.size(); ++row) {
        auto* item = new QTableWidgetItem(reportMenus.at(row));
        item->setTextAlignment(Qt::AlignCenter);
        tableView->setItem(row, 0, item);
        tableView->setRowHeight(row, 60);
    }
}

void ReportViewController::selectRow(int row)
{
    // Both limits count: with the three-row menu, row 3 still has an identifier (3 < 5) but no
    // title (3 >= 3), so nothing opens.
    if (row < 0 || row >= rowIdentifiers().size() || row >= reportMenus.size())
        return;
    // Looked up before the screen is created, so none is built without a stack to take it.
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), rowIdentifiers().at(row));
    if (!screen)
        return;
    screen->navigationItem()->setLeftItemsSupplementBackButton(true);
    navigation->pushViewController(screen, true);
}
