// The cart table: two table rows per cart row (the item, then its edit strip), the selection
// that opens one strip at a time, quantities changed in place and priced when the row is left,
// the product detail, discount causes and price changes of a row, and deletion.
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCartScreenParts.h"

#include "sale/CartImages.h"
#include "sale/CartItemCustomCell.h"
#include "sale/CartMath.h"
#include "sale/PriceChangeDialog.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/CatalogueLookupRecords.h"
#include "records/FixedDiscountCause.h"
#include "records/Formatting.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/NumberText.h"
#include "records/Transforms.h"
#include "ui/PopupSelectorViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

using cartscreen::currentCart;

namespace {
// Marks returned rows, and also the net value of a discounted row.
const QColor returnedColour(255, 59, 48);
const QColor plainColour(0, 0, 0);

// Without a logged-in user the amount is followed by a space and no symbol.
QString cellAmount(double value)
{
    const auto login = SettingsController::shared().userSettings();
    return formatAmount(value) + QLatin1Char(' ') + (login ? currencySymbol(login->currencyId) : QString());
}

// The value as a receipt writes it and reads it back: cents, so that the binary leftovers of
// a product do not count as a discount.
double asWritten(double value)
{
    return AmountTransform::parseNumberText(formatPlainAmount(value)).value_or(0);
}

}

// ---- Rows, heights and cells --------------------------------------------------------------------

int ShoppingCartViewController::numberOfRows() const
{
    // Cart row n owns table rows 2n and 2n + 1: cart row 2 is shown in table row 4 with its strip
    // in row 5. The selection, height and strip code all convert between the two by this rule.
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    return cart ? int(cart->cartItems.size()) * 2 : 0;
}

// Not a plain query: the answer for indexToHide also clears it, so a row is forced shut once.
// Hiding is tested before showing, so a strip named in both closes on this pass and would open on
// the next. indexToShow stays set until other code changes it.
int ShoppingCartViewController::heightForRow(int row)
{
    if (indexToHide && *indexToHide == row) {
        indexToHide.reset();
        return 0;
    }
    if (indexToShow && *indexToShow == row)
        return openStripHeight;
    return row % 2 == 0 ? itemRowHeight : 0;
}

void ShoppingCartViewController::reloadData()
{
    if (!tableView)
        return;
    const int rows = numberOfRows();
    // After the cart shrinks, a selected row number past the new end would refer to nothing, so it
    // is dropped before the rows are filled.
    selected_.removeIf([rows](int row) { return row >= rows; });
    tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        if (!tableView->item(row, 0)) {
            auto* item = new QTableWidgetItem;
            // Enabled but neither selectable nor editable by Qt: the selection is kept in
            // selected_ and handled by the click methods.
            item->setFlags(Qt::ItemIsEnabled);
            tableView->setItem(row, 0, item);
        }
        QWidget* existing = tableView->cellWidget(row, 0);
        if (row % 2 == 1) {
            auto* strip = qobject_cast<CartItemEditCustomCell*>(existing);
            if (!strip) {
                strip = new CartItemEditCustomCell;
                tableView->setCellWidget(row, 0, strip);
            }
            // This is the strip's own table row, an odd number; rowAboveStrip subtracts 1 to find
            // the item. It is written on each reload because a deletion moves the strips below it.
            strip->rowNumber = row;
            strip->delegate = this;
            strip->setMinimumHeight(0);
        } else {
            auto* cell = qobject_cast<CartItemCustomCell*>(existing);
            if (!cell) {
                cell = new CartItemCustomCell;
                // The button remembers its cell, not a row number, which a deletion above would
                // make wrong. The row is looked up at the click, in steps of 2 because item cells
                // sit in even rows. The loop ends straight after deleteRow, which has changed the
                // table it was walking.
                connect(cell->btDeleteRow, &QPushButton::clicked, this, [this, cell] {
                    for (int r = 0; r < tableView->rowCount(); r += 2) {
                        if (tableView->cellWidget(r, 0) == cell) {
                            deleteRow(r);
                            return;
                        }
                    }
                });
                tableView->setCellWidget(row, 0, cell);
            }
            fillItemCell(cell, row / 2);
            cell->setSelected(selected_.contains(row));
            cell->btDeleteRow->setText(localized(QStringLiteral("Delete")));
            // The order of the two tests matters: canEditRow also enables the sale's controls, so
            // it must not run outside editing mode.
            cell->btDeleteRow->setVisible(isEditing() && canEditRow(row));
        }
    }
    // Runs last because it shows or hides the cell widgets, which have to exist by then.
    updateRowHeights();
}

