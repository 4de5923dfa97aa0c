// The configurator's slots: a tap looks at the slot's product or chooses one, a long press
// always chooses one, the more-actions menu scans a code for the slot, copies one lens into
// the other slot and changes a lens's distances.
#include "optical/configurator/WorkOrderConfiguratorViewController.h"

#include "backoffice/StateController.h"
#include "catalog/CatalogueNavigation.h"
#include "payments/CameraScanner.h"
#include "platform/AlertController.h"
#include "platform/GestureRecognizer.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "sale/CartImages.h"
#include "ui/StrikeLabel.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {
// "barcodeScanner.png", or bars of a code drawn in the system blue.
QImage scannerActionImage()
{
    // The drawing is the fallback for a missing image. Each bar starts 4 past the end of the one
    // before, so the first three stand at 12, 22 and 29.
    return cartimages::bundleImageOr(QStringLiteral("barcodeScanner.png"), [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x7A, 0xFF));
        const int widths[] = {6, 3, 9, 3, 6, 12, 3, 6, 3, 9};
        int x = 12;
        for (const int width : widths) {
            painter.drawRect(x, 20, width, 60);
            x += width + 4;
        }
    });
}
}

// Any type other than "FRM" and "LNR" is taken as the left lens, even an empty one, so a caller
// unsure of the type must check it first, as scannedComponent does. Both lenses share a family
// code and differ in their criteria. The row is null when the slot is empty.
WorkOrderConfiguratorViewController::SlotDescription
WorkOrderConfiguratorViewController::slotOf(const QString& type) const
{
    const GlassesConfiguration& state = *configuration_;
    if (type == QLatin1String("FRM"))
        return {type, QStringLiteral("MNT"), state.frameCriteria, localized(QStringLiteral("Frame")),
                localized(QStringLiteral("Frames")), state.frame};
    if (type == QLatin1String("LNR"))
        return {type, QStringLiteral("LOF"), state.rightLensCriteria, localized(QStringLiteral("Right Lens")),
                localized(QStringLiteral("Right Lens")), state.rightLens};
    return {QStringLiteral("LNL"), QStringLiteral("LOF"), state.leftLensCriteria, localized(QStringLiteral("Left Lens")),
            localized(QStringLiteral("Left Lens")), state.leftLens};
}

void WorkOrderConfiguratorViewController::installGestures()
{
    const QList<std::pair<QWidget*, QString>> slotViews{
        {viewFrame, QStringLiteral("FRM")}, {viewRightLens, QStringLiteral("LNR")}, {viewLeftLens, QStringLiteral("LNL")}};
    // The type is captured as "type = type" because a structured binding cannot be captured by its
    // plain name before C++20.
    for (const auto& [view, type] : slotViews) {
        auto* press = new LongPressGestureRecognizer([this, type = type](GestureRecognizer* recognizer) {
            // Acts as soon as the press is recognized, after half a second and with the finger
            // still down; the later states of the same press are ignored, so the list opens once.
            if (recognizer->state() == GestureRecognizer::State::Began)
                slotLongPressed(type);
        });
        press->setMinimumPressDuration(0.5);
        press->attachTo(view);
        press->setDelegate(this);
        auto* tap = new TapGestureRecognizer([this, type = type](GestureRecognizer* recognizer) {
            if (recognizer->state() == GestureRecognizer::State::Ended)
                slotTapped(type);
        });
        tap->setDelegate(this);
        tap->attachTo(view);
    }
    connect(btFrameMoreActions, &QToolButton::clicked, this, &WorkOrderConfiguratorViewController::btFrameMoreActions_Click);
    connect(btRightLensMoreActions, &QToolButton::clicked, this,
            &WorkOrderConfiguratorViewController::btRightLensMoreActions_Click);
    connect(btLeftLensMoreActions, &QToolButton::clicked, this,
            &WorkOrderConfiguratorViewController::btLeftLensMoreActions_Click);
}

// Filters taps only; long presses pass wherever they land. False keeps the tap from the
// recognizer.
bool WorkOrderConfiguratorViewController::gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer,
                                                                              const QPointF& location)
{
    QWidget* view = recognizer ? recognizer->view() : nullptr;
    if (!view || !qobject_cast<TapGestureRecognizer*>(recognizer))
        return true;
    QWidget* touched = view->childAt(location.toPoint());
    // A tap on a feature's field edits it; the features table's tap ends editing elsewhere.
    if (tvCustomGlasses && view == tvCustomGlasses->viewport()) {
        // childAt returns the deepest widget, which may lie inside the field, so the search climbs
        // through the parents up to the view.
        for (QWidget* widget = touched; widget && widget != view; widget = widget->parentWidget()) {
            if (qobject_cast<QLineEdit*>(widget))
                return false;
        }
        return true;
    }
    for (QWidget* price : {static_cast<QWidget*>(lfFrameNetValue), static_cast<QWidget*>(lfFrameGrossValue),
                           static_cast<QWidget*>(lfRightLensNetValue), static_cast<QWidget*>(lfRighLensGrossValue),
                           static_cast<QWidget*>(lfLeftLensNetValue), static_cast<QWidget*>(lfLeftLensGrossValue)}) {
        // A tap on a price does not open the slot. Testing touched first keeps an empty spot from
        // matching a price label that is null.
        if (touched && touched == price)
            return false;
    }
    return true;
}

