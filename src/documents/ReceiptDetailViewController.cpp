/*
 * Shows sold rows in a table and puts a chosen one back into the shared cart. viewDidLoad builds
 * the widgets and bar buttons; viewWillAppear then asks the shared state for the rows, and its
 * callback reaches rowsLoaded, which fills the table and the summary. Whether `contact` is set
 * decides the title, the load, the total and the buttons, so it must be set before the view loads.
 * A table row and its movement are matched by index alone, so both must keep the same order.
 */
#include "documents/ReceiptDetailViewController.h"

#include "documents/DocumentImages.h"
#include "documents/DocumentTexts.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/Transforms.h"
#include "sale/CartImages.h"
#include "sale/CartItemCustomCell.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "ui/MJBadgeBarButton.h"
#include "ui/MenuCartScreen.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

using documenttexts::amountWithSymbol;

namespace {

const QColor detailDiscountColour(255, 59, 48);
const QColor detailPlainColour(0, 0, 0);

// The value as a receipt writes it and reads it back: whole cents.
double inCents(double value)
{
    // Formatting rounds the value and parsing turns the text back into a number: 3 * 0.1, which is
    // 0.30000000000000004 in binary, comes back as 0.3. Text that does not parse counts as 0.
    return AmountTransform::parseNumberText(formatPlainAmount(value)).value_or(0);
}

std::shared_ptr<ShoppingCart> sharedCart()
{
    return StateController::shared()._shoppingCart;
}

}

// Starts with an empty receipt and no contact, which means receipt mode until the opener sets a
// contact.
ReceiptDetailViewController::ReceiptDetailViewController(QWidget* parent)
    : ViewController(parent)
    , receipt(std::make_shared<Receipt>())
{
    setObjectName(QStringLiteral("receiptDetailViewController"));
}

ReceiptDetailViewController::~ReceiptDetailViewController() = default;

void ReceiptDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The order matters for later calls: updateSummary and reloadData use the labels and the table
    // without checking that they exist.
    buildView();
    setupBarButtons();
}

