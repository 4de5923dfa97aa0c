// The promotions engine's pricing: a few rules of the seed data, enough for repricing to show
// what a promotion does to a cart.
//   familyPercent    a percentage off every unit of a family;
//   secondHalfPrice  of the units of a family, every second one at half price (the cheaper
//                    of each pair: units are paired from the dearest down);
//   voucher          a cart voucher of a fixed value, spread over the rows by their value.
//   loyalty points   the money value of the points the customer redeems (a cart effect of
//                    cause -2), spread over the rows like a voucher; the card must hold them.
// A row that may not take promotions keeps the discount it came with (a manual one). A row
// of a negative quantity is goods given back: priced by the same promotions as the piece sold
// (its discount negative, as its value is), so that it gives back what was paid; its pieces
// are paired among those given back. Vouchers and points are spread over goods sold only.
#include "sim/BackOffice.h"
#include "sim/JsonValues.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace sim {
namespace {
const QString manualDiscountCategory = QStringLiteral("PD%");
constexpr qint64 loyaltyPointsCause = -2;

struct Row
{
    QJsonObject item;
    QString family;
    double unitPrice = 0;
    double quantity = 1;
    bool promotable = true;
    double discount = 0;       // the row's own discount (manual or promotion)
    double distributed = 0;    // its share of the cart vouchers
    QJsonArray effects;
};

QJsonObject effect(const QJsonObject& promotion, qint64 rowNumber, double value, double percent)
{
    return {{QStringLiteral("RowNumber"), rowNumber},
            {QStringLiteral("PromotionId"), promotion.value(QLatin1String("PromotionId"))},
            {QStringLiteral("PromotionName"), promotion.value(QLatin1String("PromotionName"))},
            {QStringLiteral("PromotionCode"), promotion.value(QLatin1String("PromotionCode"))},
            {QStringLiteral("EffectCategory"), promotion.value(QLatin1String("EffectCategory"))},
            {QStringLiteral("RowDiscountValue"), value},
            {QStringLiteral("RowDiscountPercent"), percent},
            {QStringLiteral("DiscountCauseId"), 0},
            {QStringLiteral("EffectVoucherGeneratorId"), 0}};
}

QJsonObject refusal(const QJsonObject& cart, const QString& message)
{
    return {{QStringLiteral("ShoppingCart"), cart},
            {QStringLiteral("ResultCode"), 1},
            {QStringLiteral("ResultMessage"), message},
            {QStringLiteral("ResultErrorDetails"), message}};
}

// Spreads a cart-wide discount over the rows by what is left of their value, the last row
// taking what rounding left over; never more than the rows are worth. Gives what was spread.
double spreadOverRows(QList<Row>& rows, double wanted)
{
    double remaining = 0;
    for (const Row& row : rows)
        remaining += std::max(0.0, row.unitPrice * row.quantity - row.discount - row.distributed);
    const double amount = std::max(0.0, std::min(wanted, cents(remaining)));
    double left = amount;
    for (qsizetype i = 0; i < rows.size() && remaining > 0; ++i) {
        const double net = std::max(0.0, rows[i].unitPrice * rows[i].quantity - rows[i].discount - rows[i].distributed);
        const bool last = i == rows.size() - 1;
        const double share = last ? left : std::min(left, cents(amount * net / remaining));
        rows[i].distributed += share;
        left = cents(left - share);
    }
    return amount;
}
}

