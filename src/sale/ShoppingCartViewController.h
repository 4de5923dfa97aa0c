#pragma once
#include "sale/CardChargeNote.h"
#include "sale/CartItemEditCustomCell.h"
#include "sale/CartSnapshot.h"
#include "sale/FidelityCardControllerDelegate.h"
#include "sale/MasterViewControllerDelegate.h"
#include "sale/PendingSalesJournal.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "sale/PriceChangeDelegate.h"
#include "sale/SearchBarcodeViewController.h"

#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"
#include "records/SaleEnums.h"
#include "records/VoucherRecords.h"
#include "ui/EditViewControllerDelegate.h"
#include "ui/IProductSelectorListener.h"
#include "ui/PopupSelectorScreen.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AlertController;
class AlertTextField;
class CartItemCustomCell;
class Contact;
class CreateVoucherRequest;
class CreateVoucherResponse;
class TransactionResponse;
class DecodeBarcodeResult;
class DecodeFilter;
class DiscountCauses;
class FidelityCard;
class FidelityResponse;
class Payment;
class PaymentType;
class PriceChangeItem;
class PriceChangeResult;
class PromoShoppingCart;
class PTTransactionResult;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ShoppingCart;
class SaleClosing;
class ShoppingCartItem;
class VoucherGenerators;
class VoucherInfo;
class WSBarcodeInfo;
namespace DecodeStylesAndBarcodes {
class DecodeBarcodeResult;
}

// Which of the customer and the loyalty card identified the sale first.
enum class clientSelection { None = 0, FidelityCard = 1, Contact = 2 };

// Where a decoded product came from, and so what follows once it is in the cart: the hidden
// wedge field is focused again (what it holds by then is the next code, typed meanwhile); a
// scanner or search screen above the cart is popped.
enum class CodeEntrySource { hiddenField, pushedScreen };

// The sale at the till: the current cart (StateController::shared()._shoppingCart) as a table of
// rows with their edit strips, the totals and the pay button, the sale's customer and loyalty
// card, the entry of codes (camera, typed, keyboard wedge), vouchers and gift cards, and the
// receipt-lottery code.
//
// The main menu makes one from the identifier "shoppingCartViewController" and keeps it in a
// navigation controller of its own; it can also be pushed on another stack, and hands itself
// back to the menu when popped from there. Screens of other areas (customers, loyalty, catalogue,
// scanner) are opened by identifier, their fields set as Qt properties: "delegate" (the cart, as
// a QObject), "contact", "fidelityCard", "cartItem" (shared pointers), "isNew",
// "isSlideButtonEnabled", "isSlideButtonVisible".
//
// The screen's work is spread over files by concern: ShoppingCartViewController.cpp (life cycle,
// totals, controls, voucher checkout), ShoppingCartTable.cpp (rows and their editing),
// ShoppingCartCustomer.cpp, ShoppingCartCodeEntry.cpp, ShoppingCartProducts.cpp,
// ShoppingCartVouchers.cpp, ShoppingCartLottery.cpp and ShoppingCartPayment.cpp.
class ShoppingCartViewController : public ViewController,
                                   public MasterViewControllerDelegate,
                                   public EditViewControllerDelegate,
                                   public FidelityCardControllerDelegate,
                                   public ScannerViewControllerDelegate,
                                   public IProductSelectorListener,
                                   public SearchBarcodeViewControllerDelegate,
                                   public CartItemEditCustomCellDelegate,
                                   public PriceChangeDelegate,
                                   public PaymentViewControllerDelegate,
                                   public GestureRecognizerDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
