// The cart screen's life cycle, its totals area, the enabling and look of its controls, and the
// voucher sale whose payment was left unfinished.
#include "sale/ShoppingCartViewController.h"

#include "sale/CartImages.h"
#include "sale/CartItemCustomCell.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include "backoffice/ICustomerDiplay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/Formatting.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "shell/LeftViewController.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"
#include "ui/WedgeCodeReader.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Background of the pay button: payColour for a total of zero or more, refundColour below zero.
// refreshTotals makes the choice anew each time it runs.
const QColor payColour(11, 163, 0);
const QColor refundColour(255, 59, 48);

// Without a logged-in user the symbol is an empty string, so the amounts on the buttons then
// appear as bare numbers.
QString loginCurrencySymbol()
{
    const auto login = SettingsController::shared().userSettings();
    return login ? currencySymbol(login->currencyId) : QString();
}

// The parent owns the button. The outlets are QPointers, so they turn null if the button is
// destroyed with its parent.
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    // The hidden wedge field keeps the keyboard: no button takes it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* makeLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    return label;
}

// Each control needs an effect object of its own, because an effect serves one widget at a time.
// setGraphicsEffect deletes the effect the widget had before, so styling again on every appearance
// does not pile up shadows.
void addShadow(QWidget* widget)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(10);
    widget->setGraphicsEffect(shadow);
}
}

// The promo cart and the two voucher objects exist from the start and are later replaced by fresh
// ones in finishVoucherCheckout, not emptied in place. Whoever still holds an old object keeps it
// unchanged.
ShoppingCartViewController::ShoppingCartViewController(QWidget* parent)
    : ViewController(parent)
    , promoCart(std::make_shared<PromoShoppingCart>())
    , financialVoucherToActivate(std::make_shared<VoucherInfo>())
    , financialVoucherToCreate(std::make_shared<CreateVoucherRequest>())
{
    setObjectName(QStringLiteral("shoppingCartViewController"));
}

ShoppingCartViewController::~ShoppingCartViewController() = default;

// ---- Loading and appearance ---------------------------------------------------------------------

void ShoppingCartViewController::viewDidLoad()
{
    // The order matters: buildView creates the widgets that the long press, the event filter and
    // the wedge reader are then attached to. Attached earlier, they would meet null outlets.
    ViewController::viewDidLoad();
    buildView();
    installContactLongPress();
    tfLotteryCode->installEventFilter(this);
    // The reader's callback can come after the screen is gone, so it holds a QPointer and drops
    // the code when that is null.
    new WedgeCodeReader(fakeTextField, [self = QPointer<ShoppingCartViewController>(this)](const QString& code) {
        if (self)
            self->decodeWedgeBarcode(code);
    });
}

