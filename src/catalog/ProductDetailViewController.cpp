/*
 * Shows one product with its pictures, prices, stock and variants, and hands it to a listener once
 * everything needed for a sale is known. The record in barcodeInfo is edited in place by the
 * variant pickers and the prompts, and that same record is what the listener receives. Loading
 * builds the widgets, fills them from the record and then asks StateController for pictures and
 * styles, which the callbacks and pickers read from its shared state. A tap on the action item
 * goes through a missing size, then a serial number, a price or a quantity where the product asks
 * for one, and ends in handOver. The cart item and the listener have to be set before the view
 * loads, because the bag button, the action item and the record are set up from them once.
 */
#include "catalog/ProductDetailViewController.h"

#include "catalog/CatalogImages.h"
#include "catalog/ItemTabBar.h"
#include "catalog/PagedPictureView.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Analytics.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/ProductRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "sale/CartImages.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "sale/ShoppingCartViewController.h"
#include "ui/IProductSelectorListener.h"
#include "ui/MJBadgeBarButton.h"
#include "ui/MenuCartScreen.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/StrikeLabel.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QColor kPromptRightViewColour = QColor::fromRgbF(0.78f, 0.78f, 0.80f);
constexpr int kPictureHeight = 360;

QLabel* detailLabel(QWidget* parent, const QString& name, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and codes come from data, so anything in them that looks like markup is shown as
    // typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Both number prompts add Ok before Cancel, so the first action is the one that textChanged and
// quantityChanged switch on and off. Changing the order of the addAction calls would make them
// switch Cancel instead.
AlertAction* firstActionOf(const AlertController* alert)
{
    return alert && !alert->actions().isEmpty() ? alert->actions().first() : nullptr;
}

// Accepts null because the presentation callbacks pass a QPointer whose alert may be gone by then.
AlertTextField* firstFieldOf(const AlertController* alert)
{
    return alert && !alert->textFields().isEmpty() ? alert->textFields().first() : nullptr;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}
}

ProductDetailViewController::ProductDetailViewController(QWidget* parent)
    : ViewController(parent), barcodeInfo(std::make_shared<WSBarcodeInfo>()), cartItem_(std::make_shared<ShoppingCartItem>())
{
    setObjectName(QStringLiteral("productDetailViewController"));
}

ProductDetailViewController::~ProductDetailViewController() = default;

void ProductDetailViewController::setCartItem(std::shared_ptr<ShoppingCartItem> item)
{
    // A null item is replaced by an empty one, so cartItem_ can be read without a check in
    // setupProductView and showPrice.
    cartItem_ = item ? std::move(item) : std::make_shared<ShoppingCartItem>();
}

void ProductDetailViewController::setDelegateObject(QObject* listener)
{
    delegateObject_ = listener;
    // The listener is found by a cast across to the interface; an object that does not implement
    // it leaves listener_ null and counts as no listener.
    listener_ = dynamic_cast<IProductSelectorListener*>(listener);
}

IProductSelectorListener* ProductDetailViewController::delegate() const
{
    // The plain interface pointer is handed out only while the object behind it is set. Callers
    // should ask here each time and check for null instead of reading listener_.
    return delegateObject_ ? listener_ : nullptr;
}

// ---- Loading --------------------------------------------------------------------------------

void ProductDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    scrollView = new QScrollArea(this);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    contentView = new QWidget;
    contentView->setObjectName(QStringLiteral("contentView"));
    scrollView->setWidget(contentView);

    pictures = new PagedPictureView(contentView);
    // The height includes the band of the dots, 360 + 37 = 397, so the pictures keep their 360
    // when the dots appear. Without dots the layout gives them the whole height.
    pictures->setFixedHeight(kPictureHeight + PageControl::kHeight);
    imageScrollView = pictures->scrollView();
    pageControl = pictures->pageControl();
    lfName = detailLabel(contentView, QStringLiteral("lfName"), QStringLiteral("font-size: 24px; font-weight: bold;"));
    lfName->setWordWrap(true);
    lfCode = detailLabel(contentView, QStringLiteral("lfCode"), QStringLiteral("font-size: 17px;"));
    lfColor = detailLabel(contentView, QStringLiteral("lfColor"), QStringLiteral("font-size: 17px;"));
    lfSize = detailLabel(contentView, QStringLiteral("lfSize"), QStringLiteral("font-size: 17px;"));
    lfPrice = new StrikeLabel(contentView);
    lfPrice->setObjectName(QStringLiteral("lfPrice"));
    lfPrice->setStyleSheet(QStringLiteral("font-size: 22px;"));
    lfPromoPrice = detailLabel(contentView, QStringLiteral("lfPromoPrice"), QStringLiteral("font-size: 22px; font-weight: bold; color: red;"));
    lfStock = detailLabel(contentView, QStringLiteral("lfStock"), QStringLiteral("font-size: 17px;"));
    lfBarcode = detailLabel(contentView, QStringLiteral("lfBarcode"), QStringLiteral("font-size: 17px;"));
    tvDescription = new QPlainTextEdit(contentView);
    tvDescription->setObjectName(QStringLiteral("tvDescription"));
    tvDescription->setReadOnly(true);
    tvDescription->setMinimumHeight(96);

    auto* prices = new QHBoxLayout;
    prices->setSpacing(16);
    prices->addWidget(lfPrice);
    prices->addWidget(lfPromoPrice);
    prices->addStretch(1);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    const auto caption = [this](const char* key) {
        auto* label = new QLabel(localized(QLatin1String(key)), contentView);
        label->setStyleSheet(QStringLiteral("font-size: 15px; color: #8E8E93;"));
        return label;
    };
    form->addRow(caption("Code"), lfCode);
    form->addRow(caption("Color"), lfColor);
    form->addRow(caption("Size"), lfSize);
    form->addRow(caption("Barcode"), lfBarcode);
    auto* content = new QVBoxLayout(contentView);
    content->setContentsMargins(24, 16, 24, 24);
    content->setSpacing(12);
    content->addWidget(pictures);
    content->addWidget(lfName);
    content->addLayout(prices);
    content->addWidget(lfStock);
    content->addLayout(form);
    content->addWidget(tvDescription, 1);

    // pickerAnchor uses the tag as the item's position in the bar, so a picker points at its own
    // item only while the tags count up from 0 in the order of these calls.
    tabBar = new ItemTabBar(this);
    tabBar->addItem(QStringLiteral("colorItem"), catalogimages::colorItem(), ColorItem);
    tabBar->addItem(QStringLiteral("sizeItem"), catalogimages::sizeItem(), SizeItem);
    tabBar->addItem(QStringLiteral("actionItem"), catalogimages::actionItem(), ActionItem);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrollView, 1);
    layout->addWidget(tabBar);
    connect(tabBar, &ItemTabBar::didSelectItem, this, &ProductDetailViewController::tabBarDidSelectItem);

    // Has to follow the building of the widgets, which it fills, and to precede the loading of the
    // styles, because it may replace barcodeInfo and with it the product id they are loaded for.
    setupProductView();
    // The pickers read the styles the state keeps once they have come; nothing waits for them.
    StateController::shared().loadStyles(barcodeInfo->ProductId, [] {});
}

void ProductDetailViewController::setupProductView()
{
    IProductSelectorListener* listener = delegate();
    if (listener && listener->isBagButtonEnabled())
        installBagButton();
    // Without a listener there is nobody to hand the product to.
    tabBar->setVisible(listener && listener->isActionEnabled());
    // The cart item's record is shared, not copied, so later changes of colour, size, price or
    // quantity show in the cart item too. This comes before the pictures are requested and the
    // labels filled, as both read the record. Without one in the cart item, the present
    // barcodeInfo stays in use.
    if (cartItem_->barcodeInfo)
        barcodeInfo = cartItem_->barcodeInfo;

    // The pictures may arrive after the screen has been closed; the guarded pointer turns that
    // late answer into nothing.
    QPointer<ProductDetailViewController> self(this);
    StateController::shared().loadProductImages(barcodeInfo->ProductId, [self](bool success) {
        if (self)
            self->imagesLoaded(success);
    });
    lfName->setText(barcodeInfo->Name);
    lfCode->setText(barcodeInfo->Code);
    lfColor->setText(barcodeInfo->ColorName.value_or(QString()));
    tabBar->setTitle(ColorItem, barcodeInfo->ColorName.value_or(QString()));
    lfSize->setText(barcodeInfo->SizeCode.value_or(QString()));
    tabBar->setTitle(SizeItem, barcodeInfo->SizeCode.value_or(QString()));
    showPrice();
    lfBarcode->setText(barcodeInfo->Barcode.value_or(QString()));
    lfStock->setText(stockText(barcodeInfo->AvailableStockQuantity));
    tvDescription->setPlainText(barcodeInfo->Description.value_or(QString()));
    tabBar->setTitle(ActionItem, listener ? listener->actionTitle() : QString());
}

void ProductDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setTitle(localized(QStringLiteral("Details")));
    // The bag may have changed while another screen was on top, so the count is read again at each
    // appearance.
    refreshBadge();
}

QString ProductDetailViewController::priceText(double amount)
{
    // Without a login the symbol is looked up for an empty currency id.
    const std::shared_ptr<UserValidationResponse> login = SettingsController::shared().userSettings();
    return formatAmount(amount) + QLatin1Char(' ') + currencySymbol(login ? login->currencyId : QString());
}

QString ProductDetailViewController::stockText(std::optional<qint64> quantity)
{
    // An unknown quantity gives no text at all, while a known 0 or less reads as out of stock. A
    // quantity of 5 gives the localized "Stock" followed by ": 5".
    if (!quantity)
        return {};
    if (*quantity < 1)
        return localized(QStringLiteral("Out of stock"));
    return localized(QStringLiteral("Stock")) + QStringLiteral(": ") + QString::number(*quantity);
}

void ProductDetailViewController::showPrice()
{
    const double gross = cartItem_->GrossUnitValue;
    const double net = cartItem_->NetRowValue;
    // The amounts are compared as Money, not as raw doubles. With a gross of 100 and a net of 80,
    // the 80 stands in red beside a struck-out 100; when the net is equal or higher, just the
    // gross is shown.
    if (Money::fromAmountOr(gross) > Money::fromAmountOr(net)) {
        lfPromoPrice->setText(priceText(net));
        lfPromoPrice->show();
        lfPrice->setText(priceText(gross));
        lfPrice->strikeWholeText(StrikeLabel::kThick);
    } else {
        lfPromoPrice->hide();
        lfPrice->setText(priceText(gross));
        // Takes back what the other branch may have set, so the method can be called again after
        // the prices change.
        lfPrice->clearStrikethrough();
    }
}

// ---- Pictures -------------------------------------------------------------------------------

void ProductDetailViewController::imagesLoaded(bool success)
{
    // Three sources in order: the product's loaded pictures, the icon in the record when the load
    // succeeded without any, and the default picture. After a failed load the default is used even
    // if the record has an icon. The pictures are added to what images already holds, so the
    // method counts on running once for a screen.
    const QList<std::shared_ptr<ProductImages>>& kept = StateController::shared()._productImages;
    if (success && !kept.isEmpty()) {
        for (const auto& image : kept) {
            if (image && image->ProductImage && !image->ProductImage->isNull())
                images.append(*image->ProductImage);
        }
    } else if (success && barcodeInfo->ImageIcon && !barcodeInfo->ImageIcon->isNull()) {
        images.append(*barcodeInfo->ImageIcon);
    } else {
        images.append(cartimages::defaultProduct());
    }
    pictures->setPictures(images);
    // Comes after setPictures, because the dots are counted from the pictures just set.
    pictures->setUpPageControl();
}

// ---- The bag --------------------------------------------------------------------------------

void ProductDetailViewController::installBagButton()
{
    auto* bag = new QPushButton;
    bag->setObjectName(QStringLiteral("shoppingBag"));
    bag->setFixedSize(kBagSide, kBagSide);
    bag->setIcon(QIcon(QPixmap::fromImage(catalogimages::shoppingBag())));
    bag->setIconSize(QSize(kBagSide, kBagSide));
    bag->setStyleSheet(QStringLiteral("QPushButton { background: transparent; padding: 0; min-height: 0; }"));
    connect(bag, &QPushButton::clicked, this, &ProductDetailViewController::viewShoppingBag);
    btnBarBadge = new MJBadgeBarButton(this);
    btnBarBadge->setObjectName(QStringLiteral("btnBarBadge"));
    btnBarBadge->setupBadge(bag);
    // The first count comes from the shared cart, 0 if there is none; later ones come from the
    // listener through refreshBadge.
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    btnBarBadge->setBadgeValue(QString::number(cart ? cart->cartItems.size() : 0));
    btnBarBadge->setBadgeOriginX(20.0);
    btnBarBadge->setBadgeOriginY(-4.0);
    navigationItem()->setRightBarButtonItem(btnBarBadge);
}

