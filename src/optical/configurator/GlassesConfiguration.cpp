/*
 * Builds and edits one pair of glasses inside a work order: a glasses row, its child rows for
 * frame, lenses and services, the technical data and the custom features. Loading works on a copy
 * of the order, finds or creates the glasses row, links the child rows to their slots and then
 * picks a price mode. Later additions go through the current rowType and end in a repricing that
 * leaves alone the components still carrying their loaded prices. Products and features arrive
 * through asynchronous callbacks that hold the object weakly. Before saving, the checks run on the
 * slots and quantities, prepareForSave settles the prices, and commit hands the working order
 * over.
 */
#include "optical/configurator/GlassesConfiguration.h"

#include "optical/configurator/GlassesPricing.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/UuidSource.h"
#include "records/NumberText.h"
#include "records/Transforms.h"

#include <QLocale>

namespace {
// These codes are compared both with the RowType of order rows and with the rowType of kit
// details. "SRD" appears as a kit detail and as the current slot, but addProductToGlasses stores
// such a row as "SRV".
const QString glassesRowType = QStringLiteral("GL");
const QString frameRowType = QStringLiteral("FRM");
const QString leftLensRowType = QStringLiteral("LNL");
const QString rightLensRowType = QStringLiteral("LNR");
const QString serviceRowType = QStringLiteral("SRV");
const QString defaultServiceRowType = QStringLiteral("SRD");

// The result may be null and the callers handle that: a missing setup means components take the
// glasses' VAT, manual prices are the default and no chain rule applies.
std::shared_ptr<StoreSetup_Result> configuratorStoreSetup()
{
    return SettingsController::shared().storeSetupSettings();
}

// A frame measure: the whole text a number in the C locale, nothing else.
std::optional<double> measureValue(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(*text, &ok);
    // QLocale skips leading blanks and also reads "inf" and "nan", so these are refused
    // separately. "52.5" gives 52.5, while a decimal comma as in "52,5" fails in the C locale.
    if (!ok || text->isEmpty() || text->front().isSpace() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Joins two lists: the name gives a feature id, and the id gives the product's value. The first
// feature with that name decides, so if it has no value the search ends empty even when a later
// feature shares the name.
std::optional<double> productFeatureNumber(const QList<std::shared_ptr<Features>>& features,
                                           const QList<std::shared_ptr<FeaturesForProduct>>& values, const QString& name)
{
    for (const auto& feature : features) {
        if (!feature || feature->name != name)
            continue;
        for (const auto& value : values) {
            if (value && value->featureId == feature->featureId)
                return measureValue(value->featureValue);
        }
        return std::nullopt;
    }
    return std::nullopt;
}
}

// ---- Loading ----------------------------------------------------------------------------------

void GlassesConfiguration::load(std::shared_ptr<WorkOrder> shared)
{
    // The shared order is kept beside the copy because repriceGlasses passes it on when it applies
    // the kit price. A null order starts an empty one. The kit flags are filled in after the
    // glasses are loaded, so code that runs during loading has to read itemTemplate itself.
    savedOrder_ = shared;
    order = shared ? shared->copy() : std::make_shared<WorkOrder>();
    loadGlasses();
    applyKitTemplate();
}

void GlassesConfiguration::loadGlasses()
{
    if (isNewConfigurator) {
        startNewGlasses();
    } else {
        // The slots come first: assignRowsToSlots may point glasses at the row inside the order
        // copy, and the customizations must be replaced on that row, not on the one passed in.
        assignRowsToSlots();
        takeOwnCustomizations();
        // The switch is read before prepareGlassesData, which may attach different technical data
        // to the row. Afterwards it is written back just where those data carry no value of their
        // own.
        if (glasses->orderDetailGlasses && glasses->orderDetailGlasses->AllowSendToFactory)
            allowSendToFactory = *glasses->orderDetailGlasses->AllowSendToFactory;
    }
    prepareGlassesData();
    if (glasses->orderDetailGlasses && !glasses->orderDetailGlasses->AllowSendToFactory)
        glasses->orderDetailGlasses->AllowSendToFactory = allowSendToFactory;
    configurePriceMode();
}

void GlassesConfiguration::startNewGlasses()
{
    // addProductToGlasses takes its target slot from rowType, so this must be set before the call.
    rowType = glassesRowType;
    addProductToGlasses(barcodeInfo ? *barcodeInfo : WSBarcodeInfo());
}

void GlassesConfiguration::takeOwnCustomizations()
{
    // The shared order's feature records stay as they are until the glasses are saved.
    QList<std::shared_ptr<WorkOrderDetailCustomizations>> own;
    for (const auto& record : std::as_const(glasses->Customizations)) {
        if (!record) {
            own.append(record);
            continue;
        }
        // setGlassesCustomization overwrites FeatureValue in place, which would reach the shared
        // order through a shared record. The copy is shallow: its Feature pointer still refers to
        // the same feature. Null entries keep their position.
        auto copy = std::make_shared<WorkOrderDetailCustomizations>(*record);
        own.append(copy);
    }
    glasses->Customizations = own;
}

void GlassesConfiguration::applyKitTemplate()
{
    // The flags start from false so that a kit without a given detail doesn't demand that
    // component in saveCheck.
    kitContainsFrame = kitContainsLeftLens = kitContainsRightLens = servicesSlotEnabled = false;
    if (!itemTemplate)
        return;
    // When two details have the same type, the later one wins. Two "SRV" details with minimum
    // quantities 1 and 2 leave a minimum of 2, not 3.
    for (const auto& detail : std::as_const(itemTemplate->itemTemplateDetails)) {
        if (!detail)
            continue;
        const QString& type = detail->rowType;
        if (type == frameRowType) {
            kitContainsFrame = true;
            frameCriteria = detail->productsCriteria;
        } else if (type == leftLensRowType) {
            kitContainsLeftLens = true;
            leftLensCriteria = detail->productsCriteria;
        } else if (type == rightLensRowType) {
            kitContainsRightLens = true;
            rightLensCriteria = detail->productsCriteria;
        } else if (type == serviceRowType) {
            extraCriteria = detail->productsCriteria;
            servicesSlotEnabled = true;
            kitMinRequiredQuantity = detail->minQuantity;
        } else if (type == defaultServiceRowType) {
            defaultServiceCriteria = detail->productsCriteria;
            servicesSlotEnabled = true;
            kitDefaultServiceRequiredQuantity = detail->minQuantity;
            // This code is what defaultServiceRows compares with ProductCode, since the rows
            // themselves are stored with the plain service type.
            defaultServiceProductId = glasses_pricing::defaultServiceCode(detail->productsCriteria);
        }
    }
}

void GlassesConfiguration::assignRowsToSlots()
{
    // Components added later copy these four values from the glasses. They are taken from the row
    // as passed in, before glasses is switched to the matching row of the order.
    parentFiscalExpenseTypeId = glasses->FiscalExpenseTypeId;
    parentMedicalDevice = glasses->MedicalDevice;
    parentVatId = glasses->VatId;
    parentVatRate = glasses->VatRate;
    // The glasses set from outside may be a different object from the one in the order copy.
    // Matching by OrderDetailId makes the later edits land in the copy; without a match, glasses
    // stays as it was.
    for (const auto& row : std::as_const(order->OrderDetail)) {
        if (row && row->OrderDetailId == glasses->OrderDetailId) {
            glasses = row;
            break;
        }
    }
    // Frame and lens slots hold one row each, so a later row of the same type replaces an earlier
    // one in the slot. Service rows of both types are collected in extras.
    for (const auto& row : components()) {
        row->itemTemplateCode = itemTemplate ? itemTemplate->code : QString();
        const QString type = row->RowType.value_or(QString());
        if (type == frameRowType)
            frame = row;
        else if (type == leftLensRowType)
            leftLens = row;
        else if (type == rightLensRowType)
            rightLens = row;
        else if (type == serviceRowType || type == defaultServiceRowType)
            extras.append(row);
    }
    // Opening changes no price: the components keep theirs until the staff change them.
    savedPriceRows_ = components();
    // With the loaded components all listed in savedPriceRows_, this call skips kit pricing and
    // just brings the nets and the glasses' total into line.
    repriceGlasses();
}

void GlassesConfiguration::prepareGlassesData()
{
    // Technical data already present take precedence over the clinical status, and their lens
    // flags are left untouched. Only data freshly built from the clinical status get the distance
    // type applied to both lenses.
    if (orderDetailGlasses) {
        if (orderDetailGlasses->GlassesDistanceType)
            glassesDistanceType = *orderDetailGlasses->GlassesDistanceType;
        glasses->orderDetailGlasses = orderDetailGlasses;
        return;
    }
    if (!clinicalStatus)
        return;
    // An OrderDetailId that can't be parsed as a UUID becomes a null UUID instead of stopping the
    // conversion.
    orderDetailGlasses = clinicalStatus->toWorkOrderDetailGlasses(
        UuidTransform::parse(glasses->OrderDetailId).value_or(QUuid()));
    if (!orderDetailGlasses)
        return;
    if (orderDetailGlasses->GlassesDistanceType)
        glassesDistanceType = *orderDetailGlasses->GlassesDistanceType;
    glasses->orderDetailGlasses = orderDetailGlasses;
    applyDistanceTypeToLenses();
}

// Looks up the kit's product first, because the feature list is requested by its family and
// subfamily. The callbacks hold a weak pointer, so closing the configurator in the meantime
// neither keeps it alive nor calls done.
void GlassesConfiguration::loadFeatures(std::function<void(FeaturesOutcome)> done)
{
    const std::weak_ptr<GlassesConfiguration> weakSelf = weak_from_this();
    const QString productId = itemTemplate ? itemTemplate->productId : QString();
    StateController::shared().getProductInfo(productId, [weakSelf, done](std::shared_ptr<CustomProduct> product) {
        // A missing product is reported as NotLoaded, but only while the configurator still
        // exists.
        if (!product || weakSelf.expired()) {
            if (done && !weakSelf.expired())
                done(FeaturesOutcome::NotLoaded);
            return;
        }
        StateController::shared().loadFeatures(
            product->productFamilyId, product->productSubfamilyId,
            [weakSelf, done](std::optional<QList<std::shared_ptr<Features>>> list) {
                // The locked pointer keeps the object alive while the features are applied and
                // done runs.
                const auto self = weakSelf.lock();
                if (!self)
                    return;
                const FeaturesOutcome outcome = self->applyFeatures(list);
                if (done)
                    done(outcome);
            });
    });
}

GlassesConfiguration::FeaturesOutcome
GlassesConfiguration::applyFeatures(const std::optional<QList<std::shared_ptr<Features>>>& list)
{
    // A list that didn't arrive and an empty list are different outcomes: the first is NotLoaded,
    // the second asks the caller to hide the factory switch.
    if (!list)
        return FeaturesOutcome::NotLoaded;
    if (list->isEmpty())
        return FeaturesOutcome::HideFactorySwitch;
    for (const auto& feature : *list) {
        if (!feature || feature->isVisible != true)
            continue;
        features.append(feature);
        if (!feature->defaultValueId)
            continue;
        std::shared_ptr<FeatureValues> defaultValue;
        for (const auto& value : std::as_const(feature->featureValues)) {
            if (value && value->isVisible == true && value->featureValueId == feature->defaultValueId) {
                defaultValue = value;
                break;
            }
        }
        // A default never replaces a value the glasses already have, and a stored empty text
        // counts as one. A record whose FeatureValue is unset does receive the default.
        if (defaultValue && defaultValue->value && !customizationValue(*feature))
            setGlassesCustomization(feature, *defaultValue->value);
    }
    return FeaturesOutcome::Loaded;
}

bool GlassesConfiguration::featuresEditable() const
{
    // State 1 is also what addProductToGlasses gives to a new row, so newly created glasses are
    // editable.
    return glasses->SaleState == 1;
}

// ---- Components -------------------------------------------------------------------------------

QList<std::shared_ptr<WorkOrderDetail>> GlassesConfiguration::components() const
{
    // Callers here dereference the rows without a check, so this list must not contain null.
    // glasses and order must both be set before the call.
    return glasses_pricing::components(*order, *glasses);
}

// Counts from the highest number, not from the number of rows, so gaps aren't filled: rows 1, 2
// and 5 give 6. An order without rows gives 1.
qint64 GlassesConfiguration::nextRowNumber() const
{
    qint64 highest = 0;
    for (const auto& row : order->OrderDetail) {
        if (row)
            highest = std::max(highest, row->OrderDetailRowNumber);
    }
    return highest + 1;
}

// Checks the product for the slot in rowType. The VAT rate must exist where addProductToGlasses
// will read it: on the product for the glasses themselves, on the parent glasses for components
// under the glasses' VAT, else on the product again. Both methods must apply the same rule.
bool GlassesConfiguration::canBecomeRow(const WSBarcodeInfo& info) const
{
    if (!info.StyleId)
        return false;
    if (rowType == glassesRowType)
        return info.WOVatRate.has_value();
    const auto setup = configuratorStoreSetup();
    const bool glassesVat = !setup || setup->useGlassesVatOnComponents;
    return glassesVat ? parentVatRate.has_value() : info.WOVatRate.has_value();
}

bool GlassesConfiguration::addProductToGlasses(const WSBarcodeInfo& info)
{
    const QString type = rowType;
    const QStringList placed{glassesRowType, frameRowType, leftLensRowType, rightLensRowType, serviceRowType,
                             defaultServiceRowType};
    // The refusal comes before anything is changed, so a false result leaves the order, the slots
    // and isOrderChanged as they were.
    if (!placed.contains(type) || !canBecomeRow(info))
        return false;

    auto row = std::make_shared<WorkOrderDetail>();
    row->canApplyPromotions = discountMode != manualMode;
    row->OrderId = order->OrderId;
    row->OrderedQuantity = 1;
    row->SaleState = 1;
    row->OperationType = QStringLiteral("V");
    row->PrintType = QStringLiteral("F");
    row->UnitOfMeasureName = info.UnitOfMeasure;
    row->StyleId = info.StyleId.value_or(0);
    // The three prices start equal to the sale price. For a component, the repricing at the end
    // then applies the kit's terms.
    row->OriginalPrice = info.SalePrice;
    row->GrossUnitValueVatIncluded = info.SalePrice;
    row->NetRowValueVatIncluded = info.SalePrice;
    row->ProductName = info.Name;
    row->ProductCode = info.Code;
    row->Barcode = info.Barcode;
    row->OrderDetailRowNumber = nextRowNumber();
    row->itemTemplateCode = itemTemplate ? itemTemplate->code : QString();

    if (type == glassesRowType) {
        // These values must be set before any component is added, because the other branch copies
        // them. Replacing the glasses' product doesn't by itself update the rows already added.
        parentFiscalExpenseTypeId = info.FiscalExpenseTypeId;
        parentMedicalDevice = info.MedicalDevice;
        parentVatId = info.WOVatId;
        parentVatRate = info.WOVatRate;
        row->VatId = info.WOVatId;
        row->VatRate = info.WOVatRate;
        row->PrintType = QStringLiteral("N");
    } else {
        row->FiscalExpenseTypeId = parentFiscalExpenseTypeId;
        row->MedicalDevice = parentMedicalDevice;
        const auto setup = configuratorStoreSetup();
        if (!setup || setup->useGlassesVatOnComponents) {
            row->VatId = parentVatId;
            row->VatRate = parentVatRate;
        } else {
            row->VatId = info.WOVatId;
            row->VatRate = info.WOVatRate;
        }
        row->OperationType = QStringLiteral("D");
    }
    if (row->VatRate)
        row->VatValue = vatOfIncludedValue(info.SalePrice, *row->VatRate);

    if (type == glassesRowType) {
        row->itemTemplateId = itemTemplate ? std::optional<qint64>(itemTemplate->itemTemplateId) : std::nullopt;
        row->RowType = glassesRowType;
        glasses = row;
        order->OrderDetail.append(row);
    } else if (type == frameRowType || type == leftLensRowType || type == rightLensRowType) {
        row->RowType = type;
        row->ParentOrderDetailId = glasses->OrderDetailId;
        // A replacement keeps the old row's id and number and so its place in the order. It is
        // still a new object, which is why keepsSavedPrice no longer matches it and the kit prices
        // it anew.
        if (const auto existing = findChildRow(type)) {
            row->OrderDetailId = existing->OrderDetailId;
            row->OrderDetailRowNumber = existing->OrderDetailRowNumber;
            replaceOrderRow(row);
        } else {
            order->OrderDetail.append(row);
        }
        (type == frameRowType ? frame : type == leftLensRowType ? leftLens : rightLens) = row;
    } else {
        // The row covers what is still lacking: with 3 required and 1 present, it gets quantity 2.
        // This is computed before the row joins the order, or it would count itself.
        if (type == defaultServiceRowType)
            row->OrderedQuantity = kitDefaultServiceRequiredQuantity - defaultServiceQuantity();
        // Stored as a service, the row counts towards servicesQuantity as well, while its product
        // code still identifies it as the default service.
        row->RowType = serviceRowType;
        row->ParentOrderDetailId = glasses->OrderDetailId;
        order->OrderDetail.append(row);
        extras.append(row);
    }
    isOrderChanged = true;
    repriceGlasses();
    // The measures arrive later through callbacks, so the method returns before they are in the
    // technical data.
    if (type == frameRowType)
        loadFrameMeasures(info);
    return true;
}

void GlassesConfiguration::loadFrameMeasures(const WSBarcodeInfo& info, std::function<void()> done)
{
    const std::weak_ptr<GlassesConfiguration> weakSelf = weak_from_this();
    // The ids are copied because info is a reference that may be gone by the time the first
    // callback runs.
    const qint64 familyId = info.productFamilyId;
    const qint64 subfamilyId = info.productSubfamilyId;
    StateController::shared().loadProductFeatures(
        info.ProductId,
        [weakSelf, familyId, subfamilyId, done](std::optional<QList<std::shared_ptr<FeaturesForProduct>>> values) {
            if (weakSelf.expired())
                return;
            // Without product values there is nothing to match, so done is called at once and the
            // second request is skipped.
            if (!values || values->isEmpty()) {
                if (done)
                    done();
                return;
            }
            StateController::shared().loadFeatures(
                familyId, subfamilyId,
                [weakSelf, values = *values, done](std::optional<QList<std::shared_ptr<Features>>> list) {
                    const auto self = weakSelf.lock();
                    if (!self)
                        return;
                    // The measures go to the technical data the glasses hold now.
                    if (list && !list->isEmpty() && self->orderDetailGlasses) {
                        // A measure is overwritten only when the product's value is a number: "52"
                        // stores 52, while a missing or non-numeric value leaves the present
                        // measure as it is.
                        if (const auto length = productFeatureNumber(*list, values, QStringLiteral("Calibro")))
                            self->orderDetailGlasses->LensLength = *length;
                        if (const auto bridge = productFeatureNumber(*list, values, QStringLiteral("Ponte")))
                            self->orderDetailGlasses->Bridge = *bridge;
                    }
                    if (done)
                        done();
                });
        });
}

std::shared_ptr<WorkOrderDetail> GlassesConfiguration::findChildRow(const QString& code) const
{
    for (const auto& row : components()) {
        if (row->RowType == code)
            return row;
    }
    return nullptr;
}

// Swaps the row at its position, so the order of rows stays the same. If no row has that id,
// nothing is added.
void GlassesConfiguration::replaceOrderRow(const std::shared_ptr<WorkOrderDetail>& row)
{
    for (auto& existing : order->OrderDetail) {
        if (existing && existing->OrderDetailId == row->OrderDetailId) {
            existing = row;
            return;
        }
    }
}

// Only the order's list is changed; the frame, lens and extras slots still hold the row if they
// held it before. The loop ends right after the removal, since removing shifts the rows and
// invalidates the reference.
void GlassesConfiguration::removeOrderRow(const WorkOrderDetail& row)
{
    for (qsizetype index = 0; index < order->OrderDetail.size(); ++index) {
        const auto& existing = order->OrderDetail.at(index);
        if (existing && existing->OrderDetailId == row.OrderDetailId) {
            order->OrderDetail.removeAt(index);
            return;
        }
    }
}

// Compares object addresses, not ids: a replaced frame has the old id but must count as changed.
// The list holds shared pointers, so a removed row stays alive and its address can't be reused by
// a new row.
bool GlassesConfiguration::keepsSavedPrice(const WorkOrderDetail& row) const
{
    return std::any_of(savedPriceRows_.cbegin(), savedPriceRows_.cend(),
                       [&row](const std::shared_ptr<WorkOrderDetail>& kept) { return kept.get() == &row; });
}

void GlassesConfiguration::repriceGlasses()
{
    const ItemTemplate kit = itemTemplate ? *itemTemplate : ItemTemplate();
    // One changed component is enough to recompute the nets and the kit price for the glasses as a
    // whole. If all components are as saved, or there are none, both steps are skipped so that
    // opening keeps the prices.
    bool allAsSaved = true;
    for (const auto& row : components()) {
        if (keepsSavedPrice(*row))
            continue;
        allAsSaved = false;
        glasses_pricing::priceComponentFromKit(*order, *row, kit);
    }
    if (!allAsSaved) {
        glasses_pricing::recomputeComponentNets(*order, *glasses);
        // Decided from the kit itself, so that the first reload of loading already has it.
        glasses_pricing::applyKitPriceDiscount(*order, *glasses, savedOrder_.get(),
                                               itemTemplate ? itemTemplate->price : std::nullopt);
    }
    // The kit difference shows in the components' nets and so in the glasses' total.
    glasses_pricing::componentNetsFromDiscounts(*order, *glasses);
    // The total comes last because it is built from the nets settled just above.
    glasses_pricing::totalGlassesFromComponents(*order, *glasses);
}

void GlassesConfiguration::recalculate(std::function<void(bool)> done)
{
    order->recalculate(canApplyPromoEngine, std::move(done), glasses->OrderDetailId);
}

// Adds up quantities, not rows: service rows with 1 and 2 give 3.
double GlassesConfiguration::servicesQuantity() const
{
    double quantity = 0;
    for (const auto& row : components()) {
        if (row->RowType == serviceRowType)
            quantity += row->OrderedQuantity;
    }
    return quantity;
}

QList<std::shared_ptr<WorkOrderDetail>> GlassesConfiguration::defaultServiceRows() const
{
    QList<std::shared_ptr<WorkOrderDetail>> rows = components();
    // Selects by product code alone, whatever the row's type, because default services are stored
    // with the same type as other services.
    rows.removeIf([this](const std::shared_ptr<WorkOrderDetail>& row) { return row->ProductCode != defaultServiceProductId; });
    return rows;
}

double GlassesConfiguration::defaultServiceQuantity() const
{
    double quantity = 0;
    for (const auto& row : defaultServiceRows())
        quantity += row->OrderedQuantity;
    return quantity;
}

QString GlassesConfiguration::defaultServiceName() const
{
    // The name and the net value both come from the last matching row, whereas
    // defaultServiceQuantity sums them all. With no row the name is empty and the net value 0.
    const auto rows = defaultServiceRows();
    return rows.isEmpty() ? QString() : rows.last()->ProductName.value_or(QString());
}

double GlassesConfiguration::defaultServiceNetValue() const
{
    const auto rows = defaultServiceRows();
    return rows.isEmpty() ? 0 : rows.last()->NetRowValueVatIncluded;
}

// ---- Price modes ------------------------------------------------------------------------------

void GlassesConfiguration::configurePriceMode()
{
    // A kit price other than 0 settles the mode at once, without looking at discounts or the
    // store's setup. A price of 0 is treated like no price.
    if (itemTemplate && itemTemplate->price && *itemTemplate->price != 0) {
        kitHasPrice = true;
        discountMode = kitPriceMode;
        return;
    }
    kitHasPrice = enablePromoMode = enableManualMode = false;
    // Discounts already on the components show which mode they were priced in, so that loading
    // doesn't switch it.
    for (const auto& row : components()) {
        if (!row->discounts)
            continue;
        for (const auto& discount : *row->discounts) {
            if (!discount)
                continue;
            const QString& type = discount->DiscountType;
            if (type == QLatin1String("PR") || type == QLatin1String("PC"))
                enablePromoMode = true;
            else if (type == QLatin1String("MA") || type == QLatin1String("MC"))
                enableManualMode = true;
        }
    }
    const auto setup = configuratorStoreSetup();
    // Promotional discounts win when both kinds are present. With neither, the store's "AUTO"
    // default gives automatic prices; any other value or a missing setup gives manual ones.
    if (enablePromoMode)
        setAutomaticPrices();
    else if (enableManualMode)
        setManualPrices();
    else if (setup && setup->WorkOrderDefaultState == QLatin1String("AUTO"))
        setAutomaticPrices();
    else
        setManualPrices();
}

// The mode prices the glasses being configured: their row and their components follow it; the
// order's other rows keep their own flags and manual discounts.
void GlassesConfiguration::setAutomaticPrices()
{
    discountMode = automaticMode;
    canApplyPromoEngine = true;
    glasses->canApplyPromotions = true;
    for (const auto& row : components())
        row->canApplyPromotions = true;
}

void GlassesConfiguration::setManualPrices()
{
    discountMode = manualMode;
    // The engine flag is true in both modes; what differs is canApplyPromotions on the glasses and
    // their components.
    canApplyPromoEngine = true;
    glasses->canApplyPromotions = false;
    for (const auto& row : components())
        row->canApplyPromotions = false;
}

// Segment 0 asks for automatic prices, segment 1 for manual ones. Choosing the current mode again,
// or switching while the kit price mode is on, returns false and never calls done.
bool GlassesConfiguration::switchPriceMode(int segment, std::function<void(bool)> done)
{
    // A new price mode prices every component anew, from the kit.
    if ((segment == 0 && discountMode == manualMode) || (segment == 1 && discountMode == automaticMode))
        savedPriceRows_.clear();
    if (segment == 0 && discountMode == manualMode) {
        // The discounts of the mode being left are removed before the prices are reset and the
        // flags changed, so they don't carry over into the recalculation.
        for (const auto type : {WorkOrderDiscountType::MA, WorkOrderDiscountType::MC, WorkOrderDiscountType::FP})
            order->removeDetailDiscounts(*glasses, type);
        resetComponentPrices();
        setAutomaticPrices();
    } else if (segment == 1 && discountMode == automaticMode) {
        for (const auto type : {WorkOrderDiscountType::PC, WorkOrderDiscountType::PR})
            order->removeDetailDiscounts(*glasses, type);
        resetComponentPrices();
        setManualPrices();
    } else {
        return false;
    }
    recalculate(std::move(done));
    return true;
}

void GlassesConfiguration::resetComponentPrices()
{
    glasses_pricing::resetComponentPrices(*order, *glasses);
}

// ---- Lens distances ---------------------------------------------------------------------------

QString GlassesConfiguration::lensDistanceCode(bool left) const
{
    // The letters are joined in the fixed order F, N, I: a lens that is far and intermediate gives
    // "FI". No flags or no technical data give an empty text.
    if (!orderDetailGlasses)
        return {};
    const auto& data = *orderDetailGlasses;
    QString code;
    if ((left ? data.LensLeftIsFar : data.LensRightIsFar) == true)
        code += QLatin1Char('F');
    if ((left ? data.LensLeftIsNear : data.LensRightIsNear) == true)
        code += QLatin1Char('N');
    if ((left ? data.LensLeftIsIntermediate : data.LensRightIsIntermediate) == true)
        code += QLatin1Char('I');
    return code;
}

// An empty or unlisted type falls back to "F". The flags are set on both lenses and none is
// cleared: "FN" turns on far and near and leaves intermediate as it was. The code is returned even
// without technical data.
QString GlassesConfiguration::applyDistanceTypeToLenses()
{
    const QString code = QStringList{QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("I"),
                                     QStringLiteral("FN"), QStringLiteral("FI"), QStringLiteral("NI")}
                                 .contains(glassesDistanceType)
        ? glassesDistanceType
        : QStringLiteral("F");
    if (orderDetailGlasses) {
        auto& data = *orderDetailGlasses;
        if (code.contains(QLatin1Char('F')))
            data.LensLeftIsFar = data.LensRightIsFar = true;
        if (code.contains(QLatin1Char('N')))
            data.LensLeftIsNear = data.LensRightIsNear = true;
        if (code.contains(QLatin1Char('I')))
            data.LensLeftIsIntermediate = data.LensRightIsIntermediate = true;
    }
    return code;
}

QString GlassesConfiguration::rowKindCode(RowKind kind)
{
    switch (kind) {
    case RowKind::Frame:
        return frameRowType;
    case RowKind::LeftLens:
        return leftLensRowType;
    case RowKind::RightLens:
        return rightLensRowType;
    case RowKind::Glasses:
        return glassesRowType;
    case RowKind::Service:
        return serviceRowType;
    case RowKind::Other:
        // This code has no slot: addProductToGlasses refuses it, as it does the empty text
        // returned for a value outside the enum.
        return QStringLiteral("OTH");
    case RowKind::DefaultService:
        return defaultServiceRowType;
    }
    return {};
}

// setLensDistance splits these texts at the hyphen and compares the words, so a changed wording
// must be changed there too.
const QStringList& GlassesConfiguration::lensDistanceChoices()
{
    static const QStringList choices{QStringLiteral("Far"),            QStringLiteral("Near"),
                                     QStringLiteral("Intermedio"),     QStringLiteral("Far-Near"),
                                     QStringLiteral("Far-Intermedio"), QStringLiteral("Near-Intermedio"),
                                     QStringLiteral("Far-Near-Intermedio")};
    return choices;
}

void GlassesConfiguration::setLensDistance(RowKind kind, const QString& choice)
{
    if ((kind != RowKind::LeftLens && kind != RowKind::RightLens) || !lensDistanceChoices().contains(choice))
        return;
    if (orderDetailGlasses) {
        // Compares whole words and rewrites all three flags of the chosen lens, so the earlier
        // choice is cleared: "Far-Near" gives far and near true, intermediate false. The other
        // lens isn't touched.
        const QStringList parts = choice.split(QLatin1Char('-'));
        const bool far = parts.contains(QStringLiteral("Far"));
        const bool near = parts.contains(QStringLiteral("Near"));
        const bool intermediate = parts.contains(QStringLiteral("Intermedio"));
        auto& data = *orderDetailGlasses;
        if (kind == RowKind::LeftLens) {
            data.LensLeftIsFar = far;
            data.LensLeftIsNear = near;
            data.LensLeftIsIntermediate = intermediate;
        } else {
            data.LensRightIsFar = far;
            data.LensRightIsNear = near;
            data.LensRightIsIntermediate = intermediate;
        }
    }
    // The technical data travels with the order: leaving now would lose the change.
    isOrderChanged = true;
}

std::shared_ptr<WorkOrderDetail> GlassesConfiguration::duplicateLens(const WorkOrderDetail& lens, const QString& targetType)
{
    if (targetType != leftLensRowType && targetType != rightLensRowType)
        return nullptr;
    // The copy brings the source lens's prices along and isn't repriced here. Not being in
    // savedPriceRows_, it is priced from the kit at the next repriceGlasses.
    auto copy = lens.copy();
    copy->OrderDetailId = UuidTransform::text(UuidSource::next()).toUpper();
    copy->RowType = targetType;
    copy->OrderDetailRowNumber = nextRowNumber();
    if (copy->discounts) {
        for (auto& discount : *copy->discounts) {
            if (!discount)
                continue;
            // The discounts need ids of their own and must name the new row, or they would still
            // refer to the source lens.
            discount->OrderDiscountId = UuidSource::next();
            discount->OrderDetailId = UuidTransform::parse(copy->OrderDetailId).value_or(QUuid());
        }
    }
    (targetType == leftLensRowType ? leftLens : rightLens) = copy;
    order->OrderDetail.append(copy);
    isOrderChanged = true;
    return copy;
}

// ---- Custom features --------------------------------------------------------------------------

void GlassesConfiguration::setGlassesCustomization(const std::shared_ptr<Features>& feature, const QString& text)
{
    if (!feature)
        return;
    // Updates the existing record so that a feature has one record and keeps its id. An empty text
    // is stored like any other value, but missingRequiredFeature treats it as missing.
    for (const auto& record : std::as_const(glasses->Customizations)) {
        if (record && record->FeatureId == feature->featureId) {
            record->FeatureValue = text;
            return;
        }
    }
    auto record = std::make_shared<WorkOrderDetailCustomizations>();
    record->OrderDetailCustomizationId = UuidTransform::text(UuidSource::next()).toUpper();
    record->OrderDetailId = glasses->OrderDetailId;
    record->FeatureId = feature->featureId;
    record->FeatureValue = text;
    record->Feature = feature;
    glasses->Customizations.append(record);
}

std::optional<QString> GlassesConfiguration::customizationValue(const Features& feature) const
{
    for (const auto& record : glasses->Customizations) {
        if (record && record->FeatureId == feature.featureId)
            return record->FeatureValue;
    }
    // No value is returned both here and for a record whose FeatureValue is unset; callers can't
    // tell the two apart.
    return std::nullopt;
}

// ---- Prescription and factory switch ----------------------------------------------------------

void GlassesConfiguration::clinicalStatusSelected(std::shared_ptr<ClinicalStatus> chosen)
{
    if (!chosen)
        return;
    clinicalStatus = chosen;
    // Unlike prepareGlassesData, this replaces technical data that are already there, including
    // measures entered before. A null conversion result clears them on the glasses too.
    orderDetailGlasses = chosen->toWorkOrderDetailGlasses(UuidTransform::parse(glasses->OrderDetailId).value_or(QUuid()));
    if (orderDetailGlasses && orderDetailGlasses->GlassesDistanceType)
        glassesDistanceType = *orderDetailGlasses->GlassesDistanceType;
    glasses->orderDetailGlasses = orderDetailGlasses;
    // The new data don't know the switch's position, so it is restored from the member.
    if (orderDetailGlasses)
        orderDetailGlasses->AllowSendToFactory = allowSendToFactory;
    replaceOrderRow(glasses);
    applyDistanceTypeToLenses();
}

void GlassesConfiguration::storeAllowSendToFactory(bool allowed)
{
    // Kept in the member as well, so the choice survives when there are no technical data yet or
    // when a newly chosen clinical status replaces them.
    allowSendToFactory = allowed;
    if (glasses->orderDetailGlasses)
        glasses->orderDetailGlasses->AllowSendToFactory = allowed;
}

// ---- Saving -----------------------------------------------------------------------------------

GlassesConfiguration::SaveCheck GlassesConfiguration::saveCheck() const
{
    // The checks stop at the first failure, so the order decides which problem is reported. An
    // empty slot matters only when the kit contains that component.
    if (!frame && kitContainsFrame)
        return SaveCheck::MissingFrame;
    if (!leftLens && kitContainsLeftLens)
        return SaveCheck::MissingLeftLens;
    if (!rightLens && kitContainsRightLens)
        return SaveCheck::MissingRightLens;
    if (servicesQuantity() < kitMinRequiredQuantity)
        return SaveCheck::ServicesBelowMinimum;
    // The category is demanded only when the glasses have technical data; unset and empty both
    // count as missing.
    if (const auto& data = glasses->orderDetailGlasses; data && data->FilterCategory.value_or(QString()).isEmpty())
        return SaveCheck::FilterCategoryMissing;
    // A required quantity of 2 with 1 on the order fails here, even if other services already met
    // the general minimum.
    if (defaultServiceQuantity() < kitDefaultServiceRequiredQuantity)
        return SaveCheck::DefaultServiceShort;
    return SaveCheck::Passed;
}

std::shared_ptr<Features> GlassesConfiguration::missingRequiredFeature() const
{
    // Returns the first unmet feature in list order. applyFeatures leaves invisible features out
    // of this list, so a required one that isn't visible doesn't block saving, nor does anything
    // before the list is loaded.
    for (const auto& feature : features) {
        if (!feature || feature->isRequired != true)
            continue;
        bool valued = false;
        for (const auto& record : glasses->Customizations) {
            if (record && record->FeatureId == feature->featureId && !record->FeatureValue.value_or(QString()).isEmpty()) {
                valued = true;
                break;
            }
        }
        if (!valued)
            return feature;
    }
    return nullptr;
}

bool GlassesConfiguration::chainRuleRefuses() const
{
    const auto setup = configuratorStoreSetup();
    // Compared as written: only the chain's own stores follow its rule.
    if (!setup || setup->clientName != QLatin1String("VINTOR!"))
        return false;
    return !glasses_pricing::chainCustomizationAllowed(*glasses);
}

void GlassesConfiguration::prepareForSave()
{
    // The glasses' manual discount is spread first, so that the component nets computed below can
    // take it into account.
    glasses_pricing::spreadGlassesManualDiscount(*order, *glasses);
    const ItemTemplate kit = itemTemplate ? *itemTemplate : ItemTemplate();
    // Components still at their loaded prices are skipped here too, so saving unchanged glasses
    // doesn't price them from the kit.
    for (const auto& row : components()) {
        if (!keepsSavedPrice(*row))
            glasses_pricing::priceComponentFromKit(*order, *row, kit);
    }
    glasses_pricing::componentNetsFromDiscounts(*order, *glasses);
    glasses_pricing::totalGlassesFromComponents(*order, *glasses);
    // The totals go from the inside out: component nets, then the glasses, then the order, each
    // step using the one before.
    glasses_pricing::totalOrderFromTopLevelRows(*order);
    glasses->orderDetailGlasses = orderDetailGlasses;
}

// Computes nothing itself, so prepareForSave must have run on this order first. Until this
// assignment the edits to rows and totals stay in the working copy.
void GlassesConfiguration::commit()
{
    StateController::shared()._workOrder = order;
}