void ShoppingCartViewController::buildView()
{
    // Three bands from top to bottom: header, table, totals. The table has the only stretch in
    // this layout, so it takes all spare height while the other two keep their natural size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The sale's customer, loyalty card and lottery code.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("cartHeader"));
    // The id selector keeps the background and border on the header itself. A plain rule without
    // it would also be inherited by the buttons and labels inside.
    header->setStyleSheet(QStringLiteral("#cartHeader { background: white; border-bottom: 1px solid #D1D1D6; }"
                                         "QLabel { font-size: 16px; }"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 10, 16, 10);
    headerLayout->setSpacing(8);

    auto* customerRow = new QHBoxLayout;
    customerRow->setSpacing(12);
    buttonAddContactToTransaction = makeButton(header, QStringLiteral("buttonAddContactToTransaction"),
                                               localized(QStringLiteral("Customer")));
    buttonAddContactToTransaction->setIcon(QIcon(QPixmap::fromImage(cartimages::customer())));
    buttonAddContactToTransaction->setIconSize(QSize(24, 24));
    buttonAddContactToTransaction->setMinimumWidth(150);
    lfSelectedContact = makeLabel(header, QStringLiteral("lfSelectedContact"));
    lfSelectedContact->setText(localized(QStringLiteral("No contact selected")));
    buttonFidelityCard = makeButton(header, QStringLiteral("buttonFidelityCard"), localized(QStringLiteral("Loyalty card")));
    buttonFidelityCard->setIcon(QIcon(QPixmap::fromImage(cartimages::loyaltyCard())));
    buttonFidelityCard->setIconSize(QSize(24, 24));
    buttonFidelityCard->setMinimumWidth(150);
    lfFidelityCard = makeLabel(header, QStringLiteral("lfFidelityCard"));
    lfFidelityCard->setText(localized(QStringLiteral("No fidelity card")));
    customerRow->addWidget(buttonAddContactToTransaction);
    customerRow->addWidget(lfSelectedContact, 1);
    customerRow->addWidget(buttonFidelityCard);
    customerRow->addWidget(lfFidelityCard, 1);
    headerLayout->addLayout(customerRow);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(12);
    buttonBarcodeScanner = makeButton(header, QStringLiteral("buttonBarcodeScanner"), localized(QStringLiteral("Scan")));
    buttonBarcodeSearch =
        makeButton(header, QStringLiteral("buttonBarcodeSearch"), localized(QStringLiteral("Type code")));
    btAddNewItem = makeButton(header, QStringLiteral("btAddNewItem"), localized(QStringLiteral("Add")));
    tfLotteryCode = new QLineEdit(header);
    tfLotteryCode->setObjectName(QStringLiteral("tfLotteryCode"));
    // Read-only and without focus, the field changes only through setText and clear calls, and the
    // keyboard stays with the hidden wedge field. Taps reach it through eventFilter.
    tfLotteryCode->setReadOnly(true);
    tfLotteryCode->setFocusPolicy(Qt::NoFocus);
    tfLotteryCode->setMinimumWidth(240);
    tfLotteryCode->setMinimumHeight(44);
    btLotteryCode = makeButton(header, QStringLiteral("btLotteryCode"), localized(QStringLiteral("Scan")));
    btLotteryCode->setIcon(QIcon(QPixmap::fromImage(cartimages::camera())));
    btLotteryCode->setIconSize(QSize(24, 24));
    codeRow->addWidget(buttonBarcodeScanner);
    codeRow->addWidget(buttonBarcodeSearch);
    codeRow->addWidget(btAddNewItem);
    codeRow->addStretch(1);
    codeRow->addWidget(tfLotteryCode);
    codeRow->addWidget(btLotteryCode);
    headerLayout->addLayout(codeRow);
    layout->addWidget(header);

    tableView = new QTableWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setColumnCount(1);
    tableView->horizontalHeader()->hide();
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->hide();
    // Qt does not let a section get smaller than this minimum, so it must be 0 for a folded edit
    // strip to take no height.
    tableView->verticalHeader()->setMinimumSectionSize(0);
    // Row heights are set in code alone; with Fixed the user cannot drag them.
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView->setShowGrid(false);
    // Qt's own selection is off. The screen keeps the selected rows in selected_, and the
    // cellClicked connection below is how a tap reaches that logic.
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setFocusPolicy(Qt::NoFocus);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setStyleSheet(QStringLiteral("QTableWidget { background: white; border: none; }"));
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { tableRowClicked(row); });
    layout->addWidget(tableView, 1);

    // Totals and the pay button.
    buttomView = new QWidget(this);
    buttomView->setObjectName(QStringLiteral("buttomView"));
    buttomView->setStyleSheet(QStringLiteral("#buttomView { background: #F2F2F7; border-top: 1px solid #D1D1D6; }"));
    auto* bottomLayout = new QHBoxLayout(buttomView);
    bottomLayout->setContentsMargins(16, 12, 16, 12);
    bottomLayout->setSpacing(16);
    lfNumberOfProducts = makeLabel(buttomView, QStringLiteral("lfNumberOfProducts"));
    lfNumberOfProducts->setStyleSheet(QStringLiteral("font-size: 18px;"));
    // This button and the pay button start without a title because theirs contain amounts;
    // refreshTotals writes them.
    btDiscount = makeButton(buttomView, QStringLiteral("btDiscount"), QString());
    btDiscount->setMinimumWidth(180);
    btDiscount->setMinimumHeight(56);
    btDiscount->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1C1C1E; font-size: 17px; }"));
    buttonPayment = makeButton(buttomView, QStringLiteral("buttonPayment"), QString());
    buttonPayment->setMinimumWidth(260);
    buttonPayment->setMinimumHeight(56);
    bottomLayout->addWidget(lfNumberOfProducts, 1);
    bottomLayout->addWidget(btDiscount);
    bottomLayout->addWidget(buttonPayment);
    layout->addWidget(buttomView);

    // A field of no size that is never shown as such: it only takes the keys of a wedge reader.
    fakeTextField = new QLineEdit(this);
    fakeTextField->setObjectName(QStringLiteral("fakeTextField"));
    fakeTextField->setGeometry(0, 0, 0, 0);
    fakeTextField->setFrame(false);
    fakeTextField->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Capitals or word suggestions from an input method could alter a code as it comes in.
    fakeTextField->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);

    connect(buttonAddContactToTransaction, &QPushButton::clicked, this,
            &ShoppingCartViewController::buttonAddContactToTransaction_Click);
    connect(buttonFidelityCard, &QPushButton::clicked, this, &ShoppingCartViewController::buttonFidelityCard_Clicked);
    connect(buttonBarcodeScanner, &QPushButton::clicked, this, &ShoppingCartViewController::buttonBarcodeScanner_Click);
    connect(buttonBarcodeSearch, &QPushButton::clicked, this, &ShoppingCartViewController::buttonBarcodeSearch_Click);
    connect(btAddNewItem, &QPushButton::clicked, this, &ShoppingCartViewController::btAddNewItem_Click);
    connect(btLotteryCode, &QPushButton::clicked, this, &ShoppingCartViewController::btLotteryCode_Click);
    connect(btDiscount, &QPushButton::clicked, this, &ShoppingCartViewController::btDiscount_Click);
    connect(buttonPayment, &QPushButton::clicked, this, &ShoppingCartViewController::buttonPayment_Click);
}

