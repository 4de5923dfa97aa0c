// The detail screen's rows: the add menu (a catalogue product, or a pair of glasses from a kit
// template), the four buttons of a row's edit line, discount causes and price changes, codes
// from the camera or the keyboard through the back office's decoder, the lottery code, and the
// recalculation of the whole order with the discount voucher.
#include "optical/workorders/WorkOrderDetailViewContoller.h"

#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "optical/workorders/WorkOrderPricing.h"
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "payments/CameraScanner.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/ClinicalStatus.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "sale/PriceChangeDialog.h"
#include "sale/ShoppingCart.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"

#include <QLoggingCategory>
#include <QTableWidget>

namespace {
Q_LOGGING_CATEGORY(lcWorkOrderCodes, "brevan.optical.workorders", QtInfoMsg)

std::shared_ptr<StoreSetup_Result> rowsStoreSetup()
{
    return SettingsController::shared().storeSetupSettings();
}

// The message of a decoder reply when it has one worth showing, else the localised fallback.
QString replyMessageOr(const DecodeBarcodeResult* result, const QString& fallbackKey)
{
    // A decoder reply can carry the plain text "OK", which tells the user nothing, so it counts as
    // no message. A null result, or one without a message, also falls back to the text of
    // `fallbackKey`.
    if (result && result->resultMessage && *result->resultMessage != QLatin1String("OK"))
        return *result->resultMessage;
    return localized(fallbackKey);
}
}

// ---- The add menu ------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::addButton_Click()
{
    showAddMenu();
}

// The entries act later, when the user taps, so each one holds the screen through a QPointer and
// does nothing if the screen has gone by then.
void WorkOrderDetailViewContoller::showAddMenu()
{
    auto* menu = new AlertController(QString(), QString(), AlertController::Style::Alert);
    menu->setObjectName(QStringLiteral("addMenu"));
    const QPointer<WorkOrderDetailViewContoller> self(this);
    AlertAction* product = menu->addAction(localized(QStringLiteral("Product")), AlertAction::Style::Default, [self] {
        if (self)
            self->openProductFamilies();
    });
    product->setImage(workorderscreen::bundleImage(QStringLiteral("defaultProduct50.png")));
    const auto setup = rowsStoreSetup();
    // Without a loaded store setup the menu offers only Product and Cancel, just as in a store
    // that is not an optical client.
    if (setup && setup->isOpticalClient) {
        AlertAction* glasses = menu->addAction(localized(QStringLiteral("Glasses")), AlertAction::Style::Default, [self] {
            if (self)
                self->addGlasses();
        });
        glasses->setImage(workorderscreen::bundleImage(QStringLiteral("glasses50.png")));
    }
    menu->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, {});
    present(menu, true);
}

// Decides whether `product` may become a row, and tells the user why when it may not. The order's
// own ban is checked first and is shown on this screen. A product refusal is either a brief alert
// on `where`, which may be the catalogue screen on top, or an ordinary alert here, depending on
// `autoDismiss`.
bool WorkOrderDetailViewContoller::acceptsProduct(const WSBarcodeInfo& product, QWidget* where, bool autoDismiss)
{
    const auto current = order();
    // Only an explicit false forbids adding; an order that leaves the setting unset accepts
    // products.
    if (current && current->posAllowAddProducts == false) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("WorkOrderProductsNotAllowed")));
        return false;
    }
    // A row needs the product's style and VAT rate.
    if (product.StyleId && product.VatRate)
        return true;
    const QString message = localized(QStringLiteral("Article cannot be sold in work order."));
    if (autoDismiss)
        Util::showAutoDismissAlert(where ? where : this, message, 2.0);
    else
        Util::showAlert(this, message, Util::kAppTitle);
    return false;
}

