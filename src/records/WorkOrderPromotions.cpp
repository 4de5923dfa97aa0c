// Pricing a work order: the totals from its rows, or the promotions engine with its two
// carts (the components, the whole order) and its reply written back into the rows.
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/Money.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"

#include "platform/MainThread.h"

#include <QHash>

namespace {
// The one engine shared by every order, reached through the setter and getter below. Being a
// function-local static it is built on first use, so installing an engine does not depend on the
// order in which static objects are built. Until one is installed it holds a default-built value,
// which recalculate() tests before calling.
WorkOrder::PromotionsEngine& installedEngine()
{
    static WorkOrder::PromotionsEngine engine;
    return engine;
}

}

// Copies the three totals and each row's discounts, discount value, net value and VAT; null rows
// are skipped. The unit price is not among them: applyPromoEngineResponse() writes it, and
// recalculate() restores only when that call is not reached.
WorkOrder::PricingSnapshot WorkOrder::PricingSnapshot::of(const WorkOrder& order)
{
    PricingSnapshot snapshot;
    snapshot.grossValue = order.GrossValueVatIncluded;
    snapshot.netValue = order.NetValueVatIncluded;
    snapshot.discountValue = order.DiscountValue;
    for (const auto& row : order.OrderDetail) {
        if (!row)
            continue;
        RowValues values;
        // Held weakly, so a snapshot waiting for a reply does not keep a removed row alive.
        values.row = row;
        values.discounts = row->discounts;
        values.discountValue = row->DiscountValue;
        values.netRowValue = row->NetRowValueVatIncluded;
        values.vatValue = row->VatValue;
        snapshot.rows.append(values);
    }
    return snapshot;
}

// Rows are found by object, not by position, so reordering them in the meantime does no harm. A
// row that no longer exists is passed over, and one added since the snapshot keeps its values.
void WorkOrder::PricingSnapshot::restore(WorkOrder& order) const
{
    order.GrossValueVatIncluded = grossValue;
    order.NetValueVatIncluded = netValue;
    order.DiscountValue = discountValue;
    for (const auto& values : rows) {
        const auto row = values.row.lock();
        if (!row)
            continue;
        row->discounts = values.discounts;
        row->DiscountValue = values.discountValue;
        row->NetRowValueVatIncluded = values.netRowValue;
        row->VatValue = values.vatValue;
    }
}

void WorkOrder::setPromotionsEngine(PromotionsEngine engine)
{
    installedEngine() = std::move(engine);
}

// Hands out a reference to the shared engine, not a copy: a reference kept by the caller shows
// whatever is installed later.
const WorkOrder::PromotionsEngine& WorkOrder::promotionsEngine()
{
    return installedEngine();
}

// Without the engine the totals are summed at once and completion runs before this returns;
// pricedGroupId then plays no part. With it, completion gets true after the reply is written into
// the rows, or false after the snapshot is put back.
void WorkOrder::recalculate(bool useEngine, std::function<void(bool)> completion, const QString& pricedGroupId)
{
    // Has to come before the totals are zeroed and before toPromoShoppingCart() strips discounts,
    // or a failed call would restore values that were already altered.
    const PricingSnapshot before = PricingSnapshot::of(*this);
    GrossValueVatIncluded = 0;
    NetValueVatIncluded = 0;
    DiscountValue = 0;

    if (!useEngine) {
        Money gross;
        Money discount;
        Money net;
        for (const auto& row : std::as_const(OrderDetail)) {
            // Rows under a parent are left out, and a parent id that is set but empty counts as
            // none. With a parent worth 100 and children worth 60 and 40, the gross is 100, not
            // 200.
            if (!row || (row->ParentOrderDetailId && !row->ParentOrderDetailId->isEmpty()))
                continue;
            gross += row->value();
            discount += Money::fromAmountOr(row->DiscountValue.value_or(0));
            net += Money::fromAmountOr(row->NetRowValueVatIncluded);
        }
        GrossValueVatIncluded = gross.amount();
        DiscountValue = discount.amount();
        NetValueVatIncluded = net.amount();
        if (completion)
            completion(true);
        return;
    }

    // Must run before the cart is built: toPromoShoppingCart() copies the flag into each item and
    // strips MC and MA discounts only where it is set, so these rows keep theirs. The flag is
    // changed on the order's own rows, so a later toOrderPromoShoppingCart() sees it too.
    if (isVoucherCumulative == false) {
        for (const auto& row : std::as_const(OrderDetail)) {
            if (row)
                row->canApplyPromotions = false;
        }
    }
    const std::shared_ptr<PromoShoppingCart> cart = toPromoShoppingCart(pricedGroupId);
    // Kept to judge the reply: no items back after 3 were sent is a failure, no items back after 0
    // were sent is a valid answer.
    const qsizetype sentItems = cart->items.size();

    // The order may be dropped by its screen before the reply comes: the reply then has
    // nothing to write into. An order held by no shared pointer is the caller's to keep.
    const std::weak_ptr<WorkOrder> weakSelf = weak_from_this();
    // Stays null while a shared owner exists, so that a failed lock later gives a null order and
    // not a dangling pointer.
    WorkOrder* const unshared = weakSelf.expired() ? this : nullptr;
    auto target = [weakSelf, unshared]() -> std::pair<std::shared_ptr<WorkOrder>, WorkOrder*> {
        auto order = weakSelf.lock();
        // The raw pointer has to be read before the next line moves the owner out.
        WorkOrder* raw = order ? order.get() : unshared;
        return {std::move(order), raw};
    };
    // Captures the snapshot by value because it may run long after recalculate() has returned.
    // With the order gone there is nothing to restore, but completion is still told false.
    auto fail = [before, completion](WorkOrder* order) {
        if (order)
            before.restore(*order);
        if (completion)
            completion(false);
    };

    const PromotionsEngine& engine = promotionsEngine();
    if (!engine) {
        // The pair returned by target() lives until the whole expression ends, so a locked order
        // stays alive throughout fail().
        postToMainThread([target, fail] { fail(target().second); });
        return;
    }
    engine(cart, [target, fail, completion, sentItems](std::shared_ptr<PromoEngineResponse> response) {
        // held is not read again, but it keeps a shared order alive while the reply is written
        // through the raw pointer.
        const auto [held, order] = target();
        // A failed call hands back an empty cart.
        const bool answered = response && response->shoppingCart
            && (sentItems == 0 || !response->shoppingCart->items.isEmpty());
        if (!order || !answered) {
            fail(order);
            return;
        }
        order->applyPromoEngineResponse(*response, [completion] {
            if (completion)
                completion(true);
        });
    });
}

