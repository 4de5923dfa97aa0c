// The customer dashboards: the sales, work-order and prescription figures, the best-sellers pie
// with its taps, the badges and what a store of the sales-only client shows; in English and in
// Italian grabbed to pictures.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "customers/AppointmentContact.h"
#include "customers/CustomerDashboardViewController.h"
#include "platform/TabBarItem.h"
#include "records/CustomerCompanionRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "records/ClinicalStatus.h"
#include "ui/ChartSettings.h"

#include <QChartView>
#include <QLabel>
#include <QPieSeries>
#include <QPushButton>
#include <QToolButton>
#include <limits>

using namespace customers_testing;

namespace {
// These paths serve twice: as the keys under which replies are registered and as the keys the
// recorded requests are looked up by afterwards, so a changed path has to match what the screens
// ask for, or the waits run out.
const QByteArray dashboardReceiptsPath = odataPath + "Receipts";
const QByteArray dashboardOrdersPath = odataPath + "Orders";
const QByteArray dashboardPrescriptionsPath = odataPath + "ClinicalStatus";
const QByteArray dashboardBestsellersPath = odataPath + "WSContactBestsellersView";
const QByteArray dashboardDocumentsPath = odataPath + "WSDocumentsView";
const QByteArray dashboardAppointmentsPath = odataPath + "Appointments";

// A stand-in for the later libraries' screens: keeps what the dashboard handed over.
class DashboardTargetStub : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QList<qint64> familliesId MEMBER familliesId)
    Q_PROPERTY(bool isLoadReceiptsAvailable MEMBER isLoadReceiptsAvailable)
    Q_PROPERTY(QString contactId MEMBER contactId)
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
public:
    // Filled through the meta-object: the MEMBER properties above make a write by property name
    // land here. A name without a matching Q_PROPERTY would merely become a dynamic property, and
    // the field would keep its initial value.
    std::shared_ptr<Contact> contact;
    QList<qint64> familliesId;
    bool isLoadReceiptsAvailable = true;
    QString contactId;
    // Starts as true because personDashboardFillsEveryPanel expects false after the appointments
    // tap; a default of false would let that check pass without anything having been handed over.
    bool isSlideButtonEnabled = true;
};

// The amount travels as a string with two decimals, as in the other replies here: 420 becomes
// "420.00".
QJsonObject bestsellerRow(qint64 family, const QString& name, double value)
{
    return {{"ProductFamilyId", family}, {"ProductFamilyName", name}, {"SalesNetValue", QString::number(value, 'f', 2)}};
}

// Six rows, for a pie of five slices: the first four families stay on their own and the last two
// fold into "Others". The values add up to 1000, so the shares are 42, 31, 15, 6 and, from 35 +
// 25, again 6. The tests that tap slices depend on this order and these ids.
QJsonArray fiveFamilies()
{
    return {bestsellerRow(3, "Occhiali da sole", 420), bestsellerRow(1, "Montature", 310), bestsellerRow(7, "Lenti a contatto", 150),
            bestsellerRow(4, "Liquidi", 60), bestsellerRow(9, "Accessori", 35), bestsellerRow(12, "Custodie", 25)};
}

// A null amount leaves TotalAmount out of the row altogether instead of sending a JSON null, which
// gives the receipt without an amount.
QJsonObject receiptRow(const QJsonValue& amount, int sign)
{
    // The id is the same in all rows built here, so the "3 sales" expected from serveStore() also
    // shows that receipts are counted by row and not by distinct id.
    QJsonObject row{{"ReceiptId", "6F0A0000-0000-4000-8000-000000000001"}, {"TransactionSign", sign}};
    if (!amount.isNull())
        row.insert("TotalAmount", amount);
    return row;
}

// Both values may be absent. The name is derived from the id, so family 3 is called "F3", and it
// stays empty without a family; it can therefore never equal the "Others" that pieSlices() looks
// for.
std::shared_ptr<ContactBestseller> bestseller(std::optional<qint64> family, std::optional<double> value)
{
    auto row = std::make_shared<ContactBestseller>();
    row->productFamilyId = family;
    row->productFamilyName = family ? QStringLiteral("F%1").arg(*family) : QString();
    row->salesNetValue = value;
    return row;
}

// The dashboard's customer with a card and clusters.
std::shared_ptr<Contact> dashboardCustomer(bool company = false)
{
    auto contact = storedCustomer(company);
    contact->FidelityCard = std::make_shared<FidelityCard>();
    contact->FidelityCard->cardBarcode = QStringLiteral("2900000000056");
    QList<std::shared_ptr<ContactClusterDetails>> links;
    // The first element spells out std::pair so that the braces after it can take its type. The
    // disabled cluster stands between two enabled ones: the expected "Sport; VIP" proves both that
    // it is skipped and that no stray separator is left in its place.
    for (const auto& [name, enabled] : {std::pair{"Sport", true}, {"Lavoro", false}, {"VIP", true}}) {
        auto link = std::make_shared<ContactClusterDetails>();
        link->isEnabled = enabled;
        link->contactCluster = std::make_shared<ContactClusters>();
        link->contactCluster->name = QLatin1String(name);
        links.append(link);
    }
    contact->contactClusterDetails = links;
    return contact;
}
}

class CustomerDashboardTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Built anew in init() and dropped in cleanup(), so no test sees the navigation stack of
    // another. It is declared after server_ and hence destroyed before it.
    std::unique_ptr<CustomersWorld> world_;

    // Opens a dashboard the way the app would reach it: instantiated by its storyboard identifier,
    // given its customer, then pushed. The identifier and the template argument must belong
    // together.
    template <class Dashboard>
    Dashboard* openDashboard(const QString& identifier, std::shared_ptr<Contact> contact)
    {
        auto* screen = Storyboard::instantiate<Dashboard>(QStringLiteral("Main"), identifier);
        // The customer is set before the push, so the screen already has it when it appears. The
        // variant must hold exactly std::shared_ptr<Contact>, the type of the property.
        screen->setProperty("contact", QVariant::fromValue(contact));
        push(world_->navigation(), screen);
        return screen;
    }

    // Registers a successful reply for each of the dashboard's reads. A test that wants a
    // different answer calls on() for that path after this, as the later registration is the one
    // that counts; called before, it would be overridden here.
    void serveStore(const QJsonArray& bestsellers = fiveFamilies())
    {
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        // A sale, a return and a receipt without an amount: 100 − 50 + 0 gives a total of 50,
        // while the count is 3 and the average 50 / 3 = 16.67.
        server_.on("GET", dashboardReceiptsPath,
                   Reply::json(200, listReply({receiptRow("100.00", 1), receiptRow("50.00", -1), receiptRow(QJsonValue(), 1)})));
        // One open order (state 2) and two closed ones (5 and 6). Since an open order exists, the
        // panel tells of the open ones alone: 180.00 and a count of 1, with the 90 and 40 left
        // out.
        server_.on("GET", dashboardOrdersPath,
                   Reply::json(200, listReply({QJsonObject{{"SaleState", 2}, {"NetValueVatIncluded", "180.00"}},
                                               QJsonObject{{"SaleState", 5}, {"NetValueVatIncluded", "90.00"}},
                                               QJsonObject{{"SaleState", 6}, {"NetValueVatIncluded", "40.00"}}})));
        // The right eye has a distance value and the left eye a near value, so the length type has
        // to look at both eyes to arrive at far and near together.
        server_.on("GET", dashboardPrescriptionsPath,
                   Reply::json(200, listReply({QJsonObject{{"CreateTime", "2026-03-10T08:00:00"},
                                                           {"PrescriptionType", "GL"},
                                                           {"R_DIST_SPHERE", "-1.25"},
                                                           {"L_NEAR_SPHERE", "+1.00"}}})));
        server_.on("GET", dashboardBestsellersPath, Reply::json(200, listReply(bestsellers)));
        // Two documents here and one appointment below: different numbers, so that badges swapped
        // between the two tabs would be noticed.
        server_.on("GET", dashboardDocumentsPath, Reply::json(200, listReply({QJsonObject{{"DocumentId", "a"}}, QJsonObject{{"DocumentId", "b"}}})));
        server_.on("GET", dashboardAppointmentsPath, Reply::json(200, listReply({QJsonObject{{"UniqueID", 4}}})));
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        // These identifiers lead to the stub, so a tap that opens one of them ends on a screen
        // whose fields the test can read through world_->top().
        for (const char* identifier : {"receiptDetailViewController", "receiptViewController", "appointmentsViewController"})
            Storyboard::registerScreen<DashboardTargetStub>(QStringLiteral("Main"), QLatin1String(identifier));
    }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // The plain optical store that the tests start from. salesOnlyClientAndUnsetFiscalCode()
        // signs in a second time to replace this setup.
        signInStore([](StoreSetup_Result& setup) { setup.isOpticalClient = true; });
        // Time stands still at testNow, so whatever the screens derive from the current date does
        // not depend on the day the tests run. The source is global and is taken back in
        // cleanup().
        Clock::setSource([] { return testNow; });
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        // The screens go first, while the server they talk to is still in its configured state.
        // After that the global settings are put back: the clock's source, and the language, which
        // some tests switch to Italian.
        world_.reset();
        server_.clear();
        Clock::setSource({});
        Localization::setLanguage(QStringLiteral("en"));
        // Also a check on the test that just ran: a progress indicator that was shown and never
        // taken down makes it fail here, instead of disturbing the next test.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // ---- Figures ------------------------------------------------------------------------------

    void salesAndWorkOrderFigures()
    {
        const auto receipt = [](std::optional<double> amount, std::optional<qint64> sign) {
            auto row = std::make_shared<Receipt>();
            row->totalAmount = amount;
            row->transactionSign = sign;
            return row;
        };
        // Traced: 100 − 50, nothing for the receipt without an amount, and + 20 for the one
        // without a sign, which counts as a sale, make 70. All four rows are counted, including
        // the one that adds no money.
        const dashboard::SalesFigures three =
            dashboard::salesFigures({receipt(100, 1), receipt(50, -1), receipt(std::nullopt, 1), receipt(20, std::nullopt)});
        QCOMPARE(three.total, 70.0);
        QCOMPARE(three.count, 4);

        const auto order = [](qint64 state, double value) {
            auto row = std::make_shared<WorkOrder>();
            row->SaleState = state;
            row->NetValueVatIncluded = value;
            return row;
        };
        // State 4 is still open, 5 and 6 are closed. A single open order switches the figures to
        // the open ones, so the 35 of the three closed orders does not enter the total of 80.
        const dashboard::WorkOrderFigures oneOpen = dashboard::workOrderFigures({order(4, 80), order(5, 10), order(6, 20), order(5, 5)});
        QVERIFY(oneOpen.open);
        QCOMPARE(oneOpen.count, 1);
        QCOMPARE(oneOpen.total, 80.0);
        // With nothing open the figures cover all orders instead: 10 + 20 + 5 = 35 over three. The
        // open flag tells the caller which of the two meanings the numbers have.
        const dashboard::WorkOrderFigures closed = dashboard::workOrderFigures({order(5, 10), order(6, 20), order(5, 5)});
        QVERIFY(!closed.open);
        QCOMPARE(closed.count, 3);
        QCOMPARE(closed.total, 35.0);
        QCOMPARE(dashboard::workOrderFigures({}).count, 0);
    }

    void pieSlices_data()
    {
        // The values stand for families numbered from 1 in their order, so othersFamilies {5, 6,
        // 7} means the fifth to the seventh value. An empty shares string expects a pie without
        // slices, an empty othersFamilies one without an "Others" slice.
        QTest::addColumn<QList<std::optional<double>>>("values");
        QTest::addColumn<QString>("shares"); // each slice's, one decimal
        QTest::addColumn<QList<qint64>>("othersFamilies");
        using V = QList<std::optional<double>>;
        QTest::newRow("four families") << V{40, 30, 20, 10} << "40.0 30.0 20.0 10.0" << QList<qint64>{};
        // A zero is dropped before the slices are counted, so four families remain and no "Others"
        // slice of nothing appears.
        QTest::newRow("fifth sold nothing") << V{40, 30, 20, 10, 0} << "40.0 30.0 20.0 10.0" << QList<qint64>{};
        // The first four keep their own slice and the rest fold: 8 + 7 + 5 = 20, drawn last even
        // though it is larger than the third and fourth.
        QTest::newRow("seven families") << V{40, 20, 10, 10, 8, 7, 5} << "40.0 20.0 10.0 10.0 20.0" << QList<qint64>{5, 6, 7};
        QTest::newRow("summing to nothing") << V{0, 0} << "" << QList<qint64>{};
        // A family whose returns outweigh its sales is no wedge, and the others share the whole.
        QTest::newRow("a family's returns outweigh its sales") << V{50, -20, 30, 20} << "50.0 30.0 20.0" << QList<qint64>{};
        // Same rule at the border: a net value of exactly 0 gets no slice either, and the
        // remaining two share the whole equally.
        QTest::newRow("returns matching a family's sales") << V{50, 0, 50} << "50.0 50.0" << QList<qint64>{};
        // The −15 is left out rather than set off against the fifth family, which would have made
        // the rest negative. Five families remain, so "Others" holds just number 5, with 5 of 100.
        QTest::newRow("a family of the others given back") << V{40, 30, 20, 5, 5, -15} << "40.0 30.0 20.0 5.0 5.0"
                                                         << QList<qint64>{5};
        QTest::newRow("only returns") << V{-10, -0.01} << "" << QList<qint64>{};
        // In cents, whatever the binary sum of the three.
        QTest::newRow("cents with a family given back") << V{0.10, 0.20, -0.30} << "33.3 66.7" << QList<qint64>{};
        // NaN and a value far beyond any amount are treated like missing ones. Let into the sum,
        // the NaN would make all shares NaN and 1e300 would shrink the 40 and 60 to nothing.
        QTest::newRow("values that are no amounts count nothing")
            << V{std::numeric_limits<double>::quiet_NaN(), 1e300, 40, 60} << "40.0 60.0" << QList<qint64>{};
        QTest::newRow("without amounts") << V{std::nullopt, std::nullopt} << "" << QList<qint64>{};
    }
    void pieSlices()
    {
        QFETCH(QList<std::optional<double>>, values);
        QFETCH(QString, shares);
        QFETCH(QList<qint64>, othersFamilies);
        QList<std::shared_ptr<ContactBestseller>> rows;
        // Family ids are the position plus one, which is what lets the data rows name the folded
        // families by their place in the list.
        for (qsizetype n = 0; n < values.size(); ++n)
            rows.append(bestseller(n + 1, values.at(n)));
        const dashboard::Pie pie = dashboard::bestsellersPie(rows, QStringLiteral("Others"));
        QStringList drawn;
        double total = 0;
        for (const auto& slice : pie.slices) {
            drawn << QString::number(slice.share, 'f', 1);
            total += slice.share;
        }
        QCOMPARE(drawn.join(QLatin1Char(' ')), shares);
        // An empty pie sums to 0 and is exempt. The tolerance is needed because shares such as
        // 33.3… and 66.6… are rounded doubles whose sum need not be exactly 100.
        if (!pie.slices.isEmpty())
            QVERIFY(qAbs(total - 100) < 1e-9);
        // A tap on slice n hands over that slice's families.
        QCOMPARE(pie.familiesIndexes.size(), pie.slices.size());
        for (qsizetype n = 0; n < pie.slices.size(); ++n)
            QCOMPARE(pie.familiesIndexes.at(n), pie.slices.at(n).familyIds);
        // The "Others" slice is recognised by three things together: it is last, it has the colour
        // index −1 instead of a family's own, and it carries the ids of all families folded into
        // it.
        if (!othersFamilies.isEmpty()) {
            QCOMPARE(pie.slices.last().name, QStringLiteral("Others"));
            QCOMPARE(pie.slices.last().colourIndex, -1);
            QCOMPARE(pie.slices.last().familyIds, othersFamilies);
        } else if (!pie.slices.isEmpty()) {
            // Guards the opposite case: where no folding is expected, the last slice must still be
            // a family under its own name.
            QVERIFY(pie.slices.last().name != QStringLiteral("Others"));
        }
    }

    // ---- The screens --------------------------------------------------------------------------

    void personDashboardFillsEveryPanel()
    {
        serveStore();
        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
        // The reads are answered asynchronously and in no fixed order, so one result of each is
        // waited for before the plain comparisons start. Without these waits the checks below
        // could run against panels still empty.
        QTRY_COMPARE(screen->slices().size(), 5);
        QTRY_COMPARE(screen->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QStringLiteral("1"));
        QTRY_COMPARE(screen->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue(), QStringLiteral("2"));
        QTRY_VERIFY(!screen->lfPrescriptionType->text().isEmpty());
        QTRY_VERIFY(!screen->lfTotalWO->text().isEmpty());
        QTRY_VERIFY(!screen->lfTotalSales->text().isEmpty());

        QCOMPARE(screen->title(), QStringLiteral("Anna D'Amico"));
        QCOMPARE(screen->fullName->text(), QStringLiteral("Anna D'Amico"));
        QCOMPARE(screen->lfCluster->text(), QStringLiteral("Sport; VIP"));
        QCOMPARE(screen->lfFidelityBarcode->text(), QStringLiteral("2900000000056"));
        // 100 − 50 over three receipts; the symbol follows without a blank.
        QCOMPARE(screen->lfTotalSales->text(), QStringLiteral("50.00€"));
        QCOMPARE(screen->lfAvgSales->text(), QStringLiteral("16.67€"));
        QCOMPARE(screen->lfNumberOfSales->text(), QStringLiteral("3 sales"));
        QVERIFY(!screen->btSales->isHidden());
        QCOMPARE(screen->lfTotalWO->text(), QStringLiteral("180.00€"));
        QCOMPARE(screen->lfNumberOfWO->text(), QStringLiteral("1 open order"));
        // The expected text is built from the same localized words, so it holds whatever the
        // translation of "Far" and "Near" is; what is tested is that both appear, in this order.
        QCOMPARE(screen->lfLengthType->text(), localized("Far") + " - " + localized("Near"));

        // The customer's work orders and receipts of this store only, the appointments of the window.
        QVERIFY(lastQueryTo(server_, dashboardOrdersPath).contains("CreateContactId eq (guid'5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D')"));
        QVERIFY(lastQueryTo(server_, dashboardBestsellersPath).contains("ContactId eq guid'5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D'"));

        // A tap on "Others" hands over the folded families; on a family, that family alone.
        screen->sliceTapped(4);
        auto* purchases = qobject_cast<DashboardTargetStub*>(world_->top());
        QVERIFY(purchases);
        QCOMPARE(purchases->familliesId, (QList<qint64>{9, 12}));
        QCOMPARE(purchases->contact, screen->contact());
        // The purchases screen has to go before the next tap, otherwise top() could still return
        // the first stub and the second check would read old values.
        pop(world_->navigation());
        // Index 1 is the second slice, Montature. That its family id is also 1 is a coincidence of
        // the data: index 0 would hand over family 3.
        screen->sliceTapped(1);
        QCOMPARE(qobject_cast<DashboardTargetStub*>(world_->top())->familliesId, QList<qint64>{1});
        pop(world_->navigation());

        // The appointments for this customer.
        screen->tabBar->button(CustomerDashboardViewController::kAppointmentsTag)->click();
        auto* appointments = qobject_cast<DashboardTargetStub*>(world_->top());
        QVERIFY(appointments);
        QCOMPARE(appointments->contactId, screen->contact()->ContactId);
        QVERIFY(!appointments->isSlideButtonEnabled);
        // The customer is passed on in two ways, as an id on the screen itself and as the whole
        // contact in the shared appointmentContact; both must refer to the one on display.
        QCOMPARE(appointmentContact, screen->contact());
        pop(world_->navigation());
        // Screens of libraries not built in open nothing.
        screen->btClinicalStatus->click();
        QCOMPARE(world_->top(), screen);
    }

    void failuresAndEmptyLists()
    {
        // Families are returned, but none with a positive value, so the chart has nothing to draw
        // and must show its "no data" label. The replies registered below replace those of
        // serveStore().
        serveStore(QJsonArray{bestsellerRow(3, "Occhiali", 0), bestsellerRow(1, "Montature", 0)});
        server_.on("GET", dashboardReceiptsPath, Reply::json(200, listReply({})));
        server_.on("GET", dashboardOrdersPath, Reply::json(200, listReply({})));
        server_.on("GET", dashboardPrescriptionsPath, Reply::withStatus(500));
        server_.on("GET", dashboardDocumentsPath, Reply::withStatus(500));
        // Another customer's prescription still in the shared list.
        auto earlier = std::make_shared<ClinicalStatus>();
        earlier->PrescriptionType = QStringLiteral("CL");
        // This list outlives a single screen. The read of the prescriptions fails in this test, so
        // a dashboard that simply showed what the list holds would present "CL" for the wrong
        // customer; the type has to stay empty.
        StateController::shared()._clinicalStatus = {earlier};

        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
        // The texts are compared with their blanks: " No " here and for the sales total, but "No "
        // for the work orders.
        QTRY_COMPARE(screen->lfLengthType->text(), QStringLiteral(" No "));
        QTRY_COMPARE(screen->lfNumberOfSales->text(), QStringLiteral("Sales"));
        QTRY_COMPARE(screen->lfNumberOfWO->text(), QStringLiteral("Orders"));
        QVERIFY(server_.waitForRequestTo(dashboardBestsellersPath).has_value());
        QTRY_VERIFY(findWidget<QLabel>(screen->chart, QStringLiteral("noDataLabel"), SourceLocation::current()));
        QCOMPARE(screen->lfPrescriptionType->text(), QString());
        QCOMPARE(screen->lfTotalSales->text(), QStringLiteral(" No "));
        QVERIFY(screen->btSales->isHidden());
        QCOMPARE(screen->lfTotalWO->text(), QStringLiteral("No "));
        QVERIFY(screen->slices().isEmpty());
        // One failing read must not take the others along: the appointments still get their badge,
        // while the documents, answered with 500, have none.
        QTRY_COMPARE(screen->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QStringLiteral("1"));
        QCOMPARE(screen->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue(), QString());
        // The pie has no slices, so even index 0 is out of range; the tap must be ignored and
        // leave the dashboard on top.
        screen->sliceTapped(0);
        QCOMPARE(world_->top(), screen);
    }

    // The cart hands the dashboard another customer whose reads fail (or, without a fiscal
    // code, are not made): nothing of the customer before stays.
    void anotherCustomerShowsNothingOfTheOneBefore()
    {
        serveStore();
        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
        QTRY_COMPARE(screen->slices().size(), 5);
        QTRY_COMPARE(screen->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue(), QStringLiteral("2"));
        QTRY_COMPARE(screen->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QStringLiteral("1"));
        QTRY_COMPARE(screen->lfNumberOfWO->text(), QStringLiteral("1 open order"));

        // From here on all six reads fail, so whatever the panels show afterwards can come only
        // from the customer before or from the reset itself.
        for (const QByteArray& path : {dashboardReceiptsPath, dashboardOrdersPath, dashboardPrescriptionsPath,
                                       dashboardBestsellersPath, dashboardDocumentsPath, dashboardAppointmentsPath})
            server_.on("GET", path, Reply::withStatus(500));
        // Comes after the first customer's reads are done, so that the wait for the appointments
        // request below is met by the new customer's read and not by an earlier one.
        server_.clear();
        auto other = dashboardCustomer();
        other->ContactId = QStringLiteral("7B2E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4E");
        other->FirstName = QStringLiteral("Ugo");
        other->FiscalCode = std::nullopt;
        screen->setProperty("contact", QVariant::fromValue(other));
        QVERIFY(server_.waitForRequestTo(dashboardAppointmentsPath).has_value());
        QTRY_COMPARE(screen->lfNumberOfSales->text(), QStringLiteral("Sales"));
        QTRY_COMPARE(screen->lfLengthType->text(), QStringLiteral(" No "));
        // The checks below are for things being absent, and these could hold for a moment before
        // the replies arrive. They are therefore made once the running reads have ended and the
        // pending events are handled.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        flushEvents();
        QCOMPARE(screen->lfTotalWO->text(), QString());
        // A failed read leaves the work-order panel blank, unlike a successful one without orders,
        // which writes "Orders".
        QCOMPARE(screen->lfNumberOfWO->text(), QString());
        QVERIFY(screen->slices().isEmpty());
        QVERIFY(screen->bestsellers.isEmpty());
        QCOMPARE(screen->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue(), QString());
        QCOMPARE(screen->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QString());
        QCOMPARE(screen->fullName->text(), QStringLiteral("Ugo D'Amico"));
    }

    // The replies of the customer before come after the new one's: they change nothing, and
    // the receipts button shows the new customer's receipts.
    void aLateReplyOfTheCustomerBeforeChangesNothing()
    {
        serveStore();
        const QString before = dashboardCustomer()->ContactId;
        // Holds back the answer for one path, but just for requests whose target names the first
        // customer's id. The same path asked for another customer does not match and gets the
        // ordinary reply registered with on().
        const auto holdFor = [this, before](const QByteArray& path, const QByteArray& body) {
            Reply held = Reply::json(200, body);
            held.hold();
            server_.onRequest([path, before](const FakeHttpServer::Request& request) {
                return request.path == path && request.target.contains(before.toLatin1());
            }, [held](const FakeHttpServer::Request&) { return held; });
        };
        holdFor(dashboardReceiptsPath, listReply({receiptRow("100.00", 1), receiptRow("50.00", -1), receiptRow(QJsonValue(), 1)}));
        holdFor(dashboardOrdersPath, listReply({QJsonObject{{"SaleState", 2}, {"NetValueVatIncluded", "180.00"}}}));
        holdFor(dashboardBestsellersPath, listReply(fiveFamilies()));
        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
        // All three reads of the first customer must be under way before the customer changes;
        // otherwise there would be no late reply to test.
        QTRY_COMPARE(server_.heldCount(), 3);

        // The other customer's reads are answered at once.
        server_.on("GET", dashboardReceiptsPath, Reply::json(200, listReply({receiptRow("30.00", 1)})));
        server_.on("GET", dashboardOrdersPath, Reply::json(200, listReply({})));
        server_.on("GET", dashboardBestsellersPath, Reply::json(200, listReply({bestsellerRow(1, "Montature", 30)})));
        auto other = dashboardCustomer();
        other->ContactId = QStringLiteral("7B2E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4E");
        screen->setProperty("contact", QVariant::fromValue(other));
        // The new customer's figures must be on screen first. They differ from the held ones (1
        // sale against 3, one slice against five), so an overwrite by a late reply would show.
        QTRY_COMPARE(screen->lfNumberOfSales->text(), QStringLiteral("1 sale"));
        QTRY_COMPARE(screen->lfNumberOfWO->text(), QStringLiteral("Orders"));
        QTRY_COMPARE(screen->slices().size(), 1);

        // A released reply leaves the list, so index 0 is the next one each time and the loop ends
        // when none is left.
        while (server_.heldCount() > 0)
            QVERIFY(server_.releaseHeld(0));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // Nothing visible is expected to happen, so there is no condition to wait for; the pause
        // gives the late replies time to do damage if they could.
        QTest::qWait(100);
        QCOMPARE(screen->lfNumberOfSales->text(), QStringLiteral("1 sale"));
        QCOMPARE(screen->lfTotalSales->text(), QStringLiteral("30.00€"));
        QCOMPARE(screen->lfNumberOfWO->text(), QStringLiteral("Orders"));
        QCOMPARE(screen->slices().size(), 1);
        screen->btSales->click();
        QVERIFY(qobject_cast<DashboardTargetStub*>(world_->top()));
        // One receipt, the new customer's; the first customer's late list would have left three
        // here.
        QCOMPARE(StateController::shared()._receiptView.size(), 1);
    }

    void salesOnlyClientAndUnsetFiscalCode()
    {
        // Signs in over the store of init(), before the screen is created, so that the dashboard
        // is built for this client from the start.
        signInStore([](StoreSetup_Result& setup) {
            setup.isOpticalClient = true;
            setup.clientName = QStringLiteral("Veldar");
            setup.authThirdPartiesAnalysisRequirements = QStringLiteral("h");
        });
        serveStore();
        auto contact = dashboardCustomer();
        contact->FiscalCode = std::nullopt;
        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), contact);
        QTRY_COMPARE(screen->lfNumberOfSales->text(), QStringLiteral("3 sales"));
        // The orders are still asked for, although their panel is hidden on this client.
        QVERIFY(server_.waitForRequestTo(dashboardOrdersPath).has_value());
        QVERIFY(screen->tabBar->isHidden());
        QVERIFY(screen->csView->isHidden());
        QVERIFY(screen->totalWOView->isHidden());
        // A lower-case h does not hide the answer.
        QVERIFY(!screen->authThirdPartyAnalysis->isHidden());
        // Lets requests still waiting in the event queue go out, since the loop below would pass
        // trivially over one that had not been sent yet.
        flushEvents();
        const QStringList asked = askedPaths(server_);
        for (const QString& path : asked) {
            QVERIFY2(!path.contains("Appointments") && !path.contains("WSDocumentsView") && !path.contains("ClinicalStatus")
                         && !path.contains("Bestsellers"),
                     qPrintable(path));
        }
    }

    void companyDashboardAndReload()
    {
        serveStore();
        auto* screen = openDashboard<LegalPersonDetailViewController>(QStringLiteral("LegalPersonDetailViewController"),
                                                                     dashboardCustomer(true));
        QTRY_COMPARE(screen->lfNumberOfSales->text(), QStringLiteral("3 sales"));
        QCOMPARE(screen->title(), QStringLiteral("Ottica D'Amico srl"));
        QCOMPARE(screen->lfEIDestinationCode->text(), QStringLiteral("M5UXCR1"));
        QVERIFY(screen->totalWOView->isHidden());
        QVERIFY(screen->csView->isHidden());
        // A company has no work-order panel, and its orders are not even requested. Joining the
        // paths allows one search over all of them.
        QVERIFY(!askedPaths(server_).join(' ').contains("Orders"));

        // The cart hands the open dashboard another customer: it reads that one's receipts.
        server_.clear();
        auto other = dashboardCustomer(true);
        other->ContactId = QStringLiteral("7B2E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4E");
        // For a company the name is kept in FirstName, which is what companyName shows.
        other->FirstName = QStringLiteral("Vetri Riuniti spa");
        other->Tel = std::nullopt;
        screen->setProperty("contact", QVariant::fromValue(other));
        QVERIFY(server_.waitForRequestTo(dashboardReceiptsPath).has_value());
        QVERIFY(lastQueryTo(server_, dashboardReceiptsPath).contains("7B2E0C2D"));
        QTRY_COMPARE(screen->companyName->text(), QStringLiteral("Vetri Riuniti spa"));
        // No telephone: no caption without its number.
        QVERIFY(screen->tel->parentWidget()->isHidden());
        // Rows are hidden one by one: the missing telephone takes its own caption along, while the
        // VAT number, still set, stays visible.
        QVERIFY(!screen->vatNumber->parentWidget()->isHidden());
    }

    // The panels' words in both languages: a customer without sales has no average (a dash,
    // not a "No"), and one work order still open is told as open.
    void thePanelsWordsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("noSales");
        QTest::addColumn<QString>("oneOpenOrder");
        QTest::newRow("English") << "en" << " No " << "1 open order";
        QTest::newRow("Italian") << "it" << " Nessuna " << "1 ordine aperto";
    }
    void thePanelsWordsInBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, noSales);
        QFETCH(QString, oneOpenOrder);
        // Set before the screen is opened, so its texts are made in this language from the
        // beginning; cleanup() returns to English.
        Localization::setLanguage(language);
        serveStore();
        server_.on("GET", dashboardReceiptsPath, Reply::json(200, listReply({})));
        auto* screen = openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
        QTRY_COMPARE(screen->lfNumberOfSales->text(), localized(QStringLiteral("SalesClient")));
        QCOMPARE(screen->lfTotalSales->text(), noSales);
        // The en dash, U+2013: with no receipts there is nothing to divide by, so no average is
        // given.
        QCOMPARE(screen->lfAvgSales->text(), QString(QChar(0x2013)));
        QTRY_COMPARE(screen->lfNumberOfWO->text(), oneOpenOrder);
    }

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void look()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        serveStore();
        for (const bool company : {false, true}) {
            // Both branches need one pointer type, hence the cast to the common base; the checks
            // for both kinds of customer then run through that base.
            CustomerDashboardViewController* screen =
                company ? static_cast<CustomerDashboardViewController*>(openDashboard<LegalPersonDetailViewController>(
                              QStringLiteral("LegalPersonDetailViewController"), dashboardCustomer(true)))
                        : openDashboard<DetailViewController>(QStringLiteral("detailViewController"), dashboardCustomer());
            QTRY_COMPARE(screen->slices().size(), 5);
            QTRY_VERIFY(!screen->lfTotalSales->text().isEmpty());
            QTRY_VERIFY(!screen->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue().isEmpty());
            // The values being set does not mean they are painted. The events and a short pause
            // let the window draw itself before its pixels are taken.
            flushEvents();
            QTest::qWait(50);
            Window* window = world_->window();
            const QImage picture =
                grabToImage(window, QStringLiteral("customers-dashboard-%1-%2").arg(company ? "company" : "person", language));
            // The five slices in their families' colours inside the chart.
            const QRect chartArea = areaIn(picture, window, screen->chart);
            // "Others" is among the slices with colour index −1, so colorForIndex() has to give a
            // colour for that too. More than 40 pixels within a tolerance of 8 rule out a slice
            // that is present in the data but not drawn.
            for (const dashboard::Slice& slice : screen->slices())
                QVERIFY2(countNear(picture, chartArea, ChartSettings::colorForIndex(slice.colourIndex), 8) > 40,
                         qPrintable(slice.name));
            // White figures on the panels, and a touch-sized tab bar.
            QVERIFY(countNear(picture, areaIn(picture, window, screen->lfTotalSales), Qt::white, 40) > 20);
            QVERIFY(screen->tabBar->height() >= 44);
            // A company's numbers each under the editor's caption of its field, drawn inside
            // the panel, the caption right above its value: the VAT number and the fiscal code,
            // here the same number, are told apart.
            if (company) {
                auto* board = static_cast<LegalPersonDetailViewController*>(screen);
                QCOMPARE(board->vatNumber->text(), board->fiscalCode->text());
                const QRect panel = areaIn(picture, window, screen->contactInfoView);
                for (const auto& [value, key] : {std::pair<QLabel*, const char*>{board->vatNumber, "VAT number"},
                                                 {board->fiscalCode, "Fiscal Code"}, {board->tel, "Phone"},
                                                 {board->mobile, "Mobile"}, {board->lfEIDestinationCode, "EIDestinationCode"}}) {
                    // Captions are found by a naming rule: the value label's object name followed
                    // by "Caption". Renaming one label without the other makes this lookup return
                    // null.
                    auto* caption = screen->findChild<QLabel*>(value->objectName() + QStringLiteral("Caption"));
                    QVERIFY2(caption, qPrintable(value->objectName()));
                    QVERIFY(caption->isVisible() && value->isVisible() && !value->text().isEmpty());
                    QCOMPARE(caption->text(), localized(QLatin1String(key)));
                    const QRect captionArea = areaIn(picture, window, caption);
                    const QRect valueArea = areaIn(picture, window, value);
                    QVERIFY(panel.contains(captionArea) && panel.contains(valueArea));
                    // QRect::bottom() is the last row inside the rectangle, so "less than" means
                    // no overlap. A difference of 4 leaves three free rows: a caption ending at
                    // 115 allows a value starting at 119 at the latest.
                    QVERIFY(captionArea.bottom() < valueArea.top() && valueArea.top() - captionArea.bottom() <= 4);
                    QCOMPARE(captionArea.left(), valueArea.left());
                    // The caption in its own lighter blue, the value in white.
                    QVERIFY2(countNear(picture, captionArea, QColor(0xBF, 0xD4, 0xEA), 12) > 10, key);
                    // Not one white pixel may be in the caption's area, so a caption drawn in the
                    // value's colour fails, and so does a value reaching up into it.
                    QCOMPARE(countNear(picture, captionArea, Qt::white, 12), 0);
                    QVERIFY2(countNear(picture, valueArea, Qt::white, 12) > 10, key);
                }
            } else {
                // The captions belong to the company's dashboard; the person's must not have
                // picked them up.
                QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("fiscalCodeCaption")));
            }
            // Clears the stack for the next turn, so the company's dashboard is not opened on top
            // of the person's.
            pop(world_->navigation());
        }
    }
};

// The moc include after this is required because the Q_OBJECT classes are defined in this source
// file itself; without it their meta-object code would be missing at link time.
BREVAN_TEST(CustomerDashboardTests)
#include "CustomerDashboardTests.moc"
