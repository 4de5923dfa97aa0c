#pragma once
// The hub of one work order: its rows (products, and pairs of glasses with their component rows)
// with prices and states, the totals, advance and voucher, and the buttons that lead to every
// work-order operation. The screen keeps no copy of the order: it works on the shared state's
// current work order and changes it in place; outside editing mode it reads the order again
// from the server each time it is about to appear.
//
// The table shows two table rows per order row: row 2k the order row k, row 2k + 1 its edit line
// (open, 40 points, only under the row selected in editing mode). A second column holds the
// checkmark of ticked rows and, in editing mode, a row's "Remove" and "Edit" actions.
//
// Made by identifier ("Main", "workOrderDetail"); the list's add button sets, by property,
//   isNew  bool, true: an order made on this device, opened in editing mode

#include "optical/configurator/WorkOrderConfiguratorViewControllerDelegate.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderSMSViewControllerDelegate.h"
#include "platform/ViewController.h"
#include "records/Money.h"
#include "sale/CartItemEditCustomCell.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "sale/PriceChangeDelegate.h"
#include "sale/SearchBarcodeViewController.h"
#include "ui/IProductSelectorListener.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AlertController;
class ClinicalStatus;
class DecodeBarcodeResult;
class DiscountCauses;
class ItemTemplate;
class Payment;
class PriceChangeItem;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ShoppingCart;
class WorkOrder;
class WorkOrderDetail;
class WorkOrderDetailCustomCell;
struct WriteOutcome;
class INameable;

class WorkOrderDetailViewContoller : public ViewController,
                                     public ScannerViewControllerDelegate,
                                     public SearchBarcodeViewControllerDelegate,
                                     public IProductSelectorListener,
                                     public CartItemEditCustomCellDelegate,
                                     public PriceChangeDelegate,
                                     public WorkOrderConfiguratorViewControllerDelegate,
                                     public PaymentViewControllerDelegate,
                                     public WorkOrderSMSViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isNew MEMBER isNew)