void ReceiptDetailViewController::buildView()
{
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("ReceiptDetailViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(16, 0, 16, 0);
    nrOfProducts = new QLabel(this);
    nrOfProducts->setObjectName(QStringLiteral("nrOfProducts"));
    receiptTotal = new QLabel(this);
    receiptTotal->setObjectName(QStringLiteral("receiptTotal"));
    for (QLabel* label : {nrOfProducts.data(), receiptTotal.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumHeight(44);
        label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #1C1C1E;"));
    }
    receiptTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Equal stretch gives the count and the total half of the line each, the count at the left
    // edge and the total at the right.
    summary->addWidget(nrOfProducts, 1);
    summary->addWidget(receiptTotal, 1);
    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    layout->addLayout(summary);
    layout->addWidget(tableView, 1);
}

// Builds both buttons in either mode, but purchases mode shows only the bag, since there is no
// single receipt whose payment details the info button could open. The mode is read once here; a
// contact set later would not change the buttons.
void ReceiptDetailViewController::setupBarButtons()
{
    auto* info = new BarButtonItem(QIcon(QPixmap::fromImage(documentimages::info())), [this] { infoButton_Click(); },
                                   navigationItem());
    info->setObjectName(QStringLiteral("infoButton"));

    auto* bag = new QPushButton;
    bag->setObjectName(QStringLiteral("bagButton"));
    bag->setFixedSize(35, 35);
    bag->setFlat(true);
    bag->setIcon(QIcon(QPixmap::fromImage(documentimages::shoppingBag())));
    bag->setIconSize(QSize(35, 35));
    bag->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(bag, &QPushButton::clicked, this, [this] { viewShoppingBag(); });
    btnBarBadge = new MJBadgeBarButton(navigationItem());
    btnBarBadge->setObjectName(QStringLiteral("btnBarBadge"));
    btnBarBadge->setupBadge(bag);
    const std::shared_ptr<ShoppingCart> cart = sharedCart();
    // A first value only, the number of cart lines. viewWillAppear replaces it with the summed
    // quantities, so two lines of 3 pieces each go from "2" to "6".
    btnBarBadge->setBadgeValue(QString::number(cart ? cart->cartItems.size() : 0));
    btnBarBadge->setBadgeOriginX(20.0);
    btnBarBadge->updateBadgeFrame();
    btnBarBadge->setBadgeOriginY(-4.0);
    btnBarBadge->updateBadgeFrame();

    // The first item is the rightmost.
    if (isPurchasesMode())
        navigationItem()->setRightBarButtonItems({btnBarBadge});
    else
        navigationItem()->setRightBarButtonItems({info, btnBarBadge});
}

QString ReceiptDetailViewController::cartQuantityText()
{
    // Quantities may be fractions, so they are summed first and cut once at the end: 1.5 and 1.5
    // give "3", whereas cutting each line would give 2. Without a cart the text is "0".
    double sum = 0;
    if (const std::shared_ptr<ShoppingCart> cart = sharedCart()) {
        for (const auto& item : std::as_const(cart->cartItems)) {
            if (item)
                sum += item->Quantity;
        }
    }
    // Converting a double that does not fit a qint64 is undefined behaviour, so an infinite, NaN
    // or huge sum gives an empty text instead.
    if (!std::isfinite(sum) || std::abs(sum) > 1e15)
        return QString();
    return QString::number(qint64(std::trunc(sum)));
}

void ReceiptDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The answer may come after the screen has been destroyed. The guarded pointer is then null
    // and the answer is dropped.
    QPointer<ReceiptDetailViewController> self(this);
    const auto loaded = [self](bool ok) {
        if (self)
            self->rowsLoaded(ok);
    };
    if (isPurchasesMode()) {
        setTitle(localized(QStringLiteral("Purchases")));
        StateController::shared().loadContactMovements(contact->ContactId, familliesId, loaded);
    } else {
        // The title needs both the number and the day: receipt 42 shows "42-" followed by its
        // local day. If either is absent the title is empty.
        const bool titled = receipt && receipt->receiptNumber && receipt->day;
        setTitle(titled ? QString::number(*receipt->receiptNumber) + QLatin1Char('-')
                              + receipt->day->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))
                        : QString());
        // Without a receipt the null id is passed, so the load is still asked for and its callback
        // still decides what the screen shows.
        StateController::shared().loadReceiptMovements(receipt ? receipt->receiptId : QUuid(), loaded);
    }
    // Done at each appearance, because the cart may have changed while another screen was in
    // front.
    if (btnBarBadge)
        btnBarBadge->setBadgeValue(cartQuantityText());
}

// Brings the screen in line with the shared list once a load has ended. The table is refilled even
// after a failure, so that its rows match the list that addRowToCart reads by index.
void ReceiptDetailViewController::rowsLoaded(bool loaded)
{
    const bool empty = StateController::shared()._movementView.isEmpty();
    // With no rows to show, or after a failed load, the bag and info buttons are both taken away.
    if (empty || !loaded)
        navigationItem()->setRightBarButtonItems({});
    reloadData();
    // A failed purchases load stops here and leaves the count and total as they were, because the
    // total would be summed from rows that did not load. Receipt mode goes on: its total comes
    // from the receipt itself.
    if (isPurchasesMode() && !loaded) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
        return;
    }
    updateSummary();
    // A receipt whose rows could not be read is not shown as a receipt without rows.
    if (!loaded)
        NetworkController::showNoConnectionAlert(this);
}