public:
    // Row heights of the table: an item row, an open edit strip, a folded one.
    static constexpr int itemRowHeight = 72;
    static constexpr int openStripHeight = 40;

    explicit ShoppingCartViewController(QWidget* parent = nullptr);
    ~ShoppingCartViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> lfNumberOfProducts;
    QPointer<QPushButton> buttonPayment;
    QPointer<QPushButton> buttonBarcodeScanner;
    QPointer<QPushButton> buttonBarcodeSearch;
    QPointer<QPushButton> buttonAddContactToTransaction;
    QPointer<QTableWidget> tableView;
    QPointer<QLabel> lfSelectedContact;
    QPointer<QWidget> buttomView;
    QPointer<QLabel> lfFidelityCard;
    QPointer<QPushButton> buttonFidelityCard;
    QPointer<QPushButton> btDiscount;
    QPointer<QPushButton> btAddNewItem;
    QPointer<QPushButton> btLotteryCode;
    QPointer<QLineEdit> tfLotteryCode;

    // ---- State of the sale ------------------------------------------------------------------
    bool isLotteryCodeScanned = false;
    // Entry k: cart row k's Quantity at its last repricing; a row whose quantity differs is
    // repriced when it is left.
    QList<double> quantity;
    // The cart and fiscal code taken by the pay flow when payment begins.
    std::shared_ptr<ShoppingCart> shoppingCart;
    std::optional<QString> fiscalCode;
    QPointer<ViewController> scannerViewController;
    std::optional<QString> transactionCode;
    // The edit strip shown, and the one that folds at the next layout (table rows).
    std::optional<int> indexToShow;
    std::optional<int> indexToHide;
    std::shared_ptr<PTTransactionResult> ingenicoTransactionResponse;
    bool isSlideButtonEnabled = true;
    std::shared_ptr<PromoShoppingCart> promoCart;
    QList<std::shared_ptr<Payment>> electronicPayments;
    // The hidden field that a keyboard-wedge reader types into; Return ends a code, which its
    // reader hands over once the back office has answered the codes before it.
    QPointer<QLineEdit> fakeTextField;
    std::shared_ptr<VoucherInfo> financialVoucherToActivate;
    std::shared_ptr<CreateVoucherRequest> financialVoucherToCreate;
    clientSelection firstSelection = clientSelection::None;
    // The dialogs being shown: activation, price, quantity, lottery code.
    QPointer<AlertController> alert;
    QPointer<AlertController> alertPriceChange;
    QPointer<AlertController> alertChangeQuantity;
    QPointer<AlertController> alertLotteryCode;
    TicketType ticketType = TicketType::Receipt;
    bool isOpeningPayment = false;
    // A voucher sale whose payment screens are open: abandoned when the cart shows again
    // without them.
    std::shared_ptr<ShoppingCart> giftCardCheckoutCart;
    QPointer<ViewController> giftCardPaymentViewController;
    // The row whose discount cause is being chosen.
    std::shared_ptr<ShoppingCartItem> changeDiscountForItem;

    // False while this screen shows the product detail of one of its rows.
    void setBagButtonEnabled(bool enabled) { bagButtonEnabled_ = enabled; }

    // ---- Totals, controls and look (ShoppingCartViewController.cpp) ------------------------
    // Product count, discount and pay buttons, then the table.
    void refreshTotals();
    // Appends each row's Quantity to `quantity` (callers empty it first).
    void snapshotQuantities();
    void styleControls();
    // The sale's buttons and the edit button: off while a row is open.
    void setControlsEnabled(bool enabled);
    // The pay flow opened the payment screens of a voucher sale.
    void rememberVoucherCheckout(ViewController* paymentScreen);
    // On every appearance: a voucher sale left without paying gives way to an empty cart.
    void finishVoucherCheckout();

    // ---- Table (ShoppingCartTable.cpp) --------------------------------------------------------
    int numberOfRows() const;
    // Consumes indexToHide when it is asked for that row.
    int heightForRow(int row);
    // Rebuilds the cells from the cart; the selection of rows that still exist is kept.
    void reloadData();
    // Gives every row the height it has now (a strip opens or folds).
    void updateRowHeights();
    bool willSelectRow(int row) const;
    // A user's tap on an item row that was not selected / was selected.
    void selectRow(int row);
    void deselectRow(int row);
    // Whether the row offers deletion (item rows while none is selected).
    bool canEditRow(int row);
    void deleteRow(int row);
    QList<int> selectedRows() const;
    // The item cell of a table row, or null.
    CartItemCustomCell* itemCell(int row) const;
    void setEditing(bool editing, bool animated) override;

    void rowInfoTapped(std::optional<int> rowNumber) override;
    void rowQuantityDecreased(std::optional<int> rowNumber) override;
    void rowQuantityIncreased(std::optional<int> rowNumber) override;
    void rowDiscountTapped(std::optional<int> rowNumber) override;
    void openProductDetail(std::shared_ptr<ShoppingCart> cart);
    void presentPopupSelector(const NameableList& list, const QString& dataSourceType, const QString& title);
    // What the discount-cause picker hands back.
    void discountCausePicked(const PickerObject& picked);
    void applyFixedDiscountCause(std::shared_ptr<PriceChangeItem> item, std::shared_ptr<DiscountCauses> cause);
    void applyRowPriceChange(std::shared_ptr<PriceChangeResult> result);
    void priceChangeApplied(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCleared(std::shared_ptr<PriceChangeResult> result) override;
    void priceChangeCancelled() override;

    // ---- Customer and loyalty card (ShoppingCartCustomer.cpp) ---------------------------------
    void setContact(std::shared_ptr<Contact> contact);
    // Removes customer, fiscal code and loyalty card, and reprices.
    void removeContact();
    void removeFidelityCard();
    void pickContact();
    void openContactDetail(std::shared_ptr<Contact> contact);
    void editContact();
    void confirmInvoiceContact(const QString& title, const QString& message);
    void askToEditContact(const QString& title, const QString& message);
    // "select" opens the customer list, "edit" the customer editor.
    void showContactActionAlert(const QString& title, const QString& message, const QString& action);
    void buttonAddContactToTransaction_Click();
    void installContactLongPress();
    void addContactLongTappedWithTapGestureRecognizer(GestureRecognizer* recognizer);
    void showCustomerRemovalChoices();
    void askRemoveOrChangeContact();
    void askRemoveFiscalCode();
    void askRemoveFidelityCard();
    void contactSelected(std::shared_ptr<Contact> contact) override;
    void decodeContactCode(std::shared_ptr<Contact> contact);
    void contactCodeDecoded(std::shared_ptr<DecodeBarcodeResult> result);
    void contactSaved(std::shared_ptr<Contact> contact) override;
    void takeSavedContact(std::shared_ptr<Contact> contact);
    void applyContact(std::shared_ptr<Contact> contact);
    void confirmContactForDocument(std::shared_ptr<Contact> contact);
    void showCustomerName();
    void showFidelityCard(std::shared_ptr<FidelityCard> card);
    void handleFidelityCardStatus(std::shared_ptr<FidelityCard> card, std::shared_ptr<FidelityResponse> reply);
    void buttonFidelityCard_Clicked();
    void openFidelityCard();
    void btDiscount_Click();
    void openCartVouchers();

    // ---- Code entry (ShoppingCartCodeEntry.cpp) --------------------------------------------------
    // The decoder's customer and loyalty-card options for the store and firstSelection.
    std::shared_ptr<DecodeFilter> decodeFilter() const;
    void buttonBarcodeScanner_Click();
    void openScanner();
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void buttonBarcodeSearch_Click();
    void barcodeEntered(const QString& code) override;
    void voucherChosen(const QString& voucherCode) override;
    void setUpHiddenBarcodeField();
    void decodeTypedBarcode(const QString& code);
    void handleScannedCode(const QString& code);
    void applyVoucherCode(const QString& code);
    // A code read from the wedge field (WedgeCodeReader): to the product-only decoder; an
    // empty one is ignored.
    void decodeWedgeBarcode(const QString& code);
    void handleDecodeResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code);
    void handleVoucherOnlyResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code);
    void handleWedgeDecodeResult(std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> result,
                                 const QString& code);
    void handleContactResult(std::shared_ptr<DecodeBarcodeResult> result);
    void handleFidelityCardResult(std::shared_ptr<DecodeBarcodeResult> result);
    void handleFiscalCodeResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code);
    void createContactFromFiscalCode(std::shared_ptr<DecodeBarcodeResult> result, const QString& code);
    void keepFiscalCodeForSale(const QString& code);

    // ---- Adding products (ShoppingCartProducts.cpp) ---------------------------------------------
    void addDecodedProduct(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source);
    void askSerialNumber(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source);
    void askPrice(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source);
    void askQuantity(std::shared_ptr<WSBarcodeInfo> product, int fractionDigits, CodeEntrySource source);
    void textChanged(AlertTextField* field);
    void quantityChanged(AlertTextField* field);
    void priceProductAlone(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source);
    void appendProductAndRecalculate(std::shared_ptr<WSBarcodeInfo> product, CodeEntrySource source);
    void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) override;
    void addPickedProduct(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller);
    QString actionTitle() const override;
    bool isBagButtonEnabled() const override;
    int badgeCount() const override;
    bool isActionEnabled() const override;

    // ---- Vouchers and gift cards (ShoppingCartVouchers.cpp) -------------------------------------
    void handleVoucherResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code);
    // The acceptance rules of a discount voucher; a refusal has been told to the user.
    bool validateDiscountVoucher(std::shared_ptr<VoucherInfo> voucher);
    void askGiftCardActivation(std::shared_ptr<VoucherInfo> voucher, const QString& code);
    void activateGiftCard(std::shared_ptr<VoucherInfo> voucher);
    // Validation of the activation dialogs' fields.
    void textFieldDidChange(AlertTextField* field);
    void btAddNewItem_Click();
    void showAddItemChoice();
    void openCatalogue();
    void askVoucherActivation(std::shared_ptr<VoucherGenerators> generator);
    void activateGeneratorVoucher(std::shared_ptr<VoucherGenerators> generator);

    // ---- Lottery code (ShoppingCartLottery.cpp) ------------------------------------------------
    void setUpLotteryCodeField();
    void btLotteryCode_Click();
    // A scanned code or the dialog's text.
    void takeLotteryCode(const std::optional<QString>& text, bool scanned);
    void askLotteryCode();
    void setLotteryCode(const QString& code);
    void clearLotteryCode();
    // Whether the sale may take part in the lottery; a refusal has been told to the user.
    bool checkLotteryBeforePayment();

    // ---- Checks before payment and the payment screens (ShoppingCartPayment.cpp) --------------
    // The pay button: the checks below, in this order, each going on to the next or stopping
    // with a message or a question whose answer goes on.
    void buttonPayment_Click();
    // Negative total, then the health-insurance question for rows with a fiscal expense type.
    void checkBeforePayment();
    // Completion of the fiscal code's check-digit validation.
    void onFiscalCodeValidated(bool valid);
    void askSendToHealthInsurance(const QString& title, const QString& message);
    void showContinueAnywayAlert(const QString& title, const QString& message);
    // Stores the choice (none: the user went on without one) and checks the document type.
    void setHealthInsuranceChoice(std::optional<bool> choice);
    // Lottery code, the invoice customer, the repricing.
    void checkDocumentType();
    void continueWithoutDestinationCode();
    void startReceiptPayment();
    // The payment step of the pay flow and of voucher sales: the voucher-sale state, then the
    // voucher generators (gift cards may not be sold with goods) before the payment screens.
    void preparePayment();
    void voucherGeneratorsLoaded(std::optional<QList<std::shared_ptr<VoucherGenerators>>> generators,
                                 std::shared_ptr<ShoppingCart> keptCart);
    // Customer required, mixed rows, then the payment screens by the rounded total: both for a
    // total above 0, the summary alone with one cash payment of 0, the credit-note question below.
    void openPaymentScreens();
    // The refund of a negative total, paid back in cash.
    void openRefundPayment(const QString& displayLine1, const QString& displayLine2);
    // Reprices a cart that is not priced yet, then startReceiptPayment(); a cart the
    // engine could not price opens no payment screen.
    void priceThenStartReceiptPayment();
    // The payment summary for the current sale's `total`, its holder this screen.
    ViewController* makePaymentSummary(double total);
    // The cached payment type "CASH"; without it, the no-connection alert and null.
    std::shared_ptr<PaymentType> cashPaymentTypeOrAlert();

    // ---- Closing the sale (ShoppingCartClosing.cpp) ----------------------------------------
    // From the payment screens' report to the saved, reset sale and its route. The closing of
    // the sale (SaleClosing) holds its record, numbers and journal entry until it is saved or
    // given up; promoCart keeps the last saved record.
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay,
                           double remainingValueToPay, double totalValuePayed, double change) override;
    void paymentStateReset() override;
    // The sale's card charges while it is being paid, in the journal entry that becomes the
    // sale's once it is paid (ShoppingCartClosing.cpp).
    bool noteCardCharge(const CardChargeNote& note) override;
    QList<CardChargeNote> notedCardCharges() const override;
    // A sale left while being paid (a crash), taken back from its journal entry: its cart, and
    // its payments screen with the approved card payments in, the rest to pay. False when the
    // entry holds no cart that reads.
    bool resumePaying(const PendingSalesJournal::Entry& entry);
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change);
    // Saved: the payment screens close, the sale is reset and one route follows.
    void afterTransactionSaved();
    // Given up after a failed save: reset and back to the cart.
    void abandonUnsavedSale();
    // Whether the current cart may change now: a paused sale whose receipt or save is out holds
    // it (the staff are told why, and may free it where nothing of it is out after all); one
    // that holds nothing yet is made again when paid next.
    bool mayChangeCart();
    bool mayLeavePayments(ViewController* paymentsScreen) override;
    bool paymentsHeld() const override;
    void tellPaymentsHeld(ViewController* paymentsScreen) override;
    void paymentsChanged(const QList<std::shared_ptr<Payment>>& payments) override;
    void resetSale();
    void openInvoice();
    void showTransactionStatus();
    void returnToCartScreen();
    // Whether a paid sale is being closed: numbered, or a step under way.
    bool isClosingSale() const;
    // The closing of the sale paid last, until it is saved or given up.
    SaleClosing* closing() const;
    // ----------------------------------------------------------------------------------------

