// The rows of a work order: adding a product, removing a row with its components, grouping
// rows under their parents, row discounts by type, the advance paid, loyalty points and the
// health-expense question.
#include "records/FixedDiscountCause.h"
#include "records/LoyaltyRecords.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/RecordContext.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"

#include "platform/UuidSource.h"

#include <cmath>
#include <limits>

namespace {
// A missing parent identifier and an empty one mean the same: the row stands on its own.
bool isTopLevel(const WorkOrderDetail& row)
{
    return !row.ParentOrderDetailId || row.ParentOrderDetailId->isEmpty();
}

// The top-level test comes first because it guards the dereference, and it keeps a row with an
// empty parent from matching a row with an empty identifier.
bool isChildOf(const WorkOrderDetail& row, const WorkOrderDetail& parent)
{
    return !isTopLevel(row) && *row.ParentOrderDetailId == parent.OrderDetailId;
}

// Where a component goes under its parent: frame, lenses, services, then anything else.
int componentPlace(const WorkOrderDetail& row)
{
    // A row without a type becomes an empty text and falls through to the last place.
    const QString type = row.RowType.value_or(QString());
    if (type == QLatin1String("FRM"))
        return 0;
    if (type == QLatin1String("LNL") || type == QLatin1String("LNR"))
        return 1;
    if (type == QLatin1String("SRV") || type == QLatin1String("SRD"))
        return 2;
    // groupDetailsUnderParents loops over places 0 to 3; a new place needs that bound raised, or
    // its rows end up behind all the groups.
    return 3;
}
}

// Appends the scanned product as a row of its own, with no parent set, copying price, VAT and
// expense data from the product.
void WorkOrder::addProduct(const WSBarcodeInfo& product)
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->OrderId = OrderId;
    row->OrderedQuantity = product.quantity;
    row->SaleState = 1;
    // Counted before the append, so numbering starts at 1: with three rows present the new one
    // gets 4.
    row->OrderDetailRowNumber = OrderDetail.size() + 1;
    row->RowType = QStringLiteral("OTH");
    row->OperationType = QStringLiteral("V");
    row->PrintType = QStringLiteral("F");
    row->UnitOfMeasureName = product.UnitOfMeasure;
    row->StyleId = product.StyleId.value_or(0);
    row->ProductName = product.Name;
    row->ProductCode = product.Code;
    row->Barcode = product.Barcode;
    row->VatId = product.VatId;
    row->VatRate = product.VatRate;
    row->FiscalExpenseTypeId = product.FiscalExpenseTypeId;
    row->MedicalDevice = product.MedicalDevice;
    row->GrossUnitValueVatIncluded = product.SalePrice;
    row->NetRowValueVatIncluded = product.SalePrice;
    // The price includes VAT, as everywhere else on the rows.
    if (product.VatRate)
        row->VatValue = vatOfIncludedValue(product.SalePrice, *product.VatRate);
    // removeDetailDiscounts follows a child row only when this flag is set.
    row->applyPromoEngine = true;
    OrderDetail.append(row);
}

// Removes the row at the index, plus its direct children when it is top-level, then renumbers what
// is left. An index outside the list changes nothing.
void WorkOrder::removeDetail(qsizetype index)
{
    if (index < 0 || index >= OrderDetail.size())
        return;
    // Held by value on purpose: the row must outlive its removal from the list, because the
    // children are matched against it afterwards.
    const std::shared_ptr<WorkOrderDetail> row = OrderDetail.at(index);
    qsizetype children = 0;
    if (row && isTopLevel(*row)) {
        for (const auto& other : std::as_const(OrderDetail)) {
            if (other && isChildOf(*other, *row))
                ++children;
        }
    }
    if (children > 0) {
        // The parent with every child of it: those that follow it in a grouped list, and any
        // found elsewhere.
        row->OrderedQuantity = 0;
        // The parent goes first, while the index is still right; removing a child that stands
        // before it would shift the positions.
        OrderDetail.removeAt(index);
        OrderDetail.removeIf([&row](const std::shared_ptr<WorkOrderDetail>& other) {
            if (!other || !isChildOf(*other, *row))
                return false;
            // The rows are shared pointers, so whoever still holds a removed component sees a
            // quantity of 0.
            other->OrderedQuantity = 0;
            return true;
        });
    } else {
        OrderDetail.removeAt(index);
    }
    // Closes the gaps in the numbering: if rows 2, 3 and 5 of five go, old rows 1 and 4 become 1
    // and 2. A null entry still uses up a number.
    for (qsizetype position = 0; position < OrderDetail.size(); ++position) {
        if (OrderDetail.at(position))
            OrderDetail.at(position)->OrderDetailRowNumber = position + 1;
    }
}

