// Deliveries of a ready order with two pairs, through the app's screens against the simulated
// store, compared with what the store kept:
// - the pairs one after the other on the same screen: the first uses the advance the order
//   holds, the second what is left of it (nothing, or the rest), and each sale records the
//   advance its own payments use;
// - both pairs at once, every row ticked: the order's total is paid, and the receipt and the
//   sale hold every row of the order, which closes.
#include "StoreOnLoopback.h"
#include "WorkOrderList.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/Localization.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"
#include "sim/JsonValues.h"

#include "FakeReceiptPrinter.h"

#include <QJsonDocument>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cmath>

using namespace e2e_testing;

namespace {

// Whole cents, rounded to the nearest, so that sums and QCOMPARE are exact. A plain cast would
// lose a cent where the double falls just short: 19.99 * 100 is 1998.9999999999998, which rounds
// to 1999 but truncates to 1998.
qint64 deliveryCents(double amount)
{
    return std::llround(amount * 100);
}

// The result is a copy of the order at the time of the call, so it has to be fetched again after
// each delivery. An unknown id gives an empty object, whose numbers all read as 0.
QJsonObject keptOrder(const sim::StoreData& data, const QString& orderId)
{
    for (const QJsonValue& value : data.workOrders()) {
        if (ofOrder(value.toObject(), orderId))
            return value.toObject();
    }
    return {};
}

// A ready order that holds an advance, given a second pair like its first (same products, new
// rows numbered after them); its totals grow by the pair's value. Returns the order's id.
QString readyOrderWithTwoPairs(sim::StoreData& data)
{
    QJsonArray& orders = data.changedWorkOrders();
    for (qsizetype i = 0; i < orders.size(); ++i) {
        QJsonObject order = orders.at(i).toObject();
        // The negated comparison also skips an order with no advance field, which reads as 0. Only
        // the first order that qualifies is changed, as the function returns from inside the loop.
        if (order.value(QLatin1String("SaleState")).toInteger() != 4
            || !(order.value(QLatin1String("AdvancePayedValue")).toDouble() > 0))
            continue;
        const QString orderId = order.value(QLatin1String("OrderId")).toString();
        QJsonArray& rows = data.changedWorkOrderDetails();
        // The order's rows are copied out first, because the loop that makes the second pair
        // appends to the very array they come from.
        QList<QJsonObject> pair;
        for (const QJsonValue& value : std::as_const(rows)) {
            if (ofOrder(value.toObject(), orderId))
                pair << value.toObject();
        }
        QString headerId;
        double pairValue = 0;
        for (const QJsonObject& row : std::as_const(pair)) {
            // The row without a parent heads the pair, and its net value alone counts as the
            // pair's price. The tests read the price from that same row when they deliver it.
            if (row.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty()) {
                headerId = row.value(QLatin1String("OrderDetailId")).toString();
                pairValue = row.value(QLatin1String("NetRowValueVatIncluded")).toDouble();
            }
        }
        // Made before the rows are copied, so each component can point to the new header whether
        // it comes before or after it.
        const QString newHeader = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        for (QJsonObject row : std::as_const(pair)) {
            const bool header = row.value(QLatin1String("OrderDetailId")).toString() == headerId;
            row.insert(QStringLiteral("OrderDetailId"), header ? newHeader : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            // Shifting by the size of the pair keeps the numbers distinct: rows 1 to 4 give copies
            // numbered 5 to 8.
            row.insert(QStringLiteral("OrderDetailRowNumber"), row.value(QLatin1String("OrderDetailRowNumber")).toInteger() + pair.size());
            if (!header)
                row.insert(QStringLiteral("ParentOrderDetailId"), newHeader);
            // The glasses nested in a row carry a row id of their own, which must follow the new
            // header or the copy would still refer to the first pair.
            if (row.contains(QLatin1String("OrderDetailGlasses"))) {
                QJsonObject glasses = row.value(QLatin1String("OrderDetailGlasses")).toObject();
                glasses.insert(QStringLiteral("OrderDetailId"), newHeader);
                row.insert(QStringLiteral("OrderDetailGlasses"), glasses);
            }
            rows.append(row);
        }
        // The advance is left as it was, so the second pair only adds to what remains to be paid.
        for (const char* key : {"NetValueVatIncluded", "GrossValueVatIncluded"})
            order.insert(QLatin1String(key), sim::cents(order.value(QLatin1String(key)).toDouble() + pairValue));
        // `order` is a copy of the array's element; without this the new totals would never reach
        // the store.
        orders.replace(i, order);
        return orderId;
    }
    // No order qualified. The callers check for the empty id before they open anything.
    return {};
}


// A ready order that holds an advance of at least `price`, given a product of the 22 % family
// "SOLU" sold with it at `price` (a row of its own after the pair); its totals grow by it.
// Returns the order's id and the product row's id.
std::pair<QString, QString> readyOrderWithAProduct(sim::StoreData& data, double price)
{
    QJsonObject product;
    for (const QJsonValue& value : data.products()) {
        // The isEmpty() test keeps the first match, although the loop runs on to the last product.
        if (product.isEmpty() && value.toObject().value(QLatin1String("ProductFamilyCode")).toString() == QLatin1String("SOLU"))
            product = value.toObject();
    }
    QJsonArray& orders = data.changedWorkOrders();
    for (qsizetype i = 0; i < orders.size(); ++i) {
        QJsonObject order = orders.at(i).toObject();
        // The advance has to cover the whole price, so that the product can later be delivered
        // with no cash at all.
        if (order.value(QLatin1String("SaleState")).toInteger() != 4
            || order.value(QLatin1String("AdvancePayedValue")).toDouble() < price)
            continue;
        const QString orderId = order.value(QLatin1String("OrderId")).toString();
        QJsonArray& rows = data.changedWorkOrderDetails();
        QJsonObject header;
        qint64 lastNumber = 0;
        for (const QJsonValue& value : std::as_const(rows)) {
            const QJsonObject row = value.toObject();
            if (!ofOrder(row, orderId))
                continue;
            // The highest number is sought over all the order's rows, so their order in the array
            // doesn't matter; the product then takes the next one.
            lastNumber = std::max(lastNumber, row.value(QLatin1String("OrderDetailRowNumber")).toInteger());
            if (row.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty())
                header = row;
        }
        // Starting from the pair's header gives the new row the order's id and the other fields
        // that aren't replaced below.
        QJsonObject row = header;
        // What ties the copy to glasses or to another family goes. With no parent id the row
        // stands alone instead of counting as a component of the pair.
        for (const char* key : {"OrderDetailGlasses", "ParentOrderDetailId", "ProductFamilyName", "ProductSubfamilyName",
                                "ProductSubfamilyCode"})
            row.remove(QLatin1String(key));
        const QString rowId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        row.insert(QStringLiteral("OrderDetailId"), rowId);
        row.insert(QStringLiteral("OrderDetailRowNumber"), lastNumber + 1);
        row.insert(QStringLiteral("RowType"), QStringLiteral("OTH"));
        // Inserting an undefined value into a QJsonObject removes the key, so a field the product
        // lacks disappears from the row rather than keeping the header's value.
        for (const char* key : {"Barcode", "ProductFamilyCode"})
            row.insert(QLatin1String(key), product.value(QLatin1String(key)));
        row.insert(QStringLiteral("ProductCode"), product.value(QLatin1String("Code")));
        row.insert(QStringLiteral("ProductName"), product.value(QLatin1String("Name")));
        row.insert(QStringLiteral("StyleId"), product.value(QLatin1String("StyleId")));
        for (const char* key : {"GrossUnitValueVatIncluded", "NetRowValueVatIncluded", "OriginalPrice"})
            row.insert(QLatin1String(key), price);
        row.insert(QStringLiteral("VatId"), product.value(QLatin1String("VatId")));
        row.insert(QStringLiteral("VatRate"), product.value(QLatin1String("VatRate")));
        // Set outright, since the flag copied from the header would otherwise stay.
        row.insert(QStringLiteral("MedicalDevice"), false);
        rows.append(row);
        for (const char* key : {"NetValueVatIncluded", "GrossValueVatIncluded"})
            order.insert(QLatin1String(key), sim::cents(order.value(QLatin1String(key)).toDouble() + price));
        orders.replace(i, order);
        return {orderId, rowId};
    }
    return {};
}
}

// Each test starts its own simulated store and changes its data before the app signs in, so no
// test depends on the orders another has delivered. The journal directory and the installed app
// are shared by the whole run.
class WorkOrderDeliveryRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    // The alerts are cleared before the login because deliverPayingTheRestInCash takes any
    // recorded alert for a question raised by the delivery and answers it.
    static void signInTo(StoreOnLoopback& store, AppWindow& app)
    {
        store.configure();
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
    }

