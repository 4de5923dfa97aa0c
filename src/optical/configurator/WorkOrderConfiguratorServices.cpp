// The configurator's services table (a header row per service with its action row under it,
// opened by selecting the service) and its features table.
#include "optical/configurator/WorkOrderConfiguratorViewController.h"

#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/configurator/CustomGlassesFeaturesCell.h"
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "catalog/ProductDetailViewController.h"
#include "platform/Localization.h"
#include <QPushButton>
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "sale/ShoppingCart.h"
#include "ui/ScreenHelpers.h"

#include <QTableWidget>
#include <QToolButton>

namespace {
// Heights come from the cells' own constants, so a table row and the widget in it stay in step.
constexpr int serviceHeaderHeight = WorkOrderDetailCustomCell::rowHeight;
constexpr int serviceActionHeight = CartItemEditCustomCell::rowHeight;
constexpr int featureRowHeight = CustomGlassesFeaturesCell::kRowHeight;

// A row without an image name gives a null pixmap, which leaves the state label without a picture.
QPixmap serviceImage(const WorkOrderDetail& row)
{
    const auto name = row.componentImage();
    return name ? QPixmap(QStringLiteral(":/images/") + *name) : QPixmap();
}
}

// Service i takes table rows 2i (header) and 2i + 1 (actions): three services make six rows, the
// last one at rows 4 and 5. Cells already in place are reused, and one is created only where none
// of the right type exists.
void WorkOrderConfiguratorViewController::reloadServices()
{
    if (!tvExtraTreatments)
        return;
    const QList<std::shared_ptr<WorkOrderDetail>>& extras = configuration_->extras;
    const int rows = int(extras.size()) * 2;
    // The delete button was placed by the geometry of one row, which this reload may change.
    hideServiceDeleteButton();
    // Drops a selection that no longer has a row: when three services become two, rows is 4 and a
    // selected row 4 goes.
    selectedServices_.removeIf([rows](int row) { return row >= rows; });
    tvExtraTreatments->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QWidget* existing = tvExtraTreatments->cellWidget(row, 0);
        if (row % 2 == 1) {
            auto* strip = qobject_cast<CartItemEditCustomCell*>(existing);
            if (!strip) {
                strip = new CartItemEditCustomCell;
                // The table takes ownership of the cell widget, so nothing here deletes it.
                tvExtraTreatments->setCellWidget(row, 0, strip);
            }
            strip->rowNumber = row;
            strip->delegate = this;
            // Hidden in automatic mode only; rowDiscountTapped is stricter and goes on in manual
            // mode alone.
            strip->btDiscount->setVisible(configuration_->discountMode != GlassesConfiguration::automaticMode);
            continue;
        }
        auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(existing);
        if (!cell) {
            cell = new WorkOrderDetailCustomCell;
            tvExtraTreatments->setCellWidget(row, 0, cell);
        }
        // Integer division leads from the header row to its service, row 4 to index 2. The entry
        // is dereferenced without a check, so extras must not hold null.
        const WorkOrderDetail& service = *extras.at(row / 2);
        cell->wOHcode->setText(service.ProductCode.value_or(QString()));
        cell->wOHname->setText(service.ProductName.value_or(QString()));
        cell->wOHState->setPixmap(serviceImage(service));
        // The cell keeps its own count, which changeServiceQuantity steps together with the
        // service's OrderedQuantity.
        cell->quantityVar = service.OrderedQuantity;
        cell->showQuantity();
        cell->showPrices(service);
        cell->setSelected(selectedServices_.contains(row));
    }
    updateServiceRowHeights();
}

// Every header row gets its full height and every action row 0, except the one named by
// indexToShow. indexToShow is kept, so a later reload leaves the open row open, while indexToHide
// is used once and cleared.
void WorkOrderConfiguratorViewController::updateServiceRowHeights()
{
    for (int row = 0; row < tvExtraTreatments->rowCount(); ++row) {
        int height = row % 2 == 0 ? serviceHeaderHeight : 0;
        // Hiding is tested first, so it wins when both indexes name the same row; selectServiceRow
        // clears indexToHide for that case.
        if (indexToHide && *indexToHide == row) {
            indexToHide.reset();
            height = 0;
        } else if (indexToShow && *indexToShow == row) {
            height = serviceActionHeight;
        }
        tvExtraTreatments->setRowHeight(row, height);
        // The cell widget is hidden along with its collapsed row.
        if (QWidget* cell = tvExtraTreatments->cellWidget(row, 0))
            cell->setVisible(height > 0);
    }
}

