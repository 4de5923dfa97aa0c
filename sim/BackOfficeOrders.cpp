// The simulated back office's answers to the work-order reads (the store's orders, one
// order, its rows and its actions) and to the customer-document reads (a customer's documents,
// one document's data, the kinds of document).
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/StoreDevices.h"

#include <QBuffer>
#include <algorithm>

namespace sim {
using namespace replies;

FakeHttpServer::Reply BackOffice::workOrders(const Call& call)
{
    // The orders, each with its customer (and her card with its type), its rows and actions.
    return yield(call, data_.workOrders(), [this](QJsonObject order) {
        const QString orderId = order.value(QLatin1String("OrderId")).toString();
        if (const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString()))
            order.insert(QStringLiteral("Contacts"), customerAsRead(*customer));
        order.insert(QStringLiteral("OrderDetails"), keptWorkOrderRows(orderId));
        QJsonArray actions;
        for (const QJsonValue& action : data_.workOrderActions()) {
            if (sameId(action.toObject().value(QLatin1String("OrderId")), orderId))
                actions.append(action);
        }
        order.insert(QStringLiteral("OrderActions"), actions);
        return order;
    });
}

FakeHttpServer::Reply BackOffice::workOrderDetails(const Call& call)
{
    return yield(call, data_.workOrderDetails());
}

FakeHttpServer::Reply BackOffice::workOrderActions(const Call& call)
{
    // Each action with the receipt it names, and that receipt's payments; the receipts read
    // once for the request, when a row first names one.
    std::optional<QJsonArray> receipts;
    return yield(call, data_.workOrderActions(), [this, receipts](QJsonObject action) mutable {
        const QString receiptId = action.value(QLatin1String("ReceiptId")).toString();
        if (!receiptId.isEmpty()) {
            if (!receipts)
                receipts = allReceipts();
            for (const QJsonValue& receipt : std::as_const(*receipts)) {
                if (sameId(receipt.toObject().value(QLatin1String("ReceiptId")), receiptId))
                    action.insert(QStringLiteral("Receipts"), receipt);
            }
        }
        return action;
    });
}

FakeHttpServer::Reply BackOffice::documents(const Call& call)
{
    // The customers' documents; their data drawn for the rows of the answer, when selected.
    if (!call.query.value(QStringLiteral("$select")).contains(QLatin1String("BinaryData")))
        return yield(call, storedDocuments());
    return yield(call, storedDocuments(), [this](QJsonObject document) {
        const auto bytes = documentBytes(document.value(QLatin1String("DocumentId")).toString());
        document.insert(QStringLiteral("BinaryData"), QString::fromLatin1(bytes.value_or(QByteArray()).toBase64()));
        return document;
    });
}

FakeHttpServer::Reply BackOffice::attachmentTypes(const Call& call)
{
    return yield(call, data_.attachmentTypes());
}

}
