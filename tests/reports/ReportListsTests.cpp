// The reports menu and its rows by company code, the commissions with their range and
// totals, and the list of day closes with its range, rows, Add rule and failed loads.
#include "ReportsTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"
#include "records/StoreSetupRecords.h"
#include "reports/CommissionCustomCell.h"
#include "reports/CommissionViewController.h"
#include "reports/DateRangeFields.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportViewController.h"
#include "platform/ListRowDelegate.h"

#include <QTableWidget>

using namespace reports_testing;

namespace {

// Shared by the stubbed replies and by the checks that count or read requests, so both look at the
// same address.
const QByteArray commissionsPath = odataPath + "WSCommissionsView";

// The amounts are QJsonValue, so a row can carry them as text, the form the tests here use, or as
// numbers. StoreId is fixed at 12, the store that also stands in the day closes' query.
QJsonObject commissionJson(const QString& day, const QJsonValue& sales, const QJsonValue& orders)
{
    return QJsonObject{{"StoreId", 12}, {"Day", day}, {"SalesAmount", sales}, {"OrdersAmount", orders}};
}

// Replaces the whole shared store setup with a fresh one in which just the client name is filled.
// Call it before the screen is made, so that the name is in place whenever the screen reads it.
void useClientName(const QString& name)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->clientName = name;
    SettingsController::shared().setStoreSetupSettings(setup);
}

}

