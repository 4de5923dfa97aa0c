/*
 * Keeps a work order's discounts, row values and totals consistent in memory, working on the
 * shared rows of OrderDetail, where components point to their group row by parent id. Discounts
 * are first attached to rows as records, group discounts are then copied onto components, and
 * recalculation finally turns the records into held discounts and order totals. That order
 * matters, because a group row that has components and no kit price reads its discount from
 * theirs. A promotions round brackets this with a snapshot, a stripped cart and either a written
 * reply or a restore. The voucher rules and the advance calculation read the same order fields.
 */
#include "optical/workorders/WorkOrderPricing.h"

#include "platform/Localization.h"
#include "platform/UuidSource.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/PromotionRecords.h"
#include "records/Transforms.h"
#include "records/FixedDiscountCause.h"

#include <QSet>
#include <cmath>

namespace workorder_pricing {

namespace {
// The second argument stands in for a discount record that has no value; it is 0 unless the caller
// passes something else.
Money discountAmount(const WorkOrderDetailDiscounts& discount, double missing = 0)
{
    return Money::fromAmountOr(discount.DiscountValue.value_or(missing));
}

// These codes are amounts for all units of a group: unitDiscountShare does not multiply them by
// quantity, and recalculateRowOnce divides them by the group's quantity on a component.
// distributeGroupDiscounts copies only "PR" and "VC", so a "PC" discount is not passed down there.
bool isGroupPromotion(const QString& type)
{
    return type == QLatin1String("PC") || type == QLatin1String("PR") || type == QLatin1String("VC");
}

// Adds the record and nothing else: no check for zero, no spreading and no change to the row's
// totals. Callers filter the value beforehand and recalculate afterwards.
void appendDiscount(WorkOrderDetail& row, WorkOrderDiscountType type, std::optional<qint64> causeId,
                    std::optional<qint64> promotionId, double value)
{
    auto discount = std::make_shared<WorkOrderDetailDiscounts>();
    discount->OrderDiscountId = UuidSource::next();
    // A row id that does not parse as a UUID gives the record a null UUID; the discount is still
    // added.
    discount->OrderDetailId = UuidTransform::parse(row.OrderDetailId).value_or(QUuid());
    discount->DiscountType = workOrderDiscountTypeCode(type);
    discount->DiscountValue = Money::fromAmountOr(value).amount();
    discount->DiscountCauseId = causeId;
    discount->PromotionId = promotionId;
    if (!row.discounts)
        row.discounts = QList<std::shared_ptr<WorkOrderDetailDiscounts>>();
    row.discounts->append(discount);
}

// A discount's part in a group row's sum: promotions and vouchers, and any discount of an "OTH"
// row, are amounts for all units; the others are amounts per unit.
Money unitDiscountShare(const WorkOrderDetailDiscounts& discount, const WorkOrderDetail& carrier, double quantity)
{
    // With a quantity of 3, a "VC" discount of 6 counts as 6, while a per-unit discount of 6 on a
    // row that is not "OTH" counts as 18.
    if (isGroupPromotion(discount.DiscountType) || carrier.RowType == QLatin1String("OTH"))
        return discountAmount(discount);
    return Money::fromProduct(discount.DiscountValue.value_or(0), quantity).value_or(Money());
}

// Works out one row's discount in one of two ways, then descends to its components. A component or
// a kit-priced row sums its own records without multiplying by quantity; any other top-level row
// sums per-unit amounts times its quantity, from its components' records when it has components
// and from its own otherwise.
void recalculateRowOnce(WorkOrder& order, WorkOrderDetail& row, QSet<const WorkOrderDetail*>& visited)
{
    // Rows come from the server: a row is counted once, whatever their parents say.
    if (visited.contains(&row))
        return;
    visited.insert(&row);
    const QList<std::shared_ptr<WorkOrderDetail>> components = componentsOf(order, row);
    const bool component = !isTopLevel(row);
    // Needs the template id, the loaded template and a price above 0; a missing price counts as 0.
    // Such a group takes its discount from its own records, not from its components'.
    const bool kitPriced = row.itemTemplateId && row.itemTemplate && row.itemTemplate->price.value_or(0) > 0;
    Money sum;
    if (component || kitPriced) {
        // Stays 1 for a kit-priced top-level row and for a component whose group is not in the
        // order, so the division further down changes nothing for them.
        double groupQuantity = 1;
        if (component) {
            if (const auto group = groupRowOf(order, row))
                groupQuantity = group->OrderedQuantity;
        }
        // A group without quantity (being removed) counts as one: no division by zero.
        if (groupQuantity == 0 || !std::isfinite(groupQuantity))
            groupQuantity = 1;
        // A component's share of the group's promotions and vouchers: their sum in cents, divided
        // by the group's quantity once.
        Money groupPromotions;
        if (row.discounts) {
            for (const auto& discount : std::as_const(*row.discounts)) {
                if (!discount)
                    continue;
                // On a kit-priced top-level row this test is false for promotions too, so they
                // join the plain sum undivided.
                if (component && isGroupPromotion(discount->DiscountType))
                    groupPromotions += discountAmount(*discount, 1);
                else
                    sum += discountAmount(*discount);
            }
        }
        // For example, a component holding "PR" 3.00 and "VC" 2.00 under a group of quantity 2
        // gets 5.00 / 2 = 2.50 here, on top of its other discounts.
        sum += Money::fromAmountOr(groupPromotions.amount() / groupQuantity);
    } else {
        const double quantity = row.OrderedQuantity;
        QList<const WorkOrderDetail*> carriers;
        // The components stand in for the group because they hold copies of its promotions and
        // vouchers; reading both would count the same discount twice. The quantity stays the
        // group's own, whichever row carries the record.
        if (components.isEmpty()) {
            carriers.append(&row);
        } else {
            for (const auto& part : components)
                carriers.append(part.get());
        }
        for (const WorkOrderDetail* carrier : carriers) {
            if (!carrier->discounts)
                continue;
            for (const auto& discount : std::as_const(*carrier->discounts)) {
                if (discount)
                    sum += unitDiscountShare(*discount, *carrier, quantity);
            }
        }
    }
    // Held to the row's value: no discount takes a row below nothing.
    row.setHeldDiscount(sum);
    // Components get their own held discount after the group's is set. Sharing the visited set
    // ends the descent even when parent ids form a loop.
    for (const auto& part : components)
        recalculateRowOnce(order, *part, visited);
}

// Strips one discount code from the row and everything below it. The row is marked before the
// descent, so a loop of parents cannot recurse forever.
void removeRowDiscountsOnce(WorkOrder& order, WorkOrderDetail& row, const QString& code,
                            QSet<const WorkOrderDetail*>& visited)
{
    if (visited.contains(&row))
        return;
    visited.insert(&row);
    row.removeOwnDiscounts(code);
    for (const auto& part : componentsOf(order, row))
        removeRowDiscountsOnce(order, *part, code, visited);
}
}

// An empty parent id counts as no parent. Code that dereferences ParentOrderDetailId relies on
// this check having come first.
bool isTopLevel(const WorkOrderDetail& row)
{
    return !row.ParentOrderDetailId || row.ParentOrderDetailId->isEmpty();
}

// Scans the whole order on each call and returns pointers to the order's own rows, so a change
// made through them changes the order. Testing isTopLevel first also keeps parentless rows from
// matching a row whose own id is empty.
QList<std::shared_ptr<WorkOrderDetail>> componentsOf(const WorkOrder& order, const WorkOrderDetail& row)
{
    QList<std::shared_ptr<WorkOrderDetail>> found;
    for (const auto& other : order.OrderDetail) {
        if (other && other.get() != &row && !isTopLevel(*other) && *other->ParentOrderDetailId == row.OrderDetailId)
            found.append(other);
    }
    return found;
}

std::shared_ptr<WorkOrderDetail> groupRowOf(const WorkOrder& order, const WorkOrderDetail& row)
{
    if (isTopLevel(row))
        return nullptr;
    // With duplicate row ids the first one in list order is taken as the group.
    for (const auto& other : order.OrderDetail) {
        if (other && other->OrderDetailId == *row.ParentOrderDetailId)
            return other;
    }
    return nullptr;
}

void addRowDiscount(WorkOrder& order, WorkOrderDetail& row, WorkOrderDiscountType type, std::optional<qint64> causeId,
                    std::optional<qint64> promotionId, double value)
{
    // Zero, NaN and infinity leave no record at all, so neither the row nor its components change.
    if (value == 0 || !std::isfinite(value))
        return;
    appendDiscount(row, type, causeId, promotionId, value);
    // The value is per unit, so the amount for all units is what gets spread: 5 on a group of
    // quantity 2 spreads 10 over the components. A discount on a component stays on that
    // component.
    if (isTopLevel(row) && type != WorkOrderDiscountType::FK && !componentsOf(order, row).isEmpty())
        spreadDiscountOverComponents(order, row, type, causeId, promotionId,
                                     Money::fromProduct(value, row.OrderedQuantity).value_or(Money()).amount());
}

void removeRowDiscounts(WorkOrder& order, WorkOrderDetail& row, WorkOrderDiscountType type)
{
    QSet<const WorkOrderDetail*> visited;
    removeRowDiscountsOnce(order, row, workOrderDiscountTypeCode(type), visited);
}

// Builds one weight and one cap per component and lets spreadOver divide the amount. Components
// worth 60 and 40, with room under both caps, share 10 as 6 and 4.
QList<std::pair<std::shared_ptr<WorkOrderDetail>, Money>> componentShares(const WorkOrder& order,
                                                                        const WorkOrderDetail& parent, double amount)
{
    const QList<std::shared_ptr<WorkOrderDetail>> components = componentsOf(order, parent);
    QList<Money> weights;
    QList<Money> caps;
    for (const auto& part : components) {
        weights << part->value();
        // The cap is the net value stored on the row at this moment. appendDiscount does not lower
        // it, so it follows new discounts only once the row is recalculated.
        caps << Money::fromAmountOr(part->NetRowValueVatIncluded);
    }
    const QList<Money> shares = spreadOver(Money::fromAmountOr(amount), weights, caps);
    QList<std::pair<std::shared_ptr<WorkOrderDetail>, Money>> given;
    // Shares come back in the same order as the weights, so the index pairs each share with its
    // component. Zero shares are dropped here because appendDiscount would otherwise store an
    // empty record for them.
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (shares.at(i).isPositive())
            given.append({components.at(i), shares.at(i)});
    }
    return given;
}

