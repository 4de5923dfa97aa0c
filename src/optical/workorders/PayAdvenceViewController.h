#pragma once
#include "backoffice/WriteRoad.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "platform/AlertAction.h"
#include "platform/ViewController.h"
#include "records/Money.h"
#include "records/SaleEnums.h"
#include "sale/CardChargeNote.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "sale/PendingSalesJournal.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <memory>
#include <optional>

class FiscalPrintRun;
class IAdvanceSlipPrinter;
class Payment;
class PromoShoppingCart;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ShoppingCart;
class WorkOrder;

// The advance on the current work order: an amount proposed from what is left to pay and the
// store's and the kit's percentages, taken through the payment screens, then printed and saved
// either as a non-fiscal advance slip on a copy of the order ("RA1"), or, with the store's
// advance type "MLT", as a fiscal receipt of the advance product "CPRMLT" registered on the
// order as an "RA1" or "RAN" action.
//
// A paid advance is never lost or numbered twice: it is in the pending-sales journal from the
// report of its payments, before any request, and written again at each step; without a
// transaction number nothing is printed or saved; a receipt print that went unanswered is
// resolved before the receipt is printed again (FiscalPrintRun, which also holds the printer);
// a failed save keeps the advance and its Retry first looks whether the first send arrived.
// A failed step's Cancel keeps it in the journal for the next login (the slip's print failure
// leaves the attempt open); given up or stopped after its payment, it ends in
// checkUnregisteredPayments. The slip's two copies, on a printer that prints them one at a
// time, are noted each: a copy whose answer was lost, like a stop between them, is asked about
// before it is printed again.
//
// Its card charges are noted as the cart's are; an attempt left unpaid (Back, a restart) leaves
// those that may have gone through to the order's next advance or delivery (ordercharges).
class PayAdvenceViewController : public ViewController, public PaymentViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PayAdvenceViewController(QWidget* parent = nullptr);
    ~PayAdvenceViewController() override;

    // The journal's kind of the advances.
    static inline const QString journalKind = PendingSalesJournal::kindWorkOrderAdvance;

    QPointer<QSlider> advancedPaymentSlider;
    QPointer<QLineEdit> tfAdvancedPaymentSliderValue;
    QPointer<QPushButton> payButton;
    QPointer<QLabel> lfRemaining;

    // In cents: what is left to pay, the proposal and the least the slider and the field take.
    Money remainingValueToPay;
    Money recomandedValueToPay;
    Money minimumAdvanceRequired;
    TicketType ticketType = TicketType::AdvancePayment;
    std::shared_ptr<PromoShoppingCart> promoCart;
    std::shared_ptr<ShoppingCart> workOrderShoppingCart;
    std::shared_ptr<ShoppingCart> advanceShoppingCart;
    std::optional<double> previousAdvancePayedValue;
    std::optional<double> advanceTransactionValue;
    std::optional<qint64> advanceVoucherGeneratorId;
    bool isPreparingAdvanceCart = false;
    bool isAdvancePaymentActive = false;
    std::shared_ptr<WorkOrder> legacyAdvanceWorkOrder;
    QList<std::shared_ptr<Payment>> electronicPayments;

    // The proposal, the minimum and what is left, from the order and the store's percentage.
    struct AdvanceValues
    {
        Money remaining;
        Money recommended;
        Money minimum;
    };
    static AdvanceValues advanceValues(const WorkOrder& order, qint64 storePercentage);
    // An amount as the field shows it: the shortest decimal text, ".0" for a whole one
    // (50 → "50.0", 66.67 → "66.67").
    static QString amountFieldText(Money amount);

    // The records an advance is saved as, numbered `transactionNumber`, of the payments taken
    // (`totalPayed`, `change` given back): the slip's, a copy of `order` without its rows and
    // actions carrying its sale "RA1"; the multi-use advance's receipt of `cart` (the advance
    // product alone) for the order. Null when the order or the cart cannot carry it.
    static std::shared_ptr<WorkOrder> slipRecord(const WorkOrder& order, const QList<std::shared_ptr<Payment>>& payments,
                                                 double totalPayed, double change, qint64 transactionNumber);
    static std::shared_ptr<PromoShoppingCart> receiptRecord(ShoppingCart& cart, const WorkOrder& order,
                                                            const QList<std::shared_ptr<Payment>>& payments, double totalPayed,
                                                            double change, qint64 transactionNumber);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void calculateAdvanceValues();
    void advancePaymentSlider_ValueChanged();
    bool shouldChangeCharacters(int start, int length, const QString& replacement);
    void textFieldDidChange();
    void payAdvancedPayment_Click();
    // The slider's value as the amount it stands for.
    Money sliderValue() const;
    void setSliderValue(Money value);
    // The slider's position for an amount: its cents, held to what a slider holds.
    static int sliderPosition(Money value);

    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay, double remainingValueToPay,
                           double totalValuePayed, double change) override;
    void paymentStateReset() override;
    // The advance's card charges, in a journal entry of its own until it is paid.
    bool noteCardCharge(const CardChargeNote& note) override;
    // Those noted while it is paid, with those an earlier attempt on the order left.
    QList<CardChargeNote> notedCardCharges() const override;

    void resetAdvance(bool putBack);
    // Fills `electronicPayments`, then tells `givenUp` (what a give-up for good names: each
    // payment with how its money goes back), or, without it, the card payments unregistered.
    void checkUnregisteredPayments(const QString& givenUp = {});
    void returnToWorkOrderDetail();
    void registerAdvanceAction(const QUuid& transactionId);

    // The journal entry of the attempt under way; empty when none.
    const QString& journalId() const { return journalId_; }