// Qt Test calls init and cleanup around each test function, and again for each row of its _data
// twin. The tests follow one path: give server_ its replies, show the screen, let settle() run the
// pending work, then compare widgets, alerts and requests. Replies have to be set before
// showScreen, because the lists send their first request on being shown, without a click on the
// load button.
class ReportListsTests : public ReportsTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup() { tearDownReports(); }

    // ---- The reports menu ----------------------------------------------------------------------

    void theMenuRowsFollowTheCompanyCode_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<int>("rows");
        QTest::newRow("another company: five rows") << "OTTICA ROSSI" << 5;
        // useClientName still installs a setup object for this row, one with an empty name. An
        // empty name matches no company code, so the menu is the full one.
        QTest::newRow("no store setup yet: five rows") << "" << 5;
        // The lower case here and the mixed case of "Tavos" below both lead to the short menu, so
        // letter case plays no part in the match.
        QTest::newRow("a code in lower case: three rows") << "vintor!" << 3;
        QTest::newRow("ORMELIN") << "ORMELIN" << 3;
        QTest::newRow("TAVOS") << "Tavos" << 3;
        QTest::newRow("QUIRENTA") << "QUIRENTA" << 3;
        // The match does not trim: with the blank in front the name is no known code, and the menu
        // keeps its five rows.
        QTest::newRow("a code with a leading blank is another company") << " TAVOS" << 5;
    }
    void theMenuRowsFollowTheCompanyCode()
    {
        QFETCH(QString, clientName);
        QFETCH(int, rows);
        useClientName(clientName);
        auto* menu = make<ReportViewController>(QStringLiteral("reportViewController"));
        showScreen(menu);
        QCOMPARE(menu->title(), QStringLiteral("Reports"));
        QCOMPARE(menu->tableView->rowCount(), rows);
        // The short menu is the long one without its tail, so rows 0 to 2 mean the same in both
        // and a row index can be used without asking for the company.
        QCOMPARE(menu->reportMenus.mid(0, 3), (QStringList{"Receipts", "Commissions", "Charts"}));
        if (rows == 5)
            QCOMPARE(menu->reportMenus.mid(3), (QStringList{"Electronic invoices", "Health-expense receipts"}));
        // Row 2 is the charts whatever the rows; a row past the last opens nothing.
        menu->selectRow(rows);
        // Rows count from 0, so index 3 in the short menu and index 5 in the long one are the
        // first past the end. The menu still being on top shows that nothing was pushed.
        QCOMPARE(topScreen(), menu);
        // Highlights the row in the table itself, while the next line runs the menu's own action
        // for it. Without the highlight the last check, that the selection is gone after coming
        // back, would have nothing to prove.
        menu->tableView->selectRow(2);
        menu->selectRow(2);
        settle();
        QCOMPARE(topScreen()->objectName(), QStringLiteral("reportChartsViewController"));
        QVERIFY(topScreen()->navigationItem()->leftItemsSupplementBackButton());
        navigation_->popViewController(false);
        settle();
        QVERIFY(menu->tableView->selectedItems().isEmpty());
    }

    // ---- Commissions ---------------------------------------------------------------------------

    void commissionsListTheLastWeekWithTheirTotals()
    {
        // Three days, newest first, with amounts as text. The middle day adds up to 0 and must
        // drop out, which leaves two days to list.
        server_->on("GET", commissionsPath,
                    Reply::json(200, listReply({commissionJson("2026-12-13T00:00:00", "100", "50"),
                                                commissionJson("2026-12-12T00:00:00", "0", "0"),
                                                commissionJson("2026-12-11T00:00:00", "0", "20.5")})));
        auto* screen = make<CommissionViewController>(QStringLiteral("commissionViewController"));
        showScreen(screen);
        // The default range ends on the test's today, 13 December 2026, and starts seven days
        // earlier.
        QCOMPARE(screen->tfCommissionStartDate->text(), QStringLiteral("06/12/2026"));
        QCOMPARE(screen->tfCommissionEndDate->text(), QStringLiteral("13/12/2026"));
        const QString query = queryOf(requestsTo(commissionsPath).first());
        // Both bounds are inclusive (ge and le), so the range covers eight days. Just the start of
        // the query is compared, which leaves the rest of it free to change.
        QVERIFY2(query.startsWith("$filter=Day ge datetime'2026-12-06' and Day le datetime'2026-12-13'"), qPrintable(query));
        // A day of nothing is left out; a day of orders only is listed.
        QCOMPARE(screen->tableView->rowCount(), 3);
        // Row 0 is the header cell, so the table has one row more than the days listed and the
        // first day sits at row 1.
        QCOMPARE(screen->cellAt(0)->objectName(), QStringLiteral("CellCommissionHeader"));
        QCOMPARE(screen->cellAt(1)->lfDay->text(), QStringLiteral("13/12/2026"));
        QCOMPARE(screen->cellAt(1)->lfSalesAmount->text(), QStringLiteral("100.00 €"));
        QCOMPARE(screen->cellAt(1)->lfOrdersAmount->text(), QStringLiteral("50.00 €"));
        // The day's total is sales plus orders: 100 + 50 = 150.
        QCOMPARE(screen->cellAt(1)->lfTotalDay->text(), QStringLiteral("150.00 €"));
        // Row 2 is 11 December, since the 12th was dropped. Its sales are 0 and its orders of 20.5
        // alone keep it in the list.
        QCOMPARE(screen->cellAt(2)->lfSalesAmount->text(), QStringLiteral("0.00 €"));
        // The sum of the listed days: 150.00 + 20.50 = 170.50. The header puts no blank before the
        // euro sign, unlike the cells.
        QCOMPARE(screen->lfHeader->text(), QStringLiteral("Total:  170.50€"));
        QCOMPARE(screen->tableView->rowHeight(0), 44);
        QCOMPARE(screen->tableView->rowHeight(1), 30);
    }

    void commissionRanges_data()
    {
        QTest::addColumn<int>("startShift"); // days from the default start (6 December)
        QTest::addColumn<int>("endShift");   // days from the default end (13 December)
        QTest::addColumn<bool>("loaded");
        // 6 December plus 7 days is the 13th, equal to the end. A range of a single day is
        // accepted.
        QTest::newRow("start and end on one day") << 7 << 0 << true;
        // 6 December plus 8 days is the 14th, one day past the end, the smallest reversed range.
        QTest::newRow("start a day after end") << 8 << 0 << false;
    }
    void commissionRanges()
    {
        QFETCH(int, startShift);
        QFETCH(int, endShift);
        QFETCH(bool, loaded);
        // The list is empty in both cases, so the row count and total at the end hold whether or
        // not the load ran; the number of requests is what tells the cases apart.
        server_->on("GET", commissionsPath, Reply::json(200, listReply({})));
        auto* screen = make<CommissionViewController>(QStringLiteral("commissionViewController"));
        showScreen(screen);
        DateRangeFields* range = screen->range();
        range->setRange(range->start().addDays(startShift), range->end().addDays(endShift));
        // Forgets the request sent when the screen was shown, so that the count below covers the
        // click alone.
        server_->clear();
        screen->loadButton->click();
        settle();
        QCOMPARE(requestsTo(commissionsPath).size(), loaded ? 1 : 0);
        if (!loaded)
            QCOMPARE(alerts().last().message, QStringLiteral("Start date must be less than end date!"));
        // The header row stays even with no days under it.
        QCOMPARE(screen->tableView->rowCount(), 1);
        QCOMPARE(screen->lfHeader->text(), QStringLiteral("Total:  0.00€"));
    }

    void aFailedCommissionsLoadSaysSo()
    {
        // A server error is reported under the same title as a missing connection, and the screen
        // falls back to its header row and a zero total.
        server_->on("GET", commissionsPath, Reply::withStatus(500, "down"));
        auto* screen = make<CommissionViewController>(QStringLiteral("commissionViewController"));
        showScreen(screen);
        QCOMPARE(alerts().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(screen->tableView->rowCount(), 1);
        QCOMPARE(screen->lfHeader->text(), QStringLiteral("Total:  0.00€"));
    }

    // ---- The day closes ------------------------------------------------------------------------

    void theDayClosesOfTheLastWeek()
    {
        // The first user name holds markup, to show that it is not rendered; the second close has
        // no User at all.
        server_->on("GET", dayClosesListPath,
                    Reply::json(200, listReply({QJsonObject{{"FiscalDayCloseId", savedCloseGuid},
                                                            {"Day", "2026-12-12T19:05:00"},
                                                            {"User", "<b>demo</b>"}},
                                                QJsonObject{{"FiscalDayCloseId", userGuid},
                                                            {"Day", "2026-12-11T18:00:00"}}})));
        // Answers the detail screen opened by the tap further down, so it must be in place before
        // that tap.
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply({}, {}, savedCloseGuid)));
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        showScreen(list);
        QCOMPARE(list->title(), QStringLiteral("Fiscal Day Closes"));
        QCOMPARE(list->tfStartDate->text(), QStringLiteral("06/12/2026"));
        QCOMPARE(list->tfEndDate->text(), QStringLiteral("13/12/2026"));
        // The query is compared whole, so the order of the parameters and the quotes around the
        // values count too.
        QCOMPARE(queryOf(requestsTo(dayClosesListPath).first()),
                 QStringLiteral("StoreId=12&CashRegister=3&StartDate=datetime'2026-12-06'&EndDate=datetime'2026-12-13'"
                                "&UserName='demo'"));
        // This list has no header row, unlike the commissions: two closes make two rows, and row 0
        // is the first close.
        QCOMPARE(list->tableView->rowCount(), 2);
        // The user over the day, as plain text whatever it holds.
        QTableWidgetItem* row = list->tableView->item(0, 0);
        QVERIFY(row);
        QCOMPARE(row->text(), QStringLiteral("<b>demo</b>"));
        // The day travels in the item under its own role and the delegate checked below uses it,
        // so the item's text holds the user alone.
        QCOMPARE(row->data(ListRowDelegate::kSubtitleRole).toString(), QStringLiteral("2026-12-12 19:05"));
        QVERIFY(dynamic_cast<ListRowDelegate*>(list->tableView->itemDelegate()));
        // A close without a user is still listed, with an empty first line.
        QCOMPARE(list->tableView->item(1, 0)->text(), QString());
        // A tap on a row opens its close read-only.
        QVERIFY(tapRow(list->tableView, 0));
        settle();
        auto* detail = qobject_cast<FiscalDayClosesDetailViewController*>(topScreen());
        QVERIFY(detail);
        QCOMPARE(detail->fiscalDayCloseId, QUuid::fromString(savedCloseGuid));
        // A saved close offers no button on the right, whereas the new close at the end of this
        // test must have its save button.
        QVERIFY(!detail->navigationItem()->rightBarButtonItem());
        // Coming back reloads the list.
        server_->clear();
        navigation_->popViewController(false);
        settle();
        // Counted after the clear, so exactly one request comes from the return to the list.
        QCOMPARE(requestsTo(dayClosesListPath).size(), 1);
        // Add opens a new close.
        auto* add = list->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        settle();
        detail = qobject_cast<FiscalDayClosesDetailViewController*>(topScreen());
        // An empty id is what marks a close as new; the tapped row above passed its own id on.
        QVERIFY(detail && !detail->fiscalDayCloseId);
        QVERIFY(detail->save);
    }

    void noAddForTheCompanyThatClosesElsewhere_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<bool>("add");
        QTest::newRow("TAVOS in any letter case") << "tavos" << false;
        QTest::newRow("another company") << "QUIRENTA" << true;
    }
    void noAddForTheCompanyThatClosesElsewhere()
    {
        QFETCH(QString, clientName);
        QFETCH(bool, add);
        useClientName(clientName);
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        showScreen(list);
        QCOMPARE(list->navigationItem()->rightBarButtonItem() != nullptr, add);
    }

    void aFailedOrReversedLoadKeepsTheRows()
    {
        // One row is loaded first, so that the failed load and the refused range below have
        // something to keep.
        server_->on("GET", dayClosesListPath,
                    Reply::json(200, listReply({QJsonObject{{"FiscalDayCloseId", savedCloseGuid},
                                                            {"Day", "2026-12-12T19:05:00"}, {"User", "demo"}}})));
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        showScreen(list);
        QCOMPARE(list->tableView->rowCount(), 1);
        // Takes the place of the earlier reply on the same path, so the next click fails.
        server_->on("GET", dayClosesListPath, Reply::withStatus(500, "down"));
        list->loadButton->click();
        settle();
        QCOMPARE(alerts().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(list->tableView->rowCount(), 1);
        // Without this the failed request above would be counted against the reversed range, which
        // must send none.
        server_->clear();
        DateRangeFields* range = list->range();
        // Start becomes 14 December and end stays the 13th.
        range->setRange(range->end().addDays(1), range->end());
        list->loadButton->click();
        settle();
        QCOMPARE(alerts().last().message, QStringLiteral("Start date must be less than end date!"));
        QCOMPARE(requestsTo(dayClosesListPath).size(), 0);
        // No later day than today can be picked.
        QCOMPARE(list->range()->endPicker()->maximumDate().value_or(QDate()), QDate());
        // The limit is set when the field gets the focus, not when the list loads: the picker has
        // no maximum before this line and the test's today after it.
        list->tfEndDate->setFocus();
        settle();
        QCOMPARE(list->range()->endPicker()->maximumDate(), std::optional<QDate>(QDate(2026, 12, 13)));
    }
};

BREVAN_TEST(ReportListsTests)

#include "ReportListsTests.moc"