// Asks heightForRow exactly once per row, since asking uses up indexToHide. A second call for the
// same row could give another height.
void ShoppingCartViewController::updateRowHeights()
{
    if (!tableView)
        return;
    for (int row = 0; row < tableView->rowCount(); ++row) {
        const int height = heightForRow(row);
        tableView->setRowHeight(row, height);
        if (QWidget* cell = tableView->cellWidget(row, 0))
            cell->setVisible(height > 0);
    }
}

// Without a cart row the cell keeps what it showed. A row without a product is filled from an
// empty one, so the fields below need no null checks.
void ShoppingCartViewController::fillItemCell(CartItemCustomCell* cell, int cartRow) const
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    const std::shared_ptr<ShoppingCartItem> row = cart ? cart->cartItems.value(cartRow) : nullptr;
    if (!row)
        return;
    const WSBarcodeInfo empty;
    const WSBarcodeInfo& product = row->barcodeInfo ? *row->barcodeInfo : empty;

    const QImage picture =
        product.ImageIcon && !product.ImageIcon->isNull() ? *product.ImageIcon : cartimages::defaultProduct();
    // The picture is converted and set again only when the row shows another one.
    if (cell->imageIcon->property("pictureKey").toLongLong() != picture.cacheKey()) {
        cell->imageIcon->setPixmap(QPixmap::fromImage(picture));
        cell->imageIcon->setProperty("pictureKey", picture.cacheKey());
    }
    cell->productName->setText(product.Name);
    cell->productCode->setText(row->serialNumber ? product.Code + QStringLiteral(" - ") + *row->serialNumber
                                                 : product.Code);
    // The cell draws its own quantityVar, so that is set before showQuantity. stepRowQuantity
    // keeps the two numbers in step afterwards.
    cell->quantityVar = row->Quantity;
    cell->showQuantity();
    cell->netRowValue->setText(cellAmount(row->NetRowValue));
    cell->grossUnitValue->setText(cellAmount(row->GrossUnitValue));
    cell->sizeCode->setText(product.SizeCode.value_or(QString()));
    cell->productColor->setText(product.ColorName.value_or(QString()));

    // Both sides go through asWritten: 3 pieces at 0.10 multiply to 0.30000000000000004 in binary,
    // which would exceed a net value of 0.30. Two pieces at 10.00 with a net value of 18.00 are
    // discounted, since 18 is below 20. A promotion id marks the row even when the amounts are
    // equal.
    const bool discounted =
        asWritten(row->NetRowValue) < asWritten(row->GrossUnitValue * row->Quantity) || row->PromotionId.has_value();
    const QList<QLabel*> others{cell->imageIcon,    cell->productName, cell->productCode, cell->sizeCode,
                                cell->quantity,     cell->productColor};
    cell->setGrossStruckThrough(discounted);
    if (discounted) {
        for (QLabel* label : others)
            CartItemCustomCell::setTextColour(label, plainColour);
        CartItemCustomCell::setTextColour(cell->grossUnitValue, plainColour);
        CartItemCustomCell::setTextColour(cell->netRowValue, returnedColour);
        // The discount colours win: the colour for a negative quantity below is not applied to a
        // discounted row.
        return;
    }
    const QColor colour = cell->quantityVar < 0 ? returnedColour : plainColour;
    for (QLabel* label : others)
        CartItemCustomCell::setTextColour(label, colour);
    CartItemCustomCell::setTextColour(cell->grossUnitValue, colour);
    CartItemCustomCell::setTextColour(cell->netRowValue, colour);
}

