/*
 * Holds the rows of a sale and has the promotion engine price them. Adding or removing a row
 * changes the list only; recalculate then builds a request from the cart, sends it, and the reply
 * passes through handleReply, applyPromoEngineResponse and finishRecalculation before the caller's
 * completion runs. Replies can arrive late or out of order, so requests are numbered, and the last
 * settled totals are kept to fall back on when a reply cannot be used. A successful reply also
 * refreshes the customer display if this cart is the current sale.
 */
#include "sale/ShoppingCart.h"

#include "sale/CartMath.h"
#include "sale/ShoppingCartItem.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/ProductRecords.h"
#include "records/NumberText.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "records/VoucherRecords.h"

#include <cmath>

// Both last items start as empty rows and not as null pointers. isItemAdded stays unset, so the
// display lines show the total until a row is added.
ShoppingCart::ShoppingCart()
    : lastItemAdded(std::make_shared<ShoppingCartItem>())
    , lastItemRemoved(std::make_shared<ShoppingCartItem>())
{
}

ShoppingCart::~ShoppingCart() = default;

// ---- Rows ----------------------------------------------------------------------------------

void ShoppingCart::addItem(std::shared_ptr<WSBarcodeInfo> info)
{
    if (!info)
        return;
    auto row = std::make_shared<ShoppingCartItem>();
    row->Quantity = info->quantity;
    // Starting values taken from the sale price; an applied engine reply overwrites them, and they
    // stay if no reply can be used.
    row->GrossUnitValue = info->SalePrice;
    row->NetRowValue = info->SalePrice;
    row->RowNumber = cartItems.size() + 1;
    row->fiscalExpenseTypeId = info->FiscalExpenseTypeId;
    row->fiscalExpenseTypeCode = info->FiscalExpenseTypeCode;
    row->serialNumber = info->serialNumber;
    // Moved last, because the lines above still read from info.
    row->barcodeInfo = std::move(info);
    lastItemAdded = row;
    isItemAdded = true;
    cartItems.append(std::move(row));
}

void ShoppingCart::removeItem(qsizetype position)
{
    if (position < 0 || position >= cartItems.size())
        return;
    // With the flag cleared, the customer display goes back to the total and no longer names the
    // last added product.
    isItemAdded.reset();
    lastItemRemoved = cartItems.takeAt(position);
    // Row numbers stay 1 to n without gaps: removing position 1 of three rows turns the old row 3
    // into row 2.
    for (qsizetype i = 0; i < cartItems.size(); ++i) {
        if (cartItems[i])
            cartItems[i]->RowNumber = i + 1;
    }
}

// ---- Loyalty points and vouchers -----------------------------------------------------------

qint64 ShoppingCart::fidelityPoints() const
{
    // Points need a read card, its type and the type's amount per point; without any one of them
    // the sale earns 0.
    if (!fidelityCard || !fidelityCard->cardInfo || !fidelityCard->fidelityCardType
        || !fidelityCard->fidelityCardType->spendAmountForPoint)
        return 0;
    return loyaltyPointsFor(netValue, *fidelityCard->fidelityCardType->spendAmountForPoint);
}

// Points spent are kept as one cart-level discount effect, recognised by its cause id. Calling
// with 100 points worth 5.00 and then 200 worth 10.00 leaves a single effect of 10.00. Passing
// neither value removes the effect, while points without a value give a discount of 0.
void ShoppingCart::setUsedPoints(std::optional<qint64> points, std::optional<double> value)
{
    usedPoints = points;
    if (!points && !value) {
        if (effects) {
            effects->removeIf([](const std::shared_ptr<Effect>& effect) {
                return effect && effect->discountCauseId == Effect::loyaltyPointsDiscountCauseId;
            });
        }
        return;
    }
    const double money = value.value_or(0);
    if (effects) {
        for (const auto& effect : std::as_const(*effects)) {
            if (effect && effect->discountCauseId == Effect::loyaltyPointsDiscountCauseId) {
                effect->rowDiscountValue = money;
                return;
            }
        }
    } else {
        effects.emplace();
    }
    auto discount = std::make_shared<Effect>();
    discount->discountCauseId = Effect::loyaltyPointsDiscountCauseId;
    discount->rowDiscountValue = money;
    discount->rowNumber = effects->size() + 1;
    effects->append(std::move(discount));
}