// Writes the row count and the total. The count is the number of list entries, not of pieces: one
// row with quantity 3 shows as 1 and takes the singular word.
void ReceiptDetailViewController::updateSummary()
{
    const QList<std::shared_ptr<Movement>>& rows = StateController::shared()._movementView;
    const qsizetype count = rows.size();
    nrOfProducts->setText(QString::number(count) + QLatin1Char(' ')
                          + localized(count == 1 ? QStringLiteral("Product") : QStringLiteral("Products")));
    // In cents, each row's value as its line shows it.
    Money total;
    // Purchases have no document total, so the net row values are added up, each turned into Money
    // first; a row without a value adds 0. Receipt mode takes the receipt's own total times its
    // sign: 12.50 with sign -1 shows as -12.50, and a missing sign counts as 1.
    if (isPurchasesMode()) {
        for (const auto& row : rows) {
            if (row)
                total += Money::fromAmountOr(row->netRowValueVatIncluded.value_or(0));
        }
    } else if (receipt) {
        total = Money::fromAmountOr(receipt->totalAmount.value_or(0)).times(receipt->transactionSign.value_or(1));
    }
    receiptTotal->setText(amountWithSymbol(total.amount()));
}

// Matches the table to the shared list, one cell per entry. Cells already in place are reused and
// only refilled, so the button setup and its connection happen once per cell; connecting on each
// reload would add the product several times for one tap.
void ReceiptDetailViewController::reloadData()
{
    const QList<std::shared_ptr<Movement>>& rows = StateController::shared()._movementView;
    tableView->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        auto* cell = qobject_cast<CartItemCustomCell*>(tableView->cellWidget(row, 0));
        if (!cell) {
            cell = new CartItemCustomCell;
            // The row's swipe action, always shown on this screen.
            cell->btDeleteRow->setObjectName(QStringLiteral("addToCart"));
            cell->btDeleteRow->setText(localized(QStringLiteral("Add to cart")));
            cell->btDeleteRow->setMinimumSize(120, 44);
            cell->btDeleteRow->setStyleSheet(
                QStringLiteral("QPushButton { background-color: #34C759; color: white; border: none; font-size: 15px;"
                               " padding: 0 12px; }"));
            cell->btDeleteRow->show();
            connect(cell->btDeleteRow, &QPushButton::clicked, this, [this, cell] {
                // The row is looked up when the button is tapped, by finding the cell in the
                // table, so the handler does not depend on an index remembered from when the cell
                // was made.
                for (int r = 0; r < tableView->rowCount(); ++r) {
                    if (tableView->cellWidget(r, 0) == cell) {
                        addRowToCart(r);
                        return;
                    }
                }
            });
            // The table takes ownership of the cell here.
            tableView->setCellWidget(row, 0, cell);
        }
        tableView->setRowHeight(row, CartItemCustomCell::rowHeight);
        const std::shared_ptr<Movement>& movement = rows.at(row);
        // A null entry still gets a cell, filled from an empty Movement. Skipping it would leave a
        // reused cell with its old texts.
        fillCell(cell, movement ? *movement : Movement());
    }
}

// Sets every text, picture and colour on each call, because the cell may have shown another
// movement before. A movement without product data gets the default picture and blank product
// texts, but its amounts still show.
void ReceiptDetailViewController::fillCell(CartItemCustomCell* cell, const Movement& movement) const
{
    const WSBarcodeInfo* product = movement.barcodeInfo.get();
    const QImage picture = product && product->ImageIcon && !product->ImageIcon->isNull() ? *product->ImageIcon
                                                                                          : cartimages::defaultProduct();
    cell->imageIcon->setPixmap(QPixmap::fromImage(picture));
    cell->productName->setText(product ? product->Name : QString());
    cell->productCode->setText(product ? product->Code : QString());
    cell->sizeCode->setText(product ? product->SizeCode.value_or(QString()) : QString());
    cell->productColor->setText(product ? product->ColorName.value_or(QString()) : QString());
    // A missing quantity counts as one piece, here and in addRowToCart.
    const double quantity = movement.quantity.value_or(1.0);
    cell->quantity->setText(CartItemCustomCell::quantityText(quantity));
    // For example, quantity 2 at 10.00 with a net of 18.00 is discounted: the unit price is struck
    // through and the net is red. With a net of 20.00 both stay plain.
    const double gross = movement.grossUnitValueVatIncluded.value_or(0);
    const double net = movement.netRowValueVatIncluded.value_or(0);
    // Both sides in cents, so that the binary leftovers of a product are no discount.
    const bool discounted = inCents(net) < inCents(quantity * gross);
    cell->grossUnitValue->setText(amountWithSymbol(gross));
    cell->setGrossStruckThrough(discounted);
    cell->netRowValue->setText(amountWithSymbol(net));
    CartItemCustomCell::setTextColour(cell->netRowValue, discounted ? detailDiscountColour : detailPlainColour);
}