// Gives null for strips, for numbers outside the table and for rows whose cell is not built yet,
// so callers test the result instead of the row.
CartItemCustomCell* ShoppingCartViewController::itemCell(int row) const
{
    if (!tableView || row < 0 || row % 2 != 0 || row >= tableView->rowCount())
        return nullptr;
    return qobject_cast<CartItemCustomCell*>(tableView->cellWidget(row, 0));
}

// ---- Selection ------------------------------------------------------------------------------------

QList<int> ShoppingCartViewController::selectedRows() const
{
    return selected_;
}

bool ShoppingCartViewController::willSelectRow(int row) const
{
    return row >= 0 && row % 2 == 0;
}

// Changes the list and the look of the cell, nothing more. Opening strips, pricing and the
// controls are left to the caller. Selecting a row twice has no effect, so the list holds no
// duplicates.
void ShoppingCartViewController::selectProgrammatically(int row, bool selected)
{
    if (selected) {
        if (!willSelectRow(row) || row >= numberOfRows() || selected_.contains(row))
            return;
        selected_.append(row);
    } else {
        selected_.removeAll(row);
    }
    if (CartItemCustomCell* cell = itemCell(row))
        cell->setSelected(selected);
}

// The list is changed before selectRow or deselectRow runs, and both depend on that: selectRow
// closes the rows in the list other than the new one, and deselectRow looks whether the list has
// become empty. Clicks on strips, or while editing, do nothing.
void ShoppingCartViewController::tableRowClicked(int row)
{
    if (isEditing() || !willSelectRow(row) || row >= numberOfRows())
        return;
    if (selected_.contains(row)) {
        selectProgrammatically(row, false);
        deselectRow(row);
    } else {
        selectProgrammatically(row, true);
        selectRow(row);
    }
}

// Takes a cart row, not a table row. On a difference it stores the new quantity and returns true,
// so asking again gives false. A caller that gets true has to reprice, or the change goes
// unnoticed from then on.
bool ShoppingCartViewController::takeQuantityIfChanged(int cartRow)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    const std::shared_ptr<ShoppingCartItem> row = cart ? cart->cartItems.value(cartRow) : nullptr;
    if (!row || cartRow < 0)
        return false;
    // With one entry in the snapshot and a question about cart row 3, rows 1 and 2 are filled in
    // with their present quantities, row 3 is appended, and the answer is true.
    if (cartRow >= quantity.size()) {
        // Rows added without a snapshot were repriced as they were added: they keep their
        // present quantity. The row asked about counts as changed.
        while (quantity.size() < cartRow) {
            const std::shared_ptr<ShoppingCartItem> earlier = cart->cartItems.value(quantity.size());
            quantity.append(earlier ? earlier->Quantity : 0);
        }
        quantity.append(row->Quantity);
        return true;
    }
    if (quantity[cartRow] == row->Quantity)
        return false;
    quantity[cartRow] = row->Quantity;
    return true;
}

void ShoppingCartViewController::selectRow(int row)
{
    // Works on a copy because selectProgrammatically removes entries from selected_ during the
    // loop.
    const QList<int> others = selected_;
    for (int other : others) {
        if (other == row)
            continue;
        indexToHide = other + 1;
        selectProgrammatically(other, false);
        if (takeQuantityIfChanged(other / 2)) {
            // A row left with a changed quantity is priced now. Once that is done the new row is
            // selected again, which does nothing if it still is, and the heights are set anew.
            recalculateSale([this, row] {
                refreshTotals();
                selectProgrammatically(row, true);
                updateRowHeights();
            });
        }
    }
    // The strip lies directly below its item: a click on table row 4 opens row 5. The sale's
    // controls stay disabled while a strip is open.
    indexToShow = row + 1;
    updateRowHeights();
    setControlsEnabled(false);
}

// Expects the row to be out of selected_ already. A changed quantity is priced in any case, but
// the strip closes and the controls come back just when no other row is selected.
void ShoppingCartViewController::deselectRow(int row)
{
    if (takeQuantityIfChanged(row / 2))
        recalculateSale([this] { refreshTotals(); });
    if (!selected_.isEmpty())
        return;
    indexToHide = row + 1;
    indexToShow.reset();
    updateRowHeights();
    setControlsEnabled(true);
}