// Rebuilds the list as each top-level row followed by its direct children. Children stored as
// service, left lens, frame come out as frame, lens, service. Row numbers are not rewritten.
void WorkOrder::groupDetailsUnderParents()
{
    QList<std::shared_ptr<WorkOrderDetail>> grouped;
    grouped.reserve(OrderDetail.size());
    // Remembers which rows are already in the new list, so the last loop can pick up the rest. The
    // raw pointers stay valid because OrderDetail keeps its rows until the final assignment.
    QSet<const WorkOrderDetail*> placed;
    for (const auto& row : std::as_const(OrderDetail)) {
        if (!row || !isTopLevel(*row))
            continue;
        grouped.append(row);
        placed.insert(row.get());
        // One scan of the list per place, so children of the same place keep their relative order.
        for (int place = 0; place <= 3; ++place) {
            for (const auto& child : std::as_const(OrderDetail)) {
                if (child && !placed.contains(child.get()) && isChildOf(*child, *row)
                    && componentPlace(*child) == place) {
                    grouped.append(child);
                    placed.insert(child.get());
                }
            }
        }
    }
    // Rows whose parent is not a top-level row of the order keep their order at the end.
    for (const auto& row : std::as_const(OrderDetail)) {
        // Null entries were skipped above and are kept here, at the end.
        if (!row || !placed.contains(row.get()))
            grouped.append(row);
    }
    OrderDetail = grouped;
}

// Uses an explicit stack instead of recursion. The starting row is treated whatever its
// applyPromoEngine flag; a child without the flag is skipped together with everything below it.
void WorkOrder::removeDetailDiscounts(WorkOrderDetail& row, WorkOrderDiscountType type)
{
    const QString code = workOrderDiscountTypeCode(type);
    // The row, then each of its children priced by the engine, depth first in list order.
    // The rows come from the server: each is visited once, so that parents naming each
    // other cannot send the walk round for ever.
    const QList<std::shared_ptr<WorkOrderDetail>> rows = OrderDetail;
    QSet<const WorkOrderDetail*> visited;
    QList<WorkOrderDetail*> pending{&row};
    while (!pending.isEmpty()) {
        WorkOrderDetail& current = *pending.takeLast();
        // A row can be pushed more than once before its turn comes, so the check is repeated when
        // it is taken.
        if (visited.contains(&current))
            continue;
        visited.insert(&current);
        current.removeOwnDiscounts(code);
        // Walked backwards because the stack gives back the last row pushed: for children A and B,
        // B is pushed first, so A and its own children are handled before B.
        for (auto child = rows.crbegin(); child != rows.crend(); ++child) {
            if (*child && !visited.contains(child->get()) && isChildOf(**child, current) && (*child)->applyPromoEngine)
                pending.append(child->get());
        }
    }
}

// Removes the discounts with the given type code and takes their amounts off the held total. With
// 30 held on a row worth 100, removing a discount of 10 leaves 20 held and a net of 80.
void WorkOrderDetail::removeOwnDiscounts(const QString& code)
{
    if (!discounts || discounts->isEmpty())
        return;
    // The loop runs over a copy because removeIf changes the real list underway; the copy also
    // keeps each removed discount alive until its value has been read.
    const QList<std::shared_ptr<WorkOrderDetailDiscounts>> atStart = *discounts;
    for (const auto& discount : atStart) {
        if (!discount || discount->DiscountType != code)
            continue;
        const QUuid id = discount->OrderDiscountId;
        discounts->removeIf([&id](const std::shared_ptr<WorkOrderDetailDiscounts>& other) {
            return other && other->OrderDiscountId == id;
        });
        // With no held total there is nothing to subtract from, and net and VAT stay as they are.
        if (!DiscountValue)
            continue;
        // A discount without a value (or with one that is no amount) takes nothing off.
        setHeldDiscount(Money::fromAmountOr(*DiscountValue)
                        - Money::fromAmountOr(discount->DiscountValue.value_or(0)));
    }
}