void ProductDetailViewController::refreshBadge()
{
    IProductSelectorListener* listener = delegate();
    // The badge button exists only if the listener allowed it when the view loaded, so both the
    // listener and the button are checked.
    if (!listener || !listener->isBagButtonEnabled() || !btnBarBadge)
        return;
    btnBarBadge->setBadgeValue(QString::number(listener->badgeCount()));
}

void ProductDetailViewController::viewShoppingBag()
{
    openShoppingBag();
}

void ProductDetailViewController::openShoppingBag()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // A cart already in the navigation stack is returned to, dropping the screens above it.
    // Pushing another would leave the user with two carts to go back through.
    if (auto* cart = Util::findViewControllerInStack<ShoppingCartViewController>(navigation)) {
        navigation->popToViewController(cart, false);
        return;
    }
    ViewController* cart = MenuCartScreen::current();
    if (!cart)
        return;
    // Set before the push, so the cart already has the value when it is shown.
    cart->setProperty("isSlideButtonEnabled", false);
    navigation->pushViewController(cart, true);
}

// ---- Variants -------------------------------------------------------------------------------

QList<std::shared_ptr<ProductAttribute>> ProductDetailViewController::colorChoices() const
{
    // One entry for each colour id, in the order of the styles, with the name from the first style
    // that has it: red in S, red in M and blue in S give red and blue. The list is empty until the
    // styles have come.
    QList<std::shared_ptr<ProductAttribute>> choices;
    QSet<qint64> seen;
    for (const auto& style : std::as_const(StateController::shared()._styleView)) {
        // A style that cannot be sold or named is no choice.
        if (!style || !hasText(style->Barcode) || !style->ColorId || !hasText(style->ColorName))
            continue;
        if (seen.contains(*style->ColorId))
            continue;
        seen.insert(*style->ColorId);
        choices.append(std::make_shared<ProductAttribute>(style->ColorId, style->ColorName));
    }
    return choices;
}

QList<std::shared_ptr<ProductAttribute>> ProductDetailViewController::sizeChoicesForColor() const
{
    QList<std::shared_ptr<ProductAttribute>> choices;
    QSet<qint64> seen;
    for (const auto& style : std::as_const(StateController::shared()._styleView)) {
        // The colour is compared by name, since the record's chosen colour is changed by name. Two
        // absent names are equal, so a product without colours still lists the sizes of its styles
        // without a colour.
        if (!style || !hasText(style->Barcode) || style->ColorName != barcodeInfo->ColorName)
            continue;
        // Sizes without an id or a code are left out, and a size id that occurs twice keeps its
        // first entry.
        if (!style->SizeId || !hasText(style->SizeCode) || seen.contains(*style->SizeId))
            continue;
        seen.insert(*style->SizeId);
        choices.append(std::make_shared<ProductAttribute>(style->SizeId, style->SizeCode));
    }
    return choices;
}

QPoint ProductDetailViewController::pickerAnchor(int tag) const
{
    const int items = tabBar ? tabBar->count() : 0;
    if (items <= 0)
        return {};
    // With a bar 600 wide and 3 items, tag 1 gives 1 × 200 + 100 = 300, the middle of the second
    // item.
    const int itemWidth = tabBar->width() / items;
    return QPoint(tag * itemWidth + itemWidth / 2, 0);
}