// Gives null before the table is built, for a row outside it, or when the row holds no such cell.
CartItemCustomCell* ReceiptDetailViewController::cellAt(int row) const
{
    return tableView ? qobject_cast<CartItemCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}

// ---- Actions ---------------------------------------------------------------------------------------

void ReceiptDetailViewController::viewShoppingBag()
{
    openCart();
}

// Brings up the shared cart screen and gives the cart this screen's customer. A cart screen
// already in the navigation stack is returned to rather than pushed a second time.
void ReceiptDetailViewController::openCart()
{
    ViewController* cartScreen = MenuCartScreen::current();
    NavigationController* navigation = navigationController();
    if (!cartScreen || !navigation)
        return;
    cartScreen->setProperty("isSlideButtonEnabled", false);
    // This replaces the customer the cart had, also with null when the receipt has none.
    if (const std::shared_ptr<ShoppingCart> cart = sharedCart())
        cart->contact = isPurchasesMode() ? contact : (receipt ? receipt->contact : nullptr);
    if (ViewController* open = Util::findViewControllerInStack(navigation, cartScreen)) {
        // Undoes the false set above, so the property ends as true when going back to an open cart
        // and as false when the cart is pushed.
        open->setProperty("isSlideButtonEnabled", true);
        navigation->popToViewController(open, true);
        return;
    }
    navigation->pushViewController(cartScreen, true);
}

void ReceiptDetailViewController::infoButton_Click()
{
    NavigationController* navigation = navigationController();
    if (!navigation || !receipt)
        return;
    ViewController* status = Storyboard::instantiate(QStringLiteral("Main"),
                                                     QStringLiteral("TransactionStatusViewController"));
    if (!status)
        return;
    // The properties are set before the push, so the new screen has the receipt's id by the time
    // it appears.
    status->setProperty("receiptId", UuidTransform::text(receipt->receiptId));
    status->setProperty("isNewTransaction", false);
    navigation->pushViewController(status, true);
}

// Puts one row's product into the cart and has the cart recalculate; the message and the new badge
// wait for that to finish. A row outside the list, an empty entry, a missing product or a missing
// cart ends the call without a message.
void ReceiptDetailViewController::addRowToCart(int row)
{
    const QList<std::shared_ptr<Movement>>& rows = StateController::shared()._movementView;
    const std::shared_ptr<ShoppingCart> cart = sharedCart();
    if (row < 0 || row >= rows.size() || !rows.at(row) || !cart)
        return;
    const std::shared_ptr<Movement>& movement = rows.at(row);
    const std::shared_ptr<WSBarcodeInfo>& product = movement->barcodeInfo;
    if (!product)
        return;
    // A returned piece (a negative quantity) is sold again as a positive one.
    product->quantity = movement->quantity ? std::abs(*movement->quantity) : 1.0;
    // The quantity is written to the row's product first, so the copy carries it: a row of -2 adds
    // 2 pieces. The cart gets the copy, not the object the row still holds.
    cart->addItem(product->copy());
    QPointer<ReceiptDetailViewController> self(this);
    cart->recalculate([self] {
        if (self)
            self->showProductAddedToCart();
    });
}

void ReceiptDetailViewController::showProductAddedToCart()
{
    Util::showAutoDismissAlert(this, localized(QStringLiteral("Product added to the shopping cart")), 0.5);
    if (btnBarBadge)
        btnBarBadge->setBadgeValue(cartQuantityText());
}