void ShoppingCartViewController::viewWillAppear(bool animated)
{
    // Runs on every appearance, also when a screen above the cart closes, so everything here must
    // bear repeating: lists are emptied before they are filled, and the lottery controls are
    // hidden before they may be shown.
    ViewController::viewWillAppear(animated);
    // Must come before refreshTotals. This call enables the pay button whatever the cart holds,
    // and refreshTotals then disables it again for a cart with nothing to pay.
    setControlsEnabled(true);
    // Checked on each appearance because the flag can change during the screen's life:
    // returnToMenu turns it on for a screen that was pushed elsewhere before.
    if (isSlideButtonEnabled)
        SlideMenu::installMenuButton(this);
    else
        SlideMenu::removeMenuButtons(this);
    StateController& state = StateController::shared();
    if (state._shoppingCart && state._shoppingCart->contact)
        setContact(state._shoppingCart->contact);
    setTitle(localized(QStringLiteral("Shopping Cart")));
    navigationItem()->setRightBarButtonItem(editButtonItem());
    // Started ahead of the payment. The empty callback means that the screen neither waits for the
    // answer nor reports a failure here.
    state.loadPaymentTypes([](bool) {});
    // snapshotQuantities appends, so the list is emptied first. Otherwise a cart of 3 rows would
    // have 6 entries after the second appearance, and the entries would no longer match their
    // rows.
    quantity.clear();
    snapshotQuantities();
    bagButtonEnabled_ = true;
    electronicPayments.clear();
    // Shows the totals the cart has now. The repricing below calls refreshTotals once more when
    // its result is in.
    refreshTotals();
    if (const std::shared_ptr<ShoppingCart> cart = state._shoppingCart) {
        cart->isItemAdded.reset();
        recalculateSale([this] { refreshTotals(); });
    }
    setUpHiddenBarcodeField();
    styleControls();
    // Hidden and emptied first, so that a code from an earlier sale does not stay in the field
    // when the lottery is off or the current sale has no code.
    btLotteryCode->hide();
    tfLotteryCode->hide();
    tfLotteryCode->clear();
    if (state.isLotteryEnabled()) {
        setUpLotteryCodeField();
        btLotteryCode->show();
        tfLotteryCode->show();
        if (state.lotteryCode)
            tfLotteryCode->setText(*state.lotteryCode);
    }
}

