// The work-order list against a fake back office: pages of 100 then 20 while pages bring orders,
// one request at a time, the delayed search and Cancel, a tapped row, the customer's list with
// its add button, and a failed read.
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderCustomCell.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderScreenParts.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SearchBar.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace workorder_testing;
using namespace testing_support;

namespace {
const QByteArray listOrdersPath = odataPath + "Orders";

QJsonObject listedOrder(int number, const QDateTime& created)
{
    // The number is padded with zeros to twelve digits to fill the last group of the id: 250 gives
    // 000000000250. Different numbers therefore give different ids.
    return {{"OrderId", QStringLiteral("0A000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
            {"OrderNumber", number},
            {"CreateTime", created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {"NetValueVatIncluded", "120.50"},
            {"SaleState", 1},
            {"Contacts", QJsonObject{{"ContactId", customerUuid}, {"FirstName", "Anna"}, {"LastName", "Rossi"}}}};
}

struct ListedPage
{
    qint64 top = 0;
    qint64 skip = 0;
    QString text;
};

// Reads the paging and the search text back out of a request. A missing $top or $skip comes out as
// 0, and a request without a search leaves the text empty.
ListedPage pageOf(const FakeHttpServer::Request& request)
{
    const QString target = QUrl::fromPercentEncoding(request.target);
    ListedPage page;
    // The whole target was decoded beforehand, so the parameter names can be looked up as plain
    // "$top" and "$skip".
    const QUrlQuery query(target.mid(target.indexOf(QLatin1Char('?')) + 1));
    page.top = query.queryItemValue(QStringLiteral("$top"), QUrl::FullyDecoded).toLongLong();
    page.skip = query.queryItemValue(QStringLiteral("$skip"), QUrl::FullyDecoded).trimmed().toLongLong();
    const int start = target.indexOf(QLatin1String("substringof('"));
    if (start >= 0)
        page.text = target.mid(start + 13, target.indexOf(QLatin1String("',concat"), start) - start - 13);
    return page;
}
}

// The fake server answers list requests from stored_ and hoursApart_, and the tests judge the
// screen from two sides: the rows it shows and the requests the server has recorded. Replies
// arrive through the event loop, so checks that depend on one use the QTRY macros, while checks
// that nothing was sent flush the events first where a request could still be pending.
class WorkOrderListTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    ScreenStage stage_;
    QPointer<WorkOrderViewContoller> screen_;
    // The request handler reads this at every request, so a test may change it after init() as
    // long as it does so before open(). The same holds for hoursApart_; init() sets both back to
    // their defaults.
    int stored_ = 0;
    int hoursApart_ = 1; // between one order and the next
    QList<ListedPage> pages_;

    WorkOrderViewContoller* open(std::shared_ptr<Contact> customer = nullptr)
    {
        screen_ = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrdersViewController"));
        if (!screen_)
            return nullptr;
        if (customer) {
            // The properties are set by name and before the screen is shown. A misspelt name would
            // still compile: Qt would just add a dynamic property, and the screen would open as
            // the general list.
            screen_->setProperty("contact", QVariant::fromValue(customer));
            screen_->setProperty("isSlideMenuEnabled", false);
            screen_->setProperty("isAddNewOrderEnabled", true);
        }
        stage_.show(screen_);
        return screen_;
    }

    // Filters the server's record by path, so other requests do not disturb the counts. The list
    // is built afresh at every call and keeps the server's order, so at(1) is the second page
    // asked for.
    QList<ListedPage> listRequests() const
    {
        QList<ListedPage> found;
        for (const auto& request : server_.requests()) {
            if (request.path == listOrdersPath)
                found << pageOf(request);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        stored_ = 250;
        hoursApart_ = 1;
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == listOrdersPath; },
                          [this](const FakeHttpServer::Request& request) {
                              const ListedPage page = pageOf(request);
                              QJsonArray orders;
                              const QDateTime now = Clock::now().toLocalTime();
                              // Position i counts back from the newest order. With 250 stored, a
                              // skip of 100 and a top of 20 give i from 100 to 119, which are the
                              // orders 150 down to 131. A skip at or past stored_ gives an empty
                              // page. The search text is ignored here, so a search returns the
                              // same orders as the plain list.
                              for (qint64 i = page.skip; i < stored_ && orders.size() < page.top; ++i)
                                  orders.append(listedOrder(int(stored_ - i), now.addSecs(-5 - 3600 * hoursApart_ * i)));
                              return Reply::json(200, opticalList(orders));
                          });
        // The state controller is shared between tests, so orders and alerts left by an earlier
        // one are cleared before the next begins.
        StateController::shared()._workOrders.clear();
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        stage_.close();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    void pagesFollowWhilePagesBringOrders()
    {
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 100);
        QCOMPARE(listRequests().size(), 1);
        QCOMPARE(listRequests().first().top, 100);
        QCOMPARE(listRequests().first().skip, 0);
        // Building the cell of the last row is what asks for the next page. Row 99 of 100
        // therefore leads to a request for 20 orders from position 100.
        screen->buildOrderCell(99);
        // The page is on its way: building the last row again asks for nothing more.
        screen->buildOrderCell(99);
        QTRY_COMPARE(screen->tableView->rowCount(), 120);
        QCOMPARE(listRequests().size(), 2);
        QCOMPARE(listRequests().at(1).top, 20);
        QCOMPARE(listRequests().at(1).skip, 100);
        // Row 119 is now the last of 120, so the next request skips 120 and the list grows to 140.
        screen->buildOrderCell(119);
        QTRY_COMPARE(screen->tableView->rowCount(), 140);
        QCOMPARE(listRequests().at(2).skip, 120);
        // A row that is not the last asks for nothing.
        screen->buildOrderCell(50);
        QCOMPARE(listRequests().size(), 3);
        auto* cell = screen->buildOrderCell(0);
        QVERIFY(cell);
        QCOMPARE(cell->wONumber->text(), QStringLiteral("250"));
        // The newest order is dated five seconds before the reply, recent enough to read as "Just
        // Now".
        QCOMPARE(cell->wODate->text(), localized("Just Now"));
        QCOMPARE(cell->wOLastName->text(), QStringLiteral("Rossi"));
        QCOMPARE(cell->wOPrice->text(), workorderscreen::amountText(120.5));
    }

    // Each row's time is as wide as it reads ("Just Now", a weekday, a date); the customers'
    // names after it start at the same place on every row.
    void theNamesFormOneColumn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Italian") << QStringLiteral("it");
    }
    void theNamesFormOneColumn()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // With 48 hours between orders, rows 0, 1, 4 and 90 are seconds, 2 days, 8 days and 180
        // days old, which gives four differently worded times.
        hoursApart_ = 48;
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 100);
        QSet<QString> times;
        QList<int> nameStarts;
        for (int row : {0, 1, 4, 90}) {
            auto* cell = screen->buildOrderCell(row);
            QVERIFY(cell);
            cell->resize(screen->tableView->viewport()->width(), WorkOrderCustomCell::rowHeight);
            // The cell is built directly and not placed in the table, so it is given the table's
            // width and its layout is run by hand. Without that the geometry read below would not
            // be the laid-out one.
            cell->layout()->activate();
            times << cell->wODate->text();
            nameStarts << cell->wOLastName->geometry().left();
        }
        // Four different texts are required first; if the times read alike, equal name positions
        // would prove nothing about the column.
        QCOMPARE(times.size(), 4);
        for (int start : std::as_const(nameStarts))
            QCOMPARE(start, nameStarts.first());
    }

    void aSmallStoreAsksOnce()
    {
        // Sixty orders do not fill the first page of 100, and building the last row must then send
        // no further request.
        stored_ = 60;
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 60);
        screen->buildOrderCell(59);
        flushEvents();
        QCOMPARE(listRequests().size(), 1);
    }

    void anEmptyPageStopsThePaging()
    {
        // Exactly one full page is stored, so the first reply gives no sign that the list has
        // ended. The request for the second page, from position 100, comes back empty.
        stored_ = 100;
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 100);
        screen->searchBar->setText(QStringLiteral("Rossi"));
        screen->buildOrderCell(99);
        QTRY_COMPARE(listRequests().size(), 2);
        // The server records the request before the screen has handled the reply, so the flag
        // needs a wait of its own after the count reaches two.
        QTRY_VERIFY(!screen->lastRequestReturnData);
        // A search reports data even when nothing came: no page after an empty one.
        screen->buildOrderCell(99);
        flushEvents();
        QCOMPARE(listRequests().size(), 2);
    }

    void typingSearchesOnceAfterAPause()
    {
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(listRequests().size(), 1);
        QCOMPARE(screen->searchTimer->interval(), 2000);
        QVERIFY(screen->searchTimer->isSingleShot());
        auto* field = screen->searchBar->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setFocus();
        // Three keys are typed, and the request count must stay at one while the timer is running.
        QTest::keyClicks(field, QStringLiteral("D'A"));
        QVERIFY(screen->searchBar->showsCancelButton());
        QVERIFY(screen->searchTimer->isActive());
        QCOMPARE(listRequests().size(), 1);
        // The interval was checked above; shortening it to 1 ms and starting the timer again
        // spares the test the two-second wait.
        screen->searchTimer->setInterval(1);
        screen->searchTimer->start();
        QTRY_COMPARE(listRequests().size(), 2);
        flushEvents();
        QCOMPARE(listRequests().size(), 2);
        // The text goes quoted as the builders quote it.
        QCOMPARE(listRequests().last().text, QStringLiteral("D''A"));
        // A search starts again from the first page, whatever had been loaded before.
        QCOMPARE(listRequests().last().skip, 0);

        screen->searchBarCancelButtonClicked();
        QVERIFY(screen->searchBar->text().isEmpty());
        QVERIFY(!screen->searchBar->showsCancelButton());
        QTRY_COMPARE(listRequests().size(), 3);
        QVERIFY(listRequests().last().text.isEmpty());
    }

    void aRowOpensItsOrder()
    {
        // A plain screen stands in under the detail's identifier, so the tap can be checked
        // without opening the real detail.
        Storyboard::registerScreen<ViewController>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 100);
        QVERIFY(tapRow(screen->tableView, 0));
        flushEvents();
        // Both sides are shared pointers, so this asks for the very same order object and not an
        // equal one.
        QCOMPARE(StateController::shared()._workOrder, StateController::shared()._workOrders.at(0));
        QCOMPARE(stage_.navigation->topViewController()->storyboardIdentifier(), QStringLiteral("workOrderDetail"));
        // The registration outlasts the test and initTestCase() runs once per class, so the real
        // screens are registered again here for the tests that follow.
        registerOpticalScreens();
    }

    void aCustomersListAddsAnOrder()
    {
        auto customer = std::make_shared<Contact>();
        customer->ContactId = customerUuid;
        customer->FirstName = QStringLiteral("Anna");
        customer->LastName = QStringLiteral("Rossi");
        // The user id has to be stored before the add button is triggered, as the new order is
        // expected to carry it as CreateUserId. It is removed at the end because the defaults
        // outlast the test.
        UserDefaults::standard().setString(QStringLiteral("ST_LOGGEDINUSERID"), QStringLiteral("E0000000-0000-4000-8000-000000000001"));
        auto* screen = open(customer);
        QVERIFY(screen);
        QTRY_COMPARE(listRequests().size(), 1);
        QVERIFY(QUrl::fromPercentEncoding(server_.requests().first().target).contains("CreateContactId eq (guid'" + customerUuid));
        BarButtonItem* add = screen->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        // Nothing waits for events between the trigger and this line, so the detail must be on top
        // as soon as the trigger returns.
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(stage_.navigation->topViewController());
        QVERIFY(detail);
        QVERIFY(detail->isNew);
        QVERIFY(detail->isEditing());
        const auto order = StateController::shared()._workOrder;
        QCOMPARE(order->contact, customer);
        QCOMPARE(order->CreateContactId, std::optional<QString>(customerUuid));
        QCOMPARE(order->CreateUserId, std::optional<QString>(QStringLiteral("E0000000-0000-4000-8000-000000000001")));
        QVERIFY(order->OrderDetail.isEmpty());
        UserDefaults::standard().remove(QStringLiteral("ST_LOGGEDINUSERID"));
    }

    void withoutACustomerNothingIsAdded()
    {
        auto* screen = open();
        QVERIFY(screen);
        QVERIFY(!screen->navigationItem()->rightBarButtonItem());
        const auto before = StateController::shared()._workOrder;
        // Without a customer there is no button to press, so the method is called directly. It
        // must leave both the current order and the top screen as they were.
        screen->insertNewObject();
        QCOMPARE(StateController::shared()._workOrder, before);
        QCOMPARE(stage_.navigation->topViewController(), screen);
    }

    void aFailedReadKeepsTheList()
    {
        auto* screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(screen->tableView->rowCount(), 100);
        // This handler matches the same path as the one from init() and has to take over from it,
        // so that the first page succeeds and the search after it gets a 500.
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == listOrdersPath; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(500); });
        screen->filteredOrdersWithSearchText(QStringLiteral("x"));
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QCOMPARE(screen->tableView->rowCount(), 100);
        // A failed read does not count as an empty page: the flag stays true, unlike after the
        // empty reply in anEmptyPageStopsThePaging().
        QVERIFY(screen->lastRequestReturnData);
    }
};

BREVAN_TEST(WorkOrderListTests)
#include "WorkOrderListTests.moc"