void ProductDetailViewController::showVariantPicker(const QList<std::shared_ptr<ProductAttribute>>& choices, int tag)
{
    // The picker is made from the storyboard this screen came from, or from "Main" if it has none.
    auto* picker = Storyboard::instantiate<PopupSelectorViewController>(
        storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), QStringLiteral("popupSelectorViewController"));
    if (!picker)
        return;
    picker->setPreferredContentSize(QSize(kPickerSide, kPickerSide));
    picker->dataSource = toNameables(choices);
    // The tag travels with the picker and comes back in the callback as the parent, which is how
    // variantPicked tells a colour from a size.
    picker->parentItem = PickerObject(qint64(tag));
    QPointer<ProductDetailViewController> self(this);
    picker->itemSelectedCallback = [self](const PickerObject& selection, const std::optional<PickerObject>& parent) {
        const auto* item = std::get_if<std::shared_ptr<INameable>>(&selection);
        const auto* parentTag = parent ? std::get_if<qint64>(&*parent) : nullptr;
        // Both values are variants, so a selection or parent of another kind is ignored rather
        // than misread.
        if (self && item && parentTag)
            self->variantPicked(*item, int(*parentTag));
    };
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::Popover);
    navigation->setPreferredContentSize(QSize(kPickerSide, kPickerSide));
    // The middle of the item, on the bar's top edge.
    navigation->setPopoverSource(tabBar, QRect(pickerAnchor(tag), QSize(1, 1)));
    present(navigation, true);
}

void ProductDetailViewController::variantPicked(const std::shared_ptr<INameable>& item, int parentTag)
{
    const auto choice = std::dynamic_pointer_cast<ProductAttribute>(item);
    if (!choice)
        return;
    if (parentTag == ColorItem) {
        applyColor(choice->name.value_or(QString()));
        // The old size belonged to the old colour, so it is dropped. The next tap on the action
        // item then asks for a size if the new colour has any.
        applySize(std::nullopt);
    } else if (parentTag == SizeItem) {
        applySize(choice->name);
    }
}

void ProductDetailViewController::applyColor(const QString& name)
{
    lfColor->setText(name);
    tabBar->setTitle(ColorItem, name);
    // Changes the colour name alone; style, barcode and stock still describe the old variant until
    // applySize has run, so a call to it has to follow.
    barcodeInfo->ColorName = name;
}

void ProductDetailViewController::applySize(const std::optional<QString>& sizeCode)
{
    lfSize->setText(sizeCode.value_or(QString()));
    tabBar->setTitle(SizeItem, sizeCode.value_or(QString()));
    barcodeInfo->SizeCode = sizeCode;
    // The first style with both the record's colour and this size is taken. The colour must
    // already be in the record, which is why variantPicked applies it first.
    std::shared_ptr<WSStyleView> match;
    for (const auto& style : std::as_const(StateController::shared()._styleView)) {
        if (style && style->ColorName && style->ColorName == barcodeInfo->ColorName && style->SizeCode == sizeCode) {
            match = style;
            break;
        }
    }
    // Without a match the style id and barcode are cleared, so the record never keeps those of the
    // variant chosen before. The stock text goes empty as well, which differs from "Out of stock".
    barcodeInfo->StyleId = match ? match->StyleId : std::nullopt;
    barcodeInfo->Barcode = match ? match->Barcode : std::nullopt;
    lfBarcode->setText(barcodeInfo->Barcode.value_or(QString()));
    lfStock->setText(match ? stockText(match->AvailableStockQuantity) : QString());
}

// ---- Hand-over ------------------------------------------------------------------------------

void ProductDetailViewController::tabBarDidSelectItem(int tag)
{
    // The colour and size items just open their pickers; the action item goes on to the checks
    // below.
    switch (tag) {
    case ColorItem:
        showVariantPicker(colorChoices(), ColorItem);
        return;
    case SizeItem:
        showVariantPicker(sizeChoicesForColor(), SizeItem);
        return;
    case ActionItem:
        break;
    default:
        return;
    }
    // Choosing a size does not continue the hand-over: variantPicked updates the record and the
    // user taps the action item again.
    if (!barcodeInfo->SizeCode) {
        const QList<std::shared_ptr<ProductAttribute>> sizes = sizeChoicesForColor();
        // A size to choose first; a product that has none goes as it is.
        if (!sizes.isEmpty()) {
            showVariantPicker(sizes, SizeItem);
            return;
        }
    }
    // One question at most starts here, and the order decides which: a serial number comes before
    // a price, a price before a quantity. A price leads on to the quantity by itself in
    // priceEntered, while a serial number goes straight to the hand-over.
    if (barcodeInfo->hasSerialNumber)
        askSerialNumber();
    else if (barcodeInfo->IsPriceChangeRequired.value_or(false))
        askPrice();
    else if (barcodeInfo->quantityDecimals() > 0)
        askQuantity(barcodeInfo->quantityDecimals());
    else
        handOver(true);
}