void WorkOrderDetailViewContoller::openProductFamilies()
{
    // Either the screen or the navigation can be missing. A screen that was created but cannot be
    // pushed is deleted here, since nothing else would take it.
    ViewController* families = workorderscreen::instantiate(this, QStringLiteral("productViewFamilyUserControl"));
    if (!families || !navigationController()) {
        delete families;
        return;
    }
    // The screen is known here only as a ViewController, so its options go in as Qt properties by
    // name. A misspelt name would still compile.
    families->setProperty("isSlideButtonEnabled", false);
    families->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    navigationController()->pushViewController(families, true);
}

void WorkOrderDetailViewContoller::productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller)
{
    addCatalogueProduct(std::move(product), caller);
}

QString WorkOrderDetailViewContoller::actionTitle() const
{
    return localized(QStringLiteral("Add to WO"));
}

// Adds a product picked in the catalogue. `reporter` is the screen that reports it, and a refusal
// is shown there because this screen is covered; without one the alert appears here. Whatever the
// outcome, the detail screen ends up in edit mode.
void WorkOrderDetailViewContoller::addCatalogueProduct(std::shared_ptr<WSBarcodeInfo> product, ViewController* reporter)
{
    const auto current = order();
    QWidget* where = reporter ? static_cast<QWidget*>(reporter) : this;
    // Stricter than the order's own setting: the product must say explicitly that it can be sold
    // in a work order, so an unset value is refused like false.
    if (!product || product->IsWorkOrderSaleEnabled != true) {
        Util::showAutoDismissAlert(where, localized(QStringLiteral("Article cannot be sold in work order.")), 2.0);
    } else if (current && acceptsProduct(*product, where, true)) {
        // The order receives a copy, so what later happens to the row's product does not reach the
        // record the catalogue still holds.
        current->addProduct(*product->copy());
        recalculateOrderAndReturn();
    }
    setEditing(true, false);
}

int WorkOrderDetailViewContoller::countRowsForBadge() const
{
    const auto current = order();
    if (!current)
        return 0;
    // Counts rows, not units, and skips rows whose quantity is zero: quantities of 2, 0 and 1 give
    // 2.
    return int(std::count_if(current->OrderDetail.cbegin(), current->OrderDetail.cend(),
                             [](const std::shared_ptr<WorkOrderDetail>& row) { return row && row->OrderedQuantity != 0; }));
}

// ---- Glasses -----------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::addGlasses()
{
    // First step of a chain of callbacks: the limit is checked here, then the contact's
    // prescription is loaded, then the kit templates, then the user picks a kit, its product is
    // looked up, and the configurator opens. Each step starts the next only when it succeeds.
    const auto current = order();
    if (!current)
        return;
    if (current->posAllowAddProducts == false) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("WorkOrderProductsNotAllowed")));
        return;
    }
    const auto setup = rowsStoreSetup();
    // Without a store setup the maximum is 0, and since the test below is "at least the maximum",
    // no glasses can be added at all. With a maximum of 2, an order holding one "GL" row goes on
    // and one holding two is refused.
    const qint64 maximum = setup ? setup->workOrderGlassesMaxCount : 0;
    const auto glasses = std::count_if(current->OrderDetail.cbegin(), current->OrderDetail.cend(),
                                       [](const std::shared_ptr<WorkOrderDetail>& row) {
                                           return row && row->RowType == QLatin1String("GL");
                                       });
    if (glasses >= maximum) {
        Util::showAlert(this, localizedFormat(QStringLiteral("WorkOrderMaxCountReached"), QString::number(maximum)),
                        Util::kAppTitle);
        return;
    }
    const QPointer<WorkOrderDetailViewContoller> self(this);
    // An order without a contact still asks, with an empty contact id; the answer is then judged
    // in glassesPrescriptionLoaded like any other.
    StateController::shared().getContactClinicalStatuses(
        current->contact ? current->contact->ContactId : QString(), QStringLiteral("GL"),
        [self](std::shared_ptr<ClinicalStatus> prescription) {
            if (self)
                self->glassesPrescriptionLoaded(std::move(prescription));
        });
}