void spreadDiscountOverComponents(WorkOrder& order, const WorkOrderDetail& parent, WorkOrderDiscountType type,
                                  std::optional<qint64> causeId, std::optional<qint64> promotionId, double amount)
{
    // Uses appendDiscount and not addRowDiscount: a share is already the component's final amount
    // and must not be multiplied or spread again.
    for (const auto& [part, share] : componentShares(order, parent, amount))
        appendDiscount(*part, type, causeId, promotionId, share.amount());
}

// For each top-level row with discounts and components, adds up its "PR" records and its "VC"
// records separately and gives each component at most one record per type. When a type's sum is
// not positive, the components keep whatever they hold of it.
void distributeGroupDiscounts(WorkOrder& order)
{
    const QList<std::shared_ptr<WorkOrderDetail>> rows = order.OrderDetail;
    for (const auto& group : rows) {
        if (!group || !isTopLevel(*group) || !group->discounts || group->discounts->isEmpty()
            || componentsOf(order, *group).isEmpty())
            continue;
        const QList<std::shared_ptr<WorkOrderDetailDiscounts>> discounts = *group->discounts;
        // The components hold copies of the group's own: a group that kept its discounts
        // through the round (priced by hand, or sent without promotions) has them copied once.
        const QList<std::shared_ptr<WorkOrderDetail>> components = componentsOf(order, *group);

        Money promotions;
        std::optional<qint64> promotionId;
        for (const auto& discount : discounts) {
            if (!discount || discount->DiscountType != QLatin1String("PR"))
                continue;
            promotions += discountAmount(*discount);
            // The merged copy can name one promotion only: the first id found among the group's
            // "PR" records.
            if (!promotionId && discount->PromotionId)
                promotionId = discount->PromotionId;
        }
        if (promotions.isPositive()) {
            // The old copies go before the new ones are added; otherwise each refresh would stack
            // another set on the components and increase the discount. The copies carry cause -4,
            // whatever cause the group's own records have.
            for (const auto& part : components)
                part->removeOwnDiscounts(QStringLiteral("PR"));
            spreadDiscountOverComponents(order, *group, WorkOrderDiscountType::PR, -4, promotionId, promotions.amount());
        }

        Money vouchers;
        std::optional<qint64> voucherPromotion;
        std::optional<qint64> voucherCause;
        std::optional<qint64> lastCause;
        for (const auto& discount : discounts) {
            if (!discount || discount->DiscountType != QLatin1String("VC"))
                continue;
            vouchers += discountAmount(*discount);
            lastCause = discount->DiscountCauseId;
            // Promotion and cause are taken from the same record so that they belong together.
            // With records of cause 7 without promotion, cause 8 with promotion 30 and cause 9
            // with promotion 31, the copies get cause 8 and promotion 30; with no promotion
            // anywhere they get the last cause, 9.
            if (!voucherPromotion && discount->PromotionId) {
                voucherPromotion = discount->PromotionId;
                voucherCause = discount->DiscountCauseId;
            }
        }
        if (vouchers.isPositive()) {
            for (const auto& part : components)
                part->removeOwnDiscounts(QStringLiteral("VC"));
            spreadDiscountOverComponents(order, *group, WorkOrderDiscountType::VC,
                                         voucherPromotion ? voucherCause : lastCause, voucherPromotion, vouchers.amount());
        }
    }
}

