// The work orders the till saves, kept beside the seeded ones.
#include "sim/StoreData.h"

#include <QJsonArray>

namespace sim {

namespace {
// The decimal texts of a saved record as the seeded records hold them: numbers.
void amountsAsNumbers(QJsonObject& record)
{
    // Built once, on the first call, and only read after that. A key missing here stays text even
    // when it reads as a number, so a barcode or an id keeps its leading zeros.
    static const QSet<QString> amountKeys{
        QStringLiteral("NetValueVatIncluded"), QStringLiteral("GrossValueVatIncluded"), QStringLiteral("DiscountValue"),
        QStringLiteral("AdvanceRequiredValue"), QStringLiteral("AdvancePayedValue"), QStringLiteral("VoucherValue"),
        QStringLiteral("GrossUnitValueVatIncluded"), QStringLiteral("NetRowValueVatIncluded"), QStringLiteral("VatRate"),
        QStringLiteral("VatValue"), QStringLiteral("OrderedQuantity"), QStringLiteral("OriginalPrice")};
    // Only the record's own members are walked. Nested arrays and objects are left as they are,
    // which is why keepWorkOrder calls this again for each row and each discount.
    for (auto it = record.begin(); it != record.end(); ++it) {
        bool read = false;
        const double value = it->toString().toDouble(&read);
        // A member that is already a number gives an empty text above and fails isString, so it is
        // left alone. "12.50" under VatValue becomes 12.5, while "" or "abc" does not read and
        // stays text.
        if (it->isString() && read && amountKeys.contains(it.key()))
            *it = value;
    }
}
}

QJsonObject StoreData::keepWorkOrder(QJsonObject order, const QDateTime& now)
{
    const QString orderId = order.value(QLatin1String("OrderId")).toString().toUpper();
    QJsonArray rows = order.value(QLatin1String("OrderDetails")).toArray();
    // The rows were copied out just before, as this drops them from the order: they live in
    // workOrderDetails_, and the returned order is without them too.
    for (const char* key : {"OrderDetails", "OrderActions", "Contacts", "OrderSale", "Payments"})
        order.remove(QLatin1String(key));
    amountsAsNumbers(order);
    order.insert(QStringLiteral("OrderId"), orderId);
    order.insert(QStringLiteral("ModifyTime"), timeText(now));

    qsizetype existing = -1;
    // One pass finds both the order to replace and the highest number in use. With no orders kept,
    // highest stays 0 and the first new order gets number 1.
    qint64 highest = 0;
    for (qsizetype i = 0; i < workOrders_.size(); ++i) {
        const QJsonObject kept = workOrders_.at(i).toObject();
        highest = std::max(highest, kept.value(QLatin1String("OrderNumber")).toInteger());
        if (kept.value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
            existing = i;
    }
    if (existing >= 0) {
        // The number and barcode stay the back office's.
        const QJsonObject kept = workOrders_.at(existing).toObject();
        order.insert(QStringLiteral("OrderNumber"), kept.value(QLatin1String("OrderNumber")));
        order.insert(QStringLiteral("Barcode"), kept.value(QLatin1String("Barcode")));
        if (!order.contains(QLatin1String("CreateTime")))
            order.insert(QStringLiteral("CreateTime"), kept.value(QLatin1String("CreateTime")));
        workOrders_.replace(existing, order);
    } else {
        order.insert(QStringLiteral("OrderNumber"), highest + 1);
        // With 41 as the highest number, the new order is 42 and ean13 is handed "240000000042":
        // the prefix 24 and the number padded with zeros to ten digits.
        order.insert(QStringLiteral("Barcode"), ean13(QStringLiteral("24%1").arg(highest + 1, 10, 10, QLatin1Char('0'))));
        order.insert(QStringLiteral("CreateTime"), timeText(now));
        workOrders_.append(order);
    }

    // The saved rows replace all earlier rows of this order, so an order saved without rows ends
    // with none. Rows of other orders keep their sequence and come first.
    QJsonArray others;
    for (const QJsonValue& row : std::as_const(workOrderDetails_)) {
        if (row.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) != 0)
            others.append(row);
    }
    for (const QJsonValue& value : std::as_const(rows)) {
        QJsonObject row = value.toObject();
        amountsAsNumbers(row);
        // toArray gives a copy, so the converted discounts are gathered in a new array and put
        // back. A row that came without discounts gets an empty array.
        QJsonArray discounts;
        for (const QJsonValue& discount : row.value(QLatin1String("OrderDetailDiscounts")).toArray()) {
            QJsonObject kept = discount.toObject();
            amountsAsNumbers(kept);
            discounts.append(kept);
        }
        row.insert(QStringLiteral("OrderDetailDiscounts"), discounts);
        others.append(row);
    }
    workOrderDetails_ = others;
    return order;
}

}
