/*
 * Passes a pricing request to the one pricer installed for the whole program; without one, the
 * completion gets null by way of postToMainThread.
 */
#include "ui/ProductPricing.h"

#include "platform/MainThread.h"

namespace {
ProductPricing::Pricer& installedPricer()
{
    static ProductPricing::Pricer pricer;
    return pricer;
}
}

void ProductPricing::setPricer(Pricer pricer)
{
    installedPricer() = std::move(pricer);
}

void ProductPricing::priceAlone(std::shared_ptr<WSBarcodeInfo> product, Completion completion)
{
    if (const Pricer& pricer = installedPricer()) {
        pricer(std::move(product), std::move(completion));
        return;
    }
    postToMainThread([completion = std::move(completion)] {
        // Callers may pass an empty completion, and calling that would throw.
        if (completion)
            completion(nullptr);
    });
}