void ProductDetailViewController::handOver(bool direct)
{
    // The listener is asked for again here, as it may have gone while a prompt was open.
    if (IProductSelectorListener* listener = delegate())
        listener->productSelected(barcodeInfo, this);
    // Direct means that no prompt was needed. The hand-overs after a serial number, price or
    // quantity pass false and log no event.
    if (direct)
        logAddToCart();
    // Follows productSelected, so the listener has had the product before its count is read.
    refreshBadge();
}

void ProductDetailViewController::logAddToCart()
{
    const std::shared_ptr<UserValidationResponse> login = SettingsController::shared().userSettings();
    // The event carries a single item, and its overall value is that item's sale price; the
    // quantity is not part of it.
    const QVariantMap item{{QStringLiteral("item_name"), barcodeInfo->Name},
                           {QStringLiteral("item_category"), barcodeInfo->Code},
                           {QStringLiteral("item_id"), barcodeInfo->ProductId},
                           {QStringLiteral("price"), barcodeInfo->SalePrice}};
    Analytics::logEvent(QStringLiteral("add_to_cart"), {{QStringLiteral("currency"), login ? login->currencyId : QString()},
                                                        {QStringLiteral("value"), barcodeInfo->SalePrice},
                                                        {QStringLiteral("items"), QVariantList{item}}});
}

void ProductDetailViewController::askSerialNumber()
{
    auto* alert = new AlertController(localized(Util::kAppTitle), localized(QStringLiteral("InsertSN")));
    alert->addTextField([](AlertTextField* field) { Util::configurePromptTextField(field); });
    QPointer<ProductDetailViewController> self(this);
    alert->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [self, alert] {
        // The text is read through the alert that owns this action, and the screen is checked
        // first because it may have closed under the prompt.
        if (self)
            Util::readFirstAlertTextField(alert, [self](std::optional<QString> text) { self->serialNumberEntered(text); });
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true);
}

void ProductDetailViewController::serialNumberEntered(const std::optional<QString>& text)
{
    // An empty serial number opens the prompt again, so the way out without a number is Cancel.
    if (!hasText(text)) {
        askSerialNumber();
        return;
    }
    barcodeInfo->serialNumber = *text;
    handOver(false);
}

void ProductDetailViewController::askPrice()
{
    auto* alert = new AlertController(barcodeInfo->Name, localized(QStringLiteral("InsertNewPrice")));
    // Kept so that textChanged can find the Ok action of the open prompt.
    alertPriceChange = alert;
    QPointer<ProductDetailViewController> self(this);
    alert->addTextField([self](AlertTextField* field) {
        field->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        // Each change of the text runs the check again, so Ok follows what is in the field at that
        // moment.
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->textChanged(field);
        });
    });
    alert->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, alert] {
        if (self)
            Util::readFirstAlertTextField(alert, [self](std::optional<QString> text) { self->priceEntered(text); });
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true, [self, alert = QPointer<AlertController>(alert)] {
        // Editing begins with the prompt: Ok waits for a price.
        if (AlertTextField* field = firstFieldOf(alert)) {
            field->setFocus(Qt::OtherFocusReason);
            if (self)
                self->textChanged(field);
        }
    });
}

void ProductDetailViewController::textChanged(AlertTextField* field)
{
    AlertAction* ok = firstActionOf(alertPriceChange);
    if (!ok || !field)
        return;
    // Ok is off unless the text passes every check: not empty, shaped like an amount, and a price
    // that typedPrice accepts.
    ok->setEnabled(false);
    const QString text = field->text();
    ok->setEnabled(!text.isEmpty() && isValidAmountText(text) && typedPrice(text));
}

std::optional<Money> ProductDetailViewController::typedPrice(const QString& text)
{
    // A price for a sale row: above 0 in cents, as the cart's rows are.
    const std::optional<double> value = AmountTransform::parseNumberText(text);
    // Gives no price for text that does not parse, for a value Money cannot take, and for zero or
    // less: "0" is a number but not a price. The prompt's check and priceEntered both go through
    // here, so they agree on what counts.
    const std::optional<Money> price = value ? Money::fromAmount(*value) : std::nullopt;
    if (!price || !price->isPositive())
        return std::nullopt;
    return price;
}