// ---- The buttons of the edit strip -----------------------------------------------------------

std::shared_ptr<ShoppingCartItem> ShoppingCartViewController::rowAboveStrip(std::optional<int> rowNumber) const
{
    if (!rowNumber)
        return nullptr;
    const int itemRow = *rowNumber - 1;
    // Buttons of a strip work while the item above it is selected. Strip 5 leads to item row 4 and
    // so to cart row 2; a strip whose item is not selected gives null, and the tap is ignored.
    if (itemRow < 0 || itemRow % 2 != 0 || !selected_.contains(itemRow))
        return nullptr;
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    return cart ? cart->cartItems.value(itemRow / 2) : nullptr;
}

void ShoppingCartViewController::rowQuantityDecreased(std::optional<int> rowNumber)
{
    stepRowQuantity(rowNumber, -1);
}

void ShoppingCartViewController::rowQuantityIncreased(std::optional<int> rowNumber)
{
    stepRowQuantity(rowNumber, +1);
}

// Changes the cart row and its cell but does not reprice. The new quantity is noticed by
// takeQuantityIfChanged when the row is left or its discount button is tapped.
void ShoppingCartViewController::stepRowQuantity(std::optional<int> rowNumber, int step)
{
    const std::shared_ptr<ShoppingCartItem> row = rowAboveStrip(rowNumber);
    CartItemCustomCell* cell = rowNumber ? itemCell(*rowNumber - 1) : nullptr;
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!row || !cell || !cart)
        return;
    const bool decimal = row->barcodeInfo && row->barcodeInfo->DecimalPlaces.value_or(0) >= 1;
    // The sign of the product tells whether the step changes direction: 1.25 with minus gives
    // -1.25, and a second minus multiplies to a positive number and changes nothing.
    if (decimal) {
        // A measured quantity only turns from sold to returned (minus) and back (plus).
        if (row->Quantity * step < 0) {
            row->Quantity = -row->Quantity;
            cell->quantityVar = row->Quantity;
            cell->showQuantity();
        }
        return;
    }
    // The discount of a row priced by hand follows its quantity, one unit's share at a time.
    const double unitShare = cartmath::quotient(row->DiscountValue, row->Quantity);
    if (row->barcodeInfo && row->barcodeInfo->hasSerialNumber) {
        // One piece with its serial number: sold or returned.
        cell->quantityVar = step;
        cell->showQuantity();
        if (!row->canApplyPromotions)
            row->DiscountValue += step * unitShare;
        row->Quantity = step;
    } else if (cell->quantityVar != -step) {
        cell->quantityVar += step;
        cell->showQuantity();
        if (!row->canApplyPromotions)
            row->DiscountValue += step * (row->Quantity < 0 ? std::fabs(unitShare) : unitShare);
        // The discount line above tests the sign of the old quantity, so the quantity is changed
        // after it. A returned row of -2 with a discount of -4 becomes -3 with -6 on a minus.
        row->Quantity += step;
    } else {
        // Between 1 and -1 directly: a row never holds 0 pieces.
        cell->quantityVar = step;
        row->Quantity = step;
        cell->showQuantity();
        // The size of the discount stays and its sign follows the quantity: 1 piece with 2 becomes
        // -1 with -2, and a plus turns it back to 1 with 2.
        if (!row->canApplyPromotions)
            row->DiscountValue = step < 0 ? -row->DiscountValue : std::fabs(row->DiscountValue);
    }
    // Both row pointers may be set at once; isItemAdded tells which of them belongs to the latest
    // step.
    if (step < 0) {
        cart->lastItemRemoved = row;
        cart->isItemAdded = false;
    } else {
        cart->lastItemAdded = row;
        cart->isItemAdded = true;
    }
}

void ShoppingCartViewController::rowInfoTapped(std::optional<int> rowNumber)
{
    const std::shared_ptr<ShoppingCartItem> row = rowAboveStrip(rowNumber);
    if (!row || !row->barcodeInfo)
        return;
    // The product is priced in a cart of its own, from a copy, so that the detail screen's row is
    // not one of the sale's. The callback holds the pointer, which keeps this cart alive until the
    // answer arrives.
    auto single = std::make_shared<ShoppingCart>();
    single->addItem(row->barcodeInfo->copy());
    QPointer<ShoppingCartViewController> self(this);
    single->recalculate([self, single] {
        if (self)
            self->openProductDetail(single);
    });
}