void WorkOrderDetailViewContoller::glassesPrescriptionLoaded(std::shared_ptr<ClinicalStatus> prescription)
{
    // Kept on the screen because openGlassesConfigurator, several callbacks later, puts it into
    // the configuration. An empty answer leaves the previous value alone, but the chain still
    // stops below.
    if (prescription)
        clinicalStatus = prescription;
    if (!prescription || prescription->PrescriptionType != QLatin1String("GL")) {
        Util::showAlert(this, localized(QStringLiteral("This contact has no prescription")), Util::kAppTitle);
        return;
    }
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadItemTemplates(std::nullopt, std::nullopt,
                                                [self](std::optional<QList<std::shared_ptr<ItemTemplate>>> templates) {
                                                    if (self)
                                                        self->kitTemplatesLoaded(templates);
                                                });
}

void WorkOrderDetailViewContoller::kitTemplatesLoaded(const std::optional<QList<std::shared_ptr<ItemTemplate>>>& templates)
{
    // No value means the templates could not be loaded, which is reported as a connection problem.
    // An empty list is a real answer and opens a picker with nothing in it.
    if (!templates) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    QList<std::shared_ptr<INameable>> items;
    for (const auto& kit : *templates) {
        if (kit)
            items.append(kit);
    }
    showPopupSelector(items, QStringLiteral("ItemTemplate"), QStringLiteral("KIT"));
}

// One picker serves both the kit templates and the discount causes. `type` only informs the
// picker; what was chosen is recognised in popupItemSelected by the class of the record.
void WorkOrderDetailViewContoller::showPopupSelector(const QList<std::shared_ptr<INameable>>& items, const QString& type,
                                                     const QString& title)
{
    auto* picker = qobject_cast<PopupSelectorViewController*>(
        workorderscreen::instantiate(this, QStringLiteral("popupSelectorViewController")));
    if (!picker)
        return;
    const QPointer<WorkOrderDetailViewContoller> self(this);
    picker->shouldBeSearchBarHidden = false;
    picker->itemSelectedCallback = [self](const PickerObject& picked, const std::optional<PickerObject>&) {
        // The picker can return other kinds of value; only a nameable record is handled, and the
        // rest is ignored.
        const auto* record = std::get_if<std::shared_ptr<INameable>>(&picked);
        if (self && record)
            self->popupItemSelected(*record);
    };
    picker->dataSource = items;
    picker->dataSourceType = type;
    picker->setTitle(title);
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(navigation, true);
}

void WorkOrderDetailViewContoller::popupItemSelected(const std::shared_ptr<INameable>& item)
{
    // A kit's product has to be looked up before the configurator can open. The look-up answers
    // only whether it was found and leaves the product in the shared StateController, where
    // openGlassesConfigurator reads it.
    if (const auto kit = std::dynamic_pointer_cast<ItemTemplate>(item)) {
        const QPointer<WorkOrderDetailViewContoller> self(this);
        StateController::shared().loadStyleInfoByBarcode(kit->productId, std::nullopt, [self, kit](std::optional<bool> found) {
            if (self && found == true)
                self->openGlassesConfigurator(kit);
        });
        return;
    }
    if (const auto cause = std::dynamic_pointer_cast<DiscountCauses>(item)) {
        // The picker returns just the cause, so the row it is meant for must have been stored
        // beforehand by chooseRowDiscountCause. Without that row there is nothing to discount.
        if (!changeDiscountForOrderDetail)
            return;
        const auto priceItem = changeDiscountForOrderDetail->toPriceChangeItem();
        if (!priceItem)
            return;
        // The cause is set on the item before the two ways part, so that both the fixed
        // calculation and the dialog work with it. A fixed cause needs no input and is applied at
        // once; the others open the dialog.
        priceItem->discountCause = cause;
        if (cause->isFixedDiscount) {
            applyFixedDiscountCause(priceItem, cause);
            return;
        }
        auto* dialog = new PriceChangeDialog(priceItem, this);
        present(dialog->alert, true);
    }
}