QJsonObject priceCart(const QJsonObject& cart, const StoreData& data)
{
    QList<Row> rows;
    for (const QJsonValue& value : cart.value(QLatin1String("Items")).toArray()) {
        Row row;
        row.item = value.toObject();
        const auto product = data.productByCode(row.item.value(QLatin1String("ProductCode")).toString());
        row.family = row.item.value(QLatin1String("ProductFamilyCode")).toString();
        if (row.family.isEmpty() && product)
            row.family = product->value(QLatin1String("ProductFamilyCode")).toString();
        const auto price = numberOf(row.item.value(QLatin1String("OriginalUnitValueVatIncluded")));
        const auto listed = product ? numberOf(product->value(QLatin1String("SalePrice"))) : std::nullopt;
        row.unitPrice = price.value_or(listed.value_or(0));
        row.quantity = numberOf(row.item.value(QLatin1String("Quantity"))).value_or(1);
        if (row.unitPrice < 0 || row.quantity == 0 || row.unitPrice * std::fabs(row.quantity) > 1e9)
            return refusal(cart, QStringLiteral("Riga %1: prezzo o quantita' non validi").arg(rows.size() + 1));
        row.promotable = row.item.value(QLatin1String("CanApplyPromotions")).toBool(true);
        // A manual price change stays as the app sent it.
        for (const QJsonValue& given : row.item.value(QLatin1String("Effects")).toArray()) {
            if (given.toObject().value(QLatin1String("EffectCategory")).toString() == manualDiscountCategory) {
                row.effects.append(given);
                row.discount += numberOf(given.toObject().value(QLatin1String("RowDiscountValue"))).value_or(0);
            }
        }
        rows.append(row);
    }

    QJsonArray cartEffects;
    QStringList appliedVouchers;
    for (const QJsonValue& value : data.promotions()) {
        const QJsonObject promotion = value.toObject();
        const QString rule = promotion.value(QLatin1String("Rule")).toString();
        const QString family = promotion.value(QLatin1String("FamilyCode")).toString();
        if (rule == QLatin1String("familyPercent")) {
            const double percent = promotion.value(QLatin1String("Percent")).toDouble();
            for (Row& row : rows) {
                if (!row.promotable || row.family != family)
                    continue;
                const double value = cents(row.unitPrice * row.quantity * percent / 100.0);
                row.discount += value;
                row.effects.append(effect(promotion, row.item.value(QLatin1String("RowNumber")).toInteger(), value, percent));
            }
        } else if (rule == QLatin1String("secondHalfPrice")) {
            // The pieces sold are paired among themselves, and so are those given back.
            for (const double sign : {1.0, -1.0}) {
                struct Unit { qsizetype row; double price; };
                QList<Unit> units;
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    if (rows[i].promotable && rows[i].family == family && rows[i].quantity * sign > 0) {
                        for (int n = 0; n < int(std::floor(std::fabs(rows[i].quantity))); ++n)
                            units.append({i, rows[i].unitPrice});
                    }
                }
                std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.price > b.price; });
                QHash<qsizetype, double> discounts;
                for (qsizetype n = 1; n < units.size(); n += 2)
                    discounts[units[n].row] += sign * cents(units[n].price / 2);
                for (auto it = discounts.cbegin(); it != discounts.cend(); ++it) {
                    Row& row = rows[it.key()];
                    row.discount += it.value();
                    const double gross = row.unitPrice * row.quantity;
                    row.effects.append(effect(promotion, row.item.value(QLatin1String("RowNumber")).toInteger(), it.value(),
                                              gross != 0 ? cents(it.value() * 100 / gross) : 0));
                }
            }
        } else if (rule == QLatin1String("voucher")) {
            // The promotion's voucher, or one of its numbered series ("SCONTO10-007").
            const QString series = promotion.value(QLatin1String("VoucherCode")).toString();
            for (const QJsonValue& voucher : cart.value(QLatin1String("CartVouchers")).toArray()) {
                const QString code = voucher.toObject().value(QLatin1String("VoucherCode")).toString();
                if (code != series && !code.startsWith(series + QLatin1Char('-')))
                    continue;
                const auto stored = data.voucher(code);
                if (!stored || stored->value(QLatin1String("Status")).toInt() != 2)
                    return refusal(cart, QStringLiteral("Il buono %1 non e' utilizzabile").arg(code));
                const double amount = spreadOverRows(rows, promotion.value(QLatin1String("Amount")).toDouble());
                // The cart's effect names its voucher and no promotion: the till prints it as a
                // discount on the subtotal, where the rows' shares of it are.
                QJsonObject voucherEffect = effect(promotion, 0, amount, 0);
                voucherEffect.remove(QStringLiteral("PromotionId"));
                voucherEffect.insert(QStringLiteral("TriggerVoucherCode"), code);
                cartEffects.append(voucherEffect);
                appliedVouchers.append(code);
            }
        }
    }

    // A voucher the engine knows nothing of, or one no longer active, cannot be applied.
    for (const QJsonValue& voucher : cart.value(QLatin1String("CartVouchers")).toArray()) {
        const QString code = voucher.toObject().value(QLatin1String("VoucherCode")).toString();
        const auto stored = data.voucher(code);
        if (!appliedVouchers.contains(code) && (!stored || stored->value(QLatin1String("Status")).toInt() != 2))
            return refusal(cart, QStringLiteral("Il buono %1 non e' utilizzabile").arg(code));
    }

    // Loyalty points, after the promotions and vouchers: the card holder's points pay for part of
    // what is left.
    for (const QJsonValue& given : cart.value(QLatin1String("Effects")).toArray()) {
        QJsonObject points = given.toObject();
        if (points.value(QLatin1String("DiscountCauseId")).toInteger() != loyaltyPointsCause)
            continue;
        const double value = numberOf(points.value(QLatin1String("RowDiscountValue"))).value_or(0);
        const qint64 used = cart.value(QLatin1String("UsedPoints")).toInteger();
        if (value <= 0 && used <= 0)
            continue;
        const auto customer = data.customerById(cart.value(QLatin1String("FidelityCardId")).toString());
        if (!customer)
            return refusal(cart, QStringLiteral("Carta fedelta' non trovata"));
        const qint64 available = customer->value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardInfo"))
                                     .toObject().value(QLatin1String("AvailablePointsAmount")).toInteger();
        if (used <= 0 || used > available || value <= 0)
            return refusal(cart, QStringLiteral("Punti non disponibili: %1 richiesti, %2 disponibili").arg(used).arg(available));
        points.insert(QStringLiteral("RowDiscountValue"), spreadOverRows(rows, cents(value)));
        points.insert(QStringLiteral("RowNumber"), 0);
        cartEffects.append(points);
        break;
    }

    QJsonArray items;
    for (Row& row : rows) {
        // Never more off a row than it is worth: a row given back, its discount as negative as
        // its value at most.
        const double gross = cents(row.unitPrice * row.quantity);
        row.discount = gross > 0 ? std::min(cents(row.discount), gross) : gross < 0 ? std::max(cents(row.discount), gross) : 0.0;
        row.item.insert(QStringLiteral("GrossUnitValueVatIncluded"), row.unitPrice);
        row.item.insert(QStringLiteral("RowDiscountValue"), row.discount);
        row.item.insert(QStringLiteral("DistributedDiscount"), cents(row.distributed));
        row.item.insert(QStringLiteral("NetRowValueVatIncluded"), cents(gross - row.discount));
        row.item.insert(QStringLiteral("Effects"), row.effects);
        for (const QJsonValue& rowEffect : std::as_const(row.effects))
            cartEffects.append(rowEffect);
        items.append(row.item);
    }
    QJsonObject priced = cart;
    priced.insert(QStringLiteral("Items"), items);
    priced.insert(QStringLiteral("Effects"), cartEffects);
    return {{QStringLiteral("ShoppingCart"), priced},
            {QStringLiteral("ResultCode"), 0},
            {QStringLiteral("ResultMessage"), QStringLiteral("OK")}};
}

}