// Starts with an empty visited set, so repeated calls each do the full work for the row and its
// components. It leaves the order's totals alone; recalculateTotals updates those.
void recalculateRow(WorkOrder& order, WorkOrderDetail& row)
{
    QSet<const WorkOrderDetail*> visited;
    recalculateRowOnce(order, row, visited);
}

void recalculateTotals(WorkOrder& order)
{
    order.DiscountValue = 0;
    order.GrossValueVatIncluded = 0;
    Money gross;
    Money discount;
    const QList<std::shared_ptr<WorkOrderDetail>> rows = order.OrderDetail;
    for (const auto& row : rows) {
        // Components are recalculated through their group but not added to the totals, since the
        // group row already stands for them and they would be counted twice.
        if (!row || !isTopLevel(*row))
            continue;
        recalculateRow(order, *row);
        gross += row->value();
        discount += Money::fromAmountOr(row->DiscountValue.value_or(0));
    }
    // In cents, each row's net its value less its discount: the order's net is its rows' sum.
    order.GrossValueVatIncluded = gross.amount();
    order.DiscountValue = discount.amount();
    // Rows of 100 with a discount of 10 and 50 without one give gross 150, discount 10 and net
    // 140.
    order.NetValueVatIncluded = (gross - discount).amount();
    order.TransferTime.reset();
}