void WorkOrderConfiguratorViewController::frameTap()
{
    slotTapped(QStringLiteral("FRM"));
}

void WorkOrderConfiguratorViewController::rightLensTap()
{
    slotTapped(QStringLiteral("LNR"));
}

void WorkOrderConfiguratorViewController::leftLensTap()
{
    slotTapped(QStringLiteral("LNL"));
}

// A filled slot opens its product for viewing, an empty one the product list. rowType and
// productAction are set before either screen opens, so the configuration already tells which slot
// and which action are meant.
void WorkOrderConfiguratorViewController::slotTapped(const QString& type)
{
    const SlotDescription slot = slotOf(type);
    configuration_->rowType = slot.type;
    if (slot.row) {
        configuration_->productAction = QStringLiteral("view");
        openStyleDetail(slot.row->StyleId);
        return;
    }
    configuration_->productAction = QStringLiteral("select");
    openProductList({slot.familyCode}, slot.criteria, slot.tapTitle);
}

void WorkOrderConfiguratorViewController::slotLongPressed(const QString& type)
{
    const SlotDescription slot = slotOf(type);
    configuration_->productAction = QStringLiteral("select");
    // Uses the type slotOf settled on rather than the one passed in, so rowType always names one
    // of the three slots.
    configuration_->rowType = slot.type;
    openProductList({slot.familyCode}, slot.criteria, slot.longPressTitle);
}

void WorkOrderConfiguratorViewController::btFrameMoreActions_Click()
{
    // rowType carries the slot through the whole menu: showMoreActions reads it to choose the lens
    // actions, and scannedComponent reads it again when a code arrives.
    configuration_->rowType = QStringLiteral("FRM");
    showMoreActions();
}

void WorkOrderConfiguratorViewController::btRightLensMoreActions_Click()
{
    configuration_->rowType = QStringLiteral("LNR");
    showMoreActions();
}

void WorkOrderConfiguratorViewController::btLeftLensMoreActions_Click()
{
    configuration_->rowType = QStringLiteral("LNL");
    showMoreActions();
}

// The frame and an empty lens slot offer only scanning and cancelling. A filled lens can also
// change its distance, and can be duplicated when the other slot is empty and the kit includes
// that lens.
void WorkOrderConfiguratorViewController::showMoreActions()
{
    GlassesConfiguration& state = *configuration_;
    auto* menu = new AlertController(QString(), QString());
    AlertAction* scan = menu->addAction(localized(QStringLiteral("Scan")), AlertAction::Style::Default, [this] { openScanner(); });
    scan->setImage(scannerActionImage());
    // This helper runs at once, while the menu is being built; the handlers it adds run later and
    // therefore keep their own copies of the lens and the types.
    const auto lensActions = [this, &state, menu](const std::shared_ptr<WorkOrderDetail>& lens, bool otherEmpty,
                                                  bool kitHasOther, const QString& otherType,
                                                  GlassesConfiguration::RowKind kind, const QString& title) {
        // With a right lens in place, no left lens and a kit that contains one, "Duplicate" fills
        // "LNL" from the right lens; the other side works the same way.
        if (otherEmpty && kitHasOther) {
            menu->addAction(localized(QStringLiteral("Duplicate")), AlertAction::Style::Default, [this, lens, otherType] {
                configuration_->duplicateLens(*lens, otherType);
                // The copied lens changes the order, so prices are worked out before the screen is
                // reloaded from it.
                recalculateThen([self = QPointer<WorkOrderConfiguratorViewController>(this)] {
                    if (self)
                        self->reloadFromOrder();
                });
            });
        }
        menu->addAction(localized(QStringLiteral("ChangeDistance")), AlertAction::Style::Default,
                        [this, kind, title] { chooseLensDistance(kind, title); });
        Q_UNUSED(state);
    };
    if (state.rowType == QLatin1String("LNR") && state.rightLens)
        lensActions(state.rightLens, !state.leftLens, state.kitContainsLeftLens, QStringLiteral("LNL"),
                    GlassesConfiguration::RowKind::RightLens, QStringLiteral("OD"));
    else if (state.rowType == QLatin1String("LNL") && state.leftLens)
        lensActions(state.leftLens, !state.rightLens, state.kitContainsRightLens, QStringLiteral("LNR"),
                    GlassesConfiguration::RowKind::LeftLens, QStringLiteral("OS"));
    menu->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(menu, true);
}

