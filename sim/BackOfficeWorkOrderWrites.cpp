// What the app writes of a work order: the confirmation, an advance's transaction (listed among
// the day's receipts for the money it took), the order saved with its actions, an action added,
// the kit assembled, and the customer told by SMS or e-mail.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"

#include <QUuid>

namespace sim {
using namespace replies;

namespace {

// The order's place in the store's orders; -1 for none.
qsizetype writtenOrder(const QJsonArray& orders, const QString& orderId)
{
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (sameId(orders.at(i).toObject().value(QLatin1String("OrderId")), orderId))
            return i;
    }
    return -1;
}

QJsonObject workOrderRefusal(const QString& message)
{
    return {{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), message}};
}

}

FakeHttpServer::Reply BackOffice::confirmWorkOrder(const Call& call)
{
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, call.parameterText(QStringLiteral("OrderId")));
    if (index < 0)
        return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), false}});
    QJsonObject order = orders.at(index).toObject();
    // A confirmed order is being prepared.
    if (order.value(QLatin1String("SaleState")).toInteger() <= 1)
        order.insert(QStringLiteral("SaleState"), 2);
    order.insert(QStringLiteral("ModifyTime"), StoreData::timeText(QDateTime::currentDateTime()));
    orders.replace(index, order);
    return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), true}});
}

FakeHttpServer::Reply BackOffice::saveWorkOrderTransaction(const Call& call)
{
    const QString orderId = call.body.value(QLatin1String("OrderId")).toString();
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, orderId);
    if (index < 0)
        return json(workOrderRefusal(QStringLiteral("Ordine non trovato")));
    const QJsonObject orderSale = call.body.value(QLatin1String("OrderSale")).toObject();
    const double taken = numberOf(orderSale.value(QLatin1String("VoucherValue"))).value_or(0);
    if (!(taken > 0))
        return json(workOrderRefusal(QStringLiteral("Importo non valido")));
    // Kept as a sale of one row worth the money taken: its receipt lists that amount.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject sale{
        {QStringLiteral("TransactionId"), id},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionType"), orderSale.value(QLatin1String("ActionType"))},
        {QStringLiteral("StoreId"), orderSale.value(QLatin1String("StoreId"))},
        {QStringLiteral("CashRegister"), orderSale.value(QLatin1String("CashRegister"))},
        {QStringLiteral("TransactionNumber"), orderSale.value(QLatin1String("TransactionNumber"))},
        {QStringLiteral("TransactionSign"), orderSale.value(QLatin1String("TransactionSign"))},
        {QStringLiteral("RestValue"), orderSale.value(QLatin1String("RestValue"))},
        {QStringLiteral("Payments"), orderSale.value(QLatin1String("Payments"))},
        {QStringLiteral("Items"), QJsonArray{QJsonObject{{QStringLiteral("RowNumber"), 1},
                                                         {QStringLiteral("ProductName"), QStringLiteral("Acconto ordine")},
                                                         {QStringLiteral("Quantity"), QStringLiteral("1")},
                                                         {QStringLiteral("NetRowValueVatIncluded"), taken}}}},
        {QStringLiteral("SavedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
    };
    sales_.append(sale);
    writeSale(sale);
    // The order holds the advance, and the action that took it.
    QJsonObject order = orders.at(index).toObject();
    const qint64 actionIndex = order.value(QLatin1String("LastActionIndex")).toInteger() + 1;
    order.insert(QStringLiteral("AdvancePayedValue"), numberOf(order.value(QLatin1String("AdvancePayedValue"))).value_or(0) + taken);
    order.insert(QStringLiteral("LastActionIndex"), actionIndex);
    order.insert(QStringLiteral("ModifyTime"), StoreData::timeText(QDateTime::currentDateTime()));
    orders.replace(index, order);
    data_.changedWorkOrderActions().append(QJsonObject{
        {QStringLiteral("OrderActionId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionIndex"), actionIndex},
        {QStringLiteral("ActionIndexRowNumber"), 1},
        {QStringLiteral("ActionType"), orderSale.value(QLatin1String("ActionType"))},
        {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime::currentDateTime())},
        {QStringLiteral("ActionState"), 1},
        {QStringLiteral("VoucherValue"), taken},
        {QStringLiteral("Amount"), taken},
        {QStringLiteral("ReceiptId"), id}});
    Q_EMIT saleSaved(sale);
    return json({{QStringLiteral("TransactionId"), id},
                 {QStringLiteral("TransactionNumber"), orderSale.value(QLatin1String("TransactionNumber"))},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                 {QStringLiteral("EffectVouchers"), QJsonArray{}}});
}

FakeHttpServer::Reply BackOffice::createWorkOrderAction(const Call& call)
{
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return FakeHttpServer::Reply::withStatus(404, "no such order", "text/plain");
    data_.changedWorkOrderActions().append(call.body);
    return json(call.body, 201);
}

FakeHttpServer::Reply BackOffice::workOrderSmsText(const Call& call)
{
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Ordine non trovato")}});
    const QJsonObject order = data_.changedWorkOrders().at(index).toObject();
    const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString());
    const QString name = customer ? customer->value(QLatin1String("FirstName")).toString() : QString();
    return json({{QStringLiteral("Message"), QStringLiteral("Gentile %1, i suoi occhiali (ordine %2) saranno pronti il @DeliveryDate.")
                                                 .arg(name, QString::number(order.value(QLatin1String("OrderNumber")).toInteger()))},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

FakeHttpServer::Reply BackOffice::sendWorkOrderSms(const Call& call)
{
    const QString orderId = call.body.value(QLatin1String("OrderId")).toString();
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), orderId);
    const QString message = call.body.value(QLatin1String("Message")).toString();
    if (index < 0 || message.trimmed().isEmpty())
        return json(workOrderRefusal(QStringLiteral("Messaggio non inviato")));
    workOrderMessages_.append(QJsonObject{{QStringLiteral("OrderId"), orderId}, {QStringLiteral("Message"), message}});
    data_.changedWorkOrderActions().append(QJsonObject{
        {QStringLiteral("OrderActionId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionType"), QStringLiteral("SMS")},
        {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime::currentDateTime())},
        {QStringLiteral("ActionState"), 1},
        {QStringLiteral("Description"), message}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

FakeHttpServer::Reply BackOffice::sendWorkOrderEmail(const Call& call)
{
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return json(workOrderRefusal(QStringLiteral("Ordine non trovato")));
    const QJsonObject order = data_.changedWorkOrders().at(index).toObject();
    const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString());
    const QString address = customer ? customer->value(QLatin1String("Email")).toString() : QString();
    if (!address.contains(QLatin1Char('@')))
        return json(workOrderRefusal(QStringLiteral("Indirizzo non valido")));
    emails_.append(QJsonObject{{QStringLiteral("Email"), address},
                               {QStringLiteral("ReportType"), QStringLiteral("WorkOrderReady")},
                               {QStringLiteral("Attachments"), QJsonArray{}}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

FakeHttpServer::Reply BackOffice::assembleWorkOrderKit(const Call& call)
{
    const QString rowId = call.parameterText(QStringLiteral("ParentOrderDetailId"));
    for (const QJsonValue& row : data_.workOrderDetails()) {
        if (sameId(row.toObject().value(QLatin1String("OrderDetailId")), rowId))
            return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), true}});
    }
    return FakeHttpServer::Reply::withStatus(404, "no such row", "text/plain");
}

}