// Copies the group discounts down before totalling, because a group's own discount is summed from
// its components' records; the other way round, the totals would miss the new copies.
QStringList refreshAfterRecalculation(WorkOrder& order)
{
    distributeGroupDiscounts(order);
    recalculateTotals(order);
    QStringList lines;
    // A number that cannot be written as text shows as "-" in its place, so the line keeps its
    // shape.
    auto number = [](double value) { return fixedDecimalText(value, 2).value_or(QStringLiteral("-")); };
    lines << QStringLiteral("Order gross %1 discount %2 net %3")
                 .arg(number(order.GrossValueVatIncluded), number(order.DiscountValue.value_or(0)),
                      number(order.NetValueVatIncluded));
    for (const auto& row : std::as_const(order.OrderDetail)) {
        if (!row)
            continue;
        // Passing all four texts in one arg call fills the places in a single pass, so a product
        // code that contains a percent sign and digit is not taken for a placeholder.
        lines << QStringLiteral("%1 gross %2 discount %3 net %4")
                     .arg(row->ProductCode.value_or(QString()),
                          number(row->GrossUnitValueVatIncluded * row->OrderedQuantity),
                          number(row->DiscountValue.value_or(0)), number(row->NetRowValueVatIncluded));
    }
    return lines;
}

// ---- The engine round ------------------------------------------------------------------------------

