// The simulated back office's save of a work order from the till: the order is checked as the
// service binds it, then kept in place of the one of the same id with its rows, and read back by
// the order reads.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/WorkOrderBodies.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace sim {

namespace bodies {
namespace {
// Builds one entry of the schemas below. A nested schema is held only as a pointer, so whatever is
// passed has to live as long as the field does; plain fields leave it null.
Field savedField(const char* key, Kind kind, bool required = false, const Schema* nested = nullptr)
{
    return {QLatin1String(key), kind, required, nested};
}
}

// Describes the body of a saved order as schemas nested through pointers: the order holds its rows
// and its sale, and a row holds its discounts. They are static locals, built on the first call, so
// the pointers and the returned reference stay valid afterwards. Each inner schema is declared
// before the one that points to it, and a new nested record has to keep that order.
const Schema& savedWorkOrder()
{
    static const Schema discount{QStringLiteral("OrderDetailDiscounts"),
                                 {savedField("OrderDiscountId", Kind::Identifier, true),
                                  savedField("OrderDetailId", Kind::Identifier, true),
                                  savedField("DiscountType", Kind::Text, true), savedField("DiscountValue", Kind::DecimalText),
                                  savedField("PromotionId", Kind::WholeNumber), savedField("DiscountCauseId", Kind::WholeNumber)}};
    // The discounts are not marked required, while each discount that is sent has its own required
    // fields. ParentOrderDetailId is optional as well, because a row without one is a top-level
    // row, which savedOrderFault relies on for its total.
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

// What the service refuses of an order that binds: a row sent twice, rows of another order, a
// component whose pair is not among the rows, a discount of a row that is not, a negative
// quantity or value, a VAT rate other than its VAT's, a header whose value is not its top-level
// rows' to the cent, a customer the store does not have, a till of another store or a register
// it does not have.
QString BackOffice::savedOrderFault(const QJsonObject& order) const
{
    // The checks run in a fixed order and the first that fails gives the message, so an order with
    // several faults reports just one. Nothing is changed here, and an empty string means the
    // order can be kept.
    const qint64 storeId = data_.storeId();
    const QString orderId = order.value(QLatin1String("OrderId")).toString();
    const QJsonArray rows = order.value(QLatin1String("OrderDetails")).toArray();
    // The store's VATs hold percentages and the rows hold fractions, hence the division by 100: a
    // VAT with Rate 22 is kept as 0.22, and a row has to send 0.22 to match it.
    QHash<qint64, double> rates; // by VAT id, as fractions
    for (const QJsonValue& value : data_.vats())
        rates.insert(value.toObject().value(QLatin1String("VatId")).toInteger(), value.toObject().value(QLatin1String("Rate")).toDouble() / 100);
    // All the row ids are gathered before any row is checked against them, so a component may come
    // before its parent in the array.
    QSet<QString> ids;
    for (const QJsonValue& value : rows) {
        // Ids are compared in upper case, here and in the lookups below, so the same id in another
        // case counts as the same row.
        const QString id = value.toObject().value(QLatin1String("OrderDetailId")).toString().toUpper();
        if (ids.contains(id))
            return QStringLiteral("The row %1 is sent twice").arg(id);
        ids.insert(id);
    }
    // The total is kept in whole cents so that it can be compared exactly, without the drift of
    // summed doubles.
    qint64 topLevelCents = 0;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (!replies::sameId(row.value(QLatin1String("OrderId")), orderId))
            return QStringLiteral("A row belongs to another order");
        // An absent or null parent reads as an empty string, and that is what marks a row as
        // top-level.
        const QString parent = row.value(QLatin1String("ParentOrderDetailId")).toString();
        if (!parent.isEmpty() && !ids.contains(parent.toUpper()))
            return QStringLiteral("A component's glasses are not in the order");
        for (const QJsonValue& discount : row.value(QLatin1String("OrderDetailDiscounts")).toArray()) {
            if (!ids.contains(discount.toObject().value(QLatin1String("OrderDetailId")).toString().toUpper()))
                return QStringLiteral("A discount belongs to a row that is not in the order");
        }
        // A quantity or value that gives no number counts as 0 here and passes; this check turns
        // away only what is below zero.
        if (numberOf(row.value(QLatin1String("OrderedQuantity"))).value_or(0) < 0
            || numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0) < 0)
            return QStringLiteral("The row %1 has a negative quantity or value")
                .arg(row.value(QLatin1String("OrderDetailRowNumber")).toInteger());
        const QJsonValue vatId = row.value(QLatin1String("VatId"));
        const std::optional<double> rate = numberOf(row.value(QLatin1String("VatRate")));
        const bool hasVat = !vatId.isUndefined() && !vatId.isNull();
        // A VAT id has to be one of the store's, with or without a rate beside it. A rate needs a
        // VAT id and may differ from that VAT's by at most 0.000001, which absorbs floating-point
        // error: for a VAT of 22, 0.22 passes and 0.21 is refused. A row with neither passes.
        if ((hasVat && !rates.contains(vatId.toInteger())) || (rate && (!hasVat || std::fabs(*rate - rates.value(vatId.toInteger())) > 1e-6)))
            return QStringLiteral("The VAT rate of row %1 is not its VAT's")
                .arg(row.value(QLatin1String("OrderDetailRowNumber")).toInteger());
        // A component's value is left out of the total. With a top-level row of 100.00 and its
        // component of 30.00, the sum is 10000 cents, and the order has to state 100.00, not
        // 130.00.
        if (parent.isEmpty())
            topLevelCents += centsOf(row.value(QLatin1String("NetRowValueVatIncluded")));
    }
    // An order without rows sums to 0 and so passes only with a value of zero cents.
    if (centsOf(order.value(QLatin1String("NetValueVatIncluded"))) != topLevelCents)
        return QStringLiteral("The order's value is not its rows'");
    if (!data_.customerById(order.value(QLatin1String("CreateContactId")).toString()))
        return QStringLiteral("The order's customer is not one of the store's");
    const QJsonObject sale = order.value(QLatin1String("OrderSale")).toObject();
    // The store is named twice, in the header and in the sale, and both have to be this store.
    if (order.value(QLatin1String("CreateStoreId")).toInteger() != storeId
        || sale.value(QLatin1String("StoreId")).toInteger() != storeId)
        return QStringLiteral("The order belongs to another store");
    if (!isCashRegister(sale.value(QLatin1String("CashRegister")).toInteger()))
        return QStringLiteral("The register %1 is not one of the store's").arg(sale.value(QLatin1String("CashRegister")).toInteger());
    return {};
}

FakeHttpServer::Reply BackOffice::saveWorkOrder(const Call& call)
{
    // The check comes before anything is kept, so a refused order leaves the stored orders and
    // actions as they were. The till learns of the refusal from ResultCode 1 and the message in
    // the body.
    if (const QString fault = savedOrderFault(call.body); !fault.isEmpty())
        return replies::json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), fault}});
    data_.keepWorkOrder(call.body, QDateTime::currentDateTime());
    // The actions the order carries that the back office does not have yet.
    QJsonArray& actions = data_.changedWorkOrderActions();
    // An order without OrderActions gives an empty array, and the loop does nothing.
    for (const QJsonValue& value : call.body.value(QLatin1String("OrderActions")).toArray()) {
        const QJsonValue actionId = value.toObject().value(QLatin1String("OrderActionId"));
        // The search covers the stored actions, including those appended earlier in this loop, so
        // an action sent twice in one order is added once. One that is already stored keeps its
        // content, even if the order carries it with other values.
        const bool known = std::any_of(actions.begin(), actions.end(), [&actionId](const QJsonValue& action) {
            return replies::sameId(action.toObject().value(QLatin1String("OrderActionId")), actionId.toString());
        });
        if (!known)
            actions.append(value);
    }
    return replies::json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

}
