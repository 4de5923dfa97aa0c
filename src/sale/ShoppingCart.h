#pragma once
#include "records/SaleEnums.h"
#include "records/SalesDocumentRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CartVouchers;
class Contact;
class Effect;
class EffectVoucher;
class FidelityCard;
class Payment;
class PromoEngineResponse;
class PromoShoppingCart;
class ShoppingCartItem;
class VoucherInfo;
class WSBarcodeInfo;

// The sale being rung up at the till, or a short-lived cart that prices one product.
//
// Carts are shared by reference: the shared state (StateController::shared()._shoppingCart)
// holds the current sale's cart and the screens see each other's changes. Every value and total
// comes from the back office's promotions engine through recalculate(); adding or removing a
// row changes no total until the next recalculation. Everything runs on the main thread.
class ShoppingCart : public std::enable_shared_from_this<ShoppingCart>
{
public:
    ShoppingCart();
    ~ShoppingCart();

    // ---- Rows and totals (VAT included) -------------------------------------------------
    // In row-number order: RowNumber 1, 2, … n after every addItem and removeItem.
    QList<std::shared_ptr<ShoppingCartItem>> cartItems;
    // The rows' unit prices, one unit per row (not times the quantity).
    double grossValue = 0;
    // 0 for a voucher sale; the engine's repricing leaves it as it is.
    double discountValue = 0;
    // What the customer pays.
    double netValue = 0;
    // The sum of the rows' quantities.
    double quantity = 0;
    bool isRecalculated = false;

    // ---- Last change: chooses what the customer display shows ---------------------------
    std::shared_ptr<ShoppingCartItem> lastItemAdded;
    std::shared_ptr<ShoppingCartItem> lastItemRemoved;
    // True after an addition, unset after a removal (and in a new cart), false after a row's
    // quantity was lowered on the cart screen; the display shows the total while it is unset,
    // else the product of lastItemAdded.
    std::optional<bool> isItemAdded;

    // ---- Customer, payments, promotions and vouchers ------------------------------------
    QList<std::shared_ptr<Payment>> payments;
    std::optional<bool> allowSendToHealthInsurance;
    double change = 0;
    double totalPayed = 0;
    // The engine's cart-level effects and the loyalty-points discount (discountCauseId -2).
    std::optional<QList<std::shared_ptr<Effect>>> effects;
    std::optional<qint64> usedPoints;
    // The vouchers as the engine last returned them.
    QList<std::shared_ptr<CartVouchers>> vouchers;
    std::shared_ptr<FidelityCard> fidelityCard;
    std::shared_ptr<Contact> contact;
    // The vouchers applied to this cart, each sent to the engine to be redeemed.
    QList<std::shared_ptr<VoucherInfo>> vouchersInfo;
    std::optional<QString> receiptLines;
    QString receiptType;
    // The vouchers the engine issues with this sale, as it last returned them.
    QList<std::shared_ptr<EffectVoucher>> effectVouchers;
    std::shared_ptr<PromoEngineResponse> lastPromoEngineResponse;

    // ---- Voucher sale ----------------------------------------------------------------------
    std::optional<TicketType> voucherSaleTicketType;
    // The style of the voucher when it is sold as a product row.
    std::optional<qint64> voucherSaleStyleId;
    // The amount of a voucher sold without any row: such a cart is totalled without the engine.
    std::optional<double> voucherSaleAmount;

    // ---- Rows ----------------------------------------------------------------------------
    // Appends a row for the product (the record itself, not a copy): its quantity, its sale
    // price as gross and net value, its fiscal expense type and serial number. The row becomes
    // lastItemAdded and isItemAdded true.
    void addItem(std::shared_ptr<WSBarcodeInfo> info);
    // Removes the row at the 0-based position and numbers the others again; it becomes
    // lastItemRemoved and isItemAdded is unset. A position outside the rows changes nothing.
    void removeItem(qsizetype position);

