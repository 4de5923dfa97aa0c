#pragma once
// The glasses configurator: one pair of glasses of the current work order built from a kit
// template, its frame and lenses in three slots, its services in a table, its custom features,
// its prices in automatic, manual or kit mode, and "Apply" to put it into the work order. It
// works on a copy of the work order (GlassesConfiguration) and hands the copy over only when
// saving; "Back" drops it.
//
// Made by identifier ("Main", "workOrderConfiguratorViewController"); the opener sets, before
// the view loads, what `configuration()` holds: for new glasses the kit product and the kit,
// for existing ones `isNewConfigurator` false, a copy of the glasses row, the kit and a copy of
// its technical data; and the delegate told when the glasses were saved.

#include "optical/ClinicalStatusViewContollerDelegate.h"
#include "optical/configurator/GlassesConfiguration.h"
#include "optical/configurator/WorkOrderConfiguratorViewControllerDelegate.h"
#include "platform/DelegatePointer.h"
#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"
#include "sale/CartItemEditCustomCell.h"
#include "sale/PriceChangeDelegate.h"
#include "ui/IProductSelectorListener.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QPointer>
#include <QPushButton>

class BarButtonItem;
class GlassesSaveFlow;
class QLabel;
class QScrollArea;
class QTableWidget;
class QToolButton;
class SegmentedControl;
class StrikeLabel;
class Switch;
class WorkOrderDetailCustomCell;