EngineRound EngineRound::prepare(WorkOrder& order)
{
    EngineRound round;
    round.ticket_ = order.beginPricingRound();
    // Taken before any discount is removed or total zeroed; a later snapshot would make a failed
    // round restore an already stripped order.
    round.before_ = WorkOrder::PricingSnapshot::of(order);
    round.transferTime_ = order.TransferTime;

    // An order that allows no new promotions (as the till writes it when the store lets a saved
    // order be changed) sends its rows without them, and each keeps the promotions and vouchers
    // it holds, as a row priced by hand does. Under a voucher that may not be combined they go.
    const bool keepHeld = order.posAllowApplyPromotions == false && order.isVoucherCumulative != false;
    const QList<std::shared_ptr<WorkOrderDetail>> rows = order.OrderDetail;
    for (const auto& row : rows) {
        // Only top-level rows are visited because removeRowDiscounts reaches their components
        // itself. An unset IsOriginalPriceChanged does not equal true, so such a row is stripped
        // like the others.
        if (keepHeld || !row || !isTopLevel(*row) || row->IsOriginalPriceChanged == true)
            continue;
        removeRowDiscounts(order, *row, WorkOrderDiscountType::PR);
        removeRowDiscounts(order, *row, WorkOrderDiscountType::VC);
    }
    order.GrossValueVatIncluded = 0;
    order.NetValueVatIncluded = 0;
    order.DiscountValue = 0;
    // An order that allows no promotions sends its rows without them, as under a voucher that
    // may not be combined.
    if (order.isVoucherCumulative == false || order.posAllowApplyPromotions == false) {
        // Unlike the removal above, this covers components and rows priced by hand too, so no row
        // is sent as open to promotions.
        for (const auto& row : rows) {
            if (row)
                row->canApplyPromotions = false;
        }
    }
    // Built last, so the cart reflects the removed discounts, zeroed totals and switched-off
    // promotions. It is kept in the round because apply compares the reply with what was sent.
    round.cart = order.toOrderPromoShoppingCart();
    // A voucher code of empty text is no voucher.
    round.cart->vouchers.removeIf([](const std::shared_ptr<CartVouchers>& voucher) {
        return !voucher || voucher->voucherCode.isEmpty();
    });
    return round;
}

// False has two meanings: the round is no longer current and nothing was touched, or the round
// failed and the earlier discounts were restored.
bool EngineRound::apply(WorkOrder& order, const std::shared_ptr<PromoEngineResponse>& reply) const
{
    // Rows renumbered since, or discounts a newer round took off: an older reply is written
    // into nothing, and an older failure puts nothing back.
    if (!isCurrent(order))
        return false;
    // An empty reply is a failure only if rows were sent: 3 rows out and none back fails, while an
    // empty cart answered by an empty cart counts as answered.
    const bool answered = reply && reply->shoppingCart && (cart->items.isEmpty() || !reply->shoppingCart->items.isEmpty());
    if (!answered) {
        restore(order);
        return false;
    }
    order.applyPromoEngineResponse(*reply, {});
    return true;
}

void EngineRound::restore(WorkOrder& order) const
{
    // The snapshot was taken after the rows changed and before any total followed them: the
    // discounts go back, the values and totals are worked out again from the rows as they are.
    before_.restore(order);
    recalculateTotals(order);
    // Must follow recalculateTotals, which clears the transfer time; a failed round would
    // otherwise mark the order as not transferred.
    order.TransferTime = transferTime_;
}

// ---- Manual price changes ------------------------------------------------------------------------

std::shared_ptr<PriceChangeResult> fixedDiscountResult(const PriceChangeItem& item,
                                                       const std::shared_ptr<DiscountCauses>& cause)
{
    auto result = fixedDiscountCauseResult(item, cause);
    // Only the discount is used on a work-order row: the values stay the item's.
    result->netRowValueVatIncluded = item.netRowValue;
    result->grossUnitValueVatIncluded = item.grossUnitValue;
    return result;
}

// Changes the first "OTH" row with the number and stops. The row's values and the order's totals
// are not recalculated here, so the caller has to do that afterwards.
std::shared_ptr<WorkOrderDetail> applyRowPriceChange(WorkOrder& order, const PriceChangeResult& result)
{
    for (const auto& row : std::as_const(order.OrderDetail)) {
        if (!row || row->RowType != QLatin1String("OTH") || row->OrderDetailRowNumber != result.rowNumber)
            continue;
        removeRowDiscounts(order, *row, WorkOrderDiscountType::MC);
        row->discountCutFrom.reset();
        // The earlier "MC" discount is already gone at this point, so a result of 0, a negative
        // one or one that is not finite simply leaves the row without one.
        if (result.discountValue > 0 && std::isfinite(result.discountValue)) {
            const std::optional<qint64> cause = result.discountCause
                ? std::optional<qint64>(result.discountCause->discountCauseId)
                : std::nullopt;
            addRowDiscount(order, *row, WorkOrderDiscountType::MC, cause, std::nullopt, result.discountValue);
        }
        return row;
    }
    return nullptr;
}

// ---- The voucher -------------------------------------------------------------------------------------

bool hasVoucher(const WorkOrder& order)
{
    return order.VoucherCode && !order.VoucherCode->isEmpty();
}