private:
    void prepareAdvanceCart(double amount);
    void advanceCartBuilt(std::shared_ptr<ShoppingCart> cart);
    void advanceCartReady();
    void loadAdvanceVoucherGenerator();
    void openPaymentScreens();
    void afterPayments();
    void withTransactionNumber();
    void numberMissing();
    void buildAdvanceSaleTransaction();
    void buildAdvanceReceiptTransaction();
    void printAdvance();
    // The slip's next copy on a printer that prints them one at a time; a copy that may be out
    // is asked about first.
    void printSlipCopy(const std::shared_ptr<IAdvanceSlipPrinter>& printer);
    // Whether the slip's `copy`, sent without an answer, came out: the staff say.
    void askAboutCopy(AdvanceSlipCopy copy);
    // A receipt, or a slip's copy, never answered may have come out: told so.
    void showPrintFailure(bool mayBePrinted = false);
    // The advance's save on the write road.
    WriteRoad::Write advanceWrite();
    void saveAdvance();
    void saveAnswered(const WriteOutcome& outcome);
    void showSaveFailure();
    void advanceSaved(const QUuid& transactionId, qint64 transactionNumber);
    void giveUpAfterPayment(bool keepInJournal = false);
    // What the advance took and printed, as a give-up names it.
    workorderpayments::GivenUpSale givenUpSale() const;
    void confirmOrder();
    void writeJournal();
    void dropJournal();
    void registrationWarning(const QUuid& transactionId, const WriteOutcome& outcome);
    void finishAdvance();
    // An alert with "Retry" and one other choice (before it when `otherFirst`); neither runs once
    // the screen has gone.
    using OtherChoice = workorderpayments::OtherChoice;
    void askRetry(const QString& title, const QString& message, const OtherChoice& other, std::function<void()> retry,
                  bool otherFirst = false);

    // The payments reported, kept for the record and the journal.
    QList<std::shared_ptr<Payment>> paidPayments_;
    double totalPayed_ = 0;
    double change_ = 0;
    bool closing_ = false;
    std::optional<qint64> transactionNumber_;
    // The lottery code in the shared state when it was paid: its receipt's.
    std::optional<QString> lotteryCode_;
    bool printed_ = false;
    // The slip or receipt went to the printer (noted before it goes): it may have come out.
    bool printSent_ = false;
    // The slip's copies, when the printer prints them one at a time.
    std::optional<workorderpayments::SlipCopies> slipCopies_;
    std::shared_ptr<FiscalPrintRun> printRun_;
    QString journalId_;
    cardcharges::PayingEntry paying_;
    QDateTime paidAt_;
    QList<QDate> sendDays_;
    QString saveWarning_;
    // What a new report of the payments resumes after the user cancelled a failed step.
    std::function<void()> resume_;
};

namespace advancerecovery {
// Takes a pending advance of the journal on after a login (PendingSaleTaker).
void take(ViewController* screen, const QString& entryId, std::function<void()> next);
// When the order `orderId` has a paid delivery or advance that the journal keeps unfinished (a
// failed step cancelled, or left by an earlier run), tells the staff on `screen` what it is,
// what was paid and that it was kept, and offers to finish it, taken on as after a login, then
// `done`; Cancel leaves it kept. No new payment is taken on top of it. False, and nothing
// shown, when there is none.
bool offerKeptSale(ViewController* screen, const QString& orderId, std::function<void()> done);
}
