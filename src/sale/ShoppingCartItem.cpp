/*
 * Copies a cart row's values into the input of the price-change dialog and takes the dialog's
 * result back. The two directions differ: row number, product and quantity go out and never
 * return, while the permission for promotions comes in and is not sent.
 */
#include "sale/ShoppingCartItem.h"

#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"

ShoppingCartItem::ShoppingCartItem()
    : barcodeInfo(std::make_shared<WSBarcodeInfo>())
{
}

ShoppingCartItem::~ShoppingCartItem() = default;

std::shared_ptr<PriceChangeItem> ShoppingCartItem::toPriceChangeItem() const
{
    auto item = std::make_shared<PriceChangeItem>();
    item->rowNumber = RowNumber;
    // The pointer is public and may have been emptied; name, code and original price then keep
    // their defaults.
    if (barcodeInfo) {
        item->name = barcodeInfo->Name;
        item->code = barcodeInfo->Code;
        item->originalPrice = barcodeInfo->SalePrice;
    }
    item->grossUnitValue = GrossUnitValue;
    item->netRowValue = NetRowValue;
    item->quantity = Quantity;
    item->discountValue = DiscountValue;
    item->discountPercentage = DiscountPercentage;
    return item;
}

void ShoppingCartItem::applyPriceChange(const PriceChangeResult& result)
{
    NetRowValue = result.netRowValueVatIncluded;
    GrossUnitValue = result.grossUnitValueVatIncluded;
    DiscountValue = result.discountValue;
    DiscountPercentage = result.discountPercentage;
    canApplyPromotions = result.canApplyPromotions;
}