// Returns the first reason that applies: the voucher's own state, then discounts already on the
// rows, then the voucher already on the order.
std::optional<QString> voucherRefusal(const WorkOrder& order, const VoucherInfo& voucher)
{
    const auto& generator = voucher.generator;
    if (!voucher.status)
        return localized(QStringLiteral("Invalid voucher state"));
    switch (*voucher.status) {
    case VoucherStatus::Inactive: return localizedFormat(QStringLiteral("VoucherInactive"), voucher.voucherCode);
    case VoucherStatus::ValidityNotStarted:
        return localizedFormat(QStringLiteral("VoucherValidityNotStarted"), voucher.voucherCode);
    case VoucherStatus::Used: return localizedFormat(QStringLiteral("VoucherUsed"), voucher.voucherCode);
    case VoucherStatus::Expired: return localizedFormat(QStringLiteral("VoucherExpired"), voucher.voucherCode);
    case VoucherStatus::Disabled:
        return localizedFormat(QStringLiteral("VoucherDisabled"), generator ? generator->voucherGeneratorName : QString());
    case VoucherStatus::MaxUseCountExceeded:
        return localizedFormat(QStringLiteral("VoucherMaxUsed"), voucher.voucherCode);
    case VoucherStatus::Active: break;
    }
    // A voucher without a generator counts as one that may not be combined; applyVoucher uses the
    // same rule.
    const bool cumulative = generator && generator->cumulative;
    if (!cumulative) {
        // Any discount of any type on any row, components included, is enough to refuse: a single
        // manual "MC" discount blocks a voucher that may not be combined.
        for (const auto& row : order.OrderDetail) {
            if (row && row->discounts && !row->discounts->isEmpty())
                return localized(QStringLiteral("VoucherNonCumulativeCannotBeUsed"));
        }
    }
    // Only an explicit false refuses; unset means no voucher set the flag. A second combinable
    // voucher with a different code therefore passes, and applyVoucher puts it in place of the
    // first.
    if (order.isVoucherCumulative == false)
        return localized(QStringLiteral("VoucherNonCumulativeAlreadyPresent"));
    if (hasVoucher(order) && *order.VoucherCode == voucher.voucherCode)
        return localized(QStringLiteral("VoucherAlreadyExists"));
    return std::nullopt;
}

void applyVoucher(WorkOrder& order, const std::shared_ptr<VoucherInfo>& voucher)
{
    if (!voucher)
        return;
    order.VoucherValue = voucher->amount;
    order.VoucherCode = voucher->voucherCode;
    order.voucherInfo = voucher;
    // Always ends up true or false, never unset. EngineRound::prepare reads it to decide whether
    // rows keep their promotions and whether they are sent without any.
    order.isVoucherCumulative = voucher->generator && voucher->generator->cumulative;
}

void removeVoucher(WorkOrder& order)
{
    order.VoucherValue.reset();
    order.VoucherCode.reset();
    order.voucherInfo.reset();
    // Unset, not false: false would make prepare switch promotions off and voucherRefusal turn
    // down the next voucher.
    order.isVoucherCumulative.reset();
}

// ---- The advance ---------------------------------------------------------------------------------------

Money deliveredValue(const WorkOrder& order)
{
    Money delivered;
    for (const auto& row : order.OrderDetail) {
        // Components are left out because their group row carries the value. An ordered quantity
        // of 0 is skipped since it is the divisor below.
        if (!row || !isTopLevel(*row) || !row->DeliveredQuantity || *row->DeliveredQuantity == 0
            || row->OrderedQuantity == 0)
            continue;
        const double kept = *row->DeliveredQuantity - row->ReturnedQuantity.value_or(0);
        // With 4 ordered at a row net of 100, 3 delivered and 1 returned, 2 are kept and count as
        // 2 * 100 / 4 = 50.
        delivered += Money::fromAmountOr(kept * row->NetRowValueVatIncluded / row->OrderedQuantity);
    }
    return delivered;
}

// A net of 140 with 50 delivered and 30 paid in advances leaves 60. The result is not held at 0
// and goes negative when deliveries and advances exceed the net.
Money remainingToPay(const WorkOrder& order)
{
    return Money::fromAmountOr(order.NetValueVatIncluded) - deliveredValue(order)
        - Money::fromAmountOr(order.advancePaidTotal());
}

bool canTakeAdvance(const WorkOrder& order)
{
    // A remainder of exactly 0 or below refuses the advance, whatever the sale state.
    return order.SaleState < 5 && remainingToPay(order).isPositive();
}

}
