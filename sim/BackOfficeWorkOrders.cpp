// The simulated back office's save of a work order from the till: the order is checked as the
// service binds it, then kept in place of the one of the same id with its rows, and read back by
// the order reads.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/WorkOrderBodies.h"

#include <QSet>

#include <algorithm>

namespace sim {

namespace bodies {
namespace {
Field savedField(const char* key, Kind kind, bool required = false, const Schema* nested = nullptr)
{
    return {QLatin1String(key), kind, required, nested};
}
}

const Schema& savedWorkOrder()
{
    static const Schema discount{QStringLiteral("OrderDetailDiscounts"),
                                 {savedField("OrderDiscountId", Kind::Identifier, true),
                                  savedField("OrderDetailId", Kind::Identifier, true),
                                  savedField("DiscountType", Kind::Text, true), savedField("DiscountValue", Kind::DecimalText),
                                  savedField("PromotionId", Kind::WholeNumber), savedField("DiscountCauseId", Kind::WholeNumber)}};
    static const Schema row{QStringLiteral("OrderDetails"),
                            {savedField("OrderDetailId", Kind::Identifier, true), savedField("OrderId", Kind::Identifier, true),
                             savedField("ParentOrderDetailId", Kind::Identifier),
                             savedField("OrderDetailRowNumber", Kind::WholeNumber, true), savedField("RowType", Kind::Text),
                             savedField("ProductCode", Kind::Text), savedField("StyleId", Kind::WholeNumber),
                             savedField("OrderedQuantity", Kind::DecimalText, true),
                             savedField("GrossUnitValueVatIncluded", Kind::DecimalText, true),
                             savedField("DiscountValue", Kind::DecimalText),
                             savedField("NetRowValueVatIncluded", Kind::DecimalText, true),
                             savedField("VatRate", Kind::DecimalText), savedField("VatValue", Kind::DecimalText),
                             savedField("SaleState", Kind::WholeNumber, true),
                             savedField("OrderDetailDiscounts", Kind::Records, false, &discount)}};
    static const Schema sale{QStringLiteral("OrderSale"),
                             {savedField("StoreId", Kind::WholeNumber, true), savedField("CashRegister", Kind::WholeNumber, true)}};
    static const Schema schema{QStringLiteral("Orders"),
                               {savedField("OrderId", Kind::Identifier, true), savedField("OrderNumber", Kind::WholeNumber, true),
                                savedField("CreateContactId", Kind::Identifier, true),
                                savedField("CreateStoreId", Kind::WholeNumber, true),
                                savedField("SaleState", Kind::WholeNumber, true),
                                savedField("NetValueVatIncluded", Kind::DecimalText, true),
                                savedField("GrossValueVatIncluded", Kind::DecimalText, true),
                                savedField("DiscountValue", Kind::DecimalText), savedField("VoucherCode", Kind::Text),
                                savedField("VoucherValue", Kind::DecimalText), savedField("Notes", Kind::Text),
                                savedField("CreateTime", Kind::DateTime), savedField("CertifyTime", Kind::DateTime),
                                savedField("ModifyTime", Kind::DateTime), savedField("TransferTime", Kind::DateTime),
                                savedField("ReceivedTime", Kind::DateTime),
                                savedField("OrderDetails", Kind::Records, true, &row),
                                savedField("OrderSale", Kind::Record, true, &sale)}};
    return schema;
}
}

namespace {
// What the service refuses of an order that binds: rows of another order, a component whose
// pair is not among the rows, a discount of a row that is not, a till of another store.
QString savedOrderFault(const QJsonObject& order, qint64 storeId)
{
    const QString orderId = order.value(QLatin1String("OrderId")).toString();
    const QJsonArray rows = order.value(QLatin1String("OrderDetails")).toArray();
    QSet<QString> ids;
    for (const QJsonValue& value : rows)
        ids.insert(value.toObject().value(QLatin1String("OrderDetailId")).toString().toUpper());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (!replies::sameId(row.value(QLatin1String("OrderId")), orderId))
            return QStringLiteral("A row belongs to another order");
        const QString parent = row.value(QLatin1String("ParentOrderDetailId")).toString();
        if (!parent.isEmpty() && !ids.contains(parent.toUpper()))
            return QStringLiteral("A component's glasses are not in the order");
        for (const QJsonValue& discount : row.value(QLatin1String("OrderDetailDiscounts")).toArray()) {
            if (!ids.contains(discount.toObject().value(QLatin1String("OrderDetailId")).toString().toUpper()))
                return QStringLiteral("A discount belongs to a row that is not in the order");
        }
    }
    if (order.value(QLatin1String("CreateStoreId")).toInteger() != storeId
        || order.value(QLatin1String("OrderSale")).toObject().value(QLatin1String("StoreId")).toInteger() != storeId)
        return QStringLiteral("The order belongs to another store");
    return {};
}
}

FakeHttpServer::Reply BackOffice::saveWorkOrder(const Call& call)
{
    if (const QString fault = savedOrderFault(call.body, data_.storeId()); !fault.isEmpty())
        return replies::json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), fault}});
    data_.keepWorkOrder(call.body, QDateTime::currentDateTime());
    // The actions the order carries that the back office does not have yet.
    QJsonArray& actions = data_.changedWorkOrderActions();
    for (const QJsonValue& value : call.body.value(QLatin1String("OrderActions")).toArray()) {
        const QJsonValue actionId = value.toObject().value(QLatin1String("OrderActionId"));
        const bool known = std::any_of(actions.begin(), actions.end(), [&actionId](const QJsonValue& action) {
            return replies::sameId(action.toObject().value(QLatin1String("OrderActionId")), actionId.toString());
        });
        if (!known)
            actions.append(value);
    }
    return replies::json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

}
