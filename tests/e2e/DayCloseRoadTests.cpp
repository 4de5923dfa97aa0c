// Closing the day through the app's screens against the simulated store and its XML fiscal
// printer: a sale of the day, the day-close list's Add, the day's figures against the sale and
// the printer's counters, a cash count short of the theoretical cash with its reason, a save
// whose answer is lost on the way back, and the Save after it that finds the close the back
// office kept: one close kept, one Z report printed, the close shown as stored.
#include "StoreOnLoopback.h"
#include "WorkOrderList.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "records/Formatting.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportsScreens.h"
#include "documents/DocumentsScreens.h"
#include "documents/ReceiptViewController.h"
#include "optical/workorders/PayAdvenceViewController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace e2e_testing;

namespace {

using PrinterDocument = FakeFiscalPrinter::Document;

int zReportsPrinted(const FakeFiscalPrinter& printer)
{
    int count = 0;
    for (const auto& document : printer.journal())
        count += document.kind == PrinterDocument::Kind::ZReport ? 1 : 0;
    return count;
}

// The sale's takings per printer VAT group, from the rows the store saved.
QHash<int, double> takingsByGroup(const QJsonObject& sale, const sim::StoreData& data)
{
    QHash<qint64, int> groupOfVat;
    for (const QJsonValue& vat : data.vats())
        groupOfVat.insert(vat.toObject().value("VatId").toInteger(), vat.toObject().value("PrinterVatGroup").toInt());
    QHash<int, double> takings;
    for (const QJsonValue& item : sale.value("Items").toArray()) {
        const QJsonObject row = item.toObject();
        takings[groupOfVat.value(row.value("VatId").toInteger())] +=
            row.value("NetRowValueVatIncluded").toDouble() - row.value("DistributedDiscount").toDouble();
    }
    return takings;
}

// A ready order whose pair becomes a frame of `frame` and two lenses of `lens` each, with
// `advance` held on it (its first advance action; any other taken back to nothing). Returns the
// order's id.
QString readyPair(sim::StoreData& data, double frame, double lens, double advance)
{
    QJsonArray& orders = data.changedWorkOrders();
    for (qsizetype i = 0; i < orders.size(); ++i) {
        QJsonObject order = orders.at(i).toObject();
        if (order.value(QLatin1String("SaleState")).toInteger() != 4 || !(order.value(QLatin1String("AdvancePayedValue")).toDouble() > 0))
            continue;
        const QString orderId = order.value(QLatin1String("OrderId")).toString();
        const double pair = sim::cents(frame + 2 * lens);
        QJsonArray& rows = data.changedWorkOrderDetails();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QJsonObject row = rows.at(r).toObject();
            if (!ofOrder(row, orderId))
                continue;
            const QString type = row.value(QLatin1String("RowType")).toString();
            const double value = type == QLatin1String("GL") ? pair : type == QLatin1String("FRM") ? frame : lens;
            for (const char* key : {"GrossUnitValueVatIncluded", "NetRowValueVatIncluded", "OriginalPrice"})
                row.insert(QLatin1String(key), value);
            rows.replace(r, row);
        }
        for (const char* key : {"NetValueVatIncluded", "GrossValueVatIncluded"})
            order.insert(QLatin1String(key), pair);
        order.insert(QStringLiteral("AdvancePayedValue"), advance);
        orders.replace(i, order);
        QJsonArray& actions = data.changedWorkOrderActions();
        bool first = true;
        for (qsizetype a = 0; a < actions.size(); ++a) {
            QJsonObject action = actions.at(a).toObject();
            const QString type = action.value(QLatin1String("ActionType")).toString();
            if (!ofOrder(action, orderId) || (type != QLatin1String("RA1") && type != QLatin1String("RAN")))
                continue;
            action.insert(QStringLiteral("VoucherValue"), first ? advance : 0.0);
            first = false;
            actions.replace(a, action);
        }
        return orderId;
    }
    return {};
}
}

class DayCloseRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerReportScreens();
        registerOpticalScreens();
        registerDocumentScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    // What the theoretical cash of a new close counts: a pair of 877.50 delivered with the
    // 270.00 advanced on it and 607.50 in cash raises it by 607.50; a sale paid by card by
    // nothing; a sale paid 20.00 by voucher by the rest only; a gift card of 50.00 and an
    // advance of 100.00, each in cash, by their amounts, shown as the day's gift-card sales
    // and advances received, in no VAT group, and among the day's financial receipts.
    void theTheoreticalCashCountsTheCashTakenOnly()
    {
        StoreOnLoopback store;
        const QString orderId = readyPair(store.office->data(), 657.50, 110.00, 270.00);
        QVERIFY(!orderId.isEmpty());
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        // A new close opened from the list: its theoretical cash in cents, -1 when it did not load.
        QPointer<FiscalDayClosesDetailViewController> lastClose;
        const auto theoretical = [&app, &lastClose]() -> qint64 {
            auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                                QStringLiteral("fiscalDayClosesViewController"));
            NavigationController* navigation = list ? SlideMenu::replaceMainScreen(app.mainNavigation()->topViewController(), list)
                                                     : nullptr;
            if (!navigation)
                return -1;
            settle();
            list->navigationItem()->rightBarButtonItem()->trigger();
            settle();
            auto* close = qobject_cast<FiscalDayClosesDetailViewController*>(navigation->topViewController());
            if (!close || !QTest::qWaitFor([close] { return close->countersRead() && close->save && close->save->isEnabled(); }, 10000))
                return -1;
            lastClose = close;
            return std::llround(close->PCTotal * 100);
        };
        // The day's financial receipts as the receipts report totals them, in cents.
        const auto financialTotal = [&app]() -> qint64 {
            auto* receipts = Storyboard::instantiate<ReceiptViewController>(QStringLiteral("Main"), QStringLiteral("receiptViewController"));
            NavigationController* navigation = receipts ? SlideMenu::replaceMainScreen(app.mainNavigation()->topViewController(), receipts)
                                                        : nullptr;
            if (!navigation)
                return -1;
            settle();
            // "Financial total 150.00€": the amount's digits, two of them decimals.
            QString digits;
            for (const QChar c : receipts->lfFinanciarTotal->text()) {
                if (c.isDigit() || c == QLatin1Char('-'))
                    digits += c;
            }
            bool ok = false;
            const qint64 cents = digits.toLongLong(&ok);
            return ok ? cents : -1;
        };
        const qint64 financialAtStart = financialTotal();
        QVERIFY(financialAtStart >= 0);
        const qint64 atStart = theoretical();
        QVERIFY(atStart >= 0);

        auto* detail = openWorkOrderById(app, orderId);
        QVERIFY(detail);
        tapTableRow(detail, 0);
        QVERIFY(detail->deliverButton->isEnabled());
        QCOMPARE(std::llround(deliverPayingTheRestInCash(detail, 877.50) * 100), 27000);
        const qint64 afterPair = theoretical();
        QCOMPARE(afterPair - atStart, 60750);

        QVERIFY(app.openCart());
        app.typeCode(QStringLiteral("MON0003"));
        auto sale = [] { return StateController::shared()._shoppingCart; };
        QTRY_VERIFY_WITH_TIMEOUT(sale()->cartItems.size() == 1 && sale()->isRecalculated, 10000);
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        const qsizetype salesBefore = store.office->savedSales().size();
        QVERIFY(AppWindow::pay(entry, QStringLiteral("EP1"), sale()->netValue));
        QVERIFY(store.server.waitForRequestTo(sim::BackOffice::terminalBase.toUtf8() + "WSExchangeAmount", 10000));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == salesBefore + 1, 15000);
        settle();
        const qint64 afterCard = theoretical();
        QCOMPARE(afterCard - afterPair, 0);

        // A sale paid 20.00 by voucher and the rest in cash: the cash only.
        QVERIFY(app.openCart());
        app.typeCode(QStringLiteral("MON0003"));
        QTRY_VERIFY_WITH_TIMEOUT(sale()->cartItems.size() == 1 && sale()->isRecalculated, 10000);
        const qint64 net = std::llround(sale()->netValue * 100);
        QVERIFY(net > 2000);
        entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("GIFT"), 20.00));
        settle();
        auto* payments = qobject_cast<PaymentViewController*>(app.top());
        QVERIFY(payments);
        payments->addButton()->trigger();
        QTRY_VERIFY(qobject_cast<NewPaymentViewController*>(app.top()));
        QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(app.top()), QStringLiteral("CASH"), double(net - 2000) / 100));
        settle();
        if (auto* summary = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(summary->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == salesBefore + 2, 15000);
        settle();
        const qint64 afterVoucher = theoretical();
        QCOMPARE(afterVoucher - afterCard, net - 2000);

        // A gift card of 50.00 chosen from the empty cart's add button, paid in cash.
        ShoppingCartViewController* cart = app.openCart();
        QVERIFY(cart);
        QTest::mouseClick(cart->btAddNewItem, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AlertRecorder::instance().openAlert(), 15000);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Carta regalo")));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(AlertRecorder::instance().openAlert() && AlertRecorder::instance().openAlert()->textFields().size() == 2,
                                 15000);
        QTest::keyClicks(AlertRecorder::instance().openAlert()->textFields().at(1), QStringLiteral("50"));
        QVERIFY(AlertRecorder::instance().tap(localized(QStringLiteral("Activate"))));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(app.top()), 15000);
        settle();
        QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(app.top()), QStringLiteral("CASH"), 50.0));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentViewController*>(app.top()), 15000);
        QTest::mouseClick(qobject_cast<PaymentViewController*>(app.top())->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == salesBefore + 3, 15000);
        settle();
        const qint64 afterGiftCard = theoretical();
        QCOMPARE(afterGiftCard - afterVoucher, 5000);
        QVERIFY(lastClose);
        QCOMPARE(lastClose->lfGiftCardSales_1->text(), formatAmount(50) + QStringLiteral(" €"));

        // An advance of 100.00 in cash on an order being prepared, from its screen.
        QString prepared;
        for (const QJsonValue& value : store.office->data().workOrders()) {
            const QJsonObject order = value.toObject();
            if (prepared.isEmpty() && order.value("SaleState").toInteger() == 2
                && order.value("NetValueVatIncluded").toDouble() - order.value("AdvancePayedValue").toDouble() > 100)
                prepared = order.value("OrderId").toString();
        }
        QVERIFY(!prepared.isEmpty());
        detail = openWorkOrderById(app, prepared);
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->advanceButton->isEnabled(), 10000);
        NavigationController* orders = detail->navigationController();
        QVERIFY(orders);
        const auto top = [orders] { return orders->topViewController(); };
        QTest::mouseClick(detail->advanceButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PayAdvenceViewController*>(top()), 10000);
        settle();
        auto* advance = qobject_cast<PayAdvenceViewController*>(top());
        advance->tfAdvancedPaymentSliderValue->setText(QStringLiteral("100"));
        QTest::mouseClick(advance->payButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(top()), 10000);
        settle();
        QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(top()), QStringLiteral("CASH"), 100));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentViewController*>(top()), 10000);
        QTest::mouseClick(qobject_cast<PaymentViewController*>(top())->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == salesBefore + 4, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(top() == detail, 15000);
        settle();
        QCOMPARE(theoretical() - afterGiftCard, 10000);
        QVERIFY(lastClose);
        QCOMPARE(lastClose->lfAdvReceived_1->text(), formatAmount(100) + QStringLiteral(" €"));
        // Neither is counted in a VAT group: group 0 (exempt goods) has nothing, its row only its name.
        QCOMPARE(lastClose->lfV_1[0]->text(), QStringLiteral("-"));
        QCOMPARE(lastClose->lfV[0]->text(), QStringLiteral("S.VAT group 0"));

        // The receipts report: both among the day's financial receipts, at their amounts.
        QCOMPARE(financialTotal() - financialAtStart, 15000);
    }

    void aDayIsClosedOnceThoughItsAnswerWasLost()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        QVERIFY(app.openCart());

        // A frame (22 %) and contact lenses (4 %), paid in cash.
        app.typeCode(QStringLiteral("MON0003"));
        app.typeCode(QStringLiteral("LAC0001"));
        auto sale = [] { return StateController::shared()._shoppingCart; };
        QTRY_VERIFY_WITH_TIMEOUT(sale()->cartItems.size() == 2 && sale()->isRecalculated, 10000);
        const double total = sale()->netValue;
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), total));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == 1 && store.fiscalReceipts().size() == 1, 15000);
        settle();
        const QHash<int, double> takings = takingsByGroup(store.office->savedSales().first().toObject(), store.office->data());
        QCOMPARE(takings.size(), 2);

        // The day closes, as the menu opens them, and Add: a new close of today.
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        QVERIFY(list);
        NavigationController* navigation = SlideMenu::replaceMainScreen(app.navigation()->topViewController(), list);
        QVERIFY(navigation);
        settle();
        const int closesBefore = list->tableView->rowCount();
        BarButtonItem* add = list->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        settle();
        auto* close = qobject_cast<FiscalDayClosesDetailViewController*>(navigation->topViewController());
        QVERIFY(close);
        QTRY_VERIFY_WITH_TIMEOUT(close->countersRead() && close->save && close->save->isEnabled(), 10000);

        // The back office's sales and the printer's counters agree, group by group.
        for (auto it = takings.cbegin(); it != takings.cend(); ++it) {
            const int group = it.key();
            const QString amount = formatAmount(it.value()) + QStringLiteral(" €");
            QCOMPARE(close->lfV_1[group]->text(), amount);
            QCOMPARE(close->lfV_2[group]->text(), amount);
            QVERIFY(close->lfV_2[group]->palette().color(QPalette::WindowText) != QColor(Qt::red));
            QCOMPARE(close->vatValues[size_t(group)], it.value());
            QVERIFY(close->lfV[group]->text().startsWith(QStringLiteral("S.IVA")));
        }
        const double theoretical = 150.0 + total;
        QCOMPARE(close->PCTotal, theoretical);
        QCOMPARE(close->lfTheoreticalValue->text(), formatAmount(theoretical) + QStringLiteral("€"));

        // Five short in the drawer, with the reason.
        close->btCashDrawerValue->click();
        QVERIFY(AlertRecorder::instance().fillTextField(0, QString::number(theoretical - 5, 'f', 2)));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Apply")));
        QCOMPARE(close->Difference, -5.0);
        QVERIFY(close->tvNotes->isVisible());
        const QString reason = QStringLiteral("Change given twice");
        close->tvNotes->setPlainText(reason);

        // The save reaches the back office, its answer does not reach the app.
        sim::Fault lost;
        lost.pattern = QStringLiteral("*/StoreDayCloses");
        lost.kind = sim::Fault::Kind::DropAfter;
        store.office->faults().add(lost);
        close->save->trigger();
        QCOMPARE(AlertRecorder::instance().last().message,
                 QStringLiteral("Are you sure you want to close the day with differences?"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        QTRY_VERIFY_WITH_TIMEOUT(!close->isSaving(), 15000);
        settle();
        QCOMPARE(AlertRecorder::instance().last().message, localized(QStringLiteral("DayCloseOutcomeUnknown")));
        QCOMPARE(store.office->savedDayCloses().size(), 1);
        QCOMPARE(zReportsPrinted(store.printer), 0);
        QVERIFY(!close->fiscalDayCloseId);

        // Save again: the app finds the close among today's and takes it, sending nothing twice.
        close->save->trigger();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        QTRY_VERIFY_WITH_TIMEOUT(close->fiscalDayCloseId.has_value(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(zReportsPrinted(store.printer), 1, 15000);
        settle();
        const QJsonArray kept = store.office->savedDayCloses();
        QCOMPARE(kept.size(), 1);
        const QJsonObject keptClose = kept.first().toObject();
        QCOMPARE(QUuid::fromString(keptClose.value("StoreDayCloseId").toString()), *close->fiscalDayCloseId);
        const QJsonObject request = keptClose.value("Request").toObject();
        QCOMPARE(request.value("CashDifference").toDouble(), -5.0);
        QCOMPARE(request.value("Notes").toString(), reason);
        QCOMPARE(request.value("StoreId").toInteger(), 1);
        QCOMPARE(request.value("CashRegister").toInteger(), 1);
        QCOMPARE(keptClose.value("UserName").toString(), demoUser);
        for (int group = 0; group < 5; ++group)
            QCOMPARE(request.value(QStringLiteral("vat%1Value").arg(group)).toDouble(), takings.value(group));
        // The printer's day is closed: its counters start again.
        for (auto it = takings.cbegin(); it != takings.cend(); ++it)
            QCOMPARE(store.printer.counter(it.key()), 0);

        // The close as the back office stored it: its difference and reason, read-only.
        QVERIFY(!close->navigationItem()->rightBarButtonItem());
        QCOMPARE(close->lfDifference->text(), formatAmount(-5) + QStringLiteral("€"));
        QCOMPARE(close->btCashDrawerValue->text(), formatAmount(theoretical - 5) + QStringLiteral("€"));
        QCOMPARE(close->tvNotes->toPlainText(), reason);
        for (auto it = takings.cbegin(); it != takings.cend(); ++it)
            QCOMPARE(close->lfV_2[it.key()]->text(), formatAmount(it.value()) + QStringLiteral(" €"));
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-day-close"));

        // Back on the list, the close is there.
        navigation->popViewController(false);
        settle();
        QCOMPARE(list->tableView->rowCount(), closesBefore + 1);
        QTableWidgetItem* newest = list->tableView->item(0, 0);
        QVERIFY(newest);
        QCOMPARE(newest->text(), demoUser);
        QCOMPARE(zReportsPrinted(store.printer), 1);
    }
};

BREVAN_TEST(DayCloseRoadTests)

#include "DayCloseRoadTests.moc"
