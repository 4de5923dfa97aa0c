#include "records/FixedDiscountCause.h"

#include "records/NumberText.h"

#include <algorithm>

std::shared_ptr<PriceChangeResult> fixedDiscountCauseResult(const PriceChangeItem& item,
                                                            std::shared_ptr<DiscountCauses> cause)
{
    auto result = PriceChangeResult::initFromItem(item);
    result->discountCause = cause ? cause : std::make_shared<DiscountCauses>();
    const double price = item.grossUnitValue;
    // Held to 0–100 %, as the price-change dialog holds a cause: above 1 the row would go below
    // nothing, below 0 (or no number) it would cost more.
    const double given = cause ? cause->maxDiscount : 0;
    const double fraction = given > 0 ? std::min(given, 1.0) : 0;
    const double discounted = roundToCents(price * (1 - fraction));
    // The unit discount is what the price loses, not rounded to cents (a price of 12.345 at
    // 10 % loses 1.235 a piece, 2.47 for two); only the binary leftovers of the subtraction go.
    const double unitDiscount = decimalValue(price - discounted);
    const double unitPrice = roundToCents(price - unitDiscount);
    if (unitPrice <= price)
        result->netRowValueVatIncluded = unitPrice;
    else
        result->grossUnitValueVatIncluded = unitPrice;
    result->discountValue = decimalValue(unitDiscount * item.quantity);
    result->discountPercentage = roundToCents(fraction * 100);
    result->effectCategory = QStringLiteral("PD%");
    result->canApplyPromotions = false;
    return result;
}
