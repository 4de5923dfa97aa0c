#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Effect;
class PriceChangeItem;
class PriceChangeResult;
class WSBarcodeInfo;

// One row of a cart: the product and its values with VAT included. The values come from the
// promotions engine (ShoppingCart::recalculate) or, for a manual change, from the price-change
// dialog; until then they are the product's sale price.
class ShoppingCartItem
{
public:
    ShoppingCartItem();
    ~ShoppingCartItem();

    // The product. The row refers to the record it was given; it never copies it.
    std::shared_ptr<WSBarcodeInfo> barcodeInfo;
    bool canApplyPromotions = true;
    // Negative for goods taken back.
    double Quantity = 0;
    // Price of one unit before discounts.
    double GrossUnitValue = 0;
    // The promotion of the first engine effect.
    std::optional<qint64> PromotionId;
    double DiscountValue = 0;
    // Discount of one unit as a percentage of GrossUnitValue, two decimals.
    double DiscountPercentage = 0;
    // The row's share of a discount spread over the whole cart.
    double DistributedDiscount = 0;
    // Value of the row after its discounts.
    double NetRowValue = 0;
    // Position in the cart, from 1.
    qint64 RowNumber = 1;
    // Manual discounts (isManualDiscount, kept by every repricing) and the engine's promotions
    // (replaced by each repricing).
    std::optional<QList<std::shared_ptr<Effect>>> Effects;
    std::optional<qint64> fiscalExpenseTypeId;
    std::optional<QString> fiscalExpenseTypeCode;
    std::optional<QString> serialNumber;
    qint64 rowTypeId = 1;

    // The input of the price-change dialog for this row: its number, the product's name, code
    // and sale price, and the row's values. The effect category stays empty and the discount
    // cause is a new one allowing 100 %; the caller sets them when it has others.
    std::shared_ptr<PriceChangeItem> toPriceChangeItem() const;
    // Takes the dialog's values: net, gross, discount value and percentage, and whether the
    // engine may still apply promotions. Nothing else changes; the caller adds the manual
    // effect and reprices the cart.
    void applyPriceChange(const PriceChangeResult& result);
};
