// A work order's sale (its advance or its delivery) paid by card on the app's payment screens,
// whose first charge gets a gateway's time-out: it may have gone through. Whether the staff go
// Back and pay the order's sale again, or the till is stopped and started again in between
// (the login naming the sale left while it was paid, and the staff leaving it there), the next
// card of the order's sale goes to the terminal only after "Charge again?", as a cart's sale
// asks; once paid, the sale names the charge it is closed without.
#include "TestRegistry.h"
#include "WorkOrderScreenSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "backoffice/WriteRoad.h"
#include "optical/OpticalScreens.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "payments/PaymentsScreens.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "sale/CardChargeNote.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace workorder_testing;
using namespace testing_support;

namespace {

const QByteArray chargePath = terminalPath + "WSExchangeAmount";

std::shared_ptr<PaymentType> chargeTestType(qint64 id, const QString& code, const QString& category)
{
    auto type = std::make_shared<PaymentType>();
    type->PosPaymentTypeId = id;
    type->Code = code;
    type->Name = code;
    type->CategoryCode = category;
    type->IsEnabled = true;
    return type;
}

QJsonObject chargeTestTypeJson(qint64 id, const QString& code, const QString& category)
{
    return QJsonObject{{"PosPaymentTypeId", id}, {"Code", code}, {"Name", code}, {"CategoryCode", category}, {"IsEnabled", true}};
}

// The ready pair of the order (rows 0-3) is delivered.
QJsonArray chargeTestRows()
{
    QJsonArray rows = twoGlassesAndAProduct(9);
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        if (row.value("RowType") == QStringLiteral("GL"))
            row["OrderDetailGlasses"] = QJsonObject{{"OrderDetailId", row.value("OrderDetailId")}, {"FilterCategory", "2"}};
        rows.replace(i, row);
    }
    return rows;
}

}

class OrderCardChargeTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    OrderBackOffice office_;
    ScreenStage stage_;
    QPointer<WorkOrderDetailViewContoller> detail_;
    QTemporaryDir journal_;
    int charges_ = 0;
    // The terminal's first answer is a gateway's time-out; else it approves every charge.
    bool firstTimesOut_ = true;

    ViewController* top() const { return stage_.navigation ? stage_.navigation->topViewController() : nullptr; }

    // The order's detail screen, loaded.
    void openDetail()
    {
        auto order = std::make_shared<WorkOrder>();
        order->OrderId = orderUuid;
        StateController::shared()._workOrder = order;
        detail_ = Storyboard::instantiate<WorkOrderDetailViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        QVERIFY(detail_);
        stage_.show(detail_);
        QTRY_COMPARE(detail_->tableView->rowCount(), int(office_.rows.size()) * 2);
        QTRY_VERIFY(!requestsTo(server_, odataPath + "OrderActions").isEmpty());
        flushEvents();
    }

    // The order's sale started from the detail screen (or from the advance screen showing) up to
    // the new-payment screen: an advance of 50.00, or the ready pair of 100.00 delivered.
    void startSale(const QString& sale)
    {
        if (sale == QLatin1String("delivery")) {
            QVERIFY(top() == detail_.data());
            const QRect cell = detail_->tableView->visualRect(detail_->tableView->model()->index(0, 0));
            QTest::mouseClick(detail_->tableView->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(detail_->deliverButton->isEnabled());
            detail_->deliverButton->click();
        } else {
            if (top() == detail_.data())
                detail_->advanceButton_Click();
            QTRY_VERIFY(qobject_cast<PayAdvenceViewController*>(top()));
            auto* advance = qobject_cast<PayAdvenceViewController*>(top());
            advance->tfAdvancedPaymentSliderValue->setText(QStringLiteral("50"));
            advance->payButton->click();
        }
        QTRY_VERIFY(qobject_cast<NewPaymentViewController*>(top()));
    }

    void payByCard(const QString& amount)
    {
        auto* entry = qobject_cast<NewPaymentViewController*>(top());
        QVERIFY(entry);
        entry->tfTotal->setText(amount);
        for (int row = 0; row < entry->paymentTypes.size(); ++row) {
            if (entry->paymentTypes.at(row)->Code == QLatin1String("EP1")) {
                entry->choosePaymentType(row);
                return;
            }
        }
        QFAIL("the card terminal is not offered");
    }

    // The staff tap Back on the new-payment screen and on the payments screen.
    void goBack()
    {
        const qsizetype reads = requestsTo(server_, odataPath + "OrderActions").size();
        pop(stage_.navigation);
        auto* payments = qobject_cast<PaymentViewController*>(top());
        QVERIFY(payments);
        payments->goBack();
        QTRY_VERIFY(!qobject_cast<PaymentViewController*>(top()));
        // Back on the detail screen, the order is read again.
        if (top() == detail_.data())
            QTRY_VERIFY(requestsTo(server_, odataPath + "OrderActions").size() > reads);
        flushEvents();
    }

    // The till stops: a new run knows nothing of this one's screens, writes or tickets being
    // paid; the journal is what it has. It starts again, and the staff leave the sale named at
    // the login where it is.
    void restartAndLeaveTheSale(const QString& named)
    {
        stage_.close();
        cardcharges::payingNow().clear();
        for (const auto& entry : PendingSalesJournal::entries())
            WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), entry.id));
        AlertRecorder::instance().clear();
        auto* main = new ViewController;
        stage_.window = showInWindow(main);
        offerPendingSales(main);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
        QVERIFY2(AlertRecorder::instance().last().message.contains(named), qPrintable(AlertRecorder::instance().last().message));
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        flushEvents();
        stage_.close();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        registerPaymentScreens();
        QVERIFY(journal_.isValid());
        PendingSalesJournal::setDirectory(journal_.path());
    }
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        opticalStore([](StoreSetup_Result& setup) { setup.isOpticalClient = true; });
        office_ = OrderBackOffice();
        office_.rows = chargeTestRows();
        office_.install(server_);
        const QJsonArray types{chargeTestTypeJson(1, "CASH", "CASH"), chargeTestTypeJson(6, "EP1", "EFT"),
                               chargeTestTypeJson(9, "ADV", "ADV")};
        server_.on("GET", odataPath + "PosPaymentTypes", Reply::json(200, opticalList(types)));
        StateController::shared()._paymentType = {chargeTestType(1, "CASH", "CASH"), chargeTestType(6, "EP1", "EFT"),
                                                  chargeTestType(9, "ADV", "ADV")};
        // The terminal's first answer is a gateway's time-out (the charge carried out); then it
        // approves.
        UserDefaults::standard().setString(SettingsController::Keys::wsTerminalIp, hostOf(server_));
        UserDefaults::standard().setString(SettingsController::Keys::terminalIp, QStringLiteral("10.0.0.7"));
        UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("1024"));
        UserDefaults::standard().setString(SettingsController::Keys::terminalId, QStringLiteral("T1"));
        charges_ = 0;
        firstTimesOut_ = true;
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == chargePath; },
                          [this](const FakeHttpServer::Request&) {
                              if (++charges_ == 1 && firstTimesOut_)
                                  return Reply::withStatus(504, "<html><body>Gateway Time-out</body></html>", "text/html");
                              return Reply::json(200, opticalJson({{"odata.metadata", "m"}, {"STAN", "000124"}, {"PAN", "************4321"},
                                                                   {"IsTransactionOK", true}, {"CardType", "DebitCard"}}));
                          });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        StateController::shared().lotteryCode.reset();
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 30)); });
        AlertRecorder::instance().clear();
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        cardcharges::payingNow().clear();
    }
    void cleanup()
    {
        stage_.close();
        Clock::setSource({});
        StateController::shared()._workOrder.reset();
        StateController::shared()._paymentType.clear();
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        flushEvents();
    }

    void aChargeThatMayHaveGoneThroughIsAskedAboutBeforeTheOrdersNextCard_data()
    {
        QTest::addColumn<QString>("sale");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<double>("amount");
        QTest::newRow("the advance, Back, then Pay again") << "advance" << false << 50.0;
        QTest::newRow("the advance, after a restart") << "advance" << true << 50.0;
        QTest::newRow("the delivery, Back, then Deliver again") << "delivery" << false << 100.0;
        QTest::newRow("the delivery, after a restart") << "delivery" << true << 100.0;
    }
    void aChargeThatMayHaveGoneThroughIsAskedAboutBeforeTheOrdersNextCard()
    {
        QFETCH(QString, sale);
        QFETCH(bool, restarted);
        QFETCH(double, amount);
        const QString typed = QString::number(amount, 'f', 2);
        const QString charged = formatAmount(amount);
        openDetail();
        startSale(sale);
        payByCard(typed);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("OutcomeUnknown"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QCOMPARE(charges_, 1);

        if (restarted) {
            restartAndLeaveTheSale(localized("PayingSaleUnknown").arg(charged));
            if (QTest::currentTestFailed())
                return;
            openDetail();
        } else {
            goBack();
        }
        startSale(sale);
        payByCard(typed);
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ChargeAgainQuestion").arg(charged));
        QTest::qWait(50);
        QCOMPARE(charges_, 1);
        QVERIFY(AlertRecorder::instance().tap(localized("Charge again")));
        QTRY_COMPARE(charges_, 2);
        // Paid by the second card: the sale goes on without the first, named.
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("UnansweredChargesAtClose").arg(charged));
        // One entry holds the order's charges, never one per attempt.
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        const QList<CardChargeNote> notes = cardcharges::read(PendingSalesJournal::entries().first().charges);
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.first().state, CardChargeNote::State::Sent);
        QCOMPARE(notes.last().state, CardChargeNote::State::Approved);
    }

    // A card approved for part of an order's sale, the till stopped before the sale was paid:
    // the login names it, and the order's next sale has it among its payments again (as a
    // cart's sale taken back after a restart), asking only for the rest; it is not charged again.
    void anApprovedChargeLeftIsAmongTheOrdersNextPayments_data()
    {
        QTest::addColumn<QString>("sale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("paidByCard");
        QTest::newRow("the advance") << "advance" << 50.0 << 20.0;
        QTest::newRow("the delivery") << "delivery" << 100.0 << 40.0;
    }
    void anApprovedChargeLeftIsAmongTheOrdersNextPayments()
    {
        QFETCH(QString, sale);
        QFETCH(double, amount);
        QFETCH(double, paidByCard);
        firstTimesOut_ = false;
        openDetail();
        startSale(sale);
        payByCard(QString::number(paidByCard, 'f', 2));
        QTRY_VERIFY(qobject_cast<PaymentViewController*>(top()));
        QTRY_COMPARE(qobject_cast<PaymentViewController*>(top())->payments.size(), 1);
        restartAndLeaveTheSale(localized("PayingSaleApproved").arg(formatAmount(paidByCard) + QStringLiteral(" (STAN 000124)")));
        if (QTest::currentTestFailed())
            return;

        openDetail();
        startSale(sale);
        auto* entry = qobject_cast<NewPaymentViewController*>(top());
        QCOMPARE(entry->remainingValueToPay, amount - paidByCard);
        const QList<ViewController*> stack = stage_.navigation->viewControllers();
        auto* payments = qobject_cast<PaymentViewController*>(stack.at(stack.size() - 2));
        QVERIFY(payments);
        QCOMPARE(payments->payments.size(), 1);
        QCOMPARE(payments->payments.first()->STAN, std::optional<QString>(QStringLiteral("000124")));
        QCOMPARE(payments->payments.first()->amount, std::optional<double>(paidByCard));
        QCOMPARE(charges_, 1);
    }

    // An advance and a delivery of the order, each left while its card had no answer (as an
    // earlier version left them): the order's next sale takes both, in one entry, and asks
    // about both before its card.
    void chargesSeveralSalesOfTheOrderLeftAreAskedAboutTogether()
    {
        const auto leave = [](const QString& kind, qint64 cents, int minutesAgo) {
            PendingSalesJournal::Entry entry;
            entry.id = PendingSalesJournal::newId();
            entry.kind = kind;
            entry.paidAt = Clock::now().addSecs(-60 * minutesAgo);
            entry.paying = true;
            entry.sale = QJsonObject{{"orderId", orderUuid.toLower()}, {"orderNumber", 12}};
            entry.charges = cardcharges::write({CardChargeNote::sent(cents)});
            return PendingSalesJournal::write(entry);
        };
        QVERIFY(leave(PayAdvenceViewController::journalKind, 5000, 20));
        QVERIFY(leave(WorkOrderDeliverySale::journalKind, 10000, 10));
        // Another order's are not this one's.
        PendingSalesJournal::Entry other;
        other.id = PendingSalesJournal::newId();
        other.kind = WorkOrderDeliverySale::journalKind;
        other.paidAt = Clock::now();
        other.paying = true;
        other.sale = QJsonObject{{"orderId", "0A000000-0000-4000-8000-000000000099"}};
        other.charges = cardcharges::write({CardChargeNote::sent(7000)});
        QVERIFY(PendingSalesJournal::write(other));

        openDetail();
        startSale(QStringLiteral("delivery"));
        QCOMPARE(PendingSalesJournal::entries().size(), 2);
        payByCard(QStringLiteral("100.00"));
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("ChargeAgainQuestion").arg(formatAmount(50) + QStringLiteral(", ") + formatAmount(100)));
        QCOMPARE(charges_, 0);
    }
};

BREVAN_TEST(OrderCardChargeTests)
#include "OrderCardChargeTests.moc"