// The set is taken by value, so adding the cart's own voucher style does not reach the caller.
// With style 7 in the set, rows of styles 7 and 12 mix, while two rows of style 7 do not. An empty
// cart never mixes.
bool ShoppingCart::mixesGiftCardsAndProducts(QSet<qint64> giftCardStyleIds) const
{
    if (voucherSaleStyleId)
        giftCardStyleIds.insert(*voucherSaleStyleId);
    else if (voucherSaleTicketType)
        return !cartItems.isEmpty();
    bool giftCards = false;
    bool goods = false;
    for (const auto& row : cartItems) {
        // A row without a product or style counts as goods.
        const auto style = row && row->barcodeInfo ? row->barcodeInfo->StyleId : std::nullopt;
        if (style && giftCardStyleIds.contains(*style))
            giftCards = true;
        else
            goods = true;
    }
    return giftCards && goods;
}

// ---- The engine request --------------------------------------------------------------------

void ShoppingCart::fillPromoCartVouchers(PromoShoppingCart& request) const
{
    // Rebuilt from vouchersInfo each time, so filling the same request twice does not double the
    // vouchers.
    request.vouchers.clear();
    for (const auto& info : vouchersInfo) {
        if (!info)
            continue;
        auto voucher = std::make_shared<CartVouchers>();
        voucher->voucherCode = info->voucherCode;
        voucher->amount = info->amount;
        voucher->voucherAction = QStringLiteral("R");
        request.vouchers.append(std::move(voucher));
    }
}

// Builds a fresh request from the cart's present state, including the discounts and effects that
// an earlier reply left on it. Rows keep their order, because the reply is matched back to them by
// position.
std::shared_ptr<PromoShoppingCart> ShoppingCart::toPromoShoppingCart() const
{
    auto request = std::make_shared<PromoShoppingCart>();
    // A setting that does not read keeps the cart from being sent.
    request->storeId = DeviceSettings::storeId(request->unreadableSetting);
    request->cashRegister = DeviceSettings::cashRegister(request->unreadableSetting);
    request->payments = payments;
    request->allowSendToHealthInsurance = allowSendToHealthInsurance;
    request->effects = effects;
    request->usedPoints = usedPoints;
    fillPromoCartVouchers(*request);
    request->receiptLines = receiptLines;
    request->receiptType = receiptType;
    request->effectVouchers = effectVouchers;
    if (contact)
        request->contactId = UuidTransform::parse(contact->ContactId);

    // The loyalty card is the current sale's, also for a cart that prices one product alone, so
    // that the product gets the card holder's promotions. The engine knows a card by the id of
    // the customer it belongs to.
    const auto& sale = StateController::shared()._shoppingCart;
    if (const std::shared_ptr<FidelityCard> card = sale ? sale->fidelityCard : nullptr) {
        request->fidelityCardId = UuidTransform::parse(card->contactId);
        auto payback = std::make_shared<PaybackCard>();
        payback->cardNumber = card->cardBarcode;
        payback->fidelityCardId = request->fidelityCardId;
        request->paybackCard = std::move(payback);
    }

    // Stands in for a missing product, so that such a row is still sent and the rows after it keep
    // their position in the reply.
    const WSBarcodeInfo noProduct;
    for (const auto& row : cartItems) {
        if (!row)
            continue;
        const WSBarcodeInfo& product = row->barcodeInfo ? *row->barcodeInfo : noProduct;
        auto item = std::make_shared<PromoCartItem>();
        item->rowNumber = row->RowNumber;
        item->productCode = product.Code;
        item->productName = product.Name;
        item->barcode = product.Barcode;
        item->styleId = product.StyleId;
        item->vatId = product.VatId;
        // A product without a VAT rate leaves both rates unset: the engine applies the VAT
        // of the VAT id.
        item->newVatRate = product.VatRate;
        item->originalVatRate = product.VatRate;
        item->productFamilyName = product.productFamilyName;
        item->productFamilyCode = product.productFamilyCode;
        item->productSubfamilyName = product.productSubfamilyName;
        item->productSubfamilyCode = product.productSubfamilyCode;
        item->originalUnitValueVatIncluded = product.SalePrice;
        item->grossUnitValueVatIncluded = row->GrossUnitValue;
        item->rowDiscountValue = row->DiscountValue;
        item->distributedDiscount = row->DistributedDiscount;
        item->netRowValueVatIncluded = row->NetRowValue;
        item->quantity = row->Quantity;
        item->canApplyPromotions = row->canApplyPromotions;
        item->fiscalExpenseTypeId = row->fiscalExpenseTypeId;
        item->serialNumber = row->serialNumber;
        item->effects = row->Effects.value_or(QList<std::shared_ptr<Effect>>());
        // The sign of the quantity chooses the row type: -1 gives "2", while 0 and above give "1".
        item->rowType = row->Quantity < 0 ? QStringLiteral("2") : QStringLiteral("1");
        request->items.append(std::move(item));
    }
    return request;
}

