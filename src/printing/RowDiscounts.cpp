#include "printing/RowDiscounts.h"

#include "sale/ShoppingCartItem.h"

namespace rowdiscounts {

std::optional<double> onSaleDocument(const ShoppingCartItem& row)
{
    const double discount = row.DiscountValue;
    const bool written = row.Quantity < 0 ? discount != 0 : discount > 0;
    return written ? std::optional<double>(discount) : std::nullopt;
}

std::optional<double> onRefund(const ShoppingCartItem& row)
{
    // The row's discount is in the sense of its gross value: negative on goods given back,
    // whose value is negative. The refund writes that value without its sign, and so its
    // discount. A row of no value goes by its quantity.
    const double gross = row.Quantity * row.GrossUnitValue;
    const bool givenBack = gross < 0 || (gross == 0 && row.Quantity < 0);
    const double discount = givenBack ? -row.DiscountValue : row.DiscountValue;
    return discount != 0 ? std::optional<double>(discount) : std::nullopt;
}

}