    // Sales come back in the order savedSales() lists them; the test with two deliveries takes the
    // last as the newest.
    static QList<QJsonObject> deliveriesOf(const StoreOnLoopback& store, const QString& orderId)
    {
        QList<QJsonObject> found;
        for (const QJsonValue& sale : store.office->savedSales()) {
            if (ofOrder(sale.toObject(), orderId) && sale.toObject().value("ActionType").toString() == QLatin1String("RVS"))
                found << sale.toObject();
        }
        return found;
    }

    // Payments of one type are added together, starting from the 0 that QMap gives a new key. A
    // type that wasn't used has no key, which matters when whole maps are compared.
    static QMap<qint64, qint64> paidByType(const QJsonObject& sale)
    {
        QMap<qint64, qint64> paid;
        for (const QJsonValue& payment : sale.value("Payments").toArray())
            paid[payment.toObject().value("PaymentTypeId").toInteger()] +=
                deliveryCents(payment.toObject().value("Amount").toVariant().toDouble());
        return paid;
    }

private Q_SLOTS:
    // If a check fails here, Qt Test runs none of the tests.
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The temporary directory is deleted along with this object, so the journal is first turned
    // away from it.
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void twoPairsDeliveredOnOneScreen()
    {
        StoreOnLoopback store;
        const QString orderId = readyOrderWithTwoPairs(store.office->data());
        QVERIFY(!orderId.isEmpty());
        AppWindow app;
        signInTo(store, app);
        const sim::StoreData& data = store.office->data();
        // Read before the first delivery, as each delivery lowers the advance the store keeps.
        const qint64 held = deliveryCents(keptOrder(data, orderId).value("AdvancePayedValue").toDouble());
        auto* detail = openWorkOrderById(app, orderId);
        QVERIFY(detail);
        // Two pairs of four rows, with two table rows for each order row, make 16. The first
        // pair's header is therefore at table row 0 and the second's at 8.
        QCOMPARE(detail->tableView->rowCount(), 16);

        qint64 advanceLeft = held;
        for (const int tableRow : {0, 8}) {
            tapTableRow(detail, tableRow);
            QVERIFY(detail->selectedOrderDetail);
            QVERIFY(detail->deliverButton->isEnabled());
            // The id and price are taken before the delivery, so the checks that follow don't
            // depend on what is selected afterwards.
            const QString pairId = detail->selectedOrderDetail->OrderDetailId;
            const double price = detail->selectedOrderDetail->NetRowValueVatIncluded;
            // With 50.00 held and pairs at 80.00, the first uses 50.00 and leaves 30.00 for cash;
            // the second finds nothing left and is paid 80.00 in cash.
            const qint64 advance = std::min(advanceLeft, deliveryCents(price));
            // A delivery that doesn't come back to the order returns -1, which becomes -100 cents
            // and can't match an advance.
            QCOMPARE(deliveryCents(deliverPayingTheRestInCash(detail, price)), advance);
            const QList<QJsonObject> deliveries = deliveriesOf(store, orderId);
            QCOMPARE(deliveries.size(), tableRow == 0 ? 1 : 2);
            // The sale the store keeps: the pair's price, the advance its own payments use.
            const QJsonObject sale = deliveries.last();
            QCOMPARE(deliveryCents(sale.value("VoucherValue").toVariant().toDouble()), advance);
            QMap<qint64, qint64> expected{{1, deliveryCents(price) - advance}};
            // Added only when some advance is used: a key 7 with 0 would make the map differ from
            // a sale that has no such payment.
            if (advance > 0)
                expected.insert(7, advance); // 7 is the store's advance ("ADV"), 1 its cash
            QCOMPARE(paidByType(sale), expected);
            QStringList delivered;
            for (const QJsonValue& id : sale.value("DeliveredRows").toArray())
                delivered << id.toString().toUpper();
            // The header and its three components, and nothing of the other pair.
            QCOMPARE(delivered.size(), 4);
            QVERIFY(delivered.contains(pairId.toUpper()));
            advanceLeft -= advance;
            QCOMPARE(deliveryCents(keptOrder(data, orderId).value("AdvancePayedValue").toDouble()), advanceLeft);
            // The screen shows the order as the store now has it.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    // The shared order is fetched anew at each poll, so an order object put in its
                    // place by a reload is seen. Both the advance left and the pair's row state
                    // must match before the wait ends.
                    const auto shown = StateController::shared()._workOrder;
                    if (deliveryCents(shown->advancePaidTotal()) != advanceLeft)
                        return false;
                    for (const auto& row : shown->OrderDetail) {
                        if (row->OrderDetailId.compare(pairId, Qt::CaseInsensitive) == 0)
                            return row->SaleState == 2;
                    }
                    return false;
                }(),
                10000);
            settle();
        }
        QCOMPARE(store.fiscalReceipts().size(), 2);
        // Looked at only after the loop, when both pairs have been delivered.
        QCOMPARE(keptOrder(data, orderId).value("SaleState").toInteger(), 5);
    }

    // A product sold with a pair, delivered alone on the receipt printer with the advance the
    // order holds: the receipt sells it and totals its 30.00, and the store keeps that sale.
    void aProductDeliveredAloneOnTheReceiptPrinter()
    {
        StoreOnLoopback store;
        const auto [orderId, productRowId] = readyOrderWithAProduct(store.office->data(), 30);
        QVERIFY(!orderId.isEmpty());
        // Declared before the app, hence destroyed after it: the printer is still there for as
        // long as the app can print to it.
        testing_support::FakeReceiptPrinter receiptPrinter;
        AppWindow app;
        store.configure();
        // The printer settings belong between configure() and the login, which is why the steps of
        // signInTo are written out here.
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setInteger(SettingsController::Keys::printerType, 1);
        defaults.setInteger(SettingsController::Keys::printerRowNumber, 12);
        defaults.setInteger(SettingsController::Keys::printerFont, 0);
        defaults.setString(SettingsController::Keys::fiscalPrinter, receiptPrinter.address());
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        auto* detail = openWorkOrderById(app, orderId);
        QVERIFY(detail);
        int productRow = -1;
        // Every second table row starts an order row, so table row 8 is order row 4. value() gives
        // a null pointer past the end of the list, hence the check on `row`.
        for (int tableRow = 0; tableRow < detail->tableView->rowCount(); tableRow += 2) {
            const auto row = StateController::shared()._workOrder->OrderDetail.value(tableRow / 2);
            if (row && row->OrderDetailId.compare(productRowId, Qt::CaseInsensitive) == 0)
                productRow = tableRow;
        }
        QVERIFY(productRow >= 0);
        tapTableRow(detail, productRow);
        QVERIFY(detail->deliverButton->isEnabled());
        // The advance covers all of the 30.00, so the helper finds nothing to collect in cash.
        QCOMPARE(deliveryCents(deliverPayingTheRestInCash(detail, 30)), 3000);

        QVERIFY(!receiptPrinter.journal().isEmpty());
        const QString printed = receiptPrinter.journal().last().printedText();
        // The label's 9 characters and the amount padded to 33 make a line of 42. The line break
        // in the check that follows ensures nothing is printed after the amount.
        const QString total = QStringLiteral("TOTAL EUR") + QStringLiteral("30,00").rightJustified(33);
        QVERIFY2(printed.contains(total + QLatin1Char('\n')), qPrintable(printed));
        // The pair stays in the order, so its glasses must not appear on this receipt.
        QVERIFY2(!printed.contains(QStringLiteral("*** Occhiali")), qPrintable(printed));
        const QList<QJsonObject> deliveries = deliveriesOf(store, orderId);
        QCOMPARE(deliveries.size(), 1);
        const QJsonObject sale = deliveries.first();
        QCOMPARE(sale.value("DeliveredRows").toArray(), QJsonArray{productRowId});
        qint64 items = 0;
        for (const QJsonValue& item : sale.value("Items").toArray())
            items += deliveryCents(item.toObject().value("NetRowValueVatIncluded").toVariant().toDouble());
        QCOMPARE(items, 3000);
        // The comparison is of the whole map, so even a cash payment of 0.00 beside the advance
        // would fail it.
        QCOMPARE(paidByType(sale), (QMap<qint64, qint64>{{7, 3000}}));
        // The text that went with the sale is the receipt printed.
        QByteArray saved;
        // The last matching request wins. If none was sent, the body stays empty, parses to an
        // empty object and the check on the lines fails.
        for (const auto& request : store.server.requests()) {
            if (request.method == "POST" && request.path.endsWith("/Transaction/SaveWorkOrder"))
                saved = request.body;
        }
        const QString lines = QJsonDocument::fromJson(saved).object().value("OrderSale").toObject().value("ReceiptLines").toString();
        // The same total line as on paper, but in the text sent with the sale a carriage return
        // follows it.
        QVERIFY2(lines.contains(total + QLatin1Char('\r')), qPrintable(lines));
    }

    void everyRowDeliveredAtOnce()
    {
        StoreOnLoopback store;
        const QString orderId = readyOrderWithTwoPairs(store.office->data());
        QVERIFY(!orderId.isEmpty());
        AppWindow app;
        signInTo(store, app);
        const sim::StoreData& data = store.office->data();
        // A copy from before the delivery, so the total and advance expected below are those the
        // order started with.
        const QJsonObject seeded = keptOrder(data, orderId);
        const qint64 total = deliveryCents(seeded.value("NetValueVatIncluded").toDouble());
        const qint64 held = deliveryCents(seeded.value("AdvancePayedValue").toDouble());
        auto* detail = openWorkOrderById(app, orderId);
        QVERIFY(detail);
        // A tap on a header ticks its components too, and the second tap leaves the first pair
        // ticked; the check below relies on both.
        tapTableRow(detail, 0);
        tapTableRow(detail, 8);
        const auto order = StateController::shared()._workOrder;
        QVERIFY(std::all_of(order->OrderDetail.cbegin(), order->OrderDetail.cend(), [](const auto& row) { return row->isChecked; }));
        QVERIFY(detail->deliverButton->isEnabled());
        QStringList every;
        for (const auto& row : order->OrderDetail)
            every << row->OrderDetailId.toUpper();
        // For a total of 160.00 with 50.00 held, the advance is 50.00 and the cash 110.00.
        const qint64 advance = std::min(held, total);
        QCOMPARE(deliveryCents(deliverPayingTheRestInCash(detail, double(total) / 100)), advance);

        // The receipt: both pairs, the order's total, paid with the advance and the cash.
        const QList<FakeFiscalPrinter::Document> receipts = store.fiscalReceipts();
        QCOMPARE(receipts.size(), 1);
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(receipts.first(), data.printerDepartmentGroups());
        QCOMPARE(till.total, total);
        QCOMPARE(till.paid, total);
        // The sale: every row of the order, its total, the advance used.
        const QList<QJsonObject> deliveries = deliveriesOf(store, orderId);
        QCOMPARE(deliveries.size(), 1);
        const QJsonObject sale = deliveries.first();
        QStringList delivered;
        for (const QJsonValue& id : sale.value("DeliveredRows").toArray())
            delivered << id.toString().toUpper();
        // The sale may list the rows in another order, so both lists are sorted. A missing or
        // repeated row still shows as a difference.
        std::sort(delivered.begin(), delivered.end());
        std::sort(every.begin(), every.end());
        QCOMPARE(delivered, every);
        qint64 items = 0;
        for (const QJsonValue& item : sale.value("Items").toArray())
            items += deliveryCents(item.toObject().value("NetRowValueVatIncluded").toVariant().toDouble());
        QCOMPARE(items, total);
        QCOMPARE(deliveryCents(sale.value("VoucherValue").toVariant().toDouble()), advance);
        // Key 7 needs no condition here, because the order was picked for holding an advance above
        // zero.
        QCOMPARE(paidByType(sale), (QMap<qint64, qint64>{{1, total - advance}, {7, advance}}));
        for (const QJsonValue& value : data.workOrderDetails()) {
            if (ofOrder(value.toObject(), orderId))
                QCOMPARE(value.toObject().value("SaleState").toInteger(), 2);
        }
        QCOMPARE(keptOrder(data, orderId).value("SaleState").toInteger(), 5);
        // The store's copy is checked at once, while the screen's is given up to ten seconds to
        // catch up.
        QTRY_COMPARE_WITH_TIMEOUT(StateController::shared()._workOrder->SaleState, qint64(5), 10000);

        // The store files the frames and lenses the receipt sold, each under its VAT: its open
        // day's takings are the printer's, group by group.
        FakeHttpServer::Request request;
        // The request is built by hand and given straight to the back office, without passing
        // through the app or the network.
        request.method = "GET";
        request.path = sim::BackOffice::engineBase.toUtf8() + "StoreDayCloses";
        request.target = request.path + "?StoreId=1&CashRegister=1";
        const QJsonObject day = QJsonDocument::fromJson(store.office->answer(request).body).object();
        QMap<int, qint64> filed;
        for (const QJsonValue& value : day.value("vats").toArray()) {
            const QString code = value.toObject().value("Code").toString();
            // A code such as V2 becomes group 2, the key the printer's counters use; codes that
            // don't start with V are left out.
            if (code.startsWith(QLatin1Char('V')))
                filed.insert(code.mid(1).toInt(), deliveryCents(value.toObject().value("ValueVatIncluded").toDouble()));
        }
        QMap<int, qint64> printed;
        const QMap<int, qint64> counters = store.printer.counters();
        for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
            // The counters run in hundredths of a cent, so 1500000 becomes 15000 cents, or 150.00.
            // Groups that took nothing are left out.
            if (it.value() != 0)
                printed.insert(it.key(), it.value() / 100);
        }
        QCOMPARE(filed, printed);
        // Two empty maps would also be equal; this makes sure that takings were filed, and under
        // at least two VAT groups.
        QVERIFY(filed.size() >= 2);
        // Each row the sale files names its product's code and family.
        for (const QJsonValue& item : sale.value("Items").toArray()) {
            QVERIFY(!item.toObject().value("ProductCode").toString().isEmpty());
            QVERIFY(!item.toObject().value("ProductFamilyCode").toString().isEmpty());
        }
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included in the same file, after the
// class; without it the meta-object code is missing at link time.
BREVAN_TEST(WorkOrderDeliveryRoadTests)
#include "WorkOrderDeliveryRoadTests.moc"
