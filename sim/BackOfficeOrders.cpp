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

namespace {
// $skip and $top of a list (everything from $skip without a $top).
QJsonArray page(const QList<QJsonObject>& found, const QHash<QString, QString>& query)
{
    const qsizetype skip = std::max(0LL, query.value(QStringLiteral("$skip")).trimmed().toLongLong());
    const QString topText = query.value(QStringLiteral("$top")).trimmed();
    const qsizetype top = topText.isEmpty() ? found.size() : std::max(0LL, topText.toLongLong());
    QJsonArray values;
    for (qsizetype i = skip; i < found.size() && values.size() < top; ++i)
        values.append(found.at(i));
    return values;
}

bool newerFirst(const QJsonObject& a, const QJsonObject& b)
{
    return a.value(QLatin1String("CreateTime")).toString() > b.value(QLatin1String("CreateTime")).toString();
}
}

FakeHttpServer::Reply BackOffice::workOrders(const Call& call)
{
    // One order by id, or the store's orders, of one customer, whose customer's name or whose
    // barcode holds a text; newest first, as the app asks.
    const auto orderId = call.filter.identifier(QStringLiteral("OrderId"));
    const auto storeId = call.filter.wholeNumber(QStringLiteral("CreateStoreId"));
    const auto contactId = call.filter.identifier(QStringLiteral("CreateContactId"));
    const auto text = call.filter.searchedText();
    const QString expand = call.query.value(QStringLiteral("$expand"));
    QList<QJsonObject> found;
    for (const QJsonValue& value : data_.workOrders()) {
        QJsonObject order = value.toObject();
        if ((orderId && !sameId(order.value(QLatin1String("OrderId")), *orderId))
            || (storeId && order.value(QLatin1String("CreateStoreId")).toInteger() != *storeId)
            || (contactId && !sameId(order.value(QLatin1String("CreateContactId")), *contactId)))
            continue;
        const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString());
        if (text) {
            const QString first = customer ? customer->value(QLatin1String("FirstName")).toString() : QString();
            const QString last = customer ? customer->value(QLatin1String("LastName")).toString() : QString();
            if (!(first + QLatin1Char(' ') + last).contains(*text, Qt::CaseInsensitive)
                && !(last + QLatin1Char(' ') + first).contains(*text, Qt::CaseInsensitive)
                && !order.value(QLatin1String("Barcode")).toString().contains(*text))
                continue;
        }
        if (customer && expand.contains(QLatin1String("Contacts"))) {
            QJsonObject contact = *customer;
            if (expand.contains(QLatin1String("FidelityCardTypes"))) {
                QJsonObject card = contact.value(QLatin1String("FidelityCards")).toObject();
                card.insert(QStringLiteral("FidelityCardTypes"), data_.fidelityCardType());
                contact.insert(QStringLiteral("FidelityCards"), card);
            }
            order.insert(QStringLiteral("Contacts"), contact);
        }
        found.append(order);
    }
    std::stable_sort(found.begin(), found.end(), newerFirst);
    return list(QStringLiteral("Orders"), page(found, call.query));
}

FakeHttpServer::Reply BackOffice::workOrderDetails(const Call& call)
{
    const auto orderId = call.filter.identifier(QStringLiteral("OrderId"));
    const QString expand = call.query.value(QStringLiteral("$expand"));
    QList<QJsonObject> found;
    for (const QJsonValue& value : data_.workOrderDetails()) {
        QJsonObject row = value.toObject();
        if (orderId && !sameId(row.value(QLatin1String("OrderId")), *orderId))
            continue;
        // The glasses' data, discounts and custom values only when asked for.
        for (const char* key : {"OrderDetailGlasses", "OrderDetailDiscounts", "OrderDetailCustomizations"}) {
            if (!expand.contains(QLatin1String(key)))
                row.remove(QLatin1String(key));
        }
        found.append(row);
    }
    return list(QStringLiteral("OrderDetails"), page(found, call.query));
}

FakeHttpServer::Reply BackOffice::workOrderActions(const Call& call)
{
    // An order's actions, or the actions of a receipt; each with its receipt and that
    // receipt's payments when asked for.
    const auto orderId = call.filter.identifier(QStringLiteral("OrderId"));
    const auto receiptId = call.filter.identifier(QStringLiteral("ReceiptId"));
    const auto type = call.filter.text(QStringLiteral("ActionType"));
    const bool withReceipts = call.query.value(QStringLiteral("$expand")).contains(QLatin1String("Receipts"));
    QList<QJsonObject> found;
    for (const QJsonValue& value : data_.workOrderActions()) {
        QJsonObject action = value.toObject();
        if ((orderId && !sameId(action.value(QLatin1String("OrderId")), *orderId))
            || (receiptId && !sameId(action.value(QLatin1String("ReceiptId")), *receiptId))
            || (type && action.value(QLatin1String("ActionType")).toString() != *type))
            continue;
        const QString actionReceipt = action.value(QLatin1String("ReceiptId")).toString();
        if (withReceipts && !actionReceipt.isEmpty()) {
            for (const QJsonValue& receipt : data_.pastReceipts()) {
                if (sameId(receipt.toObject().value(QLatin1String("ReceiptId")), actionReceipt))
                    action.insert(QStringLiteral("Receipts"), receipt);
            }
        }
        found.append(action);
    }
    return list(QStringLiteral("OrderActions"), page(found, call.query));
}

FakeHttpServer::Reply BackOffice::documents(const Call& call)
{
    // A customer's documents, newest first; their data only when selected (one document's).
    const auto contactId = call.filter.identifier(QStringLiteral("ContactId"));
    const auto documentId = call.filter.identifier(QStringLiteral("DocumentId"));
    const bool withData = call.query.value(QStringLiteral("$select")).contains(QLatin1String("BinaryData"));
    QList<QJsonObject> found;
    for (const QJsonValue& value : storedDocuments()) {
        QJsonObject document = value.toObject();
        if ((contactId && !sameId(document.value(QLatin1String("ContactId")), *contactId))
            || (documentId && !sameId(document.value(QLatin1String("DocumentId")), *documentId)))
            continue;
        if (withData) {
            const auto bytes = documentBytes(document.value(QLatin1String("DocumentId")).toString());
            document.insert(QStringLiteral("BinaryData"), QString::fromLatin1(bytes.value_or(QByteArray()).toBase64()));
        }
        found.append(document);
    }
    std::stable_sort(found.begin(), found.end(), newerFirst);
    return list(QStringLiteral("WSDocumentsView"), page(found, call.query));
}

FakeHttpServer::Reply BackOffice::attachmentTypes(const Call&)
{
    return list(QStringLiteral("AttachmentTypes"), data_.attachmentTypes());
}

}