Q_SIGNALS:
    // preparePayment() was reached (not while the payment screens are being opened), with the
    // screen's ticketType.
    void paymentPreparationRequested(TicketType ticketType);
    // The paid sale's closing paused (a step failed, Cancel): its payments may now be held.
    void paymentsHeldChanged();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    // The long press's alert: remove (the key's text), maybe change the customer, cancel.
    void askRemoval(const QString& removeKey, bool offerChange);
    // Reprices the current sale's cart; `then` runs when the screen still exists and the cart
    // is still the current one.
    void recalculateSale(std::function<void()> then);
    // Pops the screen above the cart (scanner, search dialog, loyalty or customer screen); the
    // cart itself is never popped.
    void popScreenAboveCart(bool animated = true);
    // Pushes on the cart's navigation controller; false (and the screen deleted) without one.
    bool pushScreen(ViewController* screen);
    // A screen of another area by identifier; null, with a console line, when none is registered.
    ViewController* instantiateScreen(const QString& identifier);
    // The store's company code is "VINTOR!" (in any case): its own rules for customer and card.
    static bool isVintorStore();
    // The decoder's "not found" rule: the server's message unless absent or "OK".
    static QString notFoundText(const std::optional<QString>& resultMessage, const QString& fixedKey);
    void showNotFound(const std::optional<QString>& resultMessage, const QString& fixedKey);
    // A code the decoder could not be asked about: the screen above the cart goes and the
    // connection is named, to try again; it is not a code the back office does not know.
    void showCodeNotLookedUp();
    // The cart row under an edit strip: the selected item row directly above it.
    std::shared_ptr<ShoppingCartItem> rowAboveStrip(std::optional<int> rowNumber) const;
    // Minus (step -1) and plus (+1) of an edit strip: the row changes in place, priced later.
    void stepRowQuantity(std::optional<int> rowNumber, int step);
    // Whether cart row k was repriced with its present quantity; if not, the entry is brought
    // up to date (added when missing).
    bool takeQuantityIfChanged(int cartRow);
    void fillItemCell(CartItemCustomCell* cell, int cartRow) const;
    void selectProgrammatically(int row, bool selected);
    void onSelectionChanged(const QList<int>& selected, const QList<int>& deselected);
    void tableRowClicked(int row);
    // A gift card sold at `amount`: the voucher to activate, the cart, then the payment.
    void sellGiftCard(std::shared_ptr<VoucherInfo> voucher, const QString& code, double amount);
    // Makes the current cart a voucher sold without rows.
    void sellVoucherWithoutRows(double amount, TicketType type);
    void loadPaymentTypesThenPrepare(std::function<void()> beforePreparing);
    void returnToMenu();
    // What the closing takes from this screen and the shared state when the sale is paid.
    cartsnapshot::SaleFacts saleFacts() const;
    // Follows closing_ to its end: saved, the route after the sale; given up, the cart again.
    void watchClosing();
    // The card charges of the sale closing_ holds (paid again after a Cancel) go onto its own
    // journal entry: the sale has one entry whatever the moment.
    void noteChargesOnClosing();
    // The cart as the entry of a sale being paid keeps it: with the payments taken so far.
    QJsonObject payingCartSnapshot() const;
    // The held sale's cart freed by the staff: back to the cart, its payments kept for the
    // next Pay.
    void cartFreedFromHeldSale();
    // The payment summary of a sale whose cart was freed, with the payments it keeps; false
    // when there are none to keep.
    bool openKeptPayments(double total);

    bool bagButtonEnabled_ = true;
    bool selectingProgrammatically_ = false;
    QList<int> selected_;
    QPointer<LongPressGestureRecognizer> contactLongPress_;
    QPointer<SaleClosing> closing_;
    // The current sale's card charges while it is being paid; the entry becomes the sale's at
    // paymentsCompleted.
    cardcharges::PayingEntry paying_;
    // The payments of a held sale whose cart the staff freed: what its customer paid, on its
    // payments screen at the next Pay.
    QList<std::shared_ptr<Payment>> keptPayments_;
    // The payments on the payments screen while the sale is paid, before its closing takes
    // them: kept in the entry its card charges are noted in.
    QList<std::shared_ptr<Payment>> payingPayments_;
};
