// What the store keeps of what changed in it: taken as the data folder's journal writes it, and
// put back on the store made afresh at the next start.
#include "sim/StoreData.h"

#include <algorithm>

namespace sim {
namespace {

// The records of `list` whose keys were changed, in the order the list holds them (a customer
// or product added comes after those before it, as it was added).
QJsonArray changedRecords(const QJsonArray& list, const QHash<QString, qsizetype>& index, const QSet<QString>& changed)
{
    QList<qsizetype> places;
    for (const QString& key : changed) {
        if (const auto found = index.constFind(key); found != index.constEnd())
            places.append(*found);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QJsonArray records;
    for (const qsizetype place : std::as_const(places))
        records.append(list.at(place));
    return records;
}

}

QJsonObject StoreData::wholeValues() const
{
    return {{QStringLiteral("workOrders"), workOrders_},
            {QStringLiteral("workOrderDetails"), workOrderDetails_},
            {QStringLiteral("workOrderActions"), workOrderActions_},
            {QStringLiteral("satispay"), satispay_},
            {QStringLiteral("setup"), setup()},
            {QStringLiteral("createdVouchers"), createdVouchers_}};
}

void StoreData::trackChanges()
{
    tracking_ = true;
    changedCustomers_.clear();
    changedVouchers_.clear();
    changedProducts_.clear();
    takenWholes_ = wholeValues();
}

QJsonObject StoreData::takeChanges()
{
    QJsonObject changes;
    if (!tracking_)
        return changes;
    if (!changedCustomers_.isEmpty())
        changes.insert(QStringLiteral("customers"), changedRecords(customers_, customersById_, changedCustomers_));
    if (!changedProducts_.isEmpty())
        changes.insert(QStringLiteral("products"), changedRecords(products_, productsById_, changedProducts_));
    if (!changedVouchers_.isEmpty()) {
        QStringList codes(changedVouchers_.cbegin(), changedVouchers_.cend());
        codes.sort();
        QJsonArray vouchers;
        for (const QString& code : std::as_const(codes)) {
            if (const auto found = vouchers_.constFind(code); found != vouchers_.constEnd())
                vouchers.append(*found);
        }
        changes.insert(QStringLiteral("vouchers"), vouchers);
    }
    changedCustomers_.clear();
    changedVouchers_.clear();
    changedProducts_.clear();
    // Compared one by one: a list not changed since it was taken shares its data with the copy
    // taken, and compares at once.
    const QJsonObject wholes = wholeValues();
    for (auto it = wholes.begin(); it != wholes.end(); ++it) {
        if (takenWholes_.value(it.key()) != it.value())
            changes.insert(it.key(), it.value());
    }
    takenWholes_ = wholes;
    return changes;
}

void StoreData::applyChanges(const QJsonObject& changes)
{
    for (const QJsonValue& customer : changes.value(QLatin1String("customers")).toArray())
        putCustomer(customer.toObject());
    for (const QJsonValue& value : changes.value(QLatin1String("vouchers")).toArray()) {
        const QJsonObject voucher = value.toObject();
        const QString code = voucher.value(QLatin1String("VoucherCode")).toString();
        if (!code.isEmpty())
            vouchers_.insert(code, voucher);
    }
    for (const QJsonValue& value : changes.value(QLatin1String("products")).toArray()) {
        // Put as the editors put it: the product with every key it had when kept, its styles
        // priced and indexed again; a new one keeps the time it was made then.
        const QJsonObject kept = value.toObject();
        const bool added = !productById(kept.value(QLatin1String("ProductId")).toString());
        const QJsonObject product = putProduct(kept);
        if (added && kept.contains(QLatin1String("CreateTime"))) {
            const qsizetype at = productsById_.value(product.value(QLatin1String("ProductId")).toString().toLower(), -1);
            if (at >= 0) {
                QJsonObject restored = products_.at(at).toObject();
                restored.insert(QStringLiteral("CreateTime"), kept.value(QLatin1String("CreateTime")));
                products_.replace(at, restored);
            }
        }
    }
    if (changes.contains(QLatin1String("createdVouchers")))
        createdVouchers_ = changes.value(QLatin1String("createdVouchers")).toInt();
    const auto whole = [&changes](const char* name, QJsonArray& list) {
        if (changes.value(QLatin1String(name)).isArray())
            list = changes.value(QLatin1String(name)).toArray();
    };
    whole("workOrders", workOrders_);
    whole("workOrderDetails", workOrderDetails_);
    whole("workOrderActions", workOrderActions_);
    whole("satispay", satispay_);
    if (changes.value(QLatin1String("setup")).isObject())
        seed_.insert(QStringLiteral("setup"), changes.value(QLatin1String("setup")));
}

}