// The gross worth of the row before discounts, unit price times quantity. If fromProduct yields no
// amount, the row counts as worth nothing.
Money WorkOrderDetail::value() const
{
    return Money::fromProduct(GrossUnitValueVatIncluded, OrderedQuantity).value_or(Money());
}

// Writes discount, net and VAT together so that they agree. On a row worth 50, a discount of 60 is
// held as 50 and the net becomes 0.
void WorkOrderDetail::setHeldDiscount(Money discount)
{
    const Money rowValue = value();
    const Money held = discount.clampedTo(rowValue);
    DiscountValue = held.amount();
    NetRowValueVatIncluded = (rowValue - held).amount();
    // Has to follow the net, from which the VAT is worked out. Without a rate the old VatValue
    // stays.
    if (VatRate)
        VatValue = vatOfIncludedValue(NetRowValueVatIncluded, *VatRate);
}

// Makes the listed discounts fit the row's value, then sets the held total to their sum, replacing
// whatever was held before. An unset list gives a held total of zero.
void WorkOrderDetail::holdDiscountsToValue()
{
    Money total;
    if (discounts) {
        for (const auto& discount : std::as_const(*discounts)) {
            if (discount)
                total += Money::fromAmountOr(discount->DiscountValue.value_or(0));
        }
        Money excess = total - value().clampedTo(Money::fromCents(Money::maxCents));
        // Cuts from the last discount back, so earlier ones survive longest. On a row worth 100
        // with 70, 40 and 10, the excess is 20: the 10 is removed and the 40 becomes 30. Going
        // backwards also lets removeAt run without skipping an entry.
        for (qsizetype i = discounts->size() - 1; i >= 0 && excess.isPositive(); --i) {
            const auto& discount = discounts->at(i);
            if (!discount)
                continue;
            const Money given = Money::fromAmountOr(discount->DiscountValue.value_or(0));
            // A zero or negative discount has nothing to give back.
            if (!given.isPositive())
                continue;
            const Money kept = given - Money::min(given, excess);
            excess -= given - kept;
            total -= given - kept;
            // The reference points into the list, so discount must not be used after removeAt.
            if (kept.isZero())
                discounts->removeAt(i);
            else
                discount->DiscountValue = kept.amount();
        }
    }
    setHeldDiscount(total);
}