void ShoppingCartViewController::openProductDetail(std::shared_ptr<ShoppingCart> cart)
{
    ViewController* detail = instantiateScreen(QStringLiteral("productDetailViewController"));
    if (!detail)
        return;
    detail->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    // Set before the push, so that the detail screen finds the bag button disabled when it asks
    // its delegate.
    bagButtonEnabled_ = false;
    detail->setProperty("cartItem", QVariant::fromValue(cart ? cart->cartItems.value(0) : nullptr));
    pushScreen(detail);
}

void ShoppingCartViewController::rowDiscountTapped(std::optional<int> rowNumber)
{
    if (!rowNumber)
        return;
    const int strip = *rowNumber;
    // Keeps the strip number and looks the row up when it runs, because a repricing may come
    // between the tap and this point. The row must be selected then, or no list opens.
    const auto chooseCause = [this, strip] {
        const std::shared_ptr<ShoppingCartItem> row = rowAboveStrip(strip);
        if (!row)
            return;
        QPointer<ShoppingCartViewController> self(this);
        StateController::shared().loadDiscountCauses(
            std::nullopt, [self, row](std::optional<QList<std::shared_ptr<DiscountCauses>>> causes) {
                if (!self || !causes)
                    return;
                // The picker hands back just the cause, so the row it is meant for is remembered
                // here until discountCausePicked reads it.
                self->changeDiscountForItem = row;
                self->presentPopupSelector(toNameables(*causes), QStringLiteral("DiscountCauses"),
                                           QStringLiteral("Discount Causes"));
            });
    };
    if (takeQuantityIfChanged((strip - 1) / 2)) {
        // The changed quantity is priced first; the list opens on the repriced row.
        recalculateSale([this, strip, chooseCause] {
            refreshTotals();
            // A pending hide would win over indexToShow in heightForRow and shut this strip, so it
            // is cleared first. The item is then selected before chooseCause, which finds its row
            // through the selection.
            indexToHide.reset();
            indexToShow = strip;
            selectProgrammatically(strip - 1, true);
            updateRowHeights();
            chooseCause();
        });
        return;
    }
    chooseCause();
}

// Each pick goes to discountCausePicked whatever the data source type says, so a list of another
// kind would need its own callback.
void ShoppingCartViewController::presentPopupSelector(const NameableList& list, const QString& dataSourceType,
                                                      const QString& title)
{
    auto* picker = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"),
                                                                        QStringLiteral("popupSelectorViewController"));
    if (!picker)
        return;
    picker->shouldBeSearchBarHidden = false;
    QPointer<ShoppingCartViewController> self(this);
    picker->itemSelectedCallback = [self](const PickerObject& picked, const std::optional<PickerObject>&) {
        if (self)
            self->discountCausePicked(picked);
    };
    picker->dataSource = list;
    picker->dataSourceType = dataSourceType;
    picker->setTitle(title);
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(navigation, true);
}

void ShoppingCartViewController::discountCausePicked(const PickerObject& picked)
{
    const auto* record = std::get_if<std::shared_ptr<INameable>>(&picked);
    const auto cause = record ? std::dynamic_pointer_cast<DiscountCauses>(*record) : nullptr;
    // A pick that is not a discount cause, or one without a remembered row, is ignored.
    if (!cause || !changeDiscountForItem)
        return;
    auto item = changeDiscountForItem->toPriceChangeItem();
    // The cause goes into the item before either path below, as both work from it. A fixed
    // discount is computed at once; any other cause opens the dialog, which is given this
    // controller for its answer.
    item->discountCause = cause;
    if (cause->isFixedDiscount) {
        applyFixedDiscountCause(item, cause);
        return;
    }
    auto* dialog = new PriceChangeDialog(item, this);
    present(dialog->alert, true);
}

