#pragma once
#include <memory>

class PriceChangeResult;

// Receives the outcome of a price-change dialog. The receiver applies a result to its row and
// reprices; the dialog has closed by then.
class PriceChangeDelegate
{
public:
    virtual ~PriceChangeDelegate() = default;
    // "Apply" with usable values: the new net or gross value, the discount and "PD%".
    virtual void priceChangeApplied(std::shared_ptr<PriceChangeResult> result) = 0;
    // "Clear": back to the product's own price, without discount, promotions allowed again.
    virtual void priceChangeCleared(std::shared_ptr<PriceChangeResult> result) = 0;
    virtual void priceChangeCancelled() = 0;
};