// Call it once OrderedQuantity has its new value. Fixed-cause discounts are recalculated, the
// others capped by their cause, then all are fitted to the row, and last the original amounts of
// any that shrank are recorded.
void WorkOrderDetail::fitDiscountsToQuantity(const QList<std::shared_ptr<DiscountCauses>>& causes)
{
    // Returns null for an unset or unknown cause; such a discount is treated as given by hand,
    // with the whole row value as its ceiling.
    const auto causeOf = [&causes](const std::optional<qint64>& id) -> std::shared_ptr<DiscountCauses> {
        if (!id)
            return nullptr;
        for (const auto& cause : causes) {
            if (cause && cause->discountCauseId == *id)
                return cause;
        }
        return nullptr;
    };
    const Money rowValue = value().clampedTo(Money::fromCents(Money::maxCents));
    // The amounts given by hand, to tell afterwards which were cut.
    QList<std::pair<std::shared_ptr<WorkOrderDetailDiscounts>, Money>> manual;
    if (discounts) {
        for (const auto& discount : std::as_const(*discounts)) {
            if (!discount)
                continue;
            const auto cause = causeOf(discount->DiscountCauseId);
            // These amounts follow the quantity and may rise or fall; they stay out of the manual
            // list, so a change in them is not reported as a cut.
            if (cause && cause->isFixedDiscount) {
                PriceChangeItem item;
                item.grossUnitValue = GrossUnitValueVatIncluded;
                item.quantity = OrderedQuantity;
                discount->DiscountValue = Money::fromAmountOr(fixedDiscountCauseResult(item, cause)->discountValue).amount();
                continue;
            }
            const Money given = Money::fromAmountOr(discount->DiscountValue.value_or(0));
            manual.append({discount, given});
            Money ceiling = rowValue;
            // A cause's largest share of the row, when it allows less than the whole.
            if (cause && cause->maxDiscount > 0 && cause->maxDiscount < 1)
                ceiling = Money::min(ceiling, Money::fromProduct(rowValue.amount(), cause->maxDiscount).value_or(Money()));
            // A maxDiscount of 0.2 on a row worth 50 gives a ceiling of 10, so a given 15 becomes
            // 10. A share of 0 or less, or of 1 or more, leaves the row value as the limit.
            if (given > ceiling)
                discount->DiscountValue = ceiling.amount();
        }
    }
    // Must come before the comparison below, since it may shrink a discount further or remove it.
    holdDiscountsToValue();
    Money cutFrom;
    bool cut = false;
    for (const auto& [discount, given] : manual) {
        // Matches by pointer. A discount no longer in the list counts as cut to nothing.
        const bool kept = discounts && discounts->contains(discount);
        const Money now = kept ? Money::fromAmountOr(discount->DiscountValue.value_or(0)) : Money();
        if (now < given) {
            cut = true;
            // Adds the full amount given, not the difference: 15 cut to 10 adds 15. Uncut
            // discounts add nothing.
            cutFrom += given;
        }
    }
    // A second cut keeps the amount the staff gave.
    if (cut && !discountCutFrom)
        discountCutFrom = cutFrom.amount();
}

// Adds to the list and to DiscountValue only. Net, VAT and the limit to the row's value are the
// work of setHeldDiscount and holdDiscountsToValue.
void WorkOrderDetail::addDiscount(qint64 discountCauseId, WorkOrderDiscountType type,
                                  std::optional<qint64> promotionId, double value)
{
    auto discount = std::make_shared<WorkOrderDetailDiscounts>();
    discount->OrderDiscountId = UuidSource::next();
    // An identifier that does not parse becomes the null UUID.
    discount->OrderDetailId = UuidTransform::parse(OrderDetailId).value_or(QUuid());
    discount->DiscountCauseId = discountCauseId;
    discount->DiscountType = workOrderDiscountTypeCode(type);
    // In cents: an amount that is no amount (not a number, beyond the range) is nothing.
    const Money amount = Money::fromAmountOr(value);
    discount->DiscountValue = amount.amount();
    discount->PromotionId = promotionId;
    if (!discounts)
        discounts = QList<std::shared_ptr<WorkOrderDetailDiscounts>>();
    discounts->append(discount);
    DiscountValue = (Money::fromAmountOr(DiscountValue.value_or(0)) + amount).amount();
}

// A group is named either by a row's identifier or by the order's own, which makes every top-level
// row a head.
bool WorkOrder::headsDeliveredGroup(const WorkOrderDetail& row, const QString& groupId) const
{
    return row.OrderDetailId == groupId || (groupId == OrderId && isTopLevel(row));
}

// True for direct children of the group's row. When the group is the whole order, it is true for
// direct children of any top-level row.
bool WorkOrder::underDeliveredGroup(const WorkOrderDetail& row, const QString& groupId) const
{
    if (isTopLevel(row))
        return false;
    if (*row.ParentOrderDetailId == groupId)
        return true;
    if (groupId != OrderId)
        return false;
    // The parent has to be found in the order and be top-level itself; deeper rows and rows with
    // an unknown parent are left out.
    for (const auto& other : OrderDetail) {
        if (other && other->OrderDetailId == *row.ParentOrderDetailId)
            return isTopLevel(*other);
    }
    return false;
}