void ShoppingCartViewController::viewDidAppear(bool animated)
{
    // finishVoucherCheckout may replace the cart that viewWillAppear has just sent for repricing.
    // An answer still to come for the old cart is then ignored by recalculateSale.
    ViewController::viewDidAppear(animated);
    finishVoucherCheckout();
}

void ShoppingCartViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Row numbers of open or folding strips do not outlive the visit; the next appearance starts
    // with all strips closed.
    indexToHide.reset();
    indexToShow.reset();
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (quantity.isEmpty() || !cart)
        return;
    // Quantities changed with minus and plus are priced as the screen is left, one repricing
    // per changed row.
    for (qsizetype k = 0; k < cart->cartItems.size(); ++k) {
        // The check also brings the row's entry up to date, so leaving the screen again without a
        // change reprices nothing. With entries 1, 2, 3 and rows 1, 4, 3, only the second row
        // starts a repricing.
        if (takeQuantityIfChanged(int(k)))
            recalculateSale([this] { refreshTotals(); });
    }
}

void ShoppingCartViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Being covered by another screen also ends here, but then the cart is still in its stack and
    // nothing is to be done.
    if (!isMovingFromParentViewController())
        return;
    // Popped from a stack it was pushed on: kept from deletion until it is back with the menu,
    // once the navigation controller has let it go.
    setKeptWhenRemoved(true);
    // The zero timer runs once control is back in the event loop, after the navigation controller
    // has finished its pop. With this as context, the call is dropped if the screen is destroyed
    // first.
    QTimer::singleShot(0, this, &ShoppingCartViewController::returnToMenu);
}

void ShoppingCartViewController::returnToMenu()
{
    // The protection from deletion covers just the wait for the timer, so it ends before any of
    // the ways out below.
    setKeptWhenRemoved(false);
    if (parentViewController() || parentWidget())
        return; // shown again meanwhile
    LeftViewController* menu = currentMenuController();
    const NavigationController* menuNavigation = menu ? menu->shoppingCartViewController.data() : nullptr;
    // True when the menu already has a different cart screen that is still in its navigation
    // stack. That one stays, and this screen is released. If the menu's screen is gone, was taken
    // off the stack, or is this very screen, this one becomes the menu's cart in a new navigation
    // controller.
    const bool menuKeepsItsOwn = menuNavigation && menu->shoppingCartView && menu->shoppingCartView != this
                                 && menuNavigation->viewControllers().contains(menu->shoppingCartView.data());
    if (!menu || menuKeepsItsOwn) {
        releaseRemoved(this);
        return;
    }
    // Now the root of the menu's stack, the screen needs the menu button; viewWillAppear installs
    // it the next time the screen shows.
    isSlideButtonEnabled = true;
    menu->shoppingCartView = this;
    menu->setShoppingCartViewController(new NavigationController(this));
}

bool ShoppingCartViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The lottery field is never typed into: a tap opens the entry dialog.
    if (watched == tfLotteryCode && event->type() == QEvent::MouseButtonRelease) {
        askLotteryCode();
        // Returning true ends the event here, so the line edit does not handle the release as
        // well.
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Totals and controls --------------------------------------------------------------------------

void ShoppingCartViewController::refreshTotals()
{
    // Before loading the labels and buttons are still null. Callers may therefore call this at any
    // time, and viewWillAppear shows the totals later.
    if (!isViewLoaded())
        return;
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    int counted = 0;
    double distributedDiscount = 0;
    if (cart) {
        for (const auto& row : cart->cartItems) {
            if (!row)
                continue;
            // Counts rows, not units: quantities 2, 0 and -1 give 2 products. The discount below
            // is summed over the rows of quantity 0 as well.
            if (row->Quantity != 0)
                ++counted;
            distributedDiscount += row->DistributedDiscount;
        }
    }
    lfNumberOfProducts->setText(QString::number(counted) + QLatin1Char(' ')
                                + localized(counted == 1 ? QStringLiteral("Product") : QStringLiteral("Products")));
    // With a row selected the button keeps the state it has, so a refresh does not undo
    // setControlsEnabled(false) while a row is open.
    if (counted >= 1) {
        if (selected_.isEmpty())
            buttonPayment->setEnabled(true);
    } else {
        // Without counted rows, a cart can be paid only if it is a voucher sale that carries its
        // amount on the cart itself.
        buttonPayment->setEnabled(cart && cart->voucherSaleAmount.has_value());
    }
    const QString symbol = loginCurrencySymbol();
    btDiscount->setText(localized(QStringLiteral("Disc.")) + QLatin1Char(' ') + formatAmount(distributedDiscount) + symbol);
    const double net = cart ? cart->netValue : 0;
    // A total of exactly 0 counts as a payment: 0 gives "Pay" in green, -12.5 gives "Refund" in
    // red.
    const bool refund = net < 0;
    const QColor colour = refund ? refundColour : payColour;
    buttonPayment->setText(localized(refund ? QStringLiteral("Refund") : QStringLiteral("Pay")) + QLatin1Char(' ')
                           + formatAmount(net) + symbol);
    buttonPayment->setProperty("refund", refund);
    // The disabled state uses the same colour with alpha 110 of 255. HexArgb puts the alpha first,
    // so green is #0ba300 when enabled and #6e0ba300 when disabled.
    buttonPayment->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; font-size: 20px; }"
                       "QPushButton:disabled { background-color: %2; color: rgba(255, 255, 255, 200); }")
            .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 110).name(QColor::HexArgb)));
    // The table is rebuilt last, after the totals, so each refresh also brings the rows in line
    // with the cart.
    reloadData();
}