// selectServiceRow replaces the whole list with one row, so the first entry is the selection.
std::optional<int> WorkOrderConfiguratorViewController::selectedServiceRow() const
{
    if (selectedServices_.isEmpty())
        return std::nullopt;
    return selectedServices_.first();
}

// Accepts header rows only; an odd row is an action row and is ignored, as is one out of range.
// Selecting row 4 while row 0 is selected sets indexToHide to 1 and indexToShow to 5, which closes
// one action row and opens the other in a single pass.
void WorkOrderConfiguratorViewController::selectServiceRow(int row)
{
    if (row < 0 || row % 2 != 0 || row >= tvExtraTreatments->rowCount())
        return;
    hideServiceDeleteButton();
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (int other : std::as_const(selectedServices_)) {
        if (auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(tvExtraTreatments->cellWidget(other, 0)))
            cell->setSelected(false);
        indexToHide = other + 1;
    }
    selectedServices_ = {row};
    if (auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(tvExtraTreatments->cellWidget(row, 0)))
        cell->setSelected(true);
    indexToShow = row + 1;
    // Selecting the same row again makes both indexes equal, and the hide would otherwise close
    // the actions that should stay open.
    if (indexToHide == indexToShow)
        indexToHide.reset();
    updateServiceRowHeights();
    configuration_->rowType = QStringLiteral("SRV");
}

void WorkOrderConfiguratorViewController::deselectServiceRow(int row)
{
    selectedServices_.removeAll(row);
    if (auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(tvExtraTreatments->cellWidget(row, 0)))
        cell->setSelected(false);
    // If another row has been selected meanwhile, the list is not empty and the action row of that
    // selection stays open.
    if (selectedServices_.isEmpty()) {
        indexToHide = row + 1;
        indexToShow.reset();
        updateServiceRowHeights();
    }
    configuration_->rowType.clear();
}

// Closes whichever service is open, without needing its row; unlike deselectServiceRow it leaves
// rowType as it is.
void WorkOrderConfiguratorViewController::collapseSelectedService()
{
    const std::optional<int> selected = selectedServiceRow();
    if (!selected || !tvExtraTreatments)
        return;
    selectedServices_.clear();
    if (auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(tvExtraTreatments->cellWidget(*selected, 0)))
        cell->setSelected(false);
    indexToHide = *selected + 1;
    indexToShow.reset();
    updateServiceRowHeights();
}

void WorkOrderConfiguratorViewController::rowInfoTapped(std::optional<int> rowNumber)
{
    const std::optional<int> selected = selectedServiceRow();
    // The number is that of the action row, which must lie right under the selected header: with
    // row 2 selected, only 3 is accepted.
    if (!rowNumber || !selected || *rowNumber != *selected + 1)
        return;
    // QList::value gives a null pointer for an index out of range, so the check below also covers
    // a list that has become shorter.
    const auto service = configuration_->extras.value(*selected / 2);
    if (!service)
        return;
    configuration_->productAction = QStringLiteral("view");
    configuration_->rowType = QStringLiteral("SRV");
    openStyleDetail(service->StyleId);
}

// The product of a filled slot or a service, priced alone, in the product detail; only to look
// at, since productAction is "view".
void WorkOrderConfiguratorViewController::openStyleDetail(qint64 styleId)
{
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    StateController::shared().loadStyleInfoByStyleId(styleId, [self](std::optional<bool> found) {
        if (!self)
            return;
        const auto product = StateController::shared()._barcodeInfo;
        // Comparing with false matches only an answer that says no. An empty optional, meaning no
        // answer, falls through to the connection alert below.
        if (found == false) {
            Util::showAlert(self, localized(QStringLiteral("This product does not have a barcode!")), Util::kAppTitle);
            return;
        }
        if (!found || !product) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        auto cart = std::make_shared<ShoppingCart>();
        cart->addItem(product);
        // The callback holds the cart, which keeps it alive until the prices are back.
        cart->recalculate([self, cart] {
            // By the time the prices arrive the screen may be gone or outside a navigation
            // controller, and there is then nowhere to push the detail.
            if (!self || cart->cartItems.isEmpty() || !self->navigationController())
                return;
            auto* detail = Storyboard::instantiate<ProductDetailViewController>(QStringLiteral("Main"),
                                                                                QStringLiteral("productDetailViewController"));
            if (!detail)
                return;
            detail->setCartItem(cart->cartItems.first());
            detail->setDelegateObject(self.data());
            self->navigationController()->pushViewController(detail, true);
        });
    });
}

