#pragma once
#include <memory>

class CustomProduct;

// What a tab of the product editor sees of its container: the one record that all four tabs
// edit in place, and the Save button, which a tab enables whenever the user changes something.
class IProductTabBarModel
{
public:
    virtual ~IProductTabBarModel() = default;
    virtual std::shared_ptr<CustomProduct> editedProduct() const = 0;
    virtual void enableSaveButton() = 0;
};