void ShoppingCartViewController::snapshotQuantities()
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!cart)
        return;
    // A null row still gets an entry, of 0, because entry k must belong to cart row k. Skipping it
    // would shift every later row's comparison.
    for (const auto& row : cart->cartItems)
        quantity.append(row ? row->Quantity : 0);
}

void ShoppingCartViewController::styleControls()
{
    // The selector names the widget's class so that the border stays on the control itself. The
    // casts give the list one element type.
    for (QWidget* control : {static_cast<QWidget*>(btLotteryCode.data()), static_cast<QWidget*>(tfLotteryCode.data())}) {
        control->setStyleSheet(QStringLiteral("%1 { border-radius: 10px; border: 1px solid #D3D3D3;"
                                              " background-color: white; color: #1C1C1E; }")
                                   .arg(control == btLotteryCode ? QStringLiteral("QPushButton")
                                                                 : QStringLiteral("QLineEdit")));
        addShadow(control);
    }
    addShadow(btDiscount);
    addShadow(buttonPayment);
}

void ShoppingCartViewController::setControlsEnabled(bool enabled)
{
    // Does not look at the cart: enabling turns the pay button on even when there is nothing to
    // pay, so refreshTotals should follow. The discount, add and lottery buttons are left as they
    // are.
    if (!isViewLoaded())
        return;
    for (QPushButton* button : {buttonPayment.data(), buttonAddContactToTransaction.data(), buttonBarcodeSearch.data(),
                                buttonBarcodeScanner.data(), buttonFidelityCard.data()}) {
        if (button)
            button->setEnabled(enabled);
    }
    // May be null: on an appearance this runs before viewWillAppear sets the edit button.
    if (BarButtonItem* edit = navigationItem()->rightBarButtonItem())
        edit->setEnabled(enabled);
}

// ---- The voucher sale left unpaid ---------------------------------------------------------------

void ShoppingCartViewController::rememberVoucherCheckout(ViewController* paymentScreen)
{
    // For other ticket types nothing is stored, and a cart remembered earlier is left in place.
    if (ticketType != TicketType::FinancialVoucher && ticketType != TicketType::MultiUseVoucher)
        return;
    giftCardCheckoutCart = StateController::shared()._shoppingCart;
    giftCardPaymentViewController = paymentScreen;
}

