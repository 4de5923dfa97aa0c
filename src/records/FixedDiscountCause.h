#pragma once
// A discount cause with a fixed percentage applies it to a row without the price-change
// dialog: the cart's rows and the work orders' glasses alike.

#include "records/CatalogueLookupRecords.h"
#include "records/PromotionRecords.h"

#include <memory>

// The row's result at the cause's fixed fraction of its unit price, held to 0–1 (a fraction
// above 1 takes the whole price, one below 0 or not a number none): the net unit price, the
// row's discount, the percentage, "PD%", no promotions.
std::shared_ptr<PriceChangeResult> fixedDiscountCauseResult(const PriceChangeItem& item,
                                                            std::shared_ptr<DiscountCauses> cause);
