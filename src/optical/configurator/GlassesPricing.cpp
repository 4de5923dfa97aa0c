/*
 * Prices one pair of glasses by editing the rows of a work order in place. The functions keep no
 * state of their own: they find components through the parent id and pass results on through each
 * row's discounts, DiscountValue and net value. That makes the order of calls matter: kit prices
 * first, then the KT difference cleared and spread anew, then component nets, then the glasses
 * totals, and last the order totals, each step reading what the one before wrote. The remaining
 * functions change discounts by type, work out the amounts for display and read kit or
 * customization texts.
 */
#include "optical/configurator/GlassesPricing.h"

#include "optical/workorders/WorkOrderPricing.h"
#include "records/Money.h"
#include "records/NumberText.h"

#include <QSet>
#include <cmath>

namespace glasses_pricing {

namespace {
Money rowValue(const WorkOrderDetail& row)
{
    return row.value();
}

bool isComponentOf(const WorkOrderDetail& row, const QString& parentId)
{
    return row.ParentOrderDetailId && *row.ParentOrderDetailId == parentId;
}

// Depth-first walk: the row is priced, then every row naming it as parent. The visited set stops a
// loop in the parent links from recursing forever and keeps a row from being priced twice.
void priceComponentTree(WorkOrder& order, WorkOrderDetail& row, const ItemTemplate& kit,
                        QSet<const WorkOrderDetail*>& visited)
{
    if (visited.contains(&row))
        return;
    visited.insert(&row);
    // Dropped before the search, because a row that now matches no kit detail, or whose kit price
    // is not below its unit price, must not keep an earlier KC discount.
    order.removeDetailDiscounts(row, WorkOrderDiscountType::KC);
    bool priced = false;
    // The first detail of the row's type that has a price wins; one without a price is passed
    // over, so a later detail of the same type can still set it.
    for (const auto& detail : kit.itemTemplateDetails) {
        if (!detail || !row.RowType || detail->rowType != *row.RowType || !detail->price)
            continue;
        const double kitPrice = *detail->price;
        row.IsOriginalPriceChanged = true;
        row.applyPromoEngine = false;
        // With a unit price of 100 and quantity 2, a kit price of 80 leaves the unit price at 100
        // and adds a KC discount of 40; a kit price of 120 raises the unit price to 120 and adds
        // none.
        if (kitPrice < row.GrossUnitValueVatIncluded)
            addKitDiscount(order, row,
                           Money::fromProduct(row.GrossUnitValueVatIncluded - kitPrice, row.OrderedQuantity)
                               .value_or(Money())
                               .amount());
        else
            row.GrossUnitValueVatIncluded = kitPrice;
        priced = true;
        break;
    }
    // A row the kit does not price goes back to the promo engine. An empty template leaves the
    // flag as it was.
    if (!priced && !kit.itemTemplateDetails.isEmpty())
        row.applyPromoEngine = true;
    row.setHeldDiscount(Money::fromAmountOr(row.DiscountValue.value_or(0)));
    // The loop runs over its own copy of the list, as the recursive calls receive the order as
    // mutable.
    const QList<std::shared_ptr<WorkOrderDetail>> rows = order.OrderDetail;
    for (const auto& child : rows) {
        if (child && isComponentOf(*child, row.OrderDetailId))
            priceComponentTree(order, *child, kit, visited);
    }
}

Money sumOfDiscounts(const WorkOrderDetail& row, const std::function<bool(const QString&)>& counts)
{
    Money sum;
    if (!row.discounts)
        return sum;
    for (const auto& discount : *row.discounts) {
        if (discount && counts(discount->DiscountType))
            sum += Money::fromAmountOr(discount->DiscountValue.value_or(0));
    }
    return sum;
}
}

QList<std::shared_ptr<WorkOrderDetail>> components(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    QList<std::shared_ptr<WorkOrderDetail>> rows;
    for (const auto& row : order.OrderDetail) {
        if (row && isComponentOf(*row, glasses.OrderDetailId))
            rows.append(row);
    }
    return rows;
}

// Only adds: discounts of the same type from an earlier spread stay, so callers clear them first,
// as spreadGlassesManualDiscount does for MA and recomputeComponentNets for KT.
void spreadOverGlassesComponents(WorkOrder& order, const WorkOrderDetail& glasses, WorkOrderDiscountType type,
                                 qint64 discountCauseId, double amount)
{
    for (const auto& [row, share] : workorder_pricing::componentShares(order, glasses, amount))
        row->addDiscount(discountCauseId, type, std::nullopt, share.amount());
}

void spreadGlassesManualDiscount(WorkOrder& order, const WorkOrderDetail& glasses)
{
    if (!glasses.discounts)
        return;
    const QString manual = workOrderDiscountTypeCode(WorkOrderDiscountType::MA);
    Money amount;
    std::optional<qint64> cause;
    bool any = false;
    // Several MA discounts become one amount under the cause of the last: 10 with cause 3, then 5
    // with cause 7, spreads 15 under cause 7.
    for (const auto& discount : *glasses.discounts) {
        if (!discount || discount->DiscountType != manual)
            continue;
        any = true;
        amount += Money::fromAmountOr(discount->DiscountValue.value_or(0));
        cause = discount->DiscountCauseId;
    }
    // Tests for presence, not for the amount: MA discounts adding up to zero still clear the
    // components' old shares, while glasses without any leave those shares alone.
    if (!any)
        return;
    for (const auto& row : components(order, glasses))
        order.removeDetailDiscounts(*row, WorkOrderDiscountType::MA);
    spreadOverGlassesComponents(order, glasses, WorkOrderDiscountType::MA, cause.value_or(0), amount.amount());
}

void applyKitPriceDiscount(WorkOrder& order, const WorkOrderDetail& glasses, const WorkOrder* saved,
                           std::optional<double> kitPrice)
{
    if (glasses.ParentOrderDetailId && !glasses.ParentOrderDetailId->isEmpty())
        return;
    if (!saved)
        return;
    // The saved rows are found by the id of the current glasses row, so that id must be the same
    // in both orders.
    const QList<std::shared_ptr<WorkOrderDetail>> savedComponents = components(*saved, glasses);
    if (savedComponents.isEmpty() || !kitPrice || *kitPrice == 0)
        return;
    Money savedValue;
    for (const auto& row : savedComponents)
        savedValue += rowValue(*row);
    // Against the kit's own price: the glasses row's unit price becomes the components' sum
    // at the first reload and would wipe the difference at the next.
    const Money difference = savedValue - Money::fromAmountOr(*kitPrice);
    // Saved components worth 120 and 80 against a kit price of 150 spread 50; a kit price of 200
    // or more spreads nothing.
    if (difference.isPositive())
        spreadOverGlassesComponents(order, glasses, WorkOrderDiscountType::KT, kitDiscountCauseId, difference.amount());
}

void addKitDiscount(WorkOrder& order, WorkOrderDetail& row, double value)
{
    order.removeDetailDiscounts(row, WorkOrderDiscountType::KC);
    row.addDiscount(kitDiscountCauseId, WorkOrderDiscountType::KC, std::nullopt, value);
}

// The visited set lasts for one call, so a later call prices the same rows afresh.
void priceComponentFromKit(WorkOrder& order, WorkOrderDetail& row, const ItemTemplate& kit)
{
    QSet<const WorkOrderDetail*> visited;
    priceComponentTree(order, row, kit, visited);
}

void recomputeComponentNets(WorkOrder& order, WorkOrderDetail& glasses)
{
    // Each row's own: a kit-priced component keeps out of the engine's walk, but its kit
    // difference must not pile up from one reload to the next.
    order.removeDetailDiscounts(glasses, WorkOrderDiscountType::KT);
    const QList<std::shared_ptr<WorkOrderDetail>> rows = components(order, glasses);
    for (const auto& row : rows)
        order.removeDetailDiscounts(*row, WorkOrderDiscountType::KT);
    for (const auto& row : rows)
        row->setHeldDiscount(Money::fromAmountOr(row->DiscountValue.value_or(0)));
}

// Unlike recomputeComponentNets this keeps the KT discounts, so it is the one to use after
// applyKitPriceDiscount, whose spread leaves the nets unchanged.
void componentNetsFromDiscounts(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    for (const auto& row : components(order, glasses))
        row->setHeldDiscount(Money::fromAmountOr(row->DiscountValue.value_or(0)));
}

// Needs up-to-date component nets. Components of 100 and 50 with a discount of 10 on the first
// give gross 150, discount 10 and net 140; without components all become 0. The glasses row's
// previous unit price is overwritten.
void totalGlassesFromComponents(const WorkOrder& order, WorkOrderDetail& glasses)
{
    Money net;
    Money gross;
    Money discount;
    for (const auto& row : components(order, glasses)) {
        net += Money::fromAmountOr(row->NetRowValueVatIncluded);
        gross += rowValue(*row);
        discount += Money::fromAmountOr(row->DiscountValue.value_or(0));
    }
    glasses.NetRowValueVatIncluded = net.amount();
    glasses.GrossUnitValueVatIncluded = gross.amount();
    glasses.DiscountValue = discount.amount();
    glasses.VatValue = vatOfIncludedValue(net.amount(), roundToCents(glasses.VatRate.value_or(0)));
}

void resetComponentPrices(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    for (const auto& row : components(order, glasses)) {
        // On this path only the unit price changes; net, VAT and DiscountValue wait for a later
        // recalculation.
        if (!order.VatId) {
            if (row->OriginalPrice)
                row->GrossUnitValueVatIncluded = *row->OriginalPrice;
            continue;
        }
        if (row->VatRate)
            row->VatValue = vatOfIncludedValue(row->NetRowValueVatIncluded, *row->VatRate);
        // Clears the total only; the entries in the row's discount list stay until removed by
        // type.
        row->DiscountValue = 0;
        row->NetRowValueVatIncluded = rowValue(*row).amount();
    }
}

void removeGlassesDiscounts(WorkOrder& order, WorkOrderDetail& glasses, WorkOrderDiscountType type)
{
    order.removeDetailDiscounts(glasses, type);
    for (const auto& row : components(order, glasses))
        order.removeDetailDiscounts(*row, type);
}

// PR and MA are left out because glassesAmounts subtracts them from the glasses row; counting the
// components' MA shares too would deduct them twice. On a row worth 100, KC 30, MC 20 and MA 10
// give 50, and KC 90 with MC 20 is held to 100.
double componentDiscount(const WorkOrderDetail& row)
{
    return sumOfDiscounts(row, [](const QString& type) { return type != QLatin1String("PR") && type != QLatin1String("MA"); })
        .clampedTo(rowValue(row))
        .amount();
}

GlassesAmounts glassesAmounts(const WorkOrder& order, const WorkOrderDetail& glasses, bool kitHasPrice)
{
    Money extra;
    Money single;
    Money discounts;
    for (const auto& row : components(order, glasses)) {
        // Any other type, "SRD" included, counts towards the single glasses.
        if (row->RowType == QStringLiteral("SRV"))
            extra += rowValue(*row);
        else
            single += rowValue(*row);
        discounts += Money::fromAmountOr(componentDiscount(*row));
    }
    const Money subtotal = single + extra - discounts;
    const Money glassesDiscount = sumOfDiscounts(glasses, [](const QString& type) {
        return type == QLatin1String("PR") || type == QLatin1String("MA");
    });
    GlassesAmounts amounts;
    amounts.singleGlasses = single.amount();
    amounts.extra = extra.amount();
    amounts.componentDiscount = discounts.amount();
    amounts.subtotal = subtotal.amount();
    amounts.glassesDiscount = glassesDiscount.amount();
    // With a kit price the total is the net stored on the glasses row, so that row must have been
    // totalled before. Otherwise components of 200, services of 20, component discounts of 15 and
    // a glasses discount of 5 give 200.
    amounts.total = kitHasPrice ? Money::fromAmountOr(glasses.NetRowValueVatIncluded).amount()
                                : (subtotal - glassesDiscount).amount();
    return amounts;
}

void applyComponentDiscount(WorkOrder& order, WorkOrderDetail& row, const PriceChangeResult& result)
{
    order.removeDetailDiscounts(row, WorkOrderDiscountType::MC);
    row.discountCutFrom.reset();
    if (result.discountValue > 0)
        row.addDiscount(result.discountCause ? result.discountCause->discountCauseId : 0, WorkOrderDiscountType::MC,
                        std::nullopt, result.discountValue);
}

void applyGlassesDiscount(WorkOrder& order, WorkOrderDetail& glasses, const PriceChangeResult& result)
{
    glasses.IsOriginalPriceChanged = true;
    // Clears the components as well: they may hold shares of the earlier discount, and
    // spreadGlassesManualDiscount would not remove them once the glasses row has no MA left.
    removeGlassesDiscounts(order, glasses, WorkOrderDiscountType::MA);
    if (result.discountValue > 0)
        glasses.addDiscount(result.discountCause ? result.discountCause->discountCauseId : 0,
                            WorkOrderDiscountType::MA, std::nullopt, result.discountValue);
}

void totalOrderFromTopLevelRows(WorkOrder& order)
{
    Money gross;
    Money discount;
    Money net;
    for (const auto& row : order.OrderDetail) {
        // Components are skipped because the glasses row already holds their sums: a frame of 100
        // and a lens of 50 under glasses of 150 count as 150, not 300. An empty parent id counts
        // as top level.
        if (!row || (row->ParentOrderDetailId && !row->ParentOrderDetailId->isEmpty()))
            continue;
        gross += rowValue(*row);
        discount += Money::fromAmountOr(row->DiscountValue.value_or(0));
        net += Money::fromAmountOr(row->NetRowValueVatIncluded);
    }
    order.GrossValueVatIncluded = gross.amount();
    order.DiscountValue = discount.amount();
    order.NetValueVatIncluded = net.amount();
}

bool chainCustomizationAllowed(const WorkOrderDetail& glasses)
{
    QString nm5;
    QString nm7;
    QString nm8;
    for (const auto& customization : glasses.Customizations) {
        if (!customization || !customization->Feature || !customization->Feature->code)
            continue;
        const QString& code = *customization->Feature->code;
        const QString value = customization->FeatureValue.value_or(QString());
        if (code == QLatin1String("NM7"))
            nm7 = value;
        else if (code == QLatin1String("NM8"))
            nm8 = value;
        else if (code == QLatin1String("NM5"))
            nm5 = value;
    }
    // Refused only when all three hold: NM7 has a value, NM8 is "Nulla", and NM5 is "Nulla" or the
    // logo text. A missing NM5 or NM8 reads as empty and therefore allows.
    return nm7.isEmpty() || nm8 != QLatin1String("Nulla")
        || (nm5 != QLatin1String("Nulla") && nm5 != QLatin1String("Logo VINTOR!"));
}

// The last character is taken as the closing apostrophe without being checked: X='AB1' has its
// first apostrophe at 2 and its last character at 6, so three characters from 3 give AB1.
QString defaultServiceCode(const QString& criteria)
{
    const qsizetype first = criteria.indexOf(QLatin1Char('\''));
    const qsizetype last = criteria.size() - 1;
    if (first < 0 || first >= last)
        return {};
    return criteria.mid(first + 1, last - first - 1);
}

QString kitQuantityText(double quantity)
{
    return fixedDecimalText(quantity, 0).value_or(QStringLiteral("0"));
}

} // namespace glasses_pricing
