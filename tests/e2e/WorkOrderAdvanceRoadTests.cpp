// An advance on a glasses order through the app's screens against the simulated store: the
// amount typed on the advance screen, paid in cash on the payment screens, its slip printed and
// its transaction saved; the store then keeps the advance for the money taken, no goods sold,
// and holds it on the order with its action. Then the lens orders of the store, as
// its lens supplier lists them over TLS.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/LensOrderViewController.h"
#include "optical/workorders/LensSupplierService.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderReturn.h"
#include "platform/Localization.h"
#include "records/WorkOrder.h"
#include "sim/LensSupplier.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace e2e_testing;

namespace {

// The order's screen the advance returns to.
class AdvanceRoadOrderScreen : public ViewController
{
};

// Starts an asynchronous load and turns its callback into a plain result: true only if the
// callback arrives within 15 seconds and reports true. qWaitFor keeps the event loop running
// meanwhile, so the loopback servers and the app can exchange messages on this thread. A timeout
// stops the && before the still empty optional is read.
bool advanceRoadWaits(const std::function<void(std::function<void(bool)>)>& start)
{
    // Shared with the callback, so that one arriving after the timeout writes to live memory and
    // not to a stack frame that is gone.
    auto done = std::make_shared<std::optional<bool>>();
    start([done](bool result) { *done = result; });
    return QTest::qWaitFor([done] { return done->has_value(); }, 15000) && **done;
}

}

