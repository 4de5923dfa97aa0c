#pragma once
// What the glasses configurator holds and does, without its widgets: a working copy of the
// current work order, the glasses row being built in it with its frame, lenses and services,
// the kit template's slots and quantities, the price mode, the custom feature values and the
// checks of saving. The screen (WorkOrderConfiguratorViewController) draws this state and
// asks the user; the shared work order changes only when a save is committed.

#include "records/ClinicalStatus.h"
#include "records/WorkOrder.h"

#include <QString>
#include <functional>
#include <memory>

class GlassesConfiguration : public std::enable_shared_from_this<GlassesConfiguration>
{
public:
    // ---- Set by the opener ----------------------------------------------------------------
    // New glasses: the kit product, from which the "GL" row is made.
    std::shared_ptr<WSBarcodeInfo> barcodeInfo = std::make_shared<WSBarcodeInfo>();
    std::shared_ptr<ItemTemplate> itemTemplate = std::make_shared<ItemTemplate>();
    // Existing glasses: a copy of the "GL" row, for its id and fiscal fields.
    std::shared_ptr<WorkOrderDetail> glasses = std::make_shared<WorkOrderDetail>();
    std::shared_ptr<WorkOrderDetailGlasses> orderDetailGlasses;
    std::shared_ptr<ClinicalStatus> clinicalStatus;
    bool isNewConfigurator = true;

    // ---- The working copy and its glasses ---------------------------------------------------
    std::shared_ptr<WorkOrder> order = std::make_shared<WorkOrder>();
    std::shared_ptr<WorkOrderDetail> frame;
    std::shared_ptr<WorkOrderDetail> rightLens;
    std::shared_ptr<WorkOrderDetail> leftLens;
    QList<std::shared_ptr<WorkOrderDetail>> extras;
    QString rowType;
    QString productAction;

    // ---- The kit --------------------------------------------------------------------------
    bool kitContainsFrame = false;
    bool kitContainsLeftLens = false;
    bool kitContainsRightLens = false;
    bool servicesSlotEnabled = false;
    double kitMinRequiredQuantity = 0;
    double kitDefaultServiceRequiredQuantity = 0;
    QString frameCriteria;
    QString rightLensCriteria;
    QString leftLensCriteria;
    QString extraCriteria;
    QString defaultServiceCriteria;
    QString defaultServiceProductId;

    // ---- Prices -----------------------------------------------------------------------------
    // 1 automatic prices, 0 manual prices, 2 kit price.
    static constexpr int manualMode = 0;
    static constexpr int automaticMode = 1;
    static constexpr int kitPriceMode = 2;
    bool kitHasPrice = false;
    int discountMode = kitPriceMode;
    bool canApplyPromoEngine = false;
    bool enableManualMode = false;
    bool enablePromoMode = false;

    QString glassesDistanceType = QStringLiteral("F");
    bool isOrderChanged = false;
    QList<std::shared_ptr<Features>> features;
    std::optional<qint64> parentFiscalExpenseTypeId;
    std::optional<qint64> parentVatId;
    std::optional<bool> parentMedicalDevice = false;
    std::optional<double> parentVatRate;
    // The state of the "send the report to the factory" switch.
    bool allowSendToFactory = true;
    std::shared_ptr<WorkOrderDetail> changeDiscountForOrderDetail;

    // ---- Loading ----------------------------------------------------------------------------
    // The working copy of `shared` (the shared state's order), the glasses row in it (made from
    // the kit product for new glasses, else the row of the same id with the slots filled), its
    // technical data, the price mode, then the kit's slots. `shared` is kept as the order as it
    // stood at opening (the kit price difference reads its components).
    void load(std::shared_ptr<WorkOrder> shared);
    // The kit's slots, criteria and quantities.
    void applyKitTemplate();
    // Existing glasses: the row of the working copy becomes `glasses`, its components go into
    // the slots and the services, then the glasses are repriced.
    void assignRowsToSlots();
    // The technical data given by the opener, or else made from the prescription, becomes the
    // glasses row's; the distance type follows it.
    void prepareGlassesData();
    // The kit product's family features, then their default values, then `done` (also when
    // nothing came). The switch is hidden when `done` gets hideFactorySwitch.
    enum class FeaturesOutcome { NotLoaded, HideFactorySwitch, Loaded };
    void loadFeatures(std::function<void(FeaturesOutcome)> done);
    FeaturesOutcome applyFeatures(const std::optional<QList<std::shared_ptr<Features>>>& list);
    // Whether the custom features and the factory switch may change: glasses not confirmed yet.
    bool featuresEditable() const;