void WorkOrderDetailViewContoller::openGlassesConfigurator(const std::shared_ptr<ItemTemplate>& kit)
{
    // Read straight from the look-up's callback: this is shared state, which showRowProductInfo
    // also reads after a look-up of its own, so a later look-up may replace it.
    const auto product = StateController::shared()._barcodeInfo;
    if (!product || !navigationController())
        return;
    auto* configurator = qobject_cast<WorkOrderConfiguratorViewController*>(
        workorderscreen::instantiate(this, QStringLiteral("workOrderConfiguratorViewController")));
    auto* tabs = qobject_cast<WOGlassesConfiguratorTabBarController*>(
        workorderscreen::instantiate(this, QStringLiteral("WOGlassesConfiguratorTabBarController")));
    // The two screens are useful only together, so when one could not be created the other is
    // deleted. Deleting a null pointer does nothing.
    if (!configurator || !tabs) {
        delete configurator;
        delete tabs;
        return;
    }
    // This is a reference to the configurator's own configuration, so it is filled in place and
    // must be complete before the tabs are pushed.
    GlassesConfiguration& configuration = configurator->configuration();
    configuration.barcodeInfo = product;
    configuration.itemTemplate = kit;
    if (clinicalStatus)
        configuration.clinicalStatus = clinicalStatus;
    configurator->configuratorDelegate = this;
    tabs->workOrderConfiguratorViewController = configurator;
    tabs->technicalDataViewController = workorderscreen::instantiateIfRegistered(this, QStringLiteral("technicalDataViewController"));
    tabs->technicalDataSecondViewController =
        workorderscreen::instantiateIfRegistered(this, QStringLiteral("technicalDataSecondViewController"));
    navigationController()->pushViewController(tabs, true);
}

void WorkOrderDetailViewContoller::glassesSaved()
{
    recalculateOrder();
}

// ---- The edit line -------------------------------------------------------------------------------------------

std::shared_ptr<WorkOrderDetail> WorkOrderDetailViewContoller::rowForEditLine(std::optional<int> rowNumber) const
{
    // Edit lines count rows from 1 while `selected_` holds indexes from 0, and only the topmost
    // selected row answers. With indexes 4 and 2 selected, row number 3 yields the row at index 2;
    // any other number yields null, as does an empty selection.
    if (!rowNumber || selected_.isEmpty())
        return nullptr;
    const int selected = *std::min_element(selected_.cbegin(), selected_.cend());
    if (*rowNumber != selected + 1)
        return nullptr;
    return orderRowAt(selected);
}

bool WorkOrderDetailViewContoller::pricesChangeable() const
{
    const auto current = order();
    // Prices are locked only by an explicit false; without an order, or with the setting unset,
    // they may be changed.
    return !current || current->posAllowChangePrices != false;
}

void WorkOrderDetailViewContoller::rowInfoTapped(std::optional<int> rowNumber)
{
    if (const auto row = rowForEditLine(rowNumber))
        showRowProductInfo(row);
}

// Looks up the row's style, prices it in a cart of its own and opens the product screen on that
// cart's item. The work order itself is not touched.
void WorkOrderDetailViewContoller::showRowProductInfo(const std::shared_ptr<WorkOrderDetail>& row)
{
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadStyleInfoByStyleId(row->StyleId, [self](std::optional<bool> found) {
        if (!self)
            return;
        const auto product = StateController::shared()._barcodeInfo;
        // Three answers are told apart: no value, or "found" with no product in the shared state,
        // is treated as a connection problem; a plain false means the product has no barcode;
        // otherwise the product is shown.
        if (!found || (*found && !product)) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        if (!*found) {
            Util::showAlert(self, localized(QStringLiteral("This product does not have a barcode!")), Util::kAppTitle);
            return;
        }
        // The product screen takes a cart item, so a temporary cart is made for this one product.
        // The callback holds the cart, which keeps it alive until the recalculation is over.
        auto single = std::make_shared<ShoppingCart>();
        single->addItem(product);
        single->recalculate([self, single] {
            if (self)
                self->openProductDetail(single);
        });
    });
}