void ShoppingCartViewController::finishVoucherCheckout()
{
    if (!giftCardCheckoutCart)
        return;
    // The sale counts as left only when the cart is the top screen and the payment screen is no
    // longer anywhere in the stack. Until both hold, the remembered cart is kept for a later
    // appearance. A payment screen already deleted reads as null here and counts as gone.
    const NavigationController* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this)
        return;
    if (giftCardPaymentViewController && navigation->viewControllers().contains(giftCardPaymentViewController.data()))
        return;
    // Cleared in the same step as it is read, so one checkout is given up at most once, even if a
    // later call comes in.
    const std::shared_ptr<ShoppingCart> abandoned = std::exchange(giftCardCheckoutCart, nullptr);
    giftCardPaymentViewController = nullptr;
    StateController& state = StateController::shared();
    // If another cart has become current meanwhile, it must not be thrown away; forgetting the old
    // checkout is enough.
    if (abandoned != state._shoppingCart)
        return;
    auto fresh = std::make_shared<ShoppingCart>();
    // Customer and loyalty card pass to the new cart. The rows and the voucher amount stay behind
    // with the old one.
    fresh->contact = abandoned->contact;
    fresh->fidelityCard = abandoned->fidelityCard;
    state._shoppingCart = fresh;
    shoppingCart = nullptr;
    // Left at the voucher type, the next sale would again be remembered as a voucher checkout.
    ticketType = TicketType::Receipt;
    financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
    financialVoucherToActivate = std::make_shared<VoucherInfo>();
    promoCart = std::make_shared<PromoShoppingCart>();
    quantity.clear();
    electronicPayments.clear();
    indexToHide.reset();
    indexToShow.reset();
    isOpeningPayment = false;
    refreshTotals();
    // There may be no customer display. If there is one, it is given the new cart's lines, so the
    // abandoned sale does not stay in the customer's view.
    if (const std::shared_ptr<ICustomerDiplay> display = SettingsController::shared().customerDisplay()) {
        const auto [line1, line2] = fresh->customerDisplayLines();
        display->showLines(line1, line2);
    }
}

// ---- Helpers shared by the screen's parts -------------------------------------------------------

void ShoppingCartViewController::recalculateSale(std::function<void()> then)
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    // Without a cart the callback is not called at all, so callers must not rely on it for
    // cleaning up.
    if (!cart)
        return;
    QPointer<ShoppingCartViewController> self(this);
    // Held weakly because the callback is handed to that same cart: a strong pointer stored there
    // would keep the cart alive through itself.
    std::weak_ptr<ShoppingCart> priced = cart;
    cart->recalculate([self, priced, then = std::move(then)] {
        const std::shared_ptr<ShoppingCart> cart = priced.lock();
        // A result for a cart replaced during the repricing is dropped; it would otherwise trigger
        // a refresh on behalf of a sale that is over. An empty callback is accepted.
        if (self && cart && cart == StateController::shared()._shoppingCart && then)
            then();
    });
}

void ShoppingCartViewController::popScreenAboveCart(bool animated)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    ViewController* top = navigation->topViewController();
    // Needs the cart in the same stack, below the top screen; otherwise the pop would close a
    // screen that has nothing to do with it. One screen is popped per call, not everything above
    // the cart.
    if (top && top != this && navigation->viewControllers().contains(this))
        navigation->popViewController(animated);
}

bool ShoppingCartViewController::pushScreen(ViewController* screen)
{
    if (!screen)
        return false;
    NavigationController* navigation = navigationController();
    if (!navigation) {
        // The screen is taken over in this case too: after false the caller must not use it again.
        // deleteLater leaves it valid until control is back in the event loop.
        screen->deleteLater();
        return false;
    }
    navigation->pushViewController(screen, true);
    return true;
}

ViewController* ShoppingCartViewController::instantiateScreen(const QString& identifier)
{
    // An identifier that yields null can go straight to pushScreen, which answers false for it.
    return Storyboard::instantiate(QStringLiteral("Main"), identifier);
}

QString ShoppingCartViewController::notFoundText(const std::optional<QString>& resultMessage, const QString& fixedKey)
{
    // The comparison is exact. No message or "OK" gives the localized text of fixedKey; "Unknown
    // code" is shown as it is, and so would "ok" in small letters.
    if (resultMessage && *resultMessage != QLatin1String("OK"))
        return *resultMessage;
    return localized(fixedKey);
}

void ShoppingCartViewController::showNotFound(const std::optional<QString>& resultMessage, const QString& fixedKey)
{
    // The scanner or search screen goes first, so that the message appears over the cart it
    // belongs to.
    popScreenAboveCart();
    Util::showAlert(this, notFoundText(resultMessage, fixedKey), Util::kAppTitle);
}