// Used by both carts. Both settings readers receive the cart's unreadableSetting. Without a
// contact only store and register are filled; without a fidelity card the card fields are not
// touched.
void WorkOrder::fillPromoCartCustomer(PromoShoppingCart& cart) const
{
    cart.storeId = DeviceSettings::storeId(cart.unreadableSetting);
    cart.cashRegister = DeviceSettings::cashRegister(cart.unreadableSetting);
    if (!contact)
        return;
    cart.contactId = UuidTransform::parse(contact->ContactId);
    if (const auto& card = contact->FidelityCard) {
        cart.fidelityCardId = UuidTransform::parse(card->contactId);
        auto payback = std::make_shared<PaybackCard>();
        payback->cardNumber = card->cardBarcode;
        payback->fidelityCardId = UuidTransform::parse(card->contactId);
        cart.paybackCard = payback;
    }
}

std::shared_ptr<PromoCartItem> WorkOrder::promoCartItem(const WorkOrderDetail& row)
{
    auto item = std::make_shared<PromoCartItem>();
    // This number is how applyPromoEngineResponse() finds the row again, so it should be unique
    // within the order.
    item->rowNumber = row.OrderDetailRowNumber;
    item->productCode = row.ProductCode;
    item->styleId = row.StyleId;
    item->barcode = row.Barcode;
    item->originalUnitValueVatIncluded = row.GrossUnitValueVatIncluded;
    item->grossUnitValueVatIncluded = row.GrossUnitValueVatIncluded;
    item->rowDiscountValue = row.DiscountValue;
    item->netRowValueVatIncluded = row.NetRowValueVatIncluded;
    item->quantity = row.OrderedQuantity;
    item->canApplyPromotions = row.canApplyPromotions;
    item->fiscalExpenseTypeId = row.FiscalExpenseTypeId;
    item->rowType = row.RowType.value_or(QString());
    item->itemTemplateCode = row.itemTemplateCode;
    return item;
}

// Not a plain conversion: it removes the MC and MA discounts of the rows to be priced, and does so
// before promoCartItem() reads them. pricedGroupId limits the stripping, not the sending: for
// group "A", row A and its children are stripped, while row B still goes into the cart with its
// discounts. Child rows are sent as items of their own.
std::shared_ptr<PromoShoppingCart> WorkOrder::toPromoShoppingCart(const QString& pricedGroupId)
{
    auto cart = std::make_shared<PromoShoppingCart>();
    fillPromoCartCustomer(*cart);
    // The loop walks its own copy of the list, so it would stay valid even if removing discounts
    // changed OrderDetail.
    const QList<std::shared_ptr<WorkOrderDetail>> rows = OrderDetail;
    for (const auto& row : rows) {
        if (!row || row->RowType == QLatin1String("GL"))
            continue;
        const bool priced = pricedGroupId.isEmpty() || row->OrderDetailId == pricedGroupId
            || row->ParentOrderDetailId == pricedGroupId;
        if (row->canApplyPromotions && priced) {
            removeDetailDiscounts(*row, WorkOrderDiscountType::MC);
            removeDetailDiscounts(*row, WorkOrderDiscountType::MA);
        }
        cart->items.append(promoCartItem(*row));
    }
    return cart;
}

