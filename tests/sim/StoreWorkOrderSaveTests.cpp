// The simulated store's save of a work order from the till: an order changed on the device is
// kept with its rows and read back with a new modification time; a body that does not bind, or
// whose rows do not fit the order, is refused and nothing is kept. A delivery filed as the till
// files it ("Transaction/SaveWorkOrder" with "RVS") is kept once with its payments and numbers
// and closes the order; a second filing, or one that does not add up, is refused.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"

#include <QtTest>

using namespace sim_testing;

namespace {
// Takes a whole order as changed at the till. A delivery has the same last segment but goes under
// Transaction, and the two are answered by different rules.
const QByteArray savePathOfTill = "/Ostrela/v4/PromoEngine/api/WorkOrder/SaveWorkOrder";

// Loads in two steps, the order by its id and then its rows into the same object. Null comes back
// when either answer does not arrive or reports false. The loaded order also stays behind as the
// controller's current one.
std::shared_ptr<WorkOrder> loadSeededOrder(StateController& state, const QString& orderId)
{
    // A new object for each load, so that after a save the test compares what the store returned
    // with the values still held by the order it changed itself.
    state._workOrder = std::make_shared<WorkOrder>();
    state._workOrder->OrderId = orderId;
    auto loaded = outcome<bool>();
    state.loadWorkOrder(loaded->completion());
    if (!loaded->wait() || !loaded->value)
        return nullptr;
    auto rows = outcome<bool>();
    // The rows are loaded into whatever order the controller holds after the first step, so this
    // must wait for that step to succeed.
    state.loadWorkOrderDetails(state._workOrder, rows->completion());
    if (!rows->wait() || !rows->value)
        return nullptr;
    return state._workOrder;
}

const QByteArray deliveryPathOfTill = "/Ostrela/v4/PromoEngine/api/Transaction/SaveWorkOrder";

// A ready order holding an advance: one pair, every row of it ready.
QString readyOrderWithAdvance(const sim::StoreData& data)
{
    for (const QJsonValue& value : data.workOrders()) {
        const QJsonObject order = value.toObject();
        if (order.value(QLatin1String("SaleState")).toInteger() == 4 && order.value(QLatin1String("AdvancePayedValue")).toDouble() > 0)
            return order.value(QLatin1String("OrderId")).toString();
    }
    // No such order gives an empty id, which the delivery test checks before it loads anything.
    return {};
}

// Builds one payment line. The type id is set on the payment as well as on its type, so the line
// names its type whatever initWithPaymentType copies.
std::shared_ptr<Payment> deliveryPaymentOf(qint64 typeId, const QString& code, double amount)
{
    auto type = std::make_shared<PaymentType>();
    type->PosPaymentTypeId = typeId;
    type->Code = code;
    auto payment = Payment::initWithPaymentType(type, amount);
    payment->paymentTypeId = typeId;
    return payment;
}

// The body the till sends for the delivery of the order's glasses: the order cut to the pair,
// the advance as a payment ("ADV", type 7) and the rest in cash with 5.00 of change.
QJsonObject deliveryBodyOf(const std::shared_ptr<WorkOrder>& order, qint64 transactionNumber)
{
    // With several pairs in the order the last one wins, since the loop does not stop at the first
    // match.
    std::shared_ptr<WorkOrderDetail> pair;
    for (const auto& row : std::as_const(order->OrderDetail)) {
        if (row && row->RowType == QLatin1String("GL") && !row->ParentOrderDetailId)
            pair = row;
    }
    if (!pair)
        return {};
    QList<std::shared_ptr<WorkOrderDetail>> kept;
    // Keeps the pair and its direct components. Rows of other pairs and products sold on their own
    // drop out.
    for (const auto& row : std::as_const(order->OrderDetail)) {
        if (row->OrderDetailId == pair->OrderDetailId || row->ParentOrderDetailId == pair->OrderDetailId)
            kept << row;
    }
    // This changes the caller's order, not a copy. After the call its rows are exactly those in
    // the body, and the tests count on that when they compare them with the filed sale.
    order->OrderDetail = kept;
    const double advance = order->AdvancePayedValue.value_or(0);
    auto sale = std::make_shared<WorkOrderSale>();
    // The payments exceed the pair's value by the change given. For a pair of 300.00 with an
    // advance of 100.00 the cash is 205.00, and 100.00 + 205.00 less the rest value of 5.00 makes
    // 300.00 again.
    sale->payments = {deliveryPaymentOf(7, QStringLiteral("ADV"), advance),
                      deliveryPaymentOf(1, QStringLiteral("CASH"), pair->NetRowValueVatIncluded - advance + 5)};
    sale->StoreId = 1;
    sale->CashRegister = 1;
    sale->ActionType = QStringLiteral("RVS");
    sale->ParentOrderDetailId = pair->OrderDetailId;
    // The total is the order's, while the cash above comes from the pair's own value. The two
    // agree when the pair is all the order holds.
    sale->TotalAmount = order->NetValueVatIncluded;
    sale->RestValue = 5;
    sale->TransactionNumber = transactionNumber;
    sale->TransactionSign = 1;
    sale->ReceiptFiscalNumber = 41;
    sale->zReportNumber = 7;
    sale->fiscalPrinterSN = QStringLiteral("99MEY012345");
    // The voucher repeats the amount of the advance payment. A test that changes one has to change
    // the other, or the body is wrong in two ways.
    sale->VoucherValue = advance;
    order->payments = sale->payments;
    order->workOrderSale = sale;
    // Encoded as the till would send it and parsed back, so that a test can spoil a single field
    // by name and leave the rest in the encoder's own form of texts and numbers.
    return QJsonDocument::fromJson(encodeJSONBody(*order)).object();
}

// This year's "Best sales" by family, in cents, as the report reads them.
QMap<QString, qint64> familySalesOfYear(sim::BackOffice& office)
{
    // Asks through the office's OData address rather than reading its data, so the figures are
    // those a client of the report would get. The spaces of the filter are written as %20 because
    // they stand in a request path.
    const QJsonArray rows =
        QJsonDocument::fromJson(askOffice(office, "GET", sim::BackOffice::odataBase.toUtf8() + "WSFamilySalesView?$filter=StoreId%20eq%201").body)
            .object()
            .value(QLatin1String("value"))
            .toArray();
    QMap<QString, qint64> sums;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // CreateTime holds a bare year here. It is compared with the store's own today and not
        // with the machine's clock. The amount arrives as text, and whole cents make the later
        // differences exact: "101.50" becomes 10150.
        if (row.value(QLatin1String("CreateTime")).toInt() == office.data().today().year())
            sums.insert(row.value(QLatin1String("ProductFamilyName")).toString(),
                        std::llround(row.value(QLatin1String("SalesNetValue")).toString().toDouble() * 100));
    }
    return sums;
}

