#pragma once
// The discount that a cart row's line carries on a printed document, the same for every printer
// driver. The promotions engine prices a row given back as the piece was sold: its quantity
// and its discount are negative, as its value is (sunglasses of 73.50 sold at 20 % off and given
// back: -58.80, its discount -14.70). A document that left that discount out would give back the
// list price while the customer is paid back what the sale took.

#include <optional>

class ShoppingCartItem;

namespace rowdiscounts {

// On a sale document, whose lines keep their signs (quantity times price, less the discount):
// a row sold carries its discount when it is above zero, as it always has; a row given back
// (a negative quantity) carries its discount whatever its sign. None: no discount line.
std::optional<double> onSaleDocument(const ShoppingCartItem& row);

// On a refund, whose lines are the money given back (quantity and price without their signs,
// a discount taking off): the row's discount counted the same way, so that the line comes to
// what the row pays back. Negative when the row gives back more than its gross value. None
// when the row has no discount.
std::optional<double> onRefund(const ShoppingCartItem& row);

}
