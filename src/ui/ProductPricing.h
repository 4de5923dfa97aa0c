#pragma once
#include <functional>
#include <memory>

class ShoppingCartItem;
class WSBarcodeInfo;

// How the screens of this library have a product priced alone by the promotions engine before
// they show it (the scanner, the popup selector's product list): the sale library, which owns
// the cart, installs the pricer at start-up.
class ProductPricing
{
public:
    // Gets the priced row of a one-row cart holding the product; null when nothing could be
    // priced. Called once, on the main thread.
    using Completion = std::function<void(std::shared_ptr<ShoppingCartItem> pricedRow)>;
    using Pricer = std::function<void(std::shared_ptr<WSBarcodeInfo> product, Completion completion)>;

    // A null pricer takes the installed one away.
    static void setPricer(Pricer pricer);
    // Prices the product (the record itself: a caller that keeps it unchanged passes a copy).
    // Without a pricer the completion gets null on the next pass of the event loop.
    static void priceAlone(std::shared_ptr<WSBarcodeInfo> product, Completion completion);
};