void ProductDetailViewController::priceEntered(const std::optional<QString>& text)
{
    const std::optional<Money> price = typedPrice(text.value_or(QString()));
    // An unusable price ends the hand-over without a new prompt, unlike an empty serial number.
    if (!price)
        return;
    // The price is written to the record before the quantity is asked, so cancelling the quantity
    // prompt leaves the new price in place.
    barcodeInfo->SalePrice = price->amount();
    if (barcodeInfo->quantityDecimals() > 0)
        askQuantity(barcodeInfo->quantityDecimals());
    else
        handOver(false);
}

void ProductDetailViewController::askQuantity(int decimals)
{
    // Kept for quantityChanged, which checks the typed decimals against it, and for
    // quantityEntered, which falls back on a one written with as many.
    quantityDecimals_ = decimals;
    const QString one = formatGroupedAmount(decimals, 1.0);
    auto* alert = new AlertController(barcodeInfo->Name, localized(QStringLiteral("InsertNewQuantity")));
    alertChangeQuantity = alert;
    QPointer<ProductDetailViewController> self(this);
    alert->addTextField([self, one](AlertTextField* field) {
        // The text is set before the change handler is attached, so this first value does not run
        // the check; the callback after the presentation does that.
        field->setText(one);
        field->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        field->setPlaceholderText(QString());
        field->onTextChanged([self, field](const QString&) {
            if (self)
                self->quantityChanged(field);
        });
        // The one it starts from, in grey on the right, always shown.
        QLabel* hint = Util::configurePromptTextField(field);
        QFont small = hint->font();
        small.setPointSize(10);
        hint->setFont(small);
        hint->setText(one);
        // The hint is just as wide as its text, and at least 22 high in case the field has no
        // useful height yet.
        hint->setFixedSize(QFontMetrics(small).horizontalAdvance(one), std::max(22, field->height()));
        QMargins margins = field->textMargins();
        // Typed text stops 4 pixels short of the hint instead of running under it.
        margins.setRight(hint->width() + 4);
        field->setTextMargins(margins);
    });
    alert->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, alert] {
        if (self)
            Util::readFirstAlertTextField(alert, [self](std::optional<QString> text) { self->quantityEntered(text); });
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true, [self, alert = QPointer<AlertController>(alert)] {
        if (AlertTextField* field = firstFieldOf(alert)) {
            field->setFocus(Qt::OtherFocusReason);
            // The one is selected, so the first key typed replaces it, while Ok without typing
            // accepts it.
            field->selectAll();
            if (self)
                self->quantityChanged(field);
        }
    });
}

void ProductDetailViewController::quantityChanged(AlertTextField* field)
{
    AlertAction* ok = firstActionOf(alertChangeQuantity);
    if (!ok || !field)
        return;
    // Switched off first, so the early return for empty text or text that does not fit the allowed
    // decimals leaves Ok disabled.
    ok->setEnabled(false);
    const QString text = field->text();
    if (text.isEmpty() || !isValidDecimalText(text, quantityDecimals_))
        return;
    const std::optional<double> value = AmountTransform::parseNumberText(text);
    // A quantity for a sale row: above 0, as the cart's rows are.
    ok->setEnabled(value && *value > 0);
}

void ProductDetailViewController::quantityEntered(const std::optional<QString>& text)
{
    std::optional<double> value = text ? AmountTransform::parseNumberText(*text) : std::nullopt;
    // Text that is missing or does not parse counts as the one the prompt started with. Should
    // that not parse either, value_or below still gives 1.0.
    if (!value)
        value = AmountTransform::parseNumberText(formatGroupedAmount(quantityDecimals_, 1.0));
    // Zero and negative quantities end here with nothing handed over. Written as a negated
    // comparison, the test also turns away a value that is not a number.
    if (value && !(*value > 0))
        return;
    // The quantity has to be in the record before handOver, as the listener is given the record
    // itself.
    barcodeInfo->quantity = value.value_or(1.0);
    handOver(false);
}
