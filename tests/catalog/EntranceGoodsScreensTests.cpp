// The goods entrances: the list asked for by its filter (certification, days, supplier),
// its colours and local deletions, and the detail that counts rows, totals them and posts
// every row when editing ends.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteRoad.h"
#include "catalog/containers/StockLooks.h"
#include "catalog/entrance/EntranceGoodsDetailViewController.h"
#include "catalog/entrance/EntranceGoodsViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/NavigationItem.h"
#include "platform/Stepper.h"
#include "records/ContainerRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>

using namespace catalog_testing;

namespace {
// These paths do two jobs: server_.on() scripts the answers under them, and the helpers below pick
// recorded requests out by the same text.
const QByteArray kEntrancesPath = enginePath + "EntranceGoods/GetEntranceGoods";
const QByteArray kEntranceRowsPath = enginePath + "EntranceGoods/GetEntranceGoodsAndDetails";
const QByteArray kEntrancePostPath = enginePath + "EntranceGoods/PostEntranceGoodsDetails";
const QByteArray kSuppliersPath = odataPath + "Companies";
// One id runs through the header, its rows, the detail request and the write road's key. Its
// letters are upper case, and the tests compare it as text with what was sent, so an id turned to
// lower case on the way would fail them.
const QString kDeliveryId = QStringLiteral("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

// Builds one entrance as the list returns it. A quantity of nullopt or an empty certification text
// leaves its key out of the object altogether, which is how the tests make an uncounted or
// uncertified entrance; a quantity of 0 is still written.
QJsonObject entranceHeaderJson(const QString& number, std::optional<qint64> declared, std::optional<qint64> counted,
                               const QString& certified = {}, const QString& entranceNumber = {})
{
    QJsonObject entrance{{"EntranceGoodsId", kDeliveryId}, {"DocumentNumber", number},
                         {"DocumentDate", "2026-03-04T10:00:00"}, {"SourceSupplierName", "Lenti Adriatiche"}};
    if (declared)
        entrance.insert("DocumentQuantity", *declared);
    if (counted)
        entrance.insert("RevealedQuantity", *counted);
    if (!certified.isEmpty())
        entrance.insert("CertifyTime", certified);
    if (!entranceNumber.isEmpty())
        entrance.insert("EntranceNumber", entranceNumber);
    return entrance;
}

// Everything that names the row comes from line: 1 gives P1, LEN1, "Lens 1" and a detail id ending
// in 000000000001, padded to twelve digits so that it stays a well-formed UUID. The price is sent
// as text, the quantities as numbers.
QJsonObject entranceRowJson(int line, const QString& price, qint64 declared, qint64 counted)
{
    return QJsonObject{{"EntranceGoodsId", kDeliveryId},
                       {"EntranceGoodsDetailId", QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(line, 12, 10, QLatin1Char('0'))},
                       {"ProductId", QStringLiteral("P%1").arg(line)},
                       {"ProductCode", QStringLiteral("LEN%1").arg(line)},
                       {"ProductName", QStringLiteral("Lens %1").arg(line)},
                       {"ProductSalePrice", price},
                       {"ProductSaleDiscount", "0"},
                       {"ProductDocumentQuantity", declared},
                       {"ProductRevealedQuantity", counted}};
}

QByteArray entranceList(const QJsonArray& entrances)
{
    return QJsonDocument(QJsonObject{{"EntranceGoods", entrances}}).toJson(QJsonDocument::Compact);
}

// Takes the entrance by value because it adds the rows to it: the caller's header stays without
// rows, and openDelivery() also decodes that header into the screen's record.
QByteArray entranceWithRows(QJsonObject entrance, const QJsonArray& rows)
{
    entrance.insert("EntranceGoodsDetails", rows);
    return QJsonDocument(QJsonObject{{"EntranceGoodsAndDetails", entrance}}).toJson(QJsonDocument::Compact);
}

// The list queries sent, after the operation's path.
QStringList entranceQueries(const FakeHttpServer& server)
{
    // Cutting the path off leaves the query with its leading "?", in the order the requests were
    // recorded, so a test can compare the whole sequence at once.
    QStringList queries;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.path == kEntrancesPath)
            queries << QString::fromUtf8(request.target.mid(kEntrancesPath.size()));
    }
    return queries;
}

// One array for each post, in order. A body that is not a JSON array comes out as an empty array
// rather than being skipped, so the number of posts stays right and a check on the number of rows
// fails.
QList<QJsonArray> entrancePosts(const FakeHttpServer& server)
{
    QList<QJsonArray> posts;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.path == kEntrancePostPath)
            posts << QJsonDocument::fromJson(request.body).array();
    }
    return posts;
}
}