void WorkOrderConfiguratorViewController::rowQuantityDecreased(std::optional<int> rowNumber)
{
    changeServiceQuantity(rowNumber, -1);
}

void WorkOrderConfiguratorViewController::rowQuantityIncreased(std::optional<int> rowNumber)
{
    changeServiceQuantity(rowNumber, +1);
}

// Changes the cell and the service at once, so the new count shows before the prices return.
// Discounts are fitted next, then the order is recalculated, and the reload and reselection come
// last because they show the results of both.
void WorkOrderConfiguratorViewController::changeServiceQuantity(std::optional<int> rowNumber, double step)
{
    const std::optional<int> selected = selectedServiceRow();
    if (!rowNumber || !selected || *rowNumber != *selected + 1)
        return;
    auto* cell = qobject_cast<WorkOrderDetailCustomCell*>(tvExtraTreatments->cellWidget(*selected, 0));
    const auto service = configuration_->extras.value(*selected / 2);
    // A decrease needs more than one unit: 2 goes to 1, but 1 stays. Removing the service
    // altogether is left to deleteServiceRow.
    if (!cell || !service || (step < 0 && !(cell->quantityVar > 1)))
        return;
    cell->quantityVar += step;
    service->OrderedQuantity += step;
    cell->showQuantity();
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    // The row is remembered here because the callbacks below run after this method's local
    // selection is gone.
    const int row = *selected;
    // Its discounts follow its units: a fixed cause's is worked out again, one given by hand is
    // cut when it no longer fits.
    workorderscreen::fitDiscountsToQuantity(service, [self, row] {
        if (!self)
            return;
        self->recalculateThen([self, row] {
            if (!self)
                return;
            self->markChangedAndReload();
            // The same service stays selected with its actions open.
            self->selectServiceRow(row);
        });
    });
}

void WorkOrderConfiguratorViewController::rowDiscountTapped(std::optional<int> rowNumber)
{
    const std::optional<int> selected = selectedServiceRow();
    if (!rowNumber || !selected || configuration_->discountMode != GlassesConfiguration::manualMode
        || configuration_->order->posAllowChangePrices == false)
        return;
    const auto service = configuration_->extras.value(*selected / 2);
    if (!service)
        return;
    // A service outside the promotion engine has its price settled already, so the user is told
    // and no causes are offered.
    if (!service->applyPromoEngine) {
        Util::showAlert(this, localized(QStringLiteral("PriceAlreadySet")), Util::kAppTitle);
        return;
    }
    if (*rowNumber == *selected + 1)
        showDiscountCauses(service);
}

// Rows can be deleted only while no service is selected, so deletion never meets an open action
// row. Action rows themselves do not qualify.
bool WorkOrderConfiguratorViewController::canEditServiceRow(int row) const
{
    return tvExtraTreatments && row >= 0 && row % 2 == 0 && row < tvExtraTreatments->rowCount()
        && selectedServices_.isEmpty();
}