void WorkOrderDetailViewContoller::openProductDetail(const std::shared_ptr<ShoppingCart>& cart)
{
    ViewController* detail = workorderscreen::instantiate(this, QStringLiteral("productDetailViewController"));
    if (!detail || !navigationController()) {
        delete detail;
        return;
    }
    detail->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    // `value(0)` gives a null item when the cart is empty, where indexing would read out of range.
    detail->setProperty("cartItem", QVariant::fromValue(cart ? cart->cartItems.value(0) : nullptr));
    navigationController()->pushViewController(detail, true);
}

void WorkOrderDetailViewContoller::rowQuantityDecreased(std::optional<int> rowNumber)
{
    changeRowQuantity(rowNumber, -1);
}

void WorkOrderDetailViewContoller::rowQuantityIncreased(std::optional<int> rowNumber)
{
    changeRowQuantity(rowNumber, 1);
}

// Moves the row's quantity by `step`, in the cell and in the order together, then has the
// discounts fitted and the order priced again. The request counts only when it comes from the row
// at `index`, whose row number is one higher.
void WorkOrderDetailViewContoller::changeRowQuantity(std::optional<int> rowNumber, int step)
{
    if (!rowNumber || !index || *rowNumber != *index + 1)
        return;
    auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(cellAt(*index));
    const auto row = orderRowAt(*index);
    const QPointer<WorkOrderDetailViewContoller> self(this);
    // Runs after the discounts are settled, possibly later, so the screen is checked again. A
    // decrease ends with the return to this screen, an increase does not.
    const auto recalculate = [self, step] {
        if (!self)
            return;
        if (step < 0)
            self->recalculateOrderAndReturn();
        else
            self->recalculateOrder();
    };
    // A quantity of 1 is the lowest the minus button reaches: from 2 it goes to 1, but at 1 the
    // quantity stays and the order is only recalculated. A missing cell or row is treated the same
    // way.
    if (!cell || !row || (step < 0 && !(cell->quantityVar > 1))) {
        recalculate();
        return;
    }
    cell->quantityVar += step;
    cell->showQuantity();
    row->OrderedQuantity += step;
    // The row's discounts follow its units: a fixed cause's is worked out again, one given by
    // hand is cut when it no longer fits. Their causes tell which is which.
    workorderscreen::fitDiscountsToQuantity(row, recalculate);
}

void WorkOrderDetailViewContoller::rowDiscountTapped(std::optional<int> rowNumber)
{
    const auto row = rowForEditLine(rowNumber);
    if (row && pricesChangeable())
        chooseRowDiscountCause(row);
}

void WorkOrderDetailViewContoller::chooseRowDiscountCause(const std::shared_ptr<WorkOrderDetail>& row)
{
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadDiscountCauses(
        std::nullopt, [self, row](std::optional<QList<std::shared_ptr<DiscountCauses>>> causes) {
            if (!self || !causes)
                return;
            // Stored only once the causes have arrived, just before the picker opens, because
            // popupItemSelected needs to know which row the chosen cause belongs to.
            self->changeDiscountForOrderDetail = row;
            QList<std::shared_ptr<INameable>> items;
            for (const auto& cause : *causes) {
                if (cause)
                    items.append(cause);
            }
            self->showPopupSelector(items, QStringLiteral("DiscountCauses"), QStringLiteral("Discount Causes"));
        });
}

void WorkOrderDetailViewContoller::applyFixedDiscountCause(std::shared_ptr<PriceChangeItem> item,
                                                           std::shared_ptr<DiscountCauses> cause)
{
    // Produces the same kind of result as the price dialog, so a fixed cause follows the same path
    // through applyRowPriceChange.
    if (item)
        applyRowPriceChange(workorder_pricing::fixedDiscountResult(*item, cause));
}

void WorkOrderDetailViewContoller::priceChangeApplied(std::shared_ptr<PriceChangeResult> result)
{
    applyRowPriceChange(std::move(result));
}

void WorkOrderDetailViewContoller::priceChangeCleared(std::shared_ptr<PriceChangeResult> result)
{
    applyRowPriceChange(std::move(result));
}

