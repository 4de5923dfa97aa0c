#pragma once
#include <QString>
#include <memory>

class ViewController;
class WSBarcodeInfo;

// Whoever receives a product chosen on the product screens (the cart, the work-order detail,
// the glasses configurator, the popup selector's product list). The catalogue screens hand it
// on unchanged from screen to screen; the product detail asks it how to show its action and
// hands it the product.
class IProductSelectorListener
{
public:
    virtual ~IProductSelectorListener() = default;
    // The chosen product, and the screen that chose it (where messages about it show; may be
    // null).
    virtual void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) = 0;
    // The title of the product detail's action ("Add to cart", localised).
    virtual QString actionTitle() const = 0;
    // Whether the catalogue screens show the bag button.
    virtual bool isBagButtonEnabled() const = 0;
    // The number on the bag's badge.
    virtual int badgeCount() const = 0;
    // Whether the product detail offers its action at all.
    virtual bool isActionEnabled() const = 0;
};