// Gives the first order in state 1, or an empty id when the store has none.
QString notConfirmedOrderId(const sim::StoreData& data)
{
    for (const QJsonValue& value : data.workOrders()) {
        if (value.toObject().value(QLatin1String("SaleState")).toInteger() == 1)
            return value.toObject().value(QLatin1String("OrderId")).toString();
    }
    return {};
}
}

// Each test function starts its own SimulatedStore, and so does each data row. Orders are loaded
// through the StateController; bodies that must be spoiled or sent twice are posted directly with
// askOffice, since the controller would encode them afresh.
class StoreWorkOrderSaveTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aChangedOrderIsKeptAndReadBack()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QString orderId = notConfirmedOrderId(store.office->data());
        QVERIFY(!orderId.isEmpty());
        const auto order = loadSeededOrder(state, orderId);
        QVERIFY(order);
        // Row count and time are taken before the order is touched, because addProduct lengthens
        // this same list.
        const qsizetype rowsBefore = order->OrderDetail.size();
        const auto loadedTime = order->ModifyTime;

        WSBarcodeInfo spray;
        spray.Code = QStringLiteral("SOLU0001");
        spray.Name = QStringLiteral("Lens spray");
        spray.StyleId = 901;
        spray.SalePrice = 12.5;
        spray.VatId = 1;
        spray.VatRate = 0.22;
        order->addProduct(spray);
        // The order's two totals are raised by the price of the spray to go with its new row. The
        // net is remembered below and must come back unchanged.
        order->NetValueVatIncluded += 12.5;
        order->GrossValueVatIncluded += 12.5;
        order->Notes = QStringLiteral("Call before 18:00");
        // The store and the till travel in the order's sale. Without that part the body does not
        // bind, as the "no till" row of refusedBodies shows.
        order->workOrderSale->StoreId = 1;
        order->workOrderSale->CashRegister = 1;
        const double net = order->NetValueVatIncluded;

        auto saved = outcome<WriteOutcome>();
        state.saveWorkOrder(order, saved->completion());
        // The wait tells only that an answer came. How the save ended is in the value, and
        // comparing its description puts the wording of any other outcome into the failure
        // message.
        QVERIFY(saved->wait());
        QCOMPARE(saved->value.describe(), QStringLiteral("done"));

        const auto again = loadSeededOrder(state, orderId);
        QVERIFY(again);
        QCOMPARE(again->NetValueVatIncluded, net);
        QCOMPARE(again->Notes, std::optional<QString>(QStringLiteral("Call before 18:00")));
        // Both times are optional, so they are tested before they are read. The check asks for a
        // different time, not for a later one.
        QVERIFY(again->ModifyTime && loadedTime && *again->ModifyTime != *loadedTime);
        QCOMPARE(again->OrderDetail.size(), rowsBefore + 1);
        // The new row is expected last and numbered on from the others, counting from 1: after
        // four rows it is number 5.
        const auto& added = again->OrderDetail.last();
        QCOMPARE(added->ProductCode, std::optional<QString>(QStringLiteral("SOLU0001")));
        QCOMPARE(added->GrossUnitValueVatIncluded, 12.5);
        QCOMPARE(added->OrderDetailRowNumber, rowsBefore + 1);
    }

    // Two kinds of refusal. A body that cannot be read into the request's types gets status 400;
    // one that reads well but contradicts the order or the store gets 200 with ResultCode 1.
    void refusedBodies_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("a quantity as a number") << "quantity" << 400;
        QTest::newRow("no till") << "sale" << 400;
        QTest::newRow("a row of another order") << "row" << 200;
        QTest::newRow("a component without its glasses") << "parent" << 200;
        QTest::newRow("a discount of a row not in the order") << "discount" << 200;
        QTest::newRow("another store") << "store" << 200;
    }
    void refusedBodies()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        SimulatedStore store;
        StateController& state = store.connect();
        const QString orderId = notConfirmedOrderId(store.office->data());
        const auto order = loadSeededOrder(state, orderId);
        QVERIFY(order);
        order->workOrderSale->StoreId = 1;
        order->workOrderSale->CashRegister = 1;
        // The body starts as a proper save of an unchanged order, so the one change made below is
        // what gets it refused.
        QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*order)).object();
        QJsonArray rows = body.value(QLatin1String("OrderDetails")).toArray();
        // The objects taken out of the array are copies. Changes to them reach the body only
        // through the replace calls and the assignment of OrderDetails further down.
        QJsonObject first = rows.first().toObject();
        // The order must have at least two rows, since the second one is written back whichever
        // change is made.
        QJsonObject second = rows.at(1).toObject();
        if (change == QLatin1String("quantity"))
            first["OrderedQuantity"] = 1;
        else if (change == QLatin1String("sale"))
            body.remove(QStringLiteral("OrderSale"));
        else if (change == QLatin1String("row"))
            first["OrderId"] = QStringLiteral("0A000000-0000-4000-8000-00000000FFFF");
        else if (change == QLatin1String("parent"))
            second["ParentOrderDetailId"] = QStringLiteral("B0000000-0000-4000-8000-00000000FFFF");
        else if (change == QLatin1String("discount"))
            second["OrderDetailDiscounts"] = QJsonArray{QJsonObject{{"OrderDiscountId", "C0000000-0000-4000-8000-00000000FFFF"},
                                                                    {"OrderDetailId", "D0000000-0000-4000-8000-00000000FFFF"},
                                                                    {"DiscountType", "KC"},
                                                                    {"DiscountValue", "5"}}};
        else
            body["CreateStoreId"] = 7;
        rows.replace(0, first);
        rows.replace(1, second);
        body["OrderDetails"] = rows;
        // The whole list of orders is compared as text, so a changed modification time, or a
        // change to some other order, would show too.
        const QByteArray before = QJsonDocument(store.office->data().workOrders()).toJson();
        const auto reply = askOffice(*store.office, "POST", savePathOfTill, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QCOMPARE(reply.status, status);
        // ResultCode is looked at for status 200 alone; with 400 the status itself is the refusal.
        if (status == 200)
            QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(QLatin1String("ResultCode")).toInt(), 1);
        QCOMPARE(QJsonDocument(store.office->data().workOrders()).toJson(), before);
    }

    // Follows one delivery through everything it touches: the filed sale, the sales report, the
    // order with its rows, and the order's list of actions. The same request is then sent a second
    // time.
    void aDeliveryIsKeptOnceAndClosesTheOrder()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QString orderId = readyOrderWithAdvance(store.office->data());
        QVERIFY(!orderId.isEmpty());
        const auto order = loadSeededOrder(state, orderId);
        QVERIFY(order);
        // Remembered from the loaded order, because the stored one goes down to 0 when the
        // delivery uses the advance.
        const double advance = order->AdvancePayedValue.value_or(0);
        const QJsonObject body = deliveryBodyOf(order, 12);
        QVERIFY(!body.isEmpty());
        // Kept as bytes so that the second filing below repeats the first exactly, transaction
        // number included.
        const QByteArray sent = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // Read before the delivery is sent. The test looks at the growth, so sales the store
        // already had do not matter.
        const QMap<QString, qint64> bestBefore = familySalesOfYear(*store.office);
        const auto reply = askOffice(*store.office, "POST", deliveryPathOfTill, sent);
        QCOMPARE(reply.status, 200);
        const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(answer.value(QLatin1String("ResultCode")).toInt(), 0);
        // The id given in the answer ties the records together: the filed sale carries it as
        // TransactionId and the order's action as ReceiptId.
        const QString receiptId = answer.value(QLatin1String("TransactionId")).toString();

        // The sale as filed: what it took, how, and the receipt's numbers.
        const QJsonObject sale = store.office->savedSales().last().toObject();
        QCOMPARE(sale.value(QLatin1String("TransactionId")).toString(), receiptId);
        QCOMPARE(sale.value(QLatin1String("ActionType")).toString(), QStringLiteral("RVS"));
        QCOMPARE(sale.value(QLatin1String("TransactionNumber")).toInteger(), 12);
        QCOMPARE(sale.value(QLatin1String("ReceiptFiscalNumber")).toInteger(), 41);
        // Its items are the rows the receipt sells: the pair's components, each at its value
        // under its VAT, with its product's code and family.
        QStringList items;
        // Each item becomes one line of code, family, VAT id and value with two decimals.
        // Comparing lists of lines checks the order of the items as well, and a failure shows the
        // whole differing line.
        for (const QJsonValue& item : sale.value(QLatin1String("Items")).toArray()) {
            const QJsonObject row = item.toObject();
            items << QStringLiteral("%1 %2 %3 %4")
                         .arg(row.value(QLatin1String("ProductCode")).toString(), row.value(QLatin1String("ProductFamilyCode")).toString())
                         .arg(row.value(QLatin1String("VatId")).toInteger())
                         .arg(row.value(QLatin1String("NetRowValueVatIncluded")).toDouble(), 0, 'f', 2);
        }
        QStringList components;
        for (const auto& row : order->OrderDetail) {
            // The pair's own row has no parent and is passed over. The rows left are its parts, as
            // deliveryBodyOf has already cut the order down.
            if (!row->ParentOrderDetailId || row->ParentOrderDetailId->isEmpty())
                continue;
            // The expected family is looked up in the store's products by code, so it does not
            // come from the sale being checked.
            const QString family = store.office->data().productByCode(row->ProductCode.value_or(QString()))->value(QLatin1String("ProductFamilyCode")).toString();
            components << QStringLiteral("%1 %2 %3 %4")
                              .arg(row->ProductCode.value_or(QString()), family)
                              .arg(row->VatId.value_or(0))
                              .arg(row->NetRowValueVatIncluded, 0, 'f', 2);
        }
        // One frame and two lenses. The fixed count also keeps two empty lists from passing as
        // equal.
        QCOMPARE(components.size(), 3);
        QCOMPARE(items, components);
        // "Best sales" grows by the frame (101.50) under frames and the two lenses (280.90 each)
        // under lenses.
        QMap<QString, qint64> grown;
        const QMap<QString, qint64> bestAfter = familySalesOfYear(*store.office);
        // A family absent from the first reading counts as 0, so its first sale appears at full
        // value. Families that did not move are left out, and the comparison below therefore also
        // fails if some other family grew.
        for (auto it = bestAfter.cbegin(); it != bestAfter.cend(); ++it) {
            if (it.value() != bestBefore.value(it.key()))
                grown.insert(it.key(), it.value() - bestBefore.value(it.key()));
        }
        QCOMPARE(grown, (QMap<QString, qint64>{{QStringLiteral("Montature"), 10150}, {QStringLiteral("Lenti oftalmiche"), 56180}}));
        // The payments are kept as sent, with the cash still including the 5.00 given back as
        // change.
        QCOMPARE(sale.value(QLatin1String("Payments")), body.value(QLatin1String("OrderSale")).toObject().value(QLatin1String("Payments")));
        // The pair's own row counts as delivered too: with its three components that makes four
        // rows, against three items on the receipt.
        QCOMPARE(sale.value(QLatin1String("DeliveredRows")).toArray().size(), order->OrderDetail.size());
        // The order: every row delivered, closed, its advance used by the delivery's action.
        for (const QJsonValue& value : store.office->data().workOrderDetails()) {
            // This goes through the stored rows of the order and not those of the body. A row left
            // out of the delivery would still be in its former state and fail here. Ids are
            // compared without regard to case.
            if (value.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
                QCOMPARE(value.toObject().value(QLatin1String("SaleState")).toInteger(), 2);
        }
        // Stays empty when the order is not found, and the state then reads as 0 and fails the
        // check.
        QJsonObject kept;
        for (const QJsonValue& value : store.office->data().workOrders()) {
            if (value.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
                kept = value.toObject();
        }
        // The order has its own scale of states: 5 is closed here, while its delivered rows stand
        // at 2.
        QCOMPARE(kept.value(QLatin1String("SaleState")).toInteger(), 5);
        QCOMPARE(kept.value(QLatin1String("AdvancePayedValue")).toDouble(), 0.0);
        const QJsonObject action = store.office->data().workOrderActions().last().toObject();
        QCOMPARE(action.value(QLatin1String("ActionType")).toString(), QStringLiteral("RVS"));
        QCOMPARE(action.value(QLatin1String("ReceiptId")).toString(), receiptId);
        // The advance has moved from the order, now at 0, to the action that used it, at its full
        // former amount.
        QCOMPARE(action.value(QLatin1String("VoucherValue")).toDouble(), advance);

        // Filed again (an answer lost, sent once more): refused, nothing more kept.
        const qsizetype sales = store.office->savedSales().size();
        // The body is as good as the first time, but its rows are delivered by now and its
        // transaction is already filed.
        const auto again = askOffice(*store.office, "POST", deliveryPathOfTill, sent);
        QCOMPARE(QJsonDocument::fromJson(again.body).object().value(QLatin1String("ResultCode")).toInt(), 1);
        QCOMPARE(store.office->savedSales().size(), sales);
    }

    // As for the saves, a missing or mistyped field gives 400, and a delivery that binds but does
    // not fit the store's data gives 200 with ResultCode 1.
    void refusedDeliveries_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("no delivered row named") << "parent" << 400;
        QTest::newRow("the receipt number as text") << "fiscal" << 400;
        QTest::newRow("not an action of the till") << "action" << 200;
        QTest::newRow("a row of another order") << "row" << 200;
        QTest::newRow("payments short of the row") << "short" << 200;
        QTest::newRow("more advance than the order holds") << "advance" << 200;
        QTest::newRow("an unknown payment type") << "type" << 200;
        QTest::newRow("another store") << "store" << 200;
        // One sale records one tree at its value, or the whole order at its total.
        QTest::newRow("one tree paid at the order's total") << "total" << 200;
        QTest::newRow("two trees short of the whole order") << "trees" << 200;
    }
    // Starts from the kind of body that the test above sees accepted and breaks one rule per data
    // row. Stored orders, stored rows and filed sales must then all be as they were.
    void refusedDeliveries()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        SimulatedStore store;
        StateController& state = store.connect();
        const auto order = loadSeededOrder(state, readyOrderWithAdvance(store.office->data()));
        QVERIFY(order);
        QJsonObject body = deliveryBodyOf(order, 12);
        QJsonObject sale = body.value(QLatin1String("OrderSale")).toObject();
        QJsonArray payments = sale.value(QLatin1String("Payments")).toArray();
        QJsonArray rows = body.value(QLatin1String("OrderDetails")).toArray();
        // deliveryBodyOf puts the advance first and the cash second, so index 1 is the cash.
        QJsonObject cash = payments.at(1).toObject();
        // A product of 30.00 beside the pair (two for "trees"), ready to go: the order is worth
        // that much more.
        const auto addProducts = [&](int count) {
            // Writes straight into the store's data after the order was loaded and its body built,
            // so neither of them knows the new products. It has to run before the snapshots below,
            // or its own additions would look like a kept delivery.
            QJsonArray& kept = store.office->data().changedWorkOrderDetails();
            QJsonArray& orders = store.office->data().changedWorkOrders();
            for (int n = 0; n < count; ++n) {
                QJsonObject product{{"OrderDetailId", QStringLiteral("C0000000-0000-4000-8000-00000000000%1").arg(n + 1)},
                                    {"OrderId", order->OrderId}, {"OrderDetailRowNumber", 10 + n}, {"RowType", "OTH"},
                                    {"OrderedQuantity", 1}, {"GrossUnitValueVatIncluded", 30}, {"NetRowValueVatIncluded", 30},
                                    {"SaleState", 9}};
                kept.append(product);
                // The first product stays in the store alone; a second one also goes into the
                // body. With one product the body still holds just the pair, while with two it
                // holds the pair and a product.
                if (n > 0) {
                    // As the till writes a row: its amounts as decimal texts.
                    product["NetRowValueVatIncluded"] = QStringLiteral("30.00");
                    product["GrossUnitValueVatIncluded"] = QStringLiteral("30.00");
                    rows.append(product);
                }
            }
            for (qsizetype i = 0; i < orders.size(); ++i) {
                QJsonObject stored = orders.at(i).toObject();
                if (stored.value(QLatin1String("OrderId")).toString().compare(order->OrderId, Qt::CaseInsensitive) != 0)
                    continue;
                stored["NetValueVatIncluded"] = stored.value(QLatin1String("NetValueVatIncluded")).toDouble() + 30 * count;
                orders.replace(i, stored);
            }
            // The cash grows by 30 for either count. With one product the order is worth 30 more
            // and is paid in full, though the body delivers only the pair. With two it is worth 60
            // more, so the payments cover both trees sent but fall 30 short of the order.
            cash["Amount"] = cash.value(QLatin1String("Amount")).toDouble() + 30;
        };
        if (change == QLatin1String("total")) {
            addProducts(1);
        } else if (change == QLatin1String("trees")) {
            addProducts(2);
        } else if (change == QLatin1String("parent")) {
            sale.remove(QStringLiteral("ParentOrderDetailId"));
        } else if (change == QLatin1String("fiscal")) {
            sale["ReceiptFiscalNumber"] = QStringLiteral("41");
        } else if (change == QLatin1String("action")) {
            sale["ActionType"] = QStringLiteral("XYZ");
        } else if (change == QLatin1String("row")) {
            QJsonObject row = rows.at(1).toObject();
            // The row still names the right order; its own id is what the store does not know.
            row["OrderDetailId"] = QStringLiteral("B0000000-0000-4000-8000-00000000FFFF");
            rows.replace(1, row);
        } else if (change == QLatin1String("short")) {
            cash["Amount"] = cash.value(QLatin1String("Amount")).toDouble() - 10;
        } else if (change == QLatin1String("advance")) {
            QJsonObject used = payments.at(0).toObject();
            // Ten moves from the cash to the advance, and the voucher follows. An advance of
            // 100.00 with 205.00 in cash becomes 110.00 and 195.00: the sum is still 305.00, so
            // the one thing wrong is that the order does not hold that much advance.
            used["Amount"] = used.value(QLatin1String("Amount")).toDouble() + 10;
            payments.replace(0, used);
            sale["VoucherValue"] = QString::number(used.value(QLatin1String("Amount")).toDouble(), 'f', 2);
            cash["Amount"] = cash.value(QLatin1String("Amount")).toDouble() - 10;
        } else if (change == QLatin1String("type")) {
            cash["PaymentTypeId"] = 99;
        } else {
            sale["StoreId"] = 7;
        }
        // The parts are put back from the inside out: the cash into the payments, these into the
        // sale, the sale into the body. Skipping a step would send the body without its change.
        payments.replace(1, cash);
        sale["Payments"] = payments;
        body["OrderSale"] = sale;
        body["OrderDetails"] = rows;
        // Taken after the changes above, so the products added to the store belong to the state
        // that must survive.
        const QByteArray ordersBefore = QJsonDocument(store.office->data().workOrders()).toJson();
        const QByteArray rowsBefore = QJsonDocument(store.office->data().workOrderDetails()).toJson();
        const qsizetype sales = store.office->savedSales().size();
        const auto reply = askOffice(*store.office, "POST", deliveryPathOfTill, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(QLatin1String("ResultCode")).toInt(), 1);
        QCOMPARE(QJsonDocument(store.office->data().workOrders()).toJson(), ordersBefore);
        QCOMPARE(QJsonDocument(store.office->data().workOrderDetails()).toJson(), rowsBefore);
        QCOMPARE(store.office->savedSales().size(), sales);
    }
};

BREVAN_TEST(StoreWorkOrderSaveTests)
#include "StoreWorkOrderSaveTests.moc"