void WorkOrderConfiguratorViewController::showServiceDeleteButton(int row)
{
    // Taken away before the row is checked, so at most one button is up, and asking for a row that
    // cannot be edited simply clears it.
    hideServiceDeleteButton();
    if (!canEditServiceRow(row))
        return;
    QWidget* viewport = tvExtraTreatments->viewport();
    serviceDeleteButton_ = new QPushButton(localized(QStringLiteral("Delete")), viewport);
    serviceDeleteButton_->setObjectName(QStringLiteral("serviceDeleteButton"));
    serviceDeleteButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF3B30; color: white; border: none; font-weight: bold; }"));
    const int height = tvExtraTreatments->rowHeight(row);
    // The label's width plus 24, but at least 88: a hint of 50 gives 88, a hint of 90 gives 114.
    const int width = std::max(88, serviceDeleteButton_->sizeHint().width() + 24);
    // The button is a child of the viewport, so it takes the row's position in viewport
    // coordinates and sits against the right edge.
    serviceDeleteButton_->setGeometry(viewport->width() - width, tvExtraTreatments->rowViewportPosition(row), width, height);
    const QString serviceId = configuration_->extras.value(row / 2) ? configuration_->extras.value(row / 2)->OrderDetailId
                                                                   : QString();
    connect(serviceDeleteButton_, &QPushButton::clicked, this, [this, serviceId] {
        hideServiceDeleteButton();
        // The row of that service now: the table may have changed under the button.
        for (qsizetype index = 0; index < configuration_->extras.size(); ++index) {
            if (configuration_->extras.at(index)->OrderDetailId == serviceId)
                deleteServiceRow(int(index) * 2);
        }
    });
    serviceDeleteButton_->show();
}

void WorkOrderConfiguratorViewController::hideServiceDeleteButton()
{
    // This also runs from the button's own clicked handler, where deleting it at once would
    // destroy the sender during its signal. Clearing the pointer below lets a new button be made
    // before the old one is gone.
    if (serviceDeleteButton_)
        serviceDeleteButton_->deleteLater();
    serviceDeleteButton_ = nullptr;
}

void WorkOrderConfiguratorViewController::dismissKeyboard()
{
    // Takes the focus only from a widget inside this screen; isAncestorOf is false for the screen
    // itself.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void WorkOrderConfiguratorViewController::deleteServiceRow(int row)
{
    // Checked again, since a service may have been selected after the delete button appeared.
    if (!canEditServiceRow(row))
        return;
    // This shared pointer keeps the service alive while its order row and its entry in extras are
    // removed.
    const auto service = configuration_->extras.value(row / 2);
    if (!service)
        return;
    configuration_->removeOrderRow(*service);
    configuration_->extras.removeAt(row / 2);
    // The action row goes first: for row 2, removing 3 and then 2 takes the right pair, whereas
    // removing 2 first would move the action row up.
    tvExtraTreatments->removeRow(row + 1);
    tvExtraTreatments->removeRow(row);
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    recalculateThen([self] {
        if (self)
            self->markChangedAndReload();
    });
}

// Gives each feature one row and reuses the cells in place, then fits the table to the sum of the
// row heights so that it needs no scrolling of its own.
void WorkOrderConfiguratorViewController::reloadFeatures()
{
    if (!tvCustomGlasses)
        return;
    const QList<std::shared_ptr<Features>>& features = configuration_->features;
    tvCustomGlasses->setRowCount(int(features.size()));
    int rowsHeight = 0;
    for (int row = 0; row < int(features.size()); ++row) {
        auto* cell = qobject_cast<CustomGlassesFeaturesCell*>(tvCustomGlasses->cellWidget(row, 0));
        if (!cell) {
            cell = new CustomGlassesFeaturesCell;
            tvCustomGlasses->setCellWidget(row, 0, cell);
        }
        cell->configure(features.at(row), configuration_);
        cell->scrollView = scrollView;
        // The field as its style draws it (its border may add to its height), with its room.
        cell->ensurePolished();
        cell->tfGlassesFeatures->ensurePolished();
        // A field that its style makes taller than the standard row gets the height it asks for; a
        // smaller one still gets the standard height.
        const int height = std::max(featureRowHeight, cell->sizeHint().height());
        tvCustomGlasses->setRowHeight(row, height);
        rowsHeight += height;
    }
    // The box as tall as its rows: no empty band under the last, no row cut (its frame as its
    // style sheet draws it).
    tvCustomGlasses->ensurePolished();
    // The frame counts twice, for top and bottom: three rows of 50 with a frame of 1 make 152.
    tvCustomGlasses->setFixedHeight(rowsHeight + 2 * tvCustomGlasses->frameWidth());
    tvCustomGlasses->setVisible(!features.isEmpty());
}