void ShoppingCartViewController::applyFixedDiscountCause(std::shared_ptr<PriceChangeItem> item,
                                                         std::shared_ptr<DiscountCauses> cause)
{
    if (!item || !cause)
        return;
    const auto result = fixedDiscountCauseResult(*item, cause);
    applyRowPriceChange(result);
}

// The common end of fixed causes and the price dialog: the row takes the new price, its effects
// are replaced by one manual discount, and the whole sale is repriced.
void ShoppingCartViewController::applyRowPriceChange(std::shared_ptr<PriceChangeResult> result)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!result || !cart)
        return;
    // The result counts rows from 1. A number outside the cart finds no row, and nothing is
    // changed.
    const int position = int(result->rowNumber) - 1;
    const std::shared_ptr<ShoppingCartItem> row = cart->cartItems.value(position);
    if (!row)
        return;
    row->applyPriceChange(*result);
    auto effect = std::make_shared<Effect>();
    effect->discountCauseId = result->discountCause ? result->discountCause->discountCauseId : 0;
    effect->rowNumber = result->rowNumber;
    effect->rowDiscountValue = result->discountValue;
    effect->effectCategory = result->effectCategory;
    effect->rowDiscountPercent = result->discountPercentage;
    effect->isManualDiscount = true;
    // Replaces the whole list, so effects the row had before do not add up with the manual one.
    row->Effects = QList<std::shared_ptr<Effect>>{effect};
    // The answer is not needed, as the sale is repriced below anyway. The call brings the snapshot
    // up to date, so the same quantity is not priced again when the row is left.
    takeQuantityIfChanged(position);
    // Row number 3 is cart row 2, whose item is table row 4 and whose strip is 2 * 3 - 1 = 5.
    const int stripRow = 2 * int(result->rowNumber) - 1;
    recalculateSale([this, stripRow] {
        // The row closes with its new price: nothing stays selected, so the sale's buttons are
        // usable again.
        for (int row : selectedRows())
            selectProgrammatically(row, false);
        setControlsEnabled(true);
        refreshTotals();
        indexToHide = stripRow;
        indexToShow.reset();
        updateRowHeights();
    });
}

void ShoppingCartViewController::priceChangeApplied(std::shared_ptr<PriceChangeResult> result)
{
    applyRowPriceChange(std::move(result));
}

// Clearing a price is a result like any other and takes the same path, repricing included.
void ShoppingCartViewController::priceChangeCleared(std::shared_ptr<PriceChangeResult> result)
{
    applyRowPriceChange(std::move(result));
}

// Nothing to undo: the cart row is not changed until applyRowPriceChange gets a result.
void ShoppingCartViewController::priceChangeCancelled() { }

// ---- Deleting ---------------------------------------------------------------------------------

bool ShoppingCartViewController::canEditRow(int row)
{
    // No row can be deleted while one is selected, and strips are not deleted by themselves. A yes
    // also enables the sale's controls, so this is more than a test.
    if (!selected_.isEmpty() || row % 2 != 0)
        return false;
    setControlsEnabled(true);
    return true;
}

void ShoppingCartViewController::deleteRow(int row)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    const int cartRow = row / 2;
    if (!cart || row < 0 || row % 2 != 0 || cartRow >= cart->cartItems.size())
        return;
    cart->removeItem(cartRow);
    // The snapshot is matched to the cart by position: with 1, 2, 3 stored, deleting cart row 1
    // must leave 1, 3, or the rows below would be compared with a neighbour's quantity. It may be
    // shorter than the cart, hence the test.
    if (cartRow < quantity.size())
        quantity.removeAt(cartRow);
    // The selection holds table row numbers, which would point at other items after the removal.
    selected_.clear();
    if (tableView) {
        // The strip goes first: removing the item first would move the strip up into its place,
        // and row + 1 would then be the next item.
        tableView->removeRow(row + 1);
        tableView->removeRow(row);
    }
    // The rows below move up: their strips take their new row numbers.
    reloadData();
    recalculateSale([this] { refreshTotals(); });
}

void ShoppingCartViewController::setEditing(bool editing, bool animated)
{
    // The base class comes first, because reloadData reads isEditing to decide whether the delete
    // buttons show.
    ViewController::setEditing(editing, animated);
    reloadData();
}