void WorkOrderConfiguratorViewController::chooseLensDistance(GlassesConfiguration::RowKind kind, const QString& title)
{
    auto* menu = new AlertController(title, QString());
    for (const QString& choice : GlassesConfiguration::lensDistanceChoices()) {
        menu->addAction(localized(choice), AlertAction::Style::Default, [this, kind, choice] {
            // The configuration receives the choice's key, not its translation; only the button
            // text is localized. The titles are redrawn without a recalculation.
            configuration_->setLensDistance(kind, choice);
            showLensTitles();
        });
    }
    menu->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(menu, true);
}

void WorkOrderConfiguratorViewController::openScanner()
{
    pushCameraScanner(this, this);
}

// Looks the code up and passes a found product on to the slot. restartCapture travels along, so
// that confirming a "not found" or "wrong kind" alert resumes scanning.
void WorkOrderConfiguratorViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    catalogue::lookUpScannedCode(this, code, restartCapture, [self, code, restartCapture] {
        if (!self)
            return;
        // The lookup leaves an empty record when no product has the code.
        const auto product = StateController::shared()._barcodeInfo;
        if (catalogue::isFoundProduct(product)) {
            self->scannedComponent(product, code, restartCapture);
            return;
        }
        auto* alert = new AlertController(code, localized(QStringLiteral("Barcode not found!")));
        alert->addAction(Util::kOkTitle, AlertAction::Style::Default, restartCapture);
        self->present(alert, true);
    });
}

void WorkOrderConfiguratorViewController::scannedComponent(std::shared_ptr<WSBarcodeInfo> info, const QString& code,
                                                           const std::function<void()>& restartCapture)
{
    const QString type = configuration_->rowType;
    // Only the three slots take scanned components; with any other row type the code is dropped
    // without a message.
    if (type != QLatin1String("FRM") && type != QLatin1String("LNR") && type != QLatin1String("LNL"))
        return;
    const bool frame = type == QLatin1String("FRM");
    const SlotDescription slot = slotOf(type);
    // The product must belong to the slot's family, so a lens scanned for the frame is refused
    // before the user is asked about replacing anything.
    if (info->productFamilyCode != slot.familyCode) {
        auto* refused = new AlertController(
            code, frame ? QStringLiteral("This product is not a frame.Please use a valid barcode for this type of component!")
                        : QStringLiteral("This product is not a lens.Please use a valid barcode for this type of component!"));
        refused->addAction(Util::kOkTitle, AlertAction::Style::Default, restartCapture);
        present(refused, true);
        return;
    }
    // An empty slot takes the product without a question.
    if (!slot.row) {
        addScannedProduct(*info);
        return;
    }
    const QString question = frame ? QStringLiteral("You already have a frame.Do you want to replace it?")
        : type == QLatin1String("LNR") ? QStringLiteral("You already have a right lens.Do you want to replace it?")
                                       : QStringLiteral("You already have a left lens.Do you want to replace it?");
    auto* replace = new AlertController(QString(), question);
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    // The captured pointer keeps this product until the user answers, even if another lookup
    // replaces the shared record meanwhile.
    replace->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self, info] {
        if (self)
            self->addScannedProduct(*info);
    });
    // Keeps the component already in the slot and pops the top screen instead of resuming the
    // capture.
    replace->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
    present(replace, true);
}

void WorkOrderConfiguratorViewController::addScannedProduct(const WSBarcodeInfo& info)
{
    // A refused product ends here: nothing is recalculated and no screen is popped.
    if (!configuration_->addProductToGlasses(info)) {
        Util::showAlert(this, localized(QStringLiteral("Article cannot be sold in work order.")), Util::kAppTitle);
        return;
    }
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    recalculateThen([self] {
        if (self)
            self->refreshSlotAndPop();
    });
}

// The reload comes first, so the configurator already shows the new component when the screen
// above it slides away.
void WorkOrderConfiguratorViewController::refreshSlotAndPop()
{
    markChangedAndReload();
    if (NavigationController* navigation = navigationController()) {
        // The configurator may be on the navigation stack itself or inside its tab controller.
        // When either one is already on top there is nothing above to close, and popping would
        // close the configurator instead.
        if (navigation->topViewController() != this && navigation->topViewController() != parentViewController())
            navigation->popViewController(true);
    }
}
