// What the back office checks of a sale before it files it, whatever the till sells (a cart, an
// order's advance or delivery), and the loyalty points a filed sale credits to its card.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"

#include <QSet>

namespace sim {
using namespace replies;

QString BackOffice::transactionFault(const QJsonObject& sale, qint64 dueCents, bool returnAllowed, const QString& unpaid) const
{
    const qint64 store = sale.value(QLatin1String("StoreId")).toInteger();
    const qint64 cashRegister = sale.value(QLatin1String("CashRegister")).toInteger();
    const qint64 number = sale.value(QLatin1String("TransactionNumber")).toInteger();
    const qint64 sign = sale.value(QLatin1String("TransactionSign")).toInteger();
    if (store != data_.storeId() || !isCashRegister(cashRegister) || number <= 0 || !(sign == 1 || (returnAllowed && sign == -1)))
        return QStringLiteral("Cassa o numero di transazione non validi");
    QSet<qint64> paymentTypes;
    for (const QJsonValue& type : data_.paymentTypes())
        paymentTypes.insert(type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger());
    qint64 paidCents = 0;
    for (const QJsonValue& value : sale.value(QLatin1String("Payments")).toArray()) {
        const QJsonObject payment = value.toObject();
        const double amount = payment.value(QLatin1String("Amount")).toDouble();
        if (!paymentTypes.contains(payment.value(QLatin1String("PaymentTypeId")).toInteger()) || amount < 0)
            return QStringLiteral("Pagamento non valido");
        paidCents += centsOf(amount);
    }
    const double rest = numberOf(sale.value(QLatin1String("RestValue"))).value_or(0);
    if (rest < 0 || paidCents != dueCents + centsOf(rest))
        return unpaid;
    const QDate today = QDate::currentDate();
    for (const QJsonValue& value : sales_) {
        const QJsonObject filed = value.toObject();
        if (filed.value(QLatin1String("StoreId")).toInteger() == store
            && filed.value(QLatin1String("CashRegister")).toInteger() == cashRegister
            && filed.value(QLatin1String("TransactionNumber")).toInteger() == number
            && QDateTime::fromString(filed.value(QLatin1String("SavedAt")).toString(), Qt::ISODateWithMs).date() == today)
            return QStringLiteral("Transazione %1 della cassa %2 gia' registrata").arg(number).arg(cashRegister);
    }
    return {};
}

qint64 BackOffice::saleValueCents(const QJsonObject& sale)
{
    // Each row at what it was paid: its net less its share of a discount spread over the sale.
    const QJsonArray items = sale.value(QLatin1String("Items")).toArray();
    qint64 value = 0;
    for (const QJsonValue& entry : items) {
        const QJsonObject item = entry.toObject();
        value += centsOf(item.value(QLatin1String("NetRowValueVatIncluded"))) - centsOf(item.value(QLatin1String("DistributedDiscount")));
    }
    if (!items.isEmpty())
        return value;
    // A sale without rows sells the vouchers it activates ("A") or makes ("N").
    for (const QJsonValue& entry : sale.value(QLatin1String("CartVouchers")).toArray()) {
        const QJsonObject voucher = entry.toObject();
        const QString action = voucher.value(QLatin1String("VoucherAction")).toString();
        if (action == QLatin1String("A") || action == QLatin1String("N"))
            value += centsOf(voucher.value(QLatin1String("Amount")));
    }
    return value;
}

bool BackOffice::isAdvance(const QJsonObject& sale)
{
    const QString action = sale.value(QLatin1String("ActionType")).toString();
    return action == QLatin1String("RA1") || action == QLatin1String("RAN");
}

qint64 BackOffice::advanceCents(const QJsonObject& sale)
{
    // The money the advance took; an older store kept it as one row worth that much.
    if (const auto taken = numberOf(sale.value(QLatin1String("VoucherValue"))))
        return centsOf(*taken);
    qint64 value = 0;
    for (const QJsonValue& item : sale.value(QLatin1String("Items")).toArray())
        value += centsOf(item.toObject().value(QLatin1String("NetRowValueVatIncluded")));
    return value;
}

QString BackOffice::saleFault(const QJsonObject& sale) const
{
    const qint64 sign = sale.value(QLatin1String("TransactionSign")).toInteger();
    // A return's rows are negative and its payments give the money back: both count unsigned.
    if (const QString fault = transactionFault(sale, sign * saleValueCents(sale), true,
                                               QStringLiteral("I pagamenti non corrispondono alla vendita"));
        !fault.isEmpty())
        return fault;
    QSet<qint64> rowNumbers;
    for (const QJsonValue& entry : sale.value(QLatin1String("Items")).toArray()) {
        const QJsonObject item = entry.toObject();
        const qint64 row = item.value(QLatin1String("RowNumber")).toInteger();
        if (item.contains(QLatin1String("RowNumber"))) {
            if (rowNumbers.contains(row))
                return QStringLiteral("Riga %1 ripetuta").arg(row);
            rowNumbers.insert(row);
        }
        const QJsonValue style = item.value(QLatin1String("StyleId"));
        if (!style.isUndefined() && !style.isNull() && !data_.productByStyle(style.toInteger()))
            return QStringLiteral("Articolo sconosciuto: %1").arg(style.toInteger());
    }
    const QString contactId = sale.value(QLatin1String("ContactId")).toString();
    if (!contactId.isEmpty() && !data_.customerById(contactId))
        return QStringLiteral("Cliente sconosciuto");
    QStringList voucherCodes;
    for (const QJsonValue& payment : sale.value(QLatin1String("Payments")).toArray())
        voucherCodes << payment.toObject().value(QLatin1String("VoucherCode")).toString();
    for (const QJsonValue& voucher : sale.value(QLatin1String("CartVouchers")).toArray())
        voucherCodes << voucher.toObject().value(QLatin1String("VoucherCode")).toString();
    for (const QString& code : std::as_const(voucherCodes)) {
        if (!code.isEmpty() && !data_.voucher(code))
            return QStringLiteral("Buono sconosciuto: %1").arg(code);
    }
    // The points the sale redeems must be on the card.
    const qint64 usedPoints = sale.value(QLatin1String("UsedPoints")).toInteger();
    if (usedPoints > 0) {
        const auto holder = data_.customerById(sale.value(QLatin1String("FidelityCardId")).toString());
        const qint64 available = holder ? holder->value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardInfo"))
                                              .toObject().value(QLatin1String("AvailablePointsAmount")).toInteger()
                                        : 0;
        if (usedPoints > available)
            return QStringLiteral("Punti fedelta' non disponibili");
    }
    return {};
}

void BackOffice::creditPoints(const QJsonObject& sale, qint64 valueCents)
{
    // The card is known by the id of the customer it belongs to; the points are those its
    // receipt prints: a point for every whole spend of the card type's amount.
    const QString holderId = sale.value(QLatin1String("FidelityCardId")).toString();
    const auto holder = holderId.isEmpty() ? std::nullopt : data_.customerById(holderId);
    if (!holder)
        return;
    const QJsonObject card = holder->value(QLatin1String("FidelityCards")).toObject();
    if (card.value(QLatin1String("CardInfo")).toObject().isEmpty())
        return;
    QJsonObject type = card.value(QLatin1String("FidelityCardTypes")).toObject();
    if (type.isEmpty())
        type = data_.fidelityCardType();
    const qint64 spendCents = centsOf(type.value(QLatin1String("SpendAmountForPoint")));
    if (spendCents <= 0 || valueCents <= 0)
        return;
    const qint64 points = valueCents / spendCents;
    // A return takes back what its sale gave.
    data_.addPoints(holderId, sale.value(QLatin1String("TransactionSign")).toInteger(1) == -1 ? -points : points);
}

}