// Leaves the order untouched, unlike toPromoShoppingCart(). It carries the voucher, sends only
// rows without a parent and does not filter out "GL" rows.
std::shared_ptr<PromoShoppingCart> WorkOrder::toOrderPromoShoppingCart() const
{
    auto cart = std::make_shared<PromoShoppingCart>();
    fillPromoCartVouchers(*cart);
    fillPromoCartCustomer(*cart);
    for (const auto& row : OrderDetail) {
        if (!row || (row->ParentOrderDetailId && !row->ParentOrderDetailId->isEmpty()))
            continue;
        auto item = promoCartItem(*row);
        // Replaces the flag set by promoCartItem(): a row whose original price was changed, or
        // that is closed to the engine, is still sent but takes no promotion.
        item->canApplyPromotions = row->IsOriginalPriceChanged != true && row->applyPromoEngine
            && row->canApplyPromotions;
        cart->items.append(item);
    }
    return cart;
}

void WorkOrder::fillPromoCartVouchers(PromoShoppingCart& cart) const
{
    // Cleared first, so filling the same cart twice does not list the voucher twice, and an order
    // without a code leaves no old one behind.
    cart.vouchers.clear();
    if (!VoucherCode)
        return;
    auto voucher = std::make_shared<CartVouchers>();
    voucher->voucherCode = *VoucherCode;
    voucher->amount = VoucherValue;
    voucher->voucherAction = QStringLiteral("R");
    cart.vouchers.append(voucher);
}

// Items lacking a row number, or whose number matches no row, are skipped; if two rows share a
// number the first one takes the item. The order is marked recalculated and completion is called,
// before returning, even when nothing matched.
void WorkOrder::applyPromoEngineResponse(const PromoEngineResponse& response, const std::function<void()>& completion)
{
    if (response.shoppingCart) {
        for (const auto& item : std::as_const(response.shoppingCart->items)) {
            if (!item || !item->rowNumber)
                continue;
            std::shared_ptr<WorkOrderDetail> row;
            for (const auto& candidate : std::as_const(OrderDetail)) {
                if (candidate && candidate->OrderDetailRowNumber == *item->rowNumber) {
                    row = candidate;
                    break;
                }
            }
            if (!row)
                continue;
            // An item without a price leaves the row's price as it is.
            if (item->grossUnitValueVatIncluded)
                row->GrossUnitValueVatIncluded = *item->grossUnitValueVatIncluded;
            // All removals come before the first addition. Removal is told only the row and the
            // type, so with two PC effects of 5 and 3 handled one by one, removing for the second
            // would also hit the discount just added for the first.
            removeEffectDiscounts(*item, *row);
            addEffectDiscounts(*item, *row);
        }
    }
    isRecalculated = true;
    if (completion)
        completion();
}

// Clears only the types that the item's own effects map to; discounts of other types stay on the
// row, as do all of them when the item has no effects.
void WorkOrder::removeEffectDiscounts(const PromoCartItem& item, WorkOrderDetail& row)
{
    if (!item.effects)
        return;
    for (const auto& effect : *item.effects) {
        if (effect)
            removeDetailDiscounts(row, discountTypeForEffect(*effect, row));
    }
}

void WorkOrder::addEffectDiscounts(const PromoCartItem& item, WorkOrderDetail& row)
{
    if (!item.effects)
        return;
    for (const auto& effect : *item.effects) {
        if (effect)
            row.addDiscount(effect->discountCauseId, discountTypeForEffect(*effect, row), effect->promotionId,
                            effect->rowDiscountValue);
    }
}

// The effect's category is tested before the row's type, so a "KT" effect on a "GL" row gives KT.
// A "VR%" effect with a trigger code gives VC; without one it falls through, to PR on a "CL" row
// and to PC on a row without a type.
WorkOrderDiscountType WorkOrder::discountTypeForEffect(const Effect& effect, const WorkOrderDetail& row)
{
    const QString category = effect.effectCategory.value_or(QString());
    if (category == QLatin1String("KC"))
        return WorkOrderDiscountType::KC;
    if (category == QLatin1String("KT"))
        return WorkOrderDiscountType::KT;
    if ((category == QLatin1String("VRV") || category == QLatin1String("VR%")) && effect.triggerVoucherCode
        && !effect.triggerVoucherCode->isEmpty())
        return WorkOrderDiscountType::VC;
    const QString type = row.RowType.value_or(QString());
    if (type == QLatin1String("GL") || type == QLatin1String("CL") || type == QLatin1String("OTH"))
        return WorkOrderDiscountType::PR;
    return WorkOrderDiscountType::PC;
}