// The tests script the server's answers, open a screen through the host and call its handlers
// directly, as a tap would. settled() then lets the started work finish before they read labels,
// records, recorded requests and alerts. Order matters: an answer has to be scripted before the
// step that asks for it, and alerts are cleared before the step whose alerts are checked.
class EntranceGoodsScreensTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Declared after server_, so it is destroyed first and the screens are gone before the server
    // they talk to.
    std::unique_ptr<CatalogueHost> host_;

    EntranceGoodsViewController* openEntrances()
    {
        // Opening already sends the first list query, so every sequence read through
        // entranceQueries() begins with that one.
        auto* list = host_->open<EntranceGoodsViewController>(QStringLiteral("entranceGoodsViewController"));
        settled();
        return list;
    }

    EntranceGoodsDetailViewController* openDelivery(const QJsonObject& header, const QJsonArray& rows)
    {
        // Scripted before the screen opens, because opening asks for the rows. The record handed
        // to the screen holds the header alone; its rows arrive with this answer.
        server_.on("GET", kEntranceRowsPath, Reply::json(200, entranceWithRows(header, rows)));
        auto* detail = host_->open<EntranceGoodsDetailViewController>(
            QStringLiteral("entranceGoodsDetailViewController"), [&](EntranceGoodsDetailViewController* screen) {
                screen->entranceGoods = decodeRecord<EntranceGoods>(header);
            });
        settled();
        return detail;
    }

    // Three rows of 12.50, 4.00 and 100.00, declaring 4, 3 and 3 (362.00 in all).
    EntranceGoodsDetailViewController* openThreeRows(qint64 first = 5, qint64 second = 3, qint64 third = 4)
    {
        // The arguments are the counted quantities. By default 5 + 3 + 4 = 12 are counted against
        // 10 declared, worth 62.50 + 12.00 + 400.00 = 474.50. The header says 0 counted, so a
        // total of 12 on the screen can come from the rows alone.
        return openDelivery(entranceHeaderJson("DDT 7", 10, 0), {entranceRowJson(1, "12.50", 4, first),
                                                                  entranceRowJson(2, "4.00", 3, second),
                                                                  entranceRowJson(3, "100.00", 3, third)});
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerCatalogueForTests();
    }
    // Qt Test runs init() and cleanup() around each test function and around each data row, so
    // every case starts with a new host and the plain answers below. A test that needs another
    // answer scripts the same method and path again.
    void init()
    {
        host_ = startInStore(server_);
        server_.on("GET", kEntrancesPath, Reply::json(200, entranceList({entranceHeaderJson("DDT 1", 5, 5)})));
        server_.on("POST", kEntrancePostPath, Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Ok"})"));
        server_.on("GET", kSuppliersPath,
                   Reply::json(200, R"({"value":[{"CompanyId":302,"Name":"Lenti Adriatiche","Type":"SUP"},{"CompanyId":303,"Name":"Montature Alpine","Type":"SUP"}]})"));
    }
    void cleanup()
    {
        // The screens go first and the wait comes second, so that work they still had under way is
        // over before the delivery is forgotten and the next test starts.
        host_.reset();
        QVERIFY(settled());
        // Each test's delivery is a new one to the write road.
        WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("EntranceGoods"), QUuid(kDeliveryId)));
    }

    // First the uncertified ones without dates or supplier; then each filter change asks
    // again with what the filter holds.
    void everyFilterChangeAsksAgain()
    {
        // The pinned time makes "the week before now" a fixed span, 3 to 10 March 2026, which the
        // texts and queries below spell out.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        auto* list = openEntrances();
        QCOMPARE(list->tfStatus->text(), QStringLiteral("Non certified"));
        QVERIFY(!list->tfStatus->isEnabled());
        // Opacity shows the choice: the chosen filter button is at 1.0, the other at 0.5, and a
        // filter line that holds nothing is fully transparent.
        QCOMPARE(stocklooks::alpha(list->btUncertified), 1.0);
        QCOMPARE(stocklooks::alpha(list->btCertified), 0.5);
        QCOMPARE(stocklooks::alpha(list->tfDate), 0.0);

        // The two clicks follow each other without a wait, and both still have to appear in the
        // list of queries.
        list->btCertified_Click();
        QCOMPARE(list->tfStatus->text(), QStringLiteral("Certified"));
        list->btUncertified_Click();
        // The date panel opens on the week before now; Done without touching the wheels keeps it.
        list->btDate_Click();
        // The panel belongs to fakeTextField; tfDate merely displays the chosen days.
        QCOMPARE(InputViews::editedField(), list->fakeTextField.data());
        QCOMPARE(list->startDate->date(), QDate(2026, 3, 3));
        // The end day cannot go past today, so no future days can be asked for.
        QCOMPARE(list->endDate->maximumDate(), std::optional<QDate>(QDate(2026, 3, 10)));
        QCOMPARE(list->tfDate->text(), QStringLiteral("From 03/03/2026 to 10/03/2026"));
        // Opening the panel filled in the line but sent nothing. Done closes the panel and sends
        // the query with both days.
        list->doneButton();
        QVERIFY(!InputViews::shownPanel());
        QCOMPARE(stocklooks::alpha(list->btDate), 1.0);
        list->btSupplier_Click();
        QVERIFY(settled());
        // Another alert is tolerated here, but a connection failure would mean that the suppliers
        // did not load, and the picker's first row is needed further down.
        QVERIFY(AlertRecorder::instance().count() == 0 || AlertRecorder::instance().last().title != "No network connection!");
        // The list presents the picker inside a navigation controller, so the picker is that
        // controller's top screen and not the presented one.
        auto* picker = qobject_cast<PopupSelectorViewController*>(
            qobject_cast<NavigationController*>(list->presentedViewController())->topViewController());
        QVERIFY(picker);
        QCOMPARE(picker->title(), QStringLiteral("Suppliers"));
        QCOMPARE(picker->dataSourceType, QStringLiteral("Supplier"));
        list->dismiss(false);
        // The test hands over the choice itself instead of tapping a row. The first supplier
        // scripted in init() has the id 302, which shows up as SupplierId=302 in the query.
        list->supplierPicked(picker->dataSource->at(0));
        QCOMPARE(list->tfSupplier->text(), QStringLiteral("Lenti Adriatiche"));
        // Clearing one filter leaves the others alone: the query after this one still carries both
        // days, and the days go with the next clearing.
        list->textFieldShouldClear(list->tfSupplier);
        QCOMPARE(stocklooks::alpha(list->tfSupplier), 0.0);
        list->textFieldShouldClear(list->tfDate);
        QVERIFY(!list->filter->startDate);
        QVERIFY(settled());

        // Seven queries for seven causes: opening, Certified, Uncertified, Done on the dates,
        // supplier picked, supplier cleared, dates cleared. A filter that is not set is sent as an
        // empty value, not left out, and the days travel as 2026-03-03 although the field shows
        // 03/03/2026.
        QCOMPARE(entranceQueries(server_),
                 (QStringList{"?StoreId=12&FromDate=&ToDate=&SupplierId=&IsCertified=false",
                              "?StoreId=12&FromDate=&ToDate=&SupplierId=&IsCertified=true",
                              "?StoreId=12&FromDate=&ToDate=&SupplierId=&IsCertified=false",
                              "?StoreId=12&FromDate=2026-03-03&ToDate=2026-03-10&SupplierId=&IsCertified=false",
                              "?StoreId=12&FromDate=2026-03-03&ToDate=2026-03-10&SupplierId=302&IsCertified=false",
                              "?StoreId=12&FromDate=2026-03-03&ToDate=2026-03-10&SupplierId=&IsCertified=false",
                              "?StoreId=12&FromDate=&ToDate=&SupplierId=&IsCertified=false"}));
        // Drops the pinned time so that the tests that follow do not run on 10 March.
        Clock::setSource(nullptr);
    }

    // The date panel's Cancel drops the days; a wheel turned changes the line at once.
    void theDatePanelCancels()
    {
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        auto* list = openEntrances();
        list->btDate_Click();
        list->startDate->setDate(QDate(2026, 2, 1));
        // The test calls the change handler itself after setting the wheel. The start day moves to
        // 1 February while the end day keeps the value the panel opened with.
        list->handleDatePicker(list->startDate);
        QCOMPARE(list->tfDate->text(), QStringLiteral("From 01/02/2026 to 10/03/2026"));
        list->cancelButton();
        QVERIFY(!InputViews::shownPanel());
        // Both days go, not just the one that was changed, and the line is emptied as well as
        // hidden.
        QVERIFY(!list->filter->startDate && !list->filter->endDate);
        QCOMPARE(stocklooks::alpha(list->tfDate), 0.0);
        QCOMPARE(list->tfDate->text(), QString());
        QVERIFY(settled());
        QCOMPARE(entranceQueries(server_).last(), QStringLiteral("?StoreId=12&FromDate=&ToDate=&SupplierId=&IsCertified=false"));
        Clock::setSource(nullptr);
    }

    // Quantities green when equal, red when fewer came, orange when more, 0 and 0 green;
    // certification shown in green or as "Not certified" and "-" in red; only an entrance
    // that is not certified (date and number) can leave the list, and it comes back.
    void rowsShowTheirCountsAndCertification()
    {
        // The order matters, because the checks go by row index: A to D are rows 0 to 3 and
        // uncertified, E is row 4 with date and number, F is row 5 with a date but no number.
        server_.on("GET", kEntrancesPath,
                   Reply::json(200, entranceList({entranceHeaderJson("A", 5, 5), entranceHeaderJson("B", 5, 3),
                                                  entranceHeaderJson("C", 5, 7), entranceHeaderJson("D", std::nullopt, std::nullopt),
                                                  entranceHeaderJson("E", 1, 1, "2026-03-05T12:00:00", "EM-9"),
                                                  entranceHeaderJson("F", 1, 1, "2026-03-05T12:00:00")})));
        auto* list = openEntrances();
        // One colour for each of the first four rows: 5 of 5 green, 3 of 5 red, 7 of 5 orange, and
        // D, which has no quantities at all, green because both count as 0.
        const QList<QColor> colours{stocklooks::kGreen, stocklooks::kRed, stocklooks::kOrange, stocklooks::kGreen};
        for (int row = 0; row < 4; ++row) {
            auto* cell = list->tableView->cellAt<EntranceGoodsCell>(row);
            QCOMPARE(stocklooks::textColour(cell->lfDocumentQuantity), colours.at(row));
            QCOMPARE(stocklooks::textColour(cell->lfRevealedQuantity), colours.at(row));
            QCOMPARE(cell->lfEntranceDate->text(), QStringLiteral("Not certified"));
            QCOMPARE(cell->lfEntranceNumber->text(), QStringLiteral("-"));
            QCOMPARE(stocklooks::textColour(cell->lfEntranceNumber), stocklooks::kRed);
        }
        auto* empty = list->tableView->cellAt<EntranceGoodsCell>(3);
        // The two labels are joined for a single comparison: "0" and "0" make "00", so missing
        // quantities show as zeros and not as blanks.
        QCOMPARE(empty->lfDocumentQuantity->text() + empty->lfRevealedQuantity->text(), QStringLiteral("00"));
        auto* certified = list->tableView->cellAt<EntranceGoodsCell>(4);
        QCOMPARE(certified->lfEntranceDate->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(certified->lfEntranceNumber->text(), QStringLiteral("EM-9"));
        QCOMPARE(stocklooks::textColour(certified->lfEntranceDate), stocklooks::kGreen);
        QCOMPARE(certified->lfDocumentQuantityCaption->text(), QStringLiteral("Doc. Qty."));
        QCOMPARE(certified->lfRevealedQuantityCaption->text(), QStringLiteral("Rev. Qty."));
        // With a date but no number the cell shows the date in green and leaves the number empty;
        // the red "-" belongs to entrances without a certification date.
        auto* dateOnly = list->tableView->cellAt<EntranceGoodsCell>(5);
        QCOMPARE(dateOnly->lfEntranceNumber->text(), QString());
        QCOMPARE(stocklooks::textColour(dateOnly->lfEntranceDate), stocklooks::kGreen);

        // Outside editing mode even an uncertified row cannot be edited, so both conditions have
        // to hold: the list is in editing mode and the entrance is not certified.
        QVERIFY(!list->canEditRow(0));
        list->setEditing(true, false);
        QVERIFY(list->canEditRow(0));
        QVERIFY(!list->canEditRow(4));
        // F has a date but no number, which does not make it certified for this rule, so it can
        // still be removed.
        QVERIFY(list->canEditRow(5));
        // Forgets the requests recorded so far, so that the empty list checked below proves the
        // deletions stay local. The scripted answers remain, as the reload further down shows.
        server_.clear();
        // The deletion of E is asked for directly, past canEditRow(), and still has to be refused.
        // It goes first, while row 4 is still E; then A leaves, which makes 6 - 1 = 5 rows with B
        // at the top.
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 4);
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        QCOMPARE(list->entranceGoods.size(), 5);
        QCOMPARE(list->entranceGoods.first()->documentNumber, QStringLiteral("B"));
        QVERIFY(server_.requests().isEmpty());
        // A new load replaces the list with the server's six entrances, so the row removed locally
        // is back.
        list->btUncertified_Click();
        QVERIFY(settled());
        QCOMPARE(list->entranceGoods.size(), 6);

        // A failed load keeps the list and takes the editing toggle away for good.
        server_.on("GET", kEntrancesPath, Reply::closeWithoutAnswer());
        list->btCertified_Click();
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(list->entranceGoods.size(), 6);
        QVERIFY(list->navigationItem()->rightBarButtonItems().isEmpty());
    }

    // A row opens its detail with the same record.
    void aRowOpensItsDetail()
    {
        auto* list = openEntrances();
        // The delivery's answer has no rows, because this test checks just the title and the
        // request.
        server_.on("GET", kEntranceRowsPath, Reply::json(200, entranceWithRows(entranceHeaderJson("DDT 1", 5, 5), {})));
        list->didSelectRow(0);
        // The detail is on top as soon as the row is selected; its rows are still to come, so the
        // wait follows the cast.
        auto* detail = qobject_cast<EntranceGoodsDetailViewController*>(host_->top());
        QVERIFY(detail);
        QVERIFY(settled());
        // The title joins supplier, document number and document day, and the time of day in the
        // record is dropped.
        QCOMPARE(detail->title(), QStringLiteral("Lenti Adriatiche DDT 1 - 04/03/2026"));
        QCOMPARE(server_.requests().last().target, kEntranceRowsPath + "?EntranceGoodsId=" + kDeliveryId.toUtf8());
    }

    // Totals over every row, deleted ones too: quantities and values, the difference coloured
    // by R − D; an entrance without rows shows zeros in green.
    void totalsAndTheirColours_data()
    {
        QTest::addColumn<QList<qint64>>("counted");
        // The six texts are the declared, counted and difference quantities, then the values of
        // the same three, in the order in which the test reads the labels.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QColor>("colour");
        // 12 counted less 10 declared is 2, and 474.50 less 362.00 is 112.50.
        QTest::newRow("more than declared") << QList<qint64>{5, 3, 4} << QStringList{"10", "12", "2", "362.00 €", "474.50 €", "112.50 €"}
                                            << stocklooks::kOrange;
        // 4 + 2 + 2 = 8 gives a difference of -2. The counted value is 50.00 + 8.00 + 200.00 =
        // 258.00, which is 104.00 below the declared 362.00.
        QTest::newRow("fewer than declared") << QList<qint64>{4, 2, 2} << QStringList{"10", "8", "-2", "362.00 €", "258.00 €", "-104.00 €"}
                                             << stocklooks::kRed;
        QTest::newRow("as declared") << QList<qint64>{4, 3, 3} << QStringList{"10", "10", "0", "362.00 €", "362.00 €", "0.00 €"}
                                     << stocklooks::kGreen;
    }
    void totalsAndTheirColours()
    {
        QFETCH(QList<qint64>, counted);
        QFETCH(QStringList, shown);
        QFETCH(QColor, colour);
        auto* detail = openThreeRows(counted.at(0), counted.at(1), counted.at(2));
        QCOMPARE((QStringList{detail->lfDocQty->text(), detail->lfRevQty->text(), detail->lfDifQty->text(),
                              detail->lfDocQtyPrice->text(), detail->lfRevQtyPrice->text(), detail->lfDifQtyPrice->text()}),
                 shown);
        // In each data row the quantity and the value differ in the same direction, so one
        // expected colour serves both labels.
        QCOMPARE(stocklooks::textColour(detail->lfDifQty), colour);
        QCOMPARE(stocklooks::textColour(detail->lfDifQtyPrice), colour);
    }
    void anEntranceWithoutRowsShowsZeros()
    {
        // The header leaves out its quantities too, and the answer has an empty list of rows. With
        // no certification the status reads "-".
        auto* detail = openDelivery(entranceHeaderJson("DDT 8", std::nullopt, std::nullopt), {});
        QCOMPARE(detail->lfDifQty->text(), QStringLiteral("0"));
        QCOMPARE(detail->lfDocQtyPrice->text(), QStringLiteral("0.00 €"));
        QCOMPARE(stocklooks::textColour(detail->lfDifQty), stocklooks::kGreen);
        QCOMPARE(detail->lfEntranceGoodsStatus->text(), QStringLiteral("-"));
        QCOMPARE(detail->tableView->count(), 0);
    }

    // Counts typed up to the 64-bit limit: the totals stop at the limit instead of wrapping.
    void hugeCountsStopAtTheLimit()
    {
        // Two rows are raised to 9223372036854775807 and the third stays at 1, so a plain 64-bit
        // sum would overflow already at the second row.
        auto* detail = openThreeRows(1, 1, 1);
        detail->setEditing(true, false);
        for (int row : {0, 1}) {
            EntranceGoodsDetailCell* cell = detail->cellForRow(row);
            // The count is recorded when the field loses the focus, not at each key, so every
            // typed value here is followed by clearFocus().
            cell->tfProductQuantity->setFocus();
            cell->tfProductQuantity->clear();
            QTest::keyClicks(cell->tfProductQuantity, QStringLiteral("9223372036854775807"));
            cell->tfProductQuantity->clearFocus();
        }
        QCOMPARE(detail->lfRevQty->text(), QStringLiteral("9223372036854775807"));
        // The declared 10 are taken from the total after it has stopped at the limit:
        // 9223372036854775807 - 10 = 9223372036854775797. The difference stays positive, hence
        // orange.
        QCOMPARE(detail->lfDifQty->text(), QStringLiteral("9223372036854775797"));
        QCOMPARE(stocklooks::textColour(detail->lfDifQty), stocklooks::kOrange);

        // The stepper steps through what the field takes: 1 500 000 typed, then one less.
        EntranceGoodsDetailCell* third = detail->cellForRow(2);
        third->tfProductQuantity->setFocus();
        third->tfProductQuantity->clear();
        QTest::keyClicks(third->tfProductQuantity, QStringLiteral("1500000"));
        third->tfProductQuantity->clearFocus();
        // The stepper has to start from the typed value. With a smaller upper bound of its own it
        // would step from that bound and not give 1499999.
        third->stProductQuantity->decrement();
        QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(2)->productRevealedQuantity, 1499999);
        QCOMPARE(third->tfProductQuantity->text(), QStringLiteral("1499999"));
        // At the top of the range "+" adds nothing and "-" never wraps.
        EntranceGoodsDetailCell* first = detail->cellForRow(0);
        first->stProductQuantity->increment();
        QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(0)->productRevealedQuantity,
                 std::numeric_limits<qint64>::max());
    }

    // Counting: typing into a row at 0 starts from the declared quantity; an emptied field
    // records 1, "007" records 7, "0" records 0; a deleted row leaves the table but stays in
    // the totals and in the post, which carries all rows with their nine keys.
    void countingAndPosting()
    {
        auto* detail = openThreeRows(0, 3, 4);
        QVERIFY(!detail->cellForRow(0)->tfProductQuantity->isEnabled());
        // The delivery is not certified, so the editing toggle is offered, but its fields stay
        // disabled until the toggle is used.
        QCOMPARE(detail->navigationItem()->rightBarButtonItem(), detail->editButtonItem());
        detail->setEditing(true, false);
        QVERIFY(detail->btCertify->isEnabled());
        QCOMPARE(stocklooks::alpha(detail->btCertify), 1.0);
        EntranceGoodsDetailCell* first = detail->cellForRow(0);
        QVERIFY(first->tfProductQuantity->isEnabled());
        first->tfProductQuantity->setFocus();
        // The focus may arrive through the event loop, so the test waits for it before reading
        // what the start of typing put into the field.
        QTRY_VERIFY(first->tfProductQuantity->hasFocus());
        // The row was counted 0 and declared 4, so 4 is offered as the starting value. The row
        // being typed in also becomes the table's current one.
        QCOMPARE(first->tfProductQuantity->text(), QStringLiteral("4"));
        QCOMPARE(detail->tableView->currentRow(), 0);
        first->tfProductQuantity->clear();
        first->tfProductQuantity->clearFocus();
        // An empty field is not read as zero: leaving it records 1 and writes 1 back into the
        // field. The row is marked as modified.
        QCOMPARE(first->tfProductQuantity->text(), QStringLiteral("1"));
        QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(0)->productRevealedQuantity, 1);
        QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(0)->rowState, RowState::Modified);

        // The leading zeros of "007" are dropped and the field is rewritten as "7". The second
        // pass shows that a typed "0" is a real count, unlike an empty field, which would give 1.
        for (const auto& [typed, recorded] : {std::pair{"007", 7}, std::pair{"0", 0}}) {
            EntranceGoodsDetailCell* second = detail->cellForRow(1);
            second->tfProductQuantity->setFocus();
            second->tfProductQuantity->clear();
            QTest::keyClicks(second->tfProductQuantity, QLatin1String(typed));
            second->tfProductQuantity->clearFocus();
            QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(1)->productRevealedQuantity, recorded);
            QCOMPARE(second->tfProductQuantity->text(), QString::number(recorded));
        }
        detail->cellForRow(2)->stProductQuantity->increment();
        // The third row goes from 4 to 5, so the counted total is 1 + 0 + 5 = 6.
        QCOMPARE(detail->lfRevQty->text(), QStringLiteral("6"));
        QCOMPARE(detail->cellForRow(2)->tfProductQuantity->text(), QStringLiteral("5"));

        detail->commitEditingStyle(StockTable::EditingStyle::Delete, 1);
        QCOMPARE(detail->tableView->count(), 2);
        // From here on the table and the record no longer share their indexes: table row 1 is now
        // "Lens 3", while index 1 in the record is still the deleted "Lens 2".
        QCOMPARE(detail->cellForRow(1)->lfProductName->text(), QStringLiteral("Lens 3"));
        QCOMPARE(detail->entranceGoods->entranceGoodsOrderDetails.at(1)->rowState, RowState::Deleted);
        // The declared total is still 4 + 3 + 3 = 10, with the deleted row counted in.
        QCOMPARE(detail->lfDocQty->text(), QStringLiteral("10"));

        // Ending editing is what sends the post; the steppers, the typing and the deletion sent
        // none, as the single post below confirms.
        detail->setEditing(false, false);
        QVERIFY(settled());
        const QList<QJsonArray> posts = entrancePosts(server_);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().size(), 3);
        const QJsonObject posted = posts.first().at(1).toObject();
        // QJsonObject returns its keys in alphabetical order, so the expected list is sorted that
        // way. The comparison is exact: an extra key, such as one for the row's state, would fail
        // it.
        QCOMPARE(QStringList(posted.keys()),
                 (QStringList{"EntranceGoodsDetailId", "EntranceGoodsId", "ProductCode", "ProductDocumentQuantity", "ProductId",
                              "ProductName", "ProductRevealedQuantity", "ProductSaleDiscount", "ProductSalePrice"}));
        // This 0 is the count typed before the deletion. Nothing in the posted row says that it
        // was deleted.
        QCOMPARE(posted.value("ProductRevealedQuantity").toInteger(), 0);
        QCOMPARE(posts.first().at(2).toObject().value("ProductRevealedQuantity").toInteger(), 5);
        QCOMPARE(posted.value("EntranceGoodsId").toString(), kDeliveryId);
        QVERIFY(!detail->cellForRow(0)->tfProductQuantity->isEnabled());
        // The kept post leaves the screen out of editing, with the fields and the Certify button
        // disabled again.
        QVERIFY(!detail->btCertify->isEnabled());
        QCOMPARE(stocklooks::alpha(detail->btCertify), 0.5);
    }

    // The post's reply: "Ok" exactly or none says nothing; any other text is shown; no reply
    // says so and the counts stay for the next post.
    void thePostsReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("alert");
        QTest::newRow("Ok") << QByteArray(R"({"ResultCode":0,"ResultMessage":"Ok"})") << QString();
        QTest::newRow("no message") << QByteArray(R"({"ResultCode":0})") << QString();
        // The comparison with "Ok" minds the case, so a reply of "ok" is shown to the user like
        // any other message.
        QTest::newRow("ok in lower case") << QByteArray(R"({"ResultCode":0,"ResultMessage":"ok"})") << "Brevan: ok";
        QTest::newRow("a refusal") << QByteArray(R"({"ResultCode":1,"ResultMessage":"Entrata chiusa"})") << "Brevan: Entrata chiusa";
        // An empty reply in this table stands for a connection closed without an answer; the test
        // turns it into one when it scripts the server.
        QTest::newRow("no reply") << QByteArray() << "No network connection!";
    }
    void thePostsReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, alert);
        auto* detail = openThreeRows();
        server_.on("POST", kEntrancePostPath, reply.isEmpty() ? Reply::closeWithoutAnswer() : Reply::json(200, reply));
        // Alerts from opening the delivery are dropped here, so that what is read afterwards
        // belongs to the post.
        AlertRecorder::instance().clear();
        // Nothing is counted between the two calls. Ending editing posts the rows even so, and the
        // test relies on it.
        detail->setEditing(true, false);
        detail->setEditing(false, false);
        QVERIFY(settled());
        const auto last = AlertRecorder::instance().last();
        // Reduces the outcome to one string: empty for no alert, title and message for the app's
        // own alert, and the title alone for anything else, such as a failed connection.
        const QString shown = AlertRecorder::instance().count() == 0 ? QString()
                              : last.title == QLatin1String("Brevan") ? QStringLiteral("Brevan: ") + last.message
                                                                      : last.title;
        QCOMPARE(shown, alert);
    }

    // A post the store did not keep is told, whatever the reply says of it, and the screen is
    // back in editing with its counts: Done posts them again.
    void aPostNotKeptIsToldAndKeepsTheCounts_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        // A 400 is an answer, namely a refusal. Without a text in its body the user gets a general
        // sentence; with a "Message", as in the third row, that text is shown.
        QTest::newRow("400 without a reason") << Reply::json(400, R"({"ResultCode":4})") << "Brevan: The back office refused it.";
        // A 500 is told as a failed connection even though it has a JSON body; the ResultCode
        // inside does not change that.
        QTest::newRow("a server error is no answer") << Reply::json(500, R"({"ResultCode":4})") << "No network connection!";
        QTest::newRow("400 with a reason") << Reply::json(400, R"({"Message":"Entrata chiusa","ResultCode":1})")
                                           << "Brevan: Entrata chiusa";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "No network connection!";
    }
    void aPostNotKeptIsToldAndKeepsTheCounts()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        auto* detail = openThreeRows();
        server_.on("POST", kEntrancePostPath, reply);
        AlertRecorder::instance().clear();
        detail->setEditing(true, false);
        // Raises the first row from 5 to 6, a value that can be recognised on the screen after the
        // failure and again in the second post.
        detail->cellForRow(0)->stProductQuantity->increment();
        detail->setEditing(false, false);
        QVERIFY(settled());
        const auto last = AlertRecorder::instance().last();
        QCOMPARE(last.title == QLatin1String("Brevan") ? QStringLiteral("Brevan: ") + last.message : last.title, told);
        // The failure puts the screen back into editing, so the same Done step can be repeated
        // without counting again.
        QVERIFY(detail->isEditing());
        QCOMPARE(detail->cellForRow(0)->tfProductQuantity->text(), QStringLiteral("6"));

        server_.on("POST", kEntrancePostPath, Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Ok"})"));
        detail->setEditing(false, false);
        QVERIFY(settled());
        QVERIFY(!detail->isEditing());
        const QList<QJsonArray> posts = entrancePosts(server_);
        QVERIFY(!posts.isEmpty());
        // The failed attempt may be among the recorded posts too, so the last one is read: it has
        // to carry the 6 that was kept on the screen.
        QCOMPARE(posts.last().at(0).toObject().value("ProductRevealedQuantity").toInteger(), 6);
    }

    // Edit is not offered while the post is out; a refusal that comes after the screen was left
    // is told by a notice on the screen showing then.
    void aPostThatFailsAfterLeavingIsToldByANotice()
    {
        auto* detail = openThreeRows();
        // hold() keeps the answer back at the server until releaseHeld(), which gives the test
        // time to leave the screen while the post is still out.
        server_.on("POST", kEntrancePostPath, Reply::json(400, R"({"ResultCode":4})").hold());
        AlertRecorder::instance().clear();
        detail->setEditing(true, false);
        detail->setEditing(false, false);
        QTRY_COMPARE(server_.heldCount(), 1);
        QVERIFY(!detail->editButtonItem()->isEnabled());
        // The button is triggered although it is disabled, and editing must not begin: new counts
        // could otherwise mix with a post whose outcome is unknown.
        detail->editButtonItem()->trigger();
        QVERIFY(!detail->isEditing());
        // The screen is left before the answer is let go, so the refusal finds no detail screen to
        // return to editing.
        pop(host_->navigation());
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        // Leaving did not post a second time, because editing had already ended before the screen
        // was left.
        QCOMPARE(entrancePosts(server_).size(), 1);
        const auto notice = AlertRecorder::instance().last();
        QVERIFY(notice.isNotice());
        // The notice names the delivery by supplier and document number, since the user may by now
        // be looking at something else. The reason goes into the message.
        QCOMPARE(notice.title, QStringLiteral("The counts of the delivery “Lenti Adriatiche DDT 7” were not saved."));
        QCOMPARE(notice.message, QStringLiteral("The back office refused it."));
    }

    // Leaving while typing in editing mode: the typed count is reported, then editing ends
    // and the counts are posted.
    void leavingWhileEditingPostsTheCounts()
    {
        auto* detail = openThreeRows();
        detail->setEditing(true, false);
        EntranceGoodsDetailCell* first = detail->cellForRow(0);
        first->tfProductQuantity->setFocus();
        QTRY_VERIFY(first->tfProductQuantity->hasFocus());
        first->tfProductQuantity->clear();
        // The field keeps the focus, so the 9 is not recorded yet. Leaving the screen has to take
        // it in before the rows are posted, or the old count of 5 would be sent.
        QTest::keyClicks(first->tfProductQuantity, QStringLiteral("9"));
        KeyboardNotifications::shared().postDidShow(QRect(0, 500, 1024, 268));
        // The table's bottom inset equals the height of the keyboard's frame, 268, so the last
        // rows can be scrolled clear of it.
        QCOMPARE(detail->tableView->bottomInset(), 268);
        pop(host_->navigation());
        QVERIFY(settled());
        const QList<QJsonArray> posts = entrancePosts(server_);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().at(0).toObject().value("ProductRevealedQuantity").toInteger(), 9);
    }

    // A certified entrance: no editing toggle, rows disabled, its number and day as status,
    // no Certify button.
    void aCertifiedEntranceIsReadOnly()
    {
        // Both the certification time and the number are given, and it takes both to make the
        // delivery read-only.
        QJsonObject header = entranceHeaderJson("DDT 2", 3, 3, "2026-03-06T08:00:00", "EM-12");
        // Without a supplier the title has to begin with the document number, with no gap left in
        // front of it.
        header.remove("SourceSupplierName");
        auto* detail = openDelivery(header, {entranceRowJson(1, "10.00", 3, 3)});
        QVERIFY(detail->navigationItem()->rightBarButtonItems().isEmpty());
        QCOMPARE(detail->lfEntranceGoodsStatus->text(), QStringLiteral("EM-12 - 06/03/2026"));
        QCOMPARE(stocklooks::alpha(detail->btCertify), 0.0);
        QVERIFY(!detail->btCertify->isEnabled());
        QVERIFY(!detail->cellForRow(0)->tfProductQuantity->isEnabled());
        QCOMPARE(detail->title(), QStringLiteral("DDT 2 - 04/03/2026"));
        // Has to come before the click. Qt Test fails the test if the announced message does not
        // arrive, so this line also checks that the handler logs "Certify". The call goes straight
        // to the handler, since the button is disabled.
        QTest::ignoreMessage(QtInfoMsg, "Certify");
        detail->btCertify_Click();
    }

    // A delivery opens in the app's active window, under the finger that opened it, with none of
    // its rows drawn as chosen, the first as the others.
    void aDeliveryOpensWithNoRowChosen_data() { addLanguageRows(); }
    // Runs once for each language row. The language is set before the screen opens, so that its
    // texts are made in that language.
    void aDeliveryOpensWithNoRowChosen()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        auto* detail = openThreeRows();
        QVERIFY(detail);
        QWidget* window = host_->navigation()->window();
        // The window has to be active, because a list may draw its rows differently in an inactive
        // window and the picture would then prove nothing.
        QVERIFY(activateWindow(window));
        // The keyboard focus lands on the list as it opens, as when the deliveries list held it.
        detail->tableView->setFocus(Qt::OtherFocusReason);
        // The pointer is put on the middle of the first row, the one most likely to look chosen.
        // visualItemRect() gives viewport coordinates, so the viewport is passed along with the
        // point.
        QVERIFY(returnUnderFinger(host_->navigation(), detail->tableView->viewport(),
                                  detail->tableView->visualItemRect(detail->tableView->item(0)).center()));
        const QImage picture = grabToImage(window, QStringLiteral("stock-entrance-opened-") + language);
        for (int row = 0; row < detail->tableView->count(); ++row)
            QVERIFY(rowLooksUnchosen(picture, window, detail->tableView, row));
        // The language is shared by the whole run, so it goes back to English for the tests that
        // follow.
        Localization::setLanguage(QStringLiteral("en"));
    }

    // How the list looks with its filters and the date panel open, and a detail being counted.
    void lookOfTheEntranceScreens_data() { addLanguageRows(); }
    void lookOfTheEntranceScreens()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        // The second delivery was declared 10 and counted 9, so its quantities are red; the
        // picture is checked for that colour below.
        server_.on("GET", kEntrancesPath,
                   Reply::json(200, entranceList({entranceHeaderJson("DDT 118/2026", 6, 6), entranceHeaderJson("DDT 77/2026", 10, 9),
                                                  entranceHeaderJson("FT 2026-0412", 3, 0)})));
        auto* list = openEntrances();
        QWidget* window = host_->navigation()->window();
        // Picks the supplier as in the filter test, so that the picture shows the supplier line
        // filled in together with the dates.
        list->btSupplier_Click();
        QVERIFY(settled());
        auto* picker = qobject_cast<PopupSelectorViewController*>(
            qobject_cast<NavigationController*>(list->presentedViewController())->topViewController());
        list->dismiss(false);
        list->supplierPicked(picker->dataSource->at(0));
        QVERIFY(settled());
        list->btDate_Click();
        // Taken while the date panel is still open, because the panel is part of the look being
        // recorded.
        const QImage filtered = grabToImage(window, QStringLiteral("stock-entrances-") + language);
        QVERIFY(InputViews::shownPanel());
        auto* second = list->tableView->cellAt<EntranceGoodsCell>(1);
        // Looks at the pixels in the label's own area and asks for a handful close to red, not for
        // exact shapes, which change with the language and the font.
        QVERIFY(countNear(filtered, areaIn(filtered, window, second->lfRevealedQuantity), stocklooks::kRed, 60) > 5);
        // Closes the panel before the detail opens, so that it does not cover the second picture.
        list->doneButton();

        auto* detail = openThreeRows(5, 3, 4);
        // Editing mode brings the Certify button to full opacity, which the check for its green
        // needs. The counts 5, 3 and 4 give a difference of +2, hence the orange.
        detail->setEditing(true, false);
        const QImage counting = grabToImage(window, QStringLiteral("stock-entrance-counting-") + language);
        QVERIFY(countNear(counting, areaIn(counting, window, detail->lfDifQty), stocklooks::kOrange, 60) > 5);
        QVERIFY(countNear(counting, areaIn(counting, window, detail->btCertify), stocklooks::kGreen, 60) > 5);
        Clock::setSource(nullptr);
        Localization::setLanguage(QStringLiteral("en"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc file is included here, after the full
// class definition it depends on.
BREVAN_TEST(EntranceGoodsScreensTests)
#include "EntranceGoodsScreensTests.moc"