// Every price change ends here, whether from a fixed cause or applied or cleared by hand. It
// writes the result to the order's row, brings the screen's own quantities into line, closes the
// edit line and recalculates.
void WorkOrderDetailViewContoller::applyRowPriceChange(std::shared_ptr<PriceChangeResult> result)
{
    const auto current = order();
    if (!result || !current)
        return;
    if (const auto row = workorder_pricing::applyRowPriceChange(*current, *result)) {
        // Only rows read from the server have an entry.
        const qint64 entry = result->rowNumber - 1;
        // Row numbers start at 1 and this list at 0, so row number 3 updates entry 2. The bounds
        // test leaves out rows added since the order was read, which have no entry.
        if (entry >= 0 && entry < quantity.size())
            quantity[entry] = row->OrderedQuantity;
    }
    // Row number 1 gives index 1 and row number 3 gives index 5, so the hidden index is always
    // odd. Both indexes must be set before updateRowHeights for the heights to reflect them.
    indexToHide = int(result->rowNumber * 2 - 1);
    indexToShow.reset();
    updateRowHeights();
    recalculateOrder();
}

// ---- Codes ------------------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::searchButton_Click()
{
    // Both buttons open the same scanner, and this flag alone tells handleScannedCode what the
    // code is. It is set on each opening, so a lottery scan that was abandoned does not affect the
    // next one.
    isLotteryCodeScanned = false;
    openScanner();
}

void WorkOrderDetailViewContoller::btLotteryCode_Click()
{
    isLotteryCodeScanned = true;
    openScanner();
}

void WorkOrderDetailViewContoller::keyboardSearchButton_Click()
{
    openBarcodeSearch();
}

void WorkOrderDetailViewContoller::openScanner()
{
    pushCameraScanner(this, this);
}

void WorkOrderDetailViewContoller::openBarcodeSearch()
{
    auto* search = qobject_cast<SearchBarcodeViewController*>(
        workorderscreen::instantiate(this, QStringLiteral("searchBarcodeViewController")));
    if (!search || !navigationController()) {
        delete search;
        return;
    }
    search->delegate = this;
    navigationController()->pushViewController(search, true);
}

void WorkOrderDetailViewContoller::codeScanned(const QString& code, const std::function<void()>&)
{
    handleScannedCode(code);
}

void WorkOrderDetailViewContoller::barcodeEntered(const QString& code)
{
    // A typed code goes straight to the decoder, whatever the lottery flag says; only scanned
    // codes can be lottery codes.
    decodeScannedCode(code);
}

namespace {
// Pops the scanner or the typed-code screen over `screen`, when one is there.
void popCodeScreen(ViewController* screen)
{
    NavigationController* navigation = screen->navigationController();
    // When this screen is already on top there is nothing to close; without the test the pop would
    // remove the detail screen itself.
    if (navigation && navigation->topViewController() != screen)
        navigation->popViewController(true);
}
}