class WorkOrderConfiguratorViewController : public ViewController,
                                            public PriceChangeDelegate,
                                            public IProductSelectorListener,
                                            public ScannerViewControllerDelegate,
                                            public CartItemEditCustomCellDelegate,
                                            public ClinicalStatusViewContollerDelegate,
                                            public GestureRecognizerDelegate
{
    Q_OBJECT
public:
    static constexpr double kDisabledAlpha = 0.3;

    explicit WorkOrderConfiguratorViewController(QWidget* parent = nullptr);
    ~WorkOrderConfiguratorViewController() override;

    GlassesConfiguration& configuration() { return *configuration_; }
    std::shared_ptr<GlassesConfiguration> sharedConfiguration() const { return configuration_; }
    DelegatePointer<WorkOrderConfiguratorViewControllerDelegate> configuratorDelegate;

    // ---- Outlets ------------------------------------------------------------------------------
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> viewFrame, viewRightLens, viewLeftLens;
    QPointer<QToolButton> btFrameMoreActions, btRightLensMoreActions, btLeftLensMoreActions;
    QPointer<QLabel> lfFrame, lfRightLens, lfLeftLens;
    QPointer<QLabel> ivFrame;
    QPointer<QLabel> lfFrameName, lfFrameCode, lfRightLensName, lfRightLensCode, lfLeftLensName, lfLeftLensCode;
    QPointer<StrikeLabel> lfFrameGrossValue, lfRighLensGrossValue, lfLeftLensGrossValue;
    QPointer<QLabel> lfFrameNetValue, lfRightLensNetValue, lfLeftLensNetValue;
    QPointer<QLabel> lfExtra;
    QPointer<QPushButton> btAddExtraServices;
    QPointer<QTableWidget> tvExtraTreatments;
    QPointer<QTableWidget> tvCustomGlasses;
    QPointer<QLabel> lfKIT;
    QPointer<QLabel> lfGlassesClinicalStatus;
    QPointer<Switch> allowSendToFactory;
    QPointer<QLabel> lfAllowSendToFactory;
    QPointer<SegmentedControl> sgPriceMode;
    QPointer<QPushButton> btTotalOrder;
    QPointer<BarButtonItem> applyButton;
    QPointer<BarButtonItem> backButton;

    // Services table: the open action row and the one to close.
    std::optional<int> indexToShow;
    std::optional<int> indexToHide;

    // ---- Actions ------------------------------------------------------------------------------
    void backButtonPressed();
    void saveConfigurator();
    void sgPriceMode_ValueChanged(int segment);
    void allowSendToFactory_valueChange(bool on);
    void btTotalOrder_Click();
    void btAddExtraServices_Click();
    void framePriceTap();
    void rightLensPriceTap();
    void leftLensPriceTap();
    void clinicalStatusTapAction();
    void frameTap();
    void rightLensTap();
    void leftLensTap();
    // A long press, acted on when it begins.
    void slotLongPressed(const QString& type);
    void btFrameMoreActions_Click();
    void btRightLensMoreActions_Click();
    void btLeftLensMoreActions_Click();
    void showMoreActions();
    void openScanner();
    void chooseLensDistance(GlassesConfiguration::RowKind kind, const QString& title);

    // Redraws the slots, the total and the services from the working copy after repricing it.
    void reloadFromOrder();
    void markChangedAndReload();
    void setFrameSlotEnabled(bool enabled, double alpha);
    void setLeftLensSlotEnabled(bool enabled, double alpha);
    void setRightLensSlotEnabled(bool enabled, double alpha);
    void setServicesSlotEnabled(bool enabled, double alpha);
    QString totalButtonTitle() const;
    void showOrderSummary();
    void applyPriceChange(std::shared_ptr<PriceChangeResult> result);
    void discountCauseChosen(std::shared_ptr<DiscountCauses> cause);
    void openProductList(const QStringList& familyCodes, const QString& criteria, const QString& title);
    void collapseSelectedService();
    // Services table: the selected service's header row, none when no service is selected.
    std::optional<int> selectedServiceRow() const;
    void selectServiceRow(int row);
    void deselectServiceRow(int row);
    // Swipe-to-delete: offered on a service's header row while no service is selected; a
    // left swipe shows the row's "Delete" button, whose tap deletes the service.
    bool canEditServiceRow(int row) const;
    void showServiceDeleteButton(int row);
    void hideServiceDeleteButton();
    QPushButton* serviceDeleteButton() const { return serviceDeleteButton_; }
    void deleteServiceRow(int row);
    // Ends the editing of a feature field (a tap on the features table).
    void dismissKeyboard();

    // ---- Protocols ----------------------------------------------------------------------------
    void priceChangeApplied(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCleared(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCancelled() override {}
    void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) override;
    QString actionTitle() const override;
    bool isBagButtonEnabled() const override { return false; }
    int badgeCount() const override { return 0; }
    bool isActionEnabled() const override;
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void rowInfoTapped(std::optional<int> rowNumber) override;
    void rowQuantityDecreased(std::optional<int> rowNumber) override;
    void rowQuantityIncreased(std::optional<int> rowNumber) override;
    void rowDiscountTapped(std::optional<int> rowNumber) override;
    void clinicalStatusSelected(std::shared_ptr<ClinicalStatus> clinicalStatus) override;
    // A slot's tap leaves a touch on one of its prices to the price's own tap.
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer* recognizer, const QPointF& location) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    struct SlotDescription
    {
        QString type;
        QString familyCode;
        QString criteria;
        QString tapTitle;
        QString longPressTitle;
        std::shared_ptr<WorkOrderDetail> row;
    };
    SlotDescription slotOf(const QString& type) const;
    void installGestures();
    void slotTapped(const QString& type);
    void openStyleDetail(qint64 styleId);
    void scannedComponent(std::shared_ptr<WSBarcodeInfo> info, const QString& code, const std::function<void()>& restartCapture);
    void addScannedProduct(const WSBarcodeInfo& info);
    void refreshSlotAndPop();
    void buildView();
    QWidget* buildSlot(const QString& name, QPointer<QLabel>& title, QPointer<QLabel>& productName,
                       QPointer<QLabel>& productCode, QPointer<StrikeLabel>& gross, QPointer<QLabel>& net,
                       QPointer<QToolButton>& more);
    void addApplyButton();
    void addBackButton();
    void clearSlotLabels();
    void styleControls();
    void applySlotAvailability();
    void applyPriceModeControls();
    void showFrame();
    void showRightLens();
    void showLeftLens();
    void showLens(const std::shared_ptr<WorkOrderDetail>& row, QLabel* name, QLabel* code, StrikeLabel* gross,
                  QLabel* net);
    void showLensTitles();
    void refreshTotalButton();
    void reloadServices();
    void updateServiceRowHeights();
    void reloadFeatures();
    void componentPriceTap(const QString& type, const std::shared_ptr<WorkOrderDetail>& row);
    void showDiscountCauses(std::shared_ptr<WorkOrderDetail> row);
    void recalculateThen(std::function<void()> after);
    void popToConfigurator();
    void changeServiceQuantity(std::optional<int> rowNumber, double step);

    std::shared_ptr<GlassesConfiguration> configuration_;
    QPointer<GlassesSaveFlow> saveFlow_;
    QPointer<QPushButton> serviceDeleteButton_;
    QList<int> selectedServices_;
};
