/*
 * Connects the sale code to the shared state, the login steps, the main menu and the shared screen
 * components by handing each a function to call. Carts, row quantities and single-product prices
 * are then made on demand, when one of those functions runs, and not at installation. The second
 * function registers the sale screens under the storyboard name and identifier by which they are
 * created.
 */
#include "sale/SaleServices.h"

#include "sale/PendingSaleRecovery.h"
#include "sale/PopupSelectorSecondChildViewController.h"
#include "sale/SearchBarcodeViewController.h"
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "sale/TransactionStatusViewController.h"

#include "backoffice/StateController.h"
#include "platform/Storyboard.h"
#include "shell/AfterLogin.h"
#include "shell/LeftViewController.h"
#include "ui/PopupSelectorChildViewController.h"
#include "ui/ProductPricing.h"

void installSaleServices()
{
    // The cart must be owned by a shared pointer: ShoppingCart::recalculate locks weak_from_this
    // to keep it alive while a request is out.
    StateController::setShoppingCartFactory([] { return std::make_shared<ShoppingCart>(); });
    AfterLogin::setStep(QStringLiteral("pending sales"), [](ViewController* mainScreen) { offerPendingSales(mainScreen); });
    StateController::setAdvanceCartBuilder([](std::shared_ptr<WSBarcodeInfo> row) {
        auto cart = std::make_shared<ShoppingCart>();
        cart->addItem(std::move(row));
        return cart;
    });
    LeftViewController::setCartQuantitiesSource([] {
        QList<double> quantities;
        // Without a current cart the list is empty; an empty row still adds a 0, so the list has
        // one entry per cart position.
        if (const auto& cart = StateController::shared()._shoppingCart) {
            for (const auto& row : cart->cartItems)
                quantities.append(row ? row->Quantity : 0);
        }
        return quantities;
    });
    // The completion gets the priced row. When the engine gives no usable reply, the row still
    // comes back at its plain sale price. A null product adds no row, so value(0) yields a null
    // pointer instead of reading past the end.
    ProductPricing::setPricer([](std::shared_ptr<WSBarcodeInfo> product, ProductPricing::Completion completion) {
        ShoppingCart::priceProductAlone(std::move(product),
                                        [completion = std::move(completion)](std::shared_ptr<ShoppingCart> cart) {
                                            if (completion)
                                                completion(cart->cartItems.value(0));
                                        });
    });
    PopupSelectorChildViewController::setProductLineHandler(&PopupSelectorSecondChildViewController::openProductsOfLine);
}

void registerSaleScreens()
{
    Storyboard::registerScreen<SearchBarcodeViewController>(QStringLiteral("Main"),
                                                            QStringLiteral("searchBarcodeViewController"));
    Storyboard::registerScreen<ShoppingCartViewController>(QStringLiteral("Main"),
                                                           QStringLiteral("shoppingCartViewController"));
    Storyboard::registerScreen<TransactionStatusViewController>(QStringLiteral("Main"),
                                                                QStringLiteral("TransactionStatusViewController"));
    Storyboard::registerScreen<PopupSelectorSecondChildViewController>(
        QStringLiteral("Main"), QStringLiteral("popupSelectorSecondChildViewController"));
}
