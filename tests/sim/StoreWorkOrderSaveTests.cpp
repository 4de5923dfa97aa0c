// The simulated store's save of a work order from the till: an order changed on the device is
// kept with its rows and read back with a new modification time; a body that does not bind, or
// whose rows do not fit the order, is refused and nothing is kept.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/WorkOrder.h"

#include <QtTest>

using namespace sim_testing;

namespace {
const QByteArray savePathOfTill = "/Ostrela/v4/PromoEngine/api/WorkOrder/SaveWorkOrder";

std::shared_ptr<WorkOrder> loadSeededOrder(StateController& state, const QString& orderId)
{
    state._workOrder = std::make_shared<WorkOrder>();
    state._workOrder->OrderId = orderId;
    auto loaded = outcome<bool>();
    state.loadWorkOrder(loaded->completion());
    if (!loaded->wait() || !loaded->value)
        return nullptr;
    auto rows = outcome<bool>();
    state.loadWorkOrderDetails(state._workOrder, rows->completion());
    if (!rows->wait() || !rows->value)
        return nullptr;
    return state._workOrder;
}

QString notConfirmedOrderId(const sim::StoreData& data)
{
    for (const QJsonValue& value : data.workOrders()) {
        if (value.toObject().value(QLatin1String("SaleState")).toInteger() == 1)
            return value.toObject().value(QLatin1String("OrderId")).toString();
    }
    return {};
}
}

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
        const qsizetype rowsBefore = order->OrderDetail.size();
        const auto loadedTime = order->ModifyTime;

        WSBarcodeInfo spray;
        spray.Code = QStringLiteral("SOLU0001");
        spray.Name = QStringLiteral("Lens spray");
        spray.StyleId = 901;
        spray.SalePrice = 12.5;
        spray.VatRate = 0.22;
        order->addProduct(spray);
        order->NetValueVatIncluded += 12.5;
        order->GrossValueVatIncluded += 12.5;
        order->Notes = QStringLiteral("Call before 18:00");
        order->workOrderSale->StoreId = 1;
        order->workOrderSale->CashRegister = 1;
        const double net = order->NetValueVatIncluded;

        auto saved = outcome<bool>();
        state.saveWorkOrder(order, saved->completion());
        QVERIFY(saved->wait());
        QVERIFY(saved->value);

        const auto again = loadSeededOrder(state, orderId);
        QVERIFY(again);
        QCOMPARE(again->NetValueVatIncluded, net);
        QCOMPARE(again->Notes, std::optional<QString>(QStringLiteral("Call before 18:00")));
        QVERIFY(again->ModifyTime && loadedTime && *again->ModifyTime != *loadedTime);
        QCOMPARE(again->OrderDetail.size(), rowsBefore + 1);
        const auto& added = again->OrderDetail.last();
        QCOMPARE(added->ProductCode, std::optional<QString>(QStringLiteral("SOLU0001")));
        QCOMPARE(added->GrossUnitValueVatIncluded, 12.5);
        QCOMPARE(added->OrderDetailRowNumber, rowsBefore + 1);
    }

    void refusedBodies_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("a quantity as a number") << "quantity" << 400;
        QTest::newRow("no till") << "sale" << 400;
        QTest::newRow("a row of another order") << "row" << 200;
        QTest::newRow("a component without its glasses") << "parent" << 200;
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
        QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*order)).object();
        QJsonArray rows = body.value(QLatin1String("OrderDetails")).toArray();
        QJsonObject first = rows.first().toObject();
        QJsonObject second = rows.at(1).toObject();
        if (change == QLatin1String("quantity"))
            first["OrderedQuantity"] = 1;
        else if (change == QLatin1String("sale"))
            body.remove(QStringLiteral("OrderSale"));
        else if (change == QLatin1String("row"))
            first["OrderId"] = QStringLiteral("0A000000-0000-4000-8000-00000000FFFF");
        else if (change == QLatin1String("parent"))
            second["ParentOrderDetailId"] = QStringLiteral("B0000000-0000-4000-8000-00000000FFFF");
        else
            body["CreateStoreId"] = 7;
        rows.replace(0, first);
        rows.replace(1, second);
        body["OrderDetails"] = rows;
        const QByteArray before = QJsonDocument(store.office->data().workOrders()).toJson();
        const auto reply = askOffice(*store.office, "POST", savePathOfTill, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(QLatin1String("ResultCode")).toInt(), 1);
        QCOMPARE(QJsonDocument(store.office->data().workOrders()).toJson(), before);
    }
};

BREVAN_TEST(StoreWorkOrderSaveTests)
#include "StoreWorkOrderSaveTests.moc"