public:
    // Row heights: an order row, a component row, an open edit line.
    static constexpr int kRowHeight = 64;
    static constexpr int kComponentRowHeight = 50;
    static constexpr int kEditLineHeight = 40;
    // The tags of the three kinds of cell, which choose the row height.
    static constexpr int kHeaderCellTag = 0;
    static constexpr int kComponentCellTag = 1;
    static constexpr int kEditLineTag = 2;

    explicit WorkOrderDetailViewContoller(QWidget* parent = nullptr);
    ~WorkOrderDetailViewContoller() override;

    // ---- State ------------------------------------------------------------------------------------
    bool isNew = false;
    std::shared_ptr<WorkOrderDetail> selectedOrderDetail;
    std::optional<QString> parentDetailId;
    std::optional<int> index;
    std::optional<int> indexToShow;
    std::optional<int> indexToHide;
    QList<double> quantity;
    QList<std::shared_ptr<Payment>> electronicPayments;
    std::shared_ptr<ClinicalStatus> clinicalStatus;
    std::shared_ptr<WorkOrderDetail> changeDiscountForOrderDetail;
    bool isLotteryCodeScanned = false;
    QPointer<AlertController> alertLotteryCode;

    // ---- Outlets ----------------------------------------------------------------------------------
    QPointer<QTableWidget> tableView;
    QPointer<QPushButton> buttonPayment;
    QPointer<QPushButton> advanceButton;
    QPointer<QPushButton> deliverButton;
    QPointer<QPushButton> assembleButton;
    QPointer<QLabel> paidValue;
    QPointer<QLabel> totalValue;
    QPointer<QLineEdit> lfDiscountValue;
    QPointer<QLineEdit> lfVoucherCode;
    QPointer<QWidget> topView;
    QPointer<QPushButton> searchButton;
    QPointer<QPushButton> addButton;
    QPointer<QPushButton> moreInfoButton;
    QPointer<QPushButton> btSendSMS;
    QPointer<QPushButton> keyboardSearchButton;
    QPointer<QPushButton> btLotteryCode;
    QPointer<QLineEdit> tfLotteryCode;

    // The shared state's current work order.
    static std::shared_ptr<WorkOrder> order();

    // ---- Loading and drawing ----------------------------------------------------------------------
    void loadOrder();
    void refreshTotals();
    void refreshVoucherLine();
    void reloadTable();

    // ---- Editing ----------------------------------------------------------------------------------
    void setEditing(bool editing, bool animated) override;
    void backButtonPressed();
    // The order-change check: the server's modification time is there and equals the order's.
    bool checkOrderUnchanged(const std::optional<QDateTime>& serverTime) const;
    // Done: the order saved on the write road (workorderwrites), checked against a change made
    // elsewhere first.
    void saveOrder();

    // ---- Buttons ----------------------------------------------------------------------------------
    void setEditingButtons(bool editing);
    void resetActionButtons();
    void disableOrderButtons();
    void setActionButtonsEnabled(bool enabled);
    void updateButtonsForSelection();
    void updateAdvanceButton();
    // The device can send text messages and the store uses it, or the store's own service can
    // reach the customer's mobile.
    bool smsRuleAllows() const;

    // ---- The table --------------------------------------------------------------------------------
    int rowHeight(int tableRow);
    void selectRow(int tableRow);
    void deselectRow(int tableRow);
    QList<int> selectedTableRows() const { return selected_; }
    bool canEditRow(int tableRow) const;
    // "Remove" and "Edit" as the order row allows them (see rowEditActionTitles).
    QStringList rowEditActions(int tableRow) const;
    static QStringList rowEditActionTitles(const WorkOrder& order, const WorkOrderDetail& row);
    void removeRow(int tableRow);
    void editGlassesRow(int tableRow);
    void openGlassesForEdit(const std::shared_ptr<WorkOrderDetail>& row, const std::shared_ptr<ItemTemplate>& kit);
    void collapseEditLine();
    // The cell of an order row shown at a table row, or the edit line.
    QWidget* cellAt(int tableRow) const;

    // ---- Buttons of the screen --------------------------------------------------------------------
    void addButton_Click();
    void searchButton_Click();
    void keyboardSearchButton_Click();
    void btLotteryCode_Click();
    void moreInfoButton_Click();
    void paymentButton_Click();
    void advanceButton_Click();
    void deliverButton_Click();
    void assembleButton_Click();
    void btSendSMS_Click();
    void openOrderInfo();

    // ---- Rows: adding and editing -----------------------------------------------------------------
    void showAddMenu();
    void openProductFamilies();
    void addCatalogueProduct(std::shared_ptr<WSBarcodeInfo> product, ViewController* reporter);
    void addGlasses();
    void openGlassesConfigurator(const std::shared_ptr<ItemTemplate>& kit);
    void showPopupSelector(const QList<std::shared_ptr<INameable>>& items, const QString& type, const QString& title);
    void popupItemSelected(const std::shared_ptr<INameable>& item);
    void applyFixedDiscountCause(std::shared_ptr<PriceChangeItem> item, std::shared_ptr<DiscountCauses> cause);
    void applyRowPriceChange(std::shared_ptr<PriceChangeResult> result);
    void openScanner();
    void openBarcodeSearch();
    void handleScannedCode(const QString& code);
    void decodeScannedCode(const QString& code);
    void handleDecodeResult(const std::shared_ptr<DecodeBarcodeResult>& result);
    void showCodeNotFound(const std::shared_ptr<DecodeBarcodeResult>& result);
    void addDecodedProduct(const std::shared_ptr<DecodeBarcodeResult>& result);
    int countRowsForBadge() const;
    // Pops to the first detail screen of the stack, not animated (the sale, the advance and the
    // preparation come back this way).
    static void returnToWorkOrderDetail(ViewController* from);

    // ---- Lottery code -----------------------------------------------------------------------------
    void clearLotteryCode();
    void setLotteryCode(const QString& code);
    void styleLotteryControls();
    void showLotteryLabel();
    void askLotteryCode();
    // The code typed in the dialog: trimmed; empty clears it, 8 characters set it, any other
    // length is refused.
    void takeLotteryCode(const QString& typed);

    // ---- Delivery and assembly (WorkOrderDetailSale.cpp) --------------------------------------------
    void checkDelivery();
    // The order has a paid delivery or advance kept unfinished in the journal: the staff are
    // told and offered to finish it instead (true); nothing new is paid on top of it.
    bool offerKeptSale();
    void checkAssembly();
    void openPreparation();
    // The order-change check (skipped for a new order), then `next`; "OrderChanged" otherwise.
    void whenOrderUnchanged(std::function<void()> next);

    // ---- The sale ---------------------------------------------------------------------------------
    void startDeliverySale();
    void openDeliveryPayment();
    // The advance already paid as a ready payment row ("ADV") of at most `delivered`; null
    // without one.
    std::shared_ptr<Payment> makeAdvancePayment(Money delivered);
    // The receipt lottery's rules for the order; refused with an alert.
    bool checkLotteryRules();
    // The Italian refusal text of the first rule the order breaks; empty when none.
    static QString lotteryRefusal(const WorkOrder& order);
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay, double remainingValueToPay,
                           double totalValuePayed, double change) override;
    void paymentStateReset() override;
    bool noteCardCharge(const CardChargeNote& note) override;
    QList<CardChargeNote> notedCardCharges() const override;
    void smsFinished() override;
    // The closing of the paid delivery under way, or null.
    WorkOrderDeliverySale* deliverySale() const { return deliverySale_; }

    // ---- Reports ----------------------------------------------------------------------------------
    void askPrintQuestion();
    void openWorkOrderReport();
    void openConformityReport();

    // ---- Recalculation and the voucher ------------------------------------------------------------
    void recalculateOrder();
    void recalculateOrderAndReturn();
    void applyDecodedVoucher(const std::shared_ptr<DecodeBarcodeResult>& result);
    // The voucher field's clear button: asks, then takes the voucher off and reprices.
    void voucherClearTapped();

    // ---- Protocols --------------------------------------------------------------------------------
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void barcodeEntered(const QString& code) override;
    void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) override;
    QString actionTitle() const override;
    bool isBagButtonEnabled() const override { return false; }
    int badgeCount() const override { return countRowsForBadge(); }
    bool isActionEnabled() const override { return true; }
    void rowInfoTapped(std::optional<int> rowNumber) override;
    void rowQuantityDecreased(std::optional<int> rowNumber) override;
    void rowQuantityIncreased(std::optional<int> rowNumber) override;
    void rowDiscountTapped(std::optional<int> rowNumber) override;
    void priceChangeApplied(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCleared(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCancelled() override {}
    void glassesSaved() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void prepareNewOrder();
    void orderLoaded();
    void loadOrderRows();
    void rowsLoaded(bool loaded);
    void fillQuantities();
    void updateEditButton();
    void updateBackButton();
    void saveAnswered(const WriteOutcome& outcome);
    void showPaidValueTooHigh();
    void fillRowCell(int tableRow);
    void fillAccessory(int tableRow);
    void updateRowHeights();
    void setChecked(int orderRow, bool checked);
    int groupSize(int orderRow) const;
    std::shared_ptr<WorkOrderDetail> orderRowAt(int tableRow) const;
    // The order row above an edit line that reports `rowNumber`, when it is the selected one.
    std::shared_ptr<WorkOrderDetail> rowForEditLine(std::optional<int> rowNumber) const;
    void glassesPrescriptionLoaded(std::shared_ptr<ClinicalStatus> prescription);
    void kitTemplatesLoaded(const std::optional<QList<std::shared_ptr<ItemTemplate>>>& templates);
    void showRowProductInfo(const std::shared_ptr<WorkOrderDetail>& row);
    void openProductDetail(const std::shared_ptr<ShoppingCart>& cart);
    void changeRowQuantity(std::optional<int> rowNumber, int step);
    void chooseRowDiscountCause(const std::shared_ptr<WorkOrderDetail>& row);
    // Whether a product may become a row: a style and a VAT rate; refused with an alert on
    // `where` otherwise.
    bool acceptsProduct(const WSBarcodeInfo& product, QWidget* where, bool autoDismiss);
    void runRecalculation(bool andReturn);
    bool pricesChangeable() const;

    void openReport(const QString& document, const QString& fileName, const QString& title);

    QList<int> selected_;
    QPointer<WorkOrderDeliverySale> deliverySale_;
    // The amount the payment screens were opened for.
    double deliveryAmount_ = 0;
};