void WorkOrderDetailViewContoller::handleScannedCode(const QString& code)
{
    if (!isLotteryCodeScanned) {
        decodeScannedCode(code);
        return;
    }
    popCodeScreen(this);
    // The flag holds for one code only, even one refused below, so the next scan is decoded
    // normally unless the lottery button is tapped again.
    isLotteryCodeScanned = false;
    // Blanks around the code do not count towards its length. A code of blanks alone clears the
    // lottery code, exactly 8 characters replace it, and any other length is refused and leaves
    // the current one as it was.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        clearLotteryCode();
    else if (trimmed.size() == 8)
        setLotteryCode(trimmed);
    else
        Util::showNotAllowedAlert(this, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
}

void WorkOrderDetailViewContoller::decodeScannedCode(const QString& code)
{
    const auto request = DecodeBarcodeRequest::init(code, std::make_shared<DecodeFilter>(true, true, true));
    const QPointer<WorkOrderDetailViewContoller> self(this);
    if (!request) {
        // A store or till setting that is not a number: nothing can be decoded.
        postToMainThread([self] {
            // This runs later, from the main thread's queue, so the screen may have closed in the
            // meantime.
            if (self)
                self->handleDecodeResult(DecodeBarcodeResult::init());
        });
        return;
    }
    StateController::shared().decodeBarcode(request, [self](std::shared_ptr<DecodeBarcodeResult> result) {
        if (!self)
            return;
        if (result) {
            self->handleDecodeResult(result);
            return;
        }
        // Not looked up, which says nothing of the code: the connection, to try again.
        popCodeScreen(self);
        NetworkController::showNoConnectionAlert(self);
    });
}

// Sends each kind of decoded code to its handler. Only products and vouchers can be used here; the
// other kinds are logged and leave the switch to end in the "not found" message, which shows the
// reply's own text if it has one.
void WorkOrderDetailViewContoller::handleDecodeResult(const std::shared_ptr<DecodeBarcodeResult>& result)
{
    switch (result->resultType) {
    case ResultTypes::None: showCodeNotFound(result); return;
    case ResultTypes::Product:
        qCInfo(lcWorkOrderCodes).noquote() << "Product";
        addDecodedProduct(result);
        return;
    case ResultTypes::Voucher:
        qCInfo(lcWorkOrderCodes).noquote() << "Voucher";
        applyDecodedVoucher(result);
        return;
    case ResultTypes::Contact: qCInfo(lcWorkOrderCodes).noquote() << "Contact"; break;
    case ResultTypes::FidelityCard: qCInfo(lcWorkOrderCodes).noquote() << "FidelityCard"; break;
    case ResultTypes::Receipt: qCInfo(lcWorkOrderCodes).noquote() << "Receipt not implemented here"; break;
    case ResultTypes::WorkOrder: qCInfo(lcWorkOrderCodes).noquote() << "WorkOrder not implemented here"; break;
    case ResultTypes::FiscalCode: qCInfo(lcWorkOrderCodes).noquote() << "FiscalCode"; break;
    }
    showCodeNotFound(result);
}

void WorkOrderDetailViewContoller::showCodeNotFound(const std::shared_ptr<DecodeBarcodeResult>& result)
{
    const QString message = replyMessageOr(result.get(), QStringLiteral("Barcode not found!"));
    // The scanner is closed first so that the alert appears over the detail screen.
    popCodeScreen(this);
    Util::showAlert(this, message, Util::kAppTitle);
}

void WorkOrderDetailViewContoller::addDecodedProduct(const std::shared_ptr<DecodeBarcodeResult>& result)
{
    const auto current = order();
    if (!result->product) {
        Util::showAlert(this, replyMessageOr(result.get(), QStringLiteral("Product not found!")), Util::kAppTitle);
        return;
    }
    // A refused product leaves the scanner or typing screen open. An accepted one closes it only
    // through the return that follows the recalculation.
    if (!current || !acceptsProduct(*result->product, this, false))
        return;
    current->addProduct(*result->product);
    recalculateOrderAndReturn();
}

void WorkOrderDetailViewContoller::returnToWorkOrderDetail(ViewController* from)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation)
        return;
    // Takes the first detail screen from the start of the stack and returns at once, so the loop
    // does not go on over a stack the pop has changed. With none there, nothing moves.
    for (ViewController* screen : navigation->viewControllers()) {
        if (qobject_cast<WorkOrderDetailViewContoller*>(screen)) {
            navigation->popToViewController(screen, false);
            return;
        }
    }
}

// ---- Recalculation ----------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::recalculateOrder()
{
    runRecalculation(false);
}

void WorkOrderDetailViewContoller::recalculateOrderAndReturn()
{
    runRecalculation(true);
}