    // ---- Loyalty points and vouchers ----------------------------------------------------------
    // The points the sale earns: netValue / the card type's spendAmountForPoint, truncated
    // towards zero (negative for a refund). 0 without a card, its info, its type, a spend
    // amount, or with a spend amount of 0.
    qint64 fidelityPoints() const;
    // Records the loyalty points redeemed and their money value as the cart effect of cause -2
    // (one at most). Both unset withdraw the discount; points without a value count as 0.
    void setUsedPoints(std::optional<qint64> points, std::optional<double> value);
    // Whether the cart sells gift cards (rows whose style is in `giftCardStyleIds`, or the
    // voucher sale's style) together with goods. A voucher sold without a row mixes with any row.
    bool mixesGiftCardsAndProducts(QSet<qint64> giftCardStyleIds) const;

    // ---- Pricing -------------------------------------------------------------------------
    // Prices the cart: through the promotions engine (StateController::calculatePromotions), or
    // for a voucher sold without rows from its amount alone, then calls `completion` exactly
    // once on the main thread (before returning on the voucher-only path). The current sale's
    // cart then shows the result on the customer display.
    //
    // A reply that does not fit the rows (fewer rows, a row without gross, discount or net
    // value, as is the empty reply of a failed request, or rows that are no longer those its
    // request carried) changes nothing but lastPromoEngineResponse: the totals from before the
    // request return and isRecalculated becomes false. Repricings may overlap; a reply older
    // than one already handled for this cart is dropped (its completion still runs).
    void recalculate(std::function<void()> completion);
    // The engine request of this cart (also the start of the transaction record a sale saves).
    // A store or cash-register setting that is not a whole number is noted in it
    // (unreadableSetting): the back-office client then sends neither request.
    std::shared_ptr<PromoShoppingCart> toPromoShoppingCart() const;
    // One voucher "R" (redeem) in the request per entry of vouchersInfo.
    void fillPromoCartVouchers(PromoShoppingCart& request) const;
    // The reply handler of recalculate: keeps the reply, applies its cart, writes the customer
    // display when this is the current sale's cart, then calls `completion`.
    void applyRecalculationResult(std::shared_ptr<PromoEngineResponse> reply, const std::function<void()>& completion);
    // Writes the engine's priced cart into the rows (by position) and the totals. The money
    // values of a row are rounded to cents here, once, halves away from zero, so that every
    // screen, print-out and payment carries the same cents. False, and nothing changed, when
    // the reply does not fit the rows.
    bool applyPromoEngineResponse(const PromoShoppingCart& reply);

    // A new cart whose only row is `product` (the record itself), priced alone by the promotions
    // engine; `completion` gets the cart whatever the engine answered. The current sale's cart
    // is not touched, the customer display not written. Its loyalty card does apply.
    static void priceProductAlone(std::shared_ptr<WSBarcodeInfo> product,
                                  std::function<void(std::shared_ptr<ShoppingCart>)> completion);

    // ---- Customer display and receipts -----------------------------------------------------
    // The two lines for the customer display: while isItemAdded is unset (after a removal) the
    // upper-cased "Total" and the net total, otherwise the name and row value of the product
    // of lastItemAdded, each value after the login's currency code.
    std::pair<QString, QString> customerDisplayLines() const;
    // The upper-cased "Total" and the login's currency code, a blank and the net total.
    std::pair<QString, QString> totalDisplayLines() const;
    // Whether this is the current sale's cart of the shared state.
    bool isCurrentSale() const;
    // The rows as the VAT summary of a receipt reads them (VAT of the product, net row value).
    QList<VatDetail::Row> vatRows() const;

private:
    struct Totals
    {
        double gross = 0;
        double net = 0;
        double quantity = 0;
    };
    Totals totals() const;
    void setTotals(const Totals& totals);
    void handleReply(qint64 requestNumber, const QList<std::shared_ptr<ShoppingCartItem>>& sentRows,
                     std::shared_ptr<PromoEngineResponse> reply, const std::function<void()>& completion);
    // Keeps the reply and ends the repricing: shown when `applied`, else the settled totals
    // come back.
    void finishRecalculation(std::shared_ptr<PromoEngineResponse> reply, bool applied,
                             const std::function<void()>& completion);
    void showOnCustomerDisplay() const;

    // Each recalculation gets the next number; a reply older than the newest one handled is
    // dropped.
    qint64 lastRequestNumber_ = 0;
    qint64 newestHandledRequest_ = 0;
    int requestsInFlight_ = 0;
    // The totals a failed repricing brings back: those before the first request still in
    // flight, or of the last reply applied since.
    Totals settledTotals_;
};