    // ---- Components ---------------------------------------------------------------------------
    // A row of the current rowType made from the product and placed in the working copy
    // ("GL", "FRM", "LNL", "LNR", "SRV", "SRD"); marks the order changed and reprices. False
    // when the product cannot be sold in a work order (no style or no VAT rate) or the row
    // type places nothing. A frame also reads its measures (async, into the technical data).
    bool addProductToGlasses(const WSBarcodeInfo& info);
    // Whether a product can become a row: a style and the VAT rate its row will carry.
    bool canBecomeRow(const WSBarcodeInfo& info) const;
    void loadFrameMeasures(const WSBarcodeInfo& info, std::function<void()> done = {});
    std::shared_ptr<WorkOrderDetail> findChildRow(const QString& code) const;
    void replaceOrderRow(const std::shared_ptr<WorkOrderDetail>& row);
    void removeOrderRow(const WorkOrderDetail& row);
    // The pricing of reloadFromOrder: kit prices, nets, kit difference, glasses totals. Existing
    // glasses keep the prices they were saved with: the components they opened with take the
    // kit's prices only once the price mode changes, a component placed since (new, replacing
    // one, a copy) at once; while every component is one they opened with, the kit difference
    // stays as saved too.
    void repriceGlasses();
    // Whether the row is a component the glasses opened with, still at its saved price.
    bool keepsSavedPrice(const WorkOrderDetail& row) const;
    // WorkOrder::recalculate of the working copy, through the engine when the mode says so.
    void recalculate(std::function<void(bool succeeded)> done);

    double servicesQuantity() const;
    double defaultServiceQuantity() const;
    QString defaultServiceName() const;
    double defaultServiceNetValue() const;

    // ---- Price modes --------------------------------------------------------------------------
    void configurePriceMode();
    void setAutomaticPrices();
    void setManualPrices();
    // The user's choice of segment 0 (automatic) or 1 (manual): from the other mode the
    // glasses lose that mode's discounts, the component prices are reset, the mode is set and
    // the order recalculated (`done` then). False when nothing changes (the current mode or
    // the kit price mode); `done` is not called then.
    bool switchPriceMode(int segment, std::function<void(bool succeeded)> done);
    void resetComponentPrices();

    // ---- Lens distances ------------------------------------------------------------------------
    // The code of one eye from its flags ("F", "N", "I" in that order); empty without data.
    QString lensDistanceCode(bool left) const;
    // Both eyes' flags from glassesDistanceType (anything unknown counts as "F"); returns the
    // code applied.
    QString applyDistanceTypeToLenses();

    // The component kinds the distance choice receives, each with its row type.
    enum class RowKind { Frame, LeftLens, RightLens, Glasses, Service, Other, DefaultService };
    static QString rowKindCode(RowKind kind);
    // The seven distance choices in the order the menu offers them ("Far" … "Far-Near-Intermedio").
    static const QStringList& lensDistanceChoices();
    // One eye's three flags set to exactly the choice's; only the lenses' kinds act. Marks the
    // order changed: the technical data travels with it.
    void setLensDistance(RowKind kind, const QString& choice);
    // A copy of the lens into the other lens's slot (a new id, the next row number, its
    // discounts with new ids pointing to it), marking the order changed.
    std::shared_ptr<WorkOrderDetail> duplicateLens(const WorkOrderDetail& lens, const QString& targetType);

    // ---- Custom features ----------------------------------------------------------------------
    void setGlassesCustomization(const std::shared_ptr<Features>& feature, const QString& text);
    std::optional<QString> customizationValue(const Features& feature) const;

    // ---- Prescription and factory switch ------------------------------------------------------
    void clinicalStatusSelected(std::shared_ptr<ClinicalStatus> chosen);
    void storeAllowSendToFactory(bool allowed);

    // ---- Saving -------------------------------------------------------------------------------
    enum class SaveCheck {
        MissingFrame,
        MissingLeftLens,
        MissingRightLens,
        ServicesBelowMinimum,
        FilterCategoryMissing,
        DefaultServiceShort,
        Passed,
    };
    // The first of the save checks that applies.
    SaveCheck saveCheck() const;
    // The first required feature without a value on the glasses row; null when none.
    std::shared_ptr<Features> missingRequiredFeature() const;
    // Whether the store's chain rule stops the save ("VINTOR!" stores only).
    bool chainRuleRefuses() const;
    // The glasses' manual discount spread, the components priced (those at their saved price
    // left as they are), the totals of the glasses and of the working copy, the technical data
    // on the glasses row.
    void prepareForSave();
    // The shared state's work order becomes the working copy.
    void commit();

private:
    void loadGlasses();
    void startNewGlasses();
    void takeOwnCustomizations();
    qint64 nextRowNumber() const;
    QList<std::shared_ptr<WorkOrderDetail>> components() const;
    // The components of the kit's default service, by product code.
    QList<std::shared_ptr<WorkOrderDetail>> defaultServiceRows() const;

    std::shared_ptr<WorkOrder> savedOrder_;
    // The components existing glasses opened with, until the price mode changes.
    QList<std::shared_ptr<WorkOrderDetail>> savedPriceRows_;
};