// ---- Pricing -------------------------------------------------------------------------------

ShoppingCart::Totals ShoppingCart::totals() const
{
    return {grossValue, netValue, quantity};
}

void ShoppingCart::setTotals(const Totals& totals)
{
    grossValue = totals.gross;
    netValue = totals.net;
    quantity = totals.quantity;
}

// Clears the totals, then asks the engine for new ones. The completion runs once for this call,
// whether the reply is applied, refused or outdated, so callers must check isRecalculated to learn
// if the prices are fresh.
void ShoppingCart::recalculate(std::function<void()> completion)
{
    const qint64 requestNumber = ++lastRequestNumber_;
    // Saved only when no request is out. A second call made before the first reply would otherwise
    // store the totals just cleared, and a failure could no longer bring back the real ones.
    if (requestsInFlight_ == 0)
        settledTotals_ = totals();
    setTotals({});

    // A voucher amount sold without rows or style leaves nothing for the engine to price, so the
    // amount itself is the total and the completion runs before this method returns.
    if (cartItems.isEmpty() && voucherSaleAmount && !voucherSaleStyleId) {
        grossValue = *voucherSaleAmount;
        netValue = *voucherSaleAmount;
        discountValue = 0;
        isRecalculated = true;
        // Marks this result as the newest, so the reply to an earlier request still on its way is
        // ignored and cannot overwrite it.
        newestHandledRequest_ = requestNumber;
        settledTotals_ = totals();
        if (completion)
            completion();
        return;
    }

    // A voucher that may not be combined with promotions keeps the engine off every row.
    if (!vouchersInfo.isEmpty()) {
        // The first voucher decides for the whole cart; one that is missing or has no generator
        // counts as not combinable. This must happen before the request is built, since each row's
        // flag is copied into it.
        const auto& first = vouchersInfo.first();
        if (!first || !first->generator || !first->generator->cumulative) {
            for (const auto& row : std::as_const(cartItems)) {
                if (row)
                    row->canApplyPromotions = false;
            }
        }
    }

    // Counted before the call, since handleReply takes it off again whenever the reply comes, even
    // at once.
    ++requestsInFlight_;
    // A cart that only the request holds (one priced alone) lives until its reply is applied.
    // A cart held by no shared pointer is its owner's to keep alive.
    std::shared_ptr<ShoppingCart> keepAlive = weak_from_this().lock();
    ShoppingCart* cart = this;
    // sentRows is a snapshot of the row list as it was sent; handleReply compares it with the
    // cart's list when the reply arrives.
    StateController::shared().calculatePromotions(
        toPromoShoppingCart(), [keepAlive, cart, requestNumber, sentRows = cartItems,
                                completion = std::move(completion)](std::shared_ptr<PromoEngineResponse> reply) {
            cart->handleReply(requestNumber, sentRows, std::move(reply), completion);
        });
}

void ShoppingCart::handleReply(qint64 requestNumber, const QList<std::shared_ptr<ShoppingCartItem>>& sentRows,
                               std::shared_ptr<PromoEngineResponse> reply, const std::function<void()>& completion)
{
    --requestsInFlight_;
    // Replies may overtake each other. If request 2 is answered before request 1, reply 1 is
    // skipped as outdated and only its completion runs; in the usual order both are processed and
    // the later one wins.
    if (requestNumber < newestHandledRequest_) {
        if (completion)
            completion();
        return;
    }
    newestHandledRequest_ = requestNumber;
    // The reply prices the rows of its request by position: once a row has gone or come
    // since, its prices would land on other products.
    if (cartItems != sentRows) {
        finishRecalculation(std::move(reply), false, completion);
        return;
    }
    applyRecalculationResult(std::move(reply), completion);
}

void ShoppingCart::applyRecalculationResult(std::shared_ptr<PromoEngineResponse> reply,
                                            const std::function<void()>& completion)
{
    // A missing reply or one without a cart counts as not applied, and finishRecalculation then
    // restores the totals.
    const bool applied = reply && reply->shoppingCart && applyPromoEngineResponse(*reply->shoppingCart);
    finishRecalculation(std::move(reply), applied, completion);
}