// Qt Test runs initTestCase first and cleanupTestCase last. The temporary directory belongs to the
// object, so it outlasts both and is removed with it.
class WorkOrderAdvanceRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        workorderreturn::setDetailMatcher([](const ViewController* screen) { return dynamic_cast<const AdvanceRoadOrderScreen*>(screen); });
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The matcher and the journal directory are set through static calls and would outlive this
    // object, so both are cleared before its temporary directory disappears.
    void cleanupTestCase()
    {
        workorderreturn::setDetailMatcher({});
        PendingSalesJournal::setDirectory({});
    }

    // Each QVERIFY or QCOMPARE that fails leaves the method at once, so later steps can rely on
    // the earlier ones. The store is declared before the app window and is therefore destroyed
    // after it.
    void anAdvanceIsPaidPrintedAndKeptByTheStore()
    {
        StoreOnLoopback store;
        StateController& state = store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        QVERIFY(app.openCart());

        // A glasses order being prepared with more than 50.00 left to pay.
        QJsonObject chosen;
        // Takes the first order that fits. The limit is strict, so the 50 paid below always leaves
        // a remainder: 180 with 120 already held leaves 60 and fits, while exactly 50 left does
        // not.
        for (const QJsonValue& value : store.office->data().workOrders()) {
            const QJsonObject order = value.toObject();
            if (order.value("SaleState").toInteger() == 2
                && order.value("NetValueVatIncluded").toDouble() - order.value("AdvancePayedValue").toDouble() > 50) {
                chosen = order;
                break;
            }
        }
        QVERIFY(!chosen.isEmpty());
        const QString orderId = chosen.value("OrderId").toString();
        // Read before paying, as the baseline for the store's figure afterwards.
        const double heldBefore = chosen.value("AdvancePayedValue").toDouble();
        // Only the id is filled in here; the three loads run one after another, and the last two
        // read state._workOrder when they start, so they work on whatever the first one left
        // there.
        state._workOrder = std::make_shared<WorkOrder>();
        state._workOrder->OrderId = orderId;
        QVERIFY(advanceRoadWaits([&state](auto done) { state.loadWorkOrder(done); }));
        QVERIFY(advanceRoadWaits([&state](auto done) { state.loadWorkOrderDetails(state._workOrder, done); }));
        QVERIFY(advanceRoadWaits([&state](auto done) { state.loadWorkOrderActions(state._workOrder, done); }));
        settle();

        // Goes under the advance screen, so the finished payment has an order screen to come back
        // to.
        app.navigation()->pushViewController(new AdvanceRoadOrderScreen, false);
        auto* advance = Storyboard::instantiate<PayAdvenceViewController>(QStringLiteral("Main"), QStringLiteral("PayAdvenceViewController"));
        QVERIFY(advance);
        app.navigation()->pushViewController(advance, false);
        settle();
        // Half a cent of tolerance absorbs floating-point error in the subtraction.
        QVERIFY(qAbs(advance->remainingValueToPay.amount() - (chosen.value("NetValueVatIncluded").toDouble() - heldBefore)) < 0.005);
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-advance"));

        advance->tfAdvancedPaymentSliderValue->setText(QStringLiteral("50"));
        QTest::mouseClick(advance->payButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(app.top()), 10000);
        settle();
        QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(app.top()), QStringLiteral("CASH"), 50));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        // Reaching the order screen marks the end of the flow. On a timeout the recorded alerts
        // are logged first, since they may tell where it stopped.
        if (!QTest::qWaitFor([&app] { return dynamic_cast<AdvanceRoadOrderScreen*>(app.top()) != nullptr; }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the advance did not end on the order");
        }
        settle();

        // The store has the advance: its transaction for the money taken, the order's advance
        // and its action naming the receipt.
        QList<QJsonObject> advances;
        // Collects every match without stopping at the first, so an advance filed twice fails the
        // count below.
        for (const QJsonValue& sale : store.office->savedSales()) {
            if (sale.toObject().value("OrderId").toString().compare(orderId, Qt::CaseInsensitive) == 0)
                advances << sale.toObject();
        }
        QCOMPARE(advances.size(), 1);
        const QJsonObject saved = advances.first();
        QCOMPARE(saved.value("ActionType").toString(), QStringLiteral("RA1"));
        QCOMPARE(saved.value("VoucherValue").toDouble(), 50.0);
        QVERIFY(saved.value("Items").toArray().isEmpty());
        QCOMPARE(saved.value("CashRegister").toInteger(), 1);
        QJsonObject held;
        // The order is fetched again because chosen is a copy from before the payment. With 120
        // held earlier, the store must now show 170.
        for (const QJsonValue& value : store.office->data().workOrders()) {
            if (value.toObject().value("OrderId").toString() == orderId)
                held = value.toObject();
        }
        QCOMPARE(held.value("AdvancePayedValue").toDouble(), heldBefore + 50);
        bool actionFound = false;
        for (const QJsonValue& value : store.office->data().workOrderActions()) {
            const QJsonObject action = value.toObject();
            // Matching the receipt to the saved transaction ties the action to this payment, so an
            // older RA1 action on the same order cannot satisfy the check.
            actionFound = actionFound
                          || (action.value("OrderId").toString() == orderId && action.value("ActionType").toString() == "RA1"
                              && action.value("ReceiptId").toString() == saved.value("TransactionId").toString());
        }
        QVERIFY(actionFound);
        QCOMPARE(state._workOrder->AdvancePayedValue, std::optional<double>(50));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        // Its slip came out: no fiscal receipt for it.
        QVERIFY(store.fiscalReceipts().isEmpty());
        QVERIFY(!store.printer.journal().isEmpty());

        // The store's lens orders, as its supplier lists them over TLS.
        FakeHttpServer supplierServer(FakeHttpServer::Transport::Tls);
        sim::LensSupplier supplier(supplierServer, store.office->data());
        // The port is known only at run time, so the address and the certificate's fingerprint are
        // stored here, before the lens screen opens and asks for its list.
        UserDefaults::standard().setString(LoginRequest::addressKey, QStringLiteral("https://127.0.0.1:%1").arg(supplierServer.serverPort()));
        UserDefaults::standard().setString(LoginRequest::certificateKey, FakeHttpServer::certificateFingerprint());
        LoginRequest::reset();
        auto* lensOrders = Storyboard::instantiate<LensOrderViewController>(QStringLiteral("Main"), QStringLiteral("lensOrderViewController"));
        QVERIFY(lensOrders);
        app.navigation()->pushViewController(lensOrders, false);
        // The rows arrive asynchronously, hence the wait; the login count and first order number
        // are meaningful only once the table is filled.
        QTRY_COMPARE_WITH_TIMEOUT(lensOrders->tableView->rowCount(), int(supplier.orders().size()), 15000);
        QCOMPARE(supplier.logins(), 1);
        QCOMPARE(lensOrders->lensOrders.first().orderNumber, supplier.orders().first().toObject().value("orderNumber").toString());
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-lens-orders"));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
BREVAN_TEST(WorkOrderAdvanceRoadTests)
#include "WorkOrderAdvanceRoadTests.moc"
