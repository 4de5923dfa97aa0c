#pragma once
#include "platform/ViewController.h"
#include "records/Money.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class AlertController;
class AlertTextField;
class IProductSelectorListener;
class INameable;
class ItemTabBar;
class MJBadgeBarButton;
class PagedPictureView;
class PageControl;
class PagedScrollView;
class ProductAttribute;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class ShoppingCartItem;
class StrikeLabel;
class WSBarcodeInfo;

// One product of the catalogue: name, code, colour, size, price (with the promotional price
// when the promotions engine lowered it), stock, barcode, description and its pictures. The
// colour and size items switch to another variant of the product; the action item hands the
// product to the listener (the cart adds it to the sale, a work order to the order), asking
// first for a serial number, a sale price or a decimal quantity when the product needs them.
//
// Made by identifier ("Main", "productDetailViewController"); the opener sets by property:
//   cartItem  std::shared_ptr<ShoppingCartItem>, the product's row priced alone by the
//             promotions engine; the screen shows and changes that row's very product record
//   delegate  QObject*, an IProductSelectorListener, which gets the product
class ProductDetailViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<ShoppingCartItem> cartItem READ cartItem WRITE setCartItem)
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
public:
    // The items of the tab bar, by tag.
    enum ItemTag { ColorItem = 0, SizeItem = 1, ActionItem = 2 };
    static constexpr int kBagSide = 35;
    static constexpr int kPickerSide = 200;

    explicit ProductDetailViewController(QWidget* parent = nullptr);
    ~ProductDetailViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> lfName;
    QPointer<QLabel> lfCode;
    QPointer<QLabel> lfColor;
    QPointer<QLabel> lfSize;
    QPointer<StrikeLabel> lfPrice;
    QPointer<QLabel> lfPromoPrice;
    QPointer<QLabel> lfStock;
    QPointer<QLabel> lfBarcode;
    QPointer<QPlainTextEdit> tvDescription;
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> contentView;
    QPointer<PagedPictureView> pictures;
    QPointer<PagedScrollView> imageScrollView;
    QPointer<PageControl> pageControl;
    QPointer<ItemTabBar> tabBar;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<ShoppingCartItem> cartItem() const { return cartItem_; }
    void setCartItem(std::shared_ptr<ShoppingCartItem> item);
    std::shared_ptr<WSBarcodeInfo> barcodeInfo;
    QObject* delegateObject() const { return delegateObject_; }
    void setDelegateObject(QObject* listener);
    // The listener, while the object behind it lives.
    IProductSelectorListener* delegate() const;
    QPointer<MJBadgeBarButton> btnBarBadge;
    QList<QImage> images;
    QPointer<AlertController> alertPriceChange;
    QPointer<AlertController> alertChangeQuantity;

    // ---- Actions ----------------------------------------------------------------------------
    void tabBarDidSelectItem(int tag);
    void viewShoppingBag();
    void openShoppingBag();

    // ---- Operations -------------------------------------------------------------------------
    void setupProductView();
    void imagesLoaded(bool success);
    void installBagButton();
    void refreshBadge();
    QList<std::shared_ptr<ProductAttribute>> colorChoices() const;
    QList<std::shared_ptr<ProductAttribute>> sizeChoicesForColor() const;
    void showVariantPicker(const QList<std::shared_ptr<ProductAttribute>>& choices, int tag);
    void variantPicked(const std::shared_ptr<INameable>& item, int parentTag);
    void applyColor(const QString& name);
    void applySize(const std::optional<QString>& sizeCode);
    void askSerialNumber();
    void serialNumberEntered(const std::optional<QString>& text);
    void askPrice();
    void textChanged(AlertTextField* field);
    // A typed price in cents when it is one above 0; none otherwise.
    static std::optional<Money> typedPrice(const QString& text);
    void priceEntered(const std::optional<QString>& text);
    void askQuantity(int decimals);
    void quantityChanged(AlertTextField* field);
    void quantityEntered(const std::optional<QString>& text);

    // The texts of a price and of a stock quantity, as the screen shows them.
    static QString priceText(double amount);
    static QString stockText(std::optional<qint64> quantity);
    // Where the popover of the item with `tag` points, in the tab bar.
    QPoint pickerAnchor(int tag) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showPrice();
    // The hand-over itself: to the listener, then the event for a direct hand-over.
    void handOver(bool direct);
    void logAddToCart();

    std::shared_ptr<ShoppingCartItem> cartItem_;
    QPointer<QObject> delegateObject_;
    IProductSelectorListener* listener_ = nullptr;
    int quantityDecimals_ = 0;
};