// The common end of every processed reply. The reply is kept even when it was not applied, and the
// totals are final before the completion runs, so the callback can read them.
void ShoppingCart::finishRecalculation(std::shared_ptr<PromoEngineResponse> reply, bool applied,
                                       const std::function<void()>& completion)
{
    lastPromoEngineResponse = std::move(reply);
    if (applied) {
        isRecalculated = true;
        // The new fallback. If reply 1 is applied while request 2 is still out and request 2 then
        // fails, the cart returns to the totals of reply 1.
        settledTotals_ = totals();
        showOnCustomerDisplay();
    } else {
        // The rows need no restoring, because a refused reply has not touched them.
        setTotals(settledTotals_);
        isRecalculated = false;
    }
    if (completion)
        completion();
}

// Works in two passes. The first checks each item and collects rounded prices and sums in local
// variables; the second writes them to the rows. A return of false comes only from the first pass,
// so the cart is then unchanged.
bool ShoppingCart::applyPromoEngineResponse(const PromoShoppingCart& reply)
{
    // The reply is matched to the rows by position. It is taken whole or not at all: a reply
    // with fewer rows (the empty one of a failed request) or a row without its three values
    // would otherwise leave rows priced by two different replies.
    if (reply.items.size() < cartItems.size())
        return false;
    struct Priced
    {
        double gross;
        double discount;
        double net;
        double distributed;
    };
    // Money is rounded once, here, halves away from zero: the screens, the fiscal document
    // and the payments then all carry these cents (an engine value of 0.125 is 0.13 for all
    // of them, never 0.12 on the receipt and 0.13 on the screen).
    QList<Priced> priced;
    priced.reserve(cartItems.size());
    Totals sums;
    for (qsizetype i = 0; i < cartItems.size(); ++i) {
        const auto& item = reply.items[i];
        const auto& row = cartItems[i];
        if (!item || !item->grossUnitValueVatIncluded || !item->rowDiscountValue || !item->netRowValueVatIncluded)
            return false;
        priced.append({roundToCents(*item->grossUnitValueVatIncluded), roundToCents(*item->rowDiscountValue),
                       roundToCents(*item->netRowValueVatIncluded), roundToCents(item->distributedDiscount)});
        sums.gross += priced.last().gross;
        // The net total is reduced by the discount spread over the rows, while the row keeps both
        // figures apart: net 20.00 with 1.50 distributed adds 18.50.
        sums.net += priced.last().net - priced.last().distributed;
        sums.quantity += row ? row->Quantity : 0;
    }
    // The request does not carry the voucher amount being sold, so the reply's rows leave it out.
    // Rows netting 18.50 plus a voucher of 50.00 give 68.50.
    if (!voucherSaleStyleId && voucherSaleAmount) {
        sums.gross += *voucherSaleAmount;
        sums.net += *voucherSaleAmount;
    }
    // Sums of cents, without the binary remainders of the additions.
    sums.gross = roundToCents(sums.gross);
    sums.net = roundToCents(sums.net);
    // Numbers the server sent can be absurdly large; totals that overflow would be sent back
    // as no number at all.
    if (!std::isfinite(sums.gross) || !std::isfinite(sums.net) || !std::isfinite(sums.quantity))
        return false;

    for (qsizetype i = 0; i < cartItems.size(); ++i) {
        const auto& row = cartItems[i];
        if (!row)
            continue;
        // The first pass has made sure that this item exists and carries its values.
        const PromoCartItem& item = *reply.items[i];
        row->GrossUnitValue = priced[i].gross;
        row->DiscountValue = priced[i].discount;
        row->NetRowValue = priced[i].net;
        // Of one unit's gross value, not divided by the quantity.
        row->DiscountPercentage =
            roundToCents(cartmath::quotient(row->DiscountValue, row->GrossUnitValue) * 100);
        row->PromotionId.reset();
        row->DistributedDiscount = priced[i].distributed;
        // Promotion effects of the previous reply go and manual discounts stay. Without this, each
        // recalculation would pile the same promotions onto the row again.
        if (row->Effects) {
            row->Effects->removeIf(
                [](const std::shared_ptr<Effect>& effect) { return !effect || !effect->isManualDiscount; });
        }
        QList<std::shared_ptr<Effect>> promotions;
        if (item.effects) {
            for (const auto& effect : *item.effects) {
                if (effect)
                    promotions.append(effect);
            }
        }
        // A row without promotions ends here with no promotion id and just its manual effects.
        if (promotions.isEmpty())
            continue;
        row->PromotionId = promotions.first()->promotionId;
        // The percentage per unit in steps of 2.
        const double perUnit =
            cartmath::quotient(cartmath::quotient(row->DiscountValue, row->GrossUnitValue), row->Quantity);
        // A discount of 10 on a gross value of 20 at quantity 2 is 25 percent per unit; half of
        // that is 12.5, which rounds to 13, so 26 is stored.
        const double evenPercent = 2 * std::round(perUnit * 100 * 0.5);
        if (!row->Effects)
            row->Effects.emplace();
        for (const auto& effect : std::as_const(promotions)) {
            // The effect object is shared with the reply, so the percentage also shows in
            // lastPromoEngineResponse.
            effect->rowDiscountPercent = evenPercent;
            row->Effects->append(effect);
        }
    }
    setTotals(sums);

    // Cart-level values are replaced as a whole by the reply's, including the effects and points
    // set through setUsedPoints. Effects, points and effect vouchers then go back to the engine
    // with the next request.
    vouchers = reply.vouchers;
    effects = reply.effects;
    usedPoints = reply.usedPoints;
    effectVouchers = reply.effectVouchers;
    return true;
}