// Components are sold in place of their head, and a head without any is sold itself. For the whole
// order, with P holding A and B, and Q alone, the result is A, B, Q.
QList<std::shared_ptr<WorkOrderDetail>> WorkOrder::deliveredSaleRows(const QString& groupId) const
{
    QList<std::shared_ptr<WorkOrderDetail>> sold;
    QSet<const WorkOrderDetail*> taken;
    const auto take = [&sold, &taken](const std::shared_ptr<WorkOrderDetail>& row) {
        if (!taken.contains(row.get())) {
            taken.insert(row.get());
            sold.append(row);
        }
    };
    for (const auto& head : OrderDetail) {
        if (!head || !headsDeliveredGroup(*head, groupId))
            continue;
        bool hasComponents = false;
        for (const auto& row : OrderDetail) {
            // The test against head keeps a row that names itself as parent from counting as its
            // own component.
            if (row && row != head && !isTopLevel(*row) && *row->ParentOrderDetailId == head->OrderDetailId) {
                hasComponents = true;
                take(row);
            }
        }
        if (!hasComponents)
            take(head);
    }
    return sold;
}

// Keeps the heads of the group and the rows under them in their present order; null entries are
// dropped and row numbers stay as they were.
void WorkOrder::cutToDelivery(const QString& groupId)
{
    QList<std::shared_ptr<WorkOrderDetail>> kept;
    for (const auto& row : std::as_const(OrderDetail)) {
        if (row && (headsDeliveredGroup(*row, groupId) || underDeliveredGroup(*row, groupId)))
            kept.append(row);
    }
    // Replaced only at the end, because underDeliveredGroup looks parents up in the full list.
    OrderDetail = kept;
}

// Only actions in state 1 with a type and a value count. RA1 of 100, RAN of 50 and RVS of 30 give
// 120; other types are ignored.
double WorkOrder::advancePaidTotal() const
{
    // In cents, each action's value read once.
    Money total;
    for (const auto& action : OrderAction) {
        if (!action || action->ActionState != 1 || !action->ActionType || !action->VoucherValue)
            continue;
        const QString& type = *action->ActionType;
        if (type == QLatin1String("RA1") || type == QLatin1String("RAN"))
            total += Money::fromAmountOr(*action->VoucherValue);
        else if (type == QLatin1String("RVS") || type == QLatin1String("EBC"))
            total -= Money::fromAmountOr(*action->VoucherValue);
    }
    return total.amount();
}

// Gives 0 unless the contact has a card with its info, its type and a spend amount per point.
qint64 WorkOrder::fidelityPoints() const
{
    const auto card = contact ? contact->FidelityCard : nullptr;
    if (!card || !card->cardInfo || !card->fidelityCardType || !card->fidelityCardType->spendAmountForPoint)
        return 0;
    // In cents: the order's net less the gift cards it was paid with, then divided as a sale's.
    Money amount = Money::fromAmountOr(NetValueVatIncluded);
    const auto storeSetup = RecordContext::storeSetup();
    // Gift cards are subtracted only under this client name, compared in upper case, and only once
    // the order has a sale. Otherwise the full net earns points.
    if (storeSetup && storeSetup->clientName.toUpper() == QLatin1String("VINTOR!") && workOrderSale) {
        for (const auto& payment : std::as_const(workOrderSale->payments)) {
            if (!payment || !payment->voucherInfo || !payment->voucherInfo->generator)
                continue;
            const auto& generator = *payment->voucherInfo->generator;
            // Both voucher type and category must match. A net of 120 with a gift card of 20
            // leaves 100 to earn points.
            if (generator.voucherType == VoucherType::FIN && generator.categoryCode == VoucherCategory::GFT)
                amount -= Money::fromAmountOr(payment->voucherInfo->amount);
        }
    }
    return loyaltyPointsFor(amount.amount(), *card->fidelityCardType->spendAmountForPoint);
}

// The customer is checked first: a fiscal code is required and a legal person is refused. After
// that the row qualifies through its own expense type or that of a direct child.
bool WorkOrder::canSendDetailToHealthInsurance(const WorkOrderDetail& row) const
{
    if (!contact || !contact->FiscalCode || contact->FiscalCode->isEmpty())
        return false;
    if (contact->IsLegalPerson == true)
        return false;
    if (row.FiscalExpenseTypeId)
        return true;
    for (const auto& other : OrderDetail) {
        if (other && isChildOf(*other, row) && other->FiscalExpenseTypeId)
            return true;
    }
    return false;
}