// Prices the whole order through the promotions engine. The answer arrives in `finish`, which
// updates the order first and then, if it is still the one on display, the screen. With
// `andReturn`, any screen above this one is closed at that point, not before.
void WorkOrderDetailViewContoller::runRecalculation(bool andReturn)
{
    const auto current = order();
    if (!current)
        return;
    // Must come before promotionsEngine() is read below, which may otherwise be empty.
    StateController::installWorkOrderPromotionsEngine();
    const auto round = std::make_shared<workorder_pricing::EngineRound>(workorder_pricing::EngineRound::prepare(*current));
    // A weak reference, so a pending answer does not keep an order alive that nobody uses any
    // more; if it has gone, the answer is dropped.
    const std::weak_ptr<WorkOrder> weakOrder = current;
    const QPointer<WorkOrderDetailViewContoller> self(this);
    auto finish = [self, weakOrder, round, andReturn](std::shared_ptr<PromoEngineResponse> reply) {
        const auto priced = weakOrder.lock();
        // A later round began on the order: its answer tells, this one changes nothing.
        if (!priced || !round->isCurrent(*priced))
            return;
        const bool answered = round->apply(*priced, reply);
        // The follow-up work on the prices is done only after a real answer; a failed round skips
        // it.
        if (answered) {
            for (const QString& line : workorder_pricing::refreshAfterRecalculation(*priced))
                qCInfo(lcWorkOrderCodes).noquote() << line;
        }
        // The order has its prices by now even if the screen has closed. The display is touched
        // only if the screen exists and still shows this order, not another one opened meanwhile.
        if (!self || order() != priced)
            return;
        self->refreshTotals();
        self->reloadTable();
        if (andReturn && self->navigationController())
            self->navigationController()->popToViewController(self, true);
        // Comes last so that, after a failed round, the alert appears once the screen is refreshed
        // and any return has started.
        if (!answered)
            NetworkController::showNoConnectionAlert(self);
    };
    // With no engine the failure is posted rather than called directly, so `finish` runs after
    // this method has returned and takes the usual path for an unanswered round.
    const auto& engine = WorkOrder::promotionsEngine();
    if (!engine) {
        postToMainThread([finish] { finish(nullptr); });
        return;
    }
    engine(round->cart, finish);
}

// ---- The voucher ----------------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::applyDecodedVoucher(const std::shared_ptr<DecodeBarcodeResult>& result)
{
    const auto current = order();
    if (!result->voucher) {
        popCodeScreen(this);
        Util::showAlert(this, replyMessageOr(result.get(), QStringLiteral("Voucher not found!")), Util::kAppTitle);
        return;
    }
    const auto& voucher = result->voucher;
    // Only discount vouchers of type DSC are accepted, and one without a generator cannot be
    // judged, so it is refused too. The scanner stays open in this case.
    if (!voucher->generator || voucher->generator->voucherType != VoucherType::DSC) {
        Util::showAlert(this, localized(QStringLiteral("Invalid voucher!")), Util::kAppTitle);
        return;
    }
    popCodeScreen(this);
    if (!current)
        return;
    // In these three states the order's voucher can no longer be changed, so the new one is
    // refused before anything on the order is touched.
    if (current->SaleState == 4 || current->SaleState == 5 || current->SaleState == 6) {
        Util::showAlert(this, localized(QStringLiteral("VoucherAlreadyConfirmed")), Util::kAppTitle);
        return;
    }
    // A returned text is the reason for refusing and is shown as it stands; no value means the
    // voucher may be applied.
    if (const auto refusal = workorder_pricing::voucherRefusal(*current, *voucher)) {
        Util::showAlert(this, *refusal, Util::kAppTitle);
        return;
    }
    workorder_pricing::applyVoucher(*current, voucher);
    // The discount reaches the totals only through a recalculation. No return is asked for,
    // because the code screen was already closed above.
    recalculateOrder();
}

void WorkOrderDetailViewContoller::voucherClearTapped()
{
    const auto current = order();
    // The voucher can be removed only in edit mode, and the question is asked only when there is
    // one to remove.
    if (!isEditing() || !current || !workorder_pricing::hasVoucher(*current))
        return;
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("RemoveVoucher")));
    const QPointer<WorkOrderDetailViewContoller> self(this);
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        // The order is read again when the user answers, since the one on display may have changed
        // while the question was open.
        const auto held = order();
        if (!self || !held)
            return;
        workorder_pricing::removeVoucher(*held);
        self->recalculateOrder();
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, {});
    present(alert, true);
}