// Prices one product in a cart of its own, apart from the current sale. The completion is called
// after a failed request too; the row then still has its sale price and isRecalculated is false. A
// null product gives a cart without rows.
void ShoppingCart::priceProductAlone(std::shared_ptr<WSBarcodeInfo> product,
                                     std::function<void(std::shared_ptr<ShoppingCart>)> completion)
{
    auto cart = std::make_shared<ShoppingCart>();
    cart->addItem(std::move(product));
    // The completion holds the cart until the engine has answered.
    cart->recalculate([cart, completion = std::move(completion)] {
        if (completion)
            completion(cart);
    });
}

// ---- Customer display and receipts ---------------------------------------------------------

bool ShoppingCart::isCurrentSale() const
{
    // Compared by identity: a cart that only prices one product is not the current sale and so
    // leaves the customer display alone.
    return StateController::shared()._shoppingCart.get() == this;
}

std::pair<QString, QString> ShoppingCart::totalDisplayLines() const
{
    const auto login = SettingsController::shared().userSettings();
    const QString currency = (login ? login->currencyId : QString()) + QLatin1Char(' ');
    return {localized(QStringLiteral("Total")).toUpper(), currency + formatAmount(netValue)};
}

std::pair<QString, QString> ShoppingCart::customerDisplayLines() const
{
    // The flag is set by addItem and cleared by removeItem, so the lines name a product only while
    // the last change to the rows was an addition.
    if (!isItemAdded)
        return totalDisplayLines();
    const auto login = SettingsController::shared().userSettings();
    const QString currency = (login ? login->currencyId : QString()) + QLatin1Char(' ');
    const QString name = lastItemAdded && lastItemAdded->barcodeInfo ? lastItemAdded->barcodeInfo->Name : QString();
    // lastItemAdded is the same object as the row in the cart, so after an applied reply this is
    // the engine's net value and not the starting price.
    return {name, currency + formatAmount(lastItemAdded ? lastItemAdded->NetRowValue : 0)};
}

void ShoppingCart::showOnCustomerDisplay() const
{
    // Leaves quietly when this is another cart or no display is set up, so finishRecalculation can
    // call it without checking.
    if (!isCurrentSale())
        return;
    const std::shared_ptr<ICustomerDiplay> display = SettingsController::shared().customerDisplay();
    if (!display)
        return;
    const auto [line1, line2] = customerDisplayLines();
    display->showLines(line1, line2);
}

// One entry per row in cart order, with empty rows left out. A row without a product keeps its net
// value but leaves the VAT id and rate at their defaults.
QList<VatDetail::Row> ShoppingCart::vatRows() const
{
    QList<VatDetail::Row> rows;
    rows.reserve(cartItems.size());
    for (const auto& row : cartItems) {
        if (!row)
            continue;
        VatDetail::Row vat;
        if (row->barcodeInfo) {
            vat.vatId = row->barcodeInfo->VatId;
            vat.vatRate = row->barcodeInfo->VatRate;
        }
        vat.netValue = row->NetRowValue;
        rows.append(vat);
    }
    return rows;
}
