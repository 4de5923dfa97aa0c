#pragma once
#include "payments/NewPaymentViewControllerDelegate.h"
#include "payments/SatispayDelegate.h"
#include "payments/ValidateGiftCardViewControllerDelegate.h"

#include "backoffice/IPrinter.h"
#include "platform/CardPaymentService.h"
#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"
#include "records/SaleEnums.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class Payment;
class PaymentType;
class PTTransactionResult;
class QLabel;
class QLineEdit;
class QListWidget;
struct WriteOutcome;

// The second payment screen: takes one payment of a ticket. The amount starts as what is left
// to pay; choosing one of the store's enabled payment types checks it, applies the lottery-code,
// loan-number and once-per-ticket rules, and takes the payment by the type's code: cash and the
// other plain types at once, a gift card on the gift-card screen, a card on the payment
// terminal or the card reader, Satispay on its pending-payments screen. Every payment reaches
// the payments screen through `delegate`, which closes this screen when it takes one.
//
// One payment per screen: once it has handed a payment over, and while it is leaving, the
// screen takes no further choice. One charge at a time: while the card reader's login, a
// terminal request or a card-reader checkout runs (until its payment is added or refused),
// choosing a type does nothing. An approved card payment and an accepted Satispay payment are
// added exactly once, also when this screen has gone meanwhile (to the payments screen when it
// is still open; else an alert names it).
//
// Made by identifier ("Main", "newPaymentViewController"). Its opener sets, by property:
//   delegate             QObject*, the payments screen (a NewPaymentViewControllerDelegate)
//   payments             QList<std::shared_ptr<Payment>>, the payments screen's list (copied;
//                        the payment objects are shared)
//   remainingValueToPay  double, what is left to pay, rounded to cents
//   ticketType           int, the TicketType raw value (the work-order detail leaves Receipt)
//   contactId            QString, the cart's customer id (only the cart sets it; empty: none)
class NewPaymentViewController : public ViewController,
                                 public ValidateGiftCardViewControllerDelegate,
                                 public SatispayDelegate
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
    Q_PROPERTY(QList<std::shared_ptr<Payment>> payments MEMBER payments)
    Q_PROPERTY(double remainingValueToPay MEMBER remainingValueToPay)
    Q_PROPERTY(int ticketType READ ticketTypeValue WRITE setTicketTypeValue)
    Q_PROPERTY(QString contactId READ contactIdText WRITE setContactIdText)
public:
    // The title and the identifier prefix of a card-reader checkout.
    static inline const QString kCheckoutTitle = QStringLiteral("Brevan");
    static inline const QString kForeignTransactionIdPrefix = QStringLiteral("your-unique-identifier-");
    static inline const QString kProtocolError = QStringLiteral("IAE_PROTOCOL_ERROR");

    explicit NewPaymentViewController(QWidget* parent = nullptr);
    ~NewPaymentViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> lfTotal;
    QPointer<QLineEdit> tfTotal;
    QPointer<QListWidget> tableView;
    QPointer<QLabel> tableHeader;

    // ---- State ------------------------------------------------------------------------------
    DelegatePointer<NewPaymentViewControllerDelegate> delegate;
    QList<std::shared_ptr<Payment>> payments;
    QList<std::shared_ptr<PaymentType>> paymentTypes;
    TicketType ticketType = TicketType::Receipt;
    QString loanNo;
    std::optional<QString> contactId;
    double remainingValueToPay = 0;

    // Whether a card charge or the card reader's login is running (choices do nothing
    // meanwhile).
    bool isCharging() const { return charging_ || loggingIn_; }
    // Whether a choice is taken now: not while charging, once a payment was handed over, or
    // while the screen leaves.
    bool takesChoices() const { return !isCharging() && !handedOver_ && !leaving_; }

    // ---- Amount field -----------------------------------------------------------------------
    // Whether typing `replacement` over `length` characters from `start` of the field's text
    // is accepted.
    bool canChangeAmountText(const QString& current, int start, int length, const QString& replacement) const;
    // Ends editing; a field that reads as a number is rewritten with two decimals.
    void formatAmountField();

    // ---- Choosing a type --------------------------------------------------------------------
    // A tap on the row of `paymentTypes`.
    void choosePaymentType(int row);
    void clearLotteryCodeAndConfirm(const std::shared_ptr<PaymentType>& type);
    void askLoanNumber(const QString& message, const std::shared_ptr<PaymentType>& type);
    void storeLoanNumber(const QString& number, const std::shared_ptr<PaymentType>& type);
    void confirmAmount(const std::shared_ptr<PaymentType>& type);
    bool hasPaymentOfSameType(const PaymentType& type) const;
    enum class Mode { Add, Replace };
    void applyPaymentType(const std::shared_ptr<Payment>& payment, const std::shared_ptr<PaymentType>& type, Mode mode,
                          double amount);
    void openGiftCardScreen(const std::shared_ptr<PaymentType>& type);
    void openSatispayScreen(const std::shared_ptr<Payment>& payment);

    void giftCardAccepted(std::shared_ptr<PaymentType> type, std::shared_ptr<VoucherInfo> voucher, double amount) override;
    void satispayPaymentAccepted(std::shared_ptr<Payment> payment) override;
    // The event of an accepted Satispay payment.
    static void logSatispayPayment(const Payment& payment);

    // ---- Card on the payment terminal -------------------------------------------------------
    // The payment code of a credit card named in the terminal's ticket: the first brand type
    // ("CC0…") whose name a line holds, "CC1" when none does.
    static QString creditCardCode(const QString& ticket);

    // ---- Card on the card reader ------------------------------------------------------------
    void presentCardReaderLogin(const std::shared_ptr<Payment>& payment);
    void startCardReaderCheckout(const std::shared_ptr<Payment>& payment);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A card payment from its start until it is added, refused or ended.
    struct CardCharge;

    QObject* delegateObject() const { return delegateObject_; }
    void setDelegateObject(QObject* object);
    int ticketTypeValue() const;
    void setTicketTypeValue(int value);
    QString contactIdText() const { return contactId.value_or(QString()); }
    void setContactIdText(const QString& id);

    void setupPaymentTypes();
    void selectWholeAmount();
    void popSelf();
    // Gives the payments screen this screen's one payment.
    void handOver(const std::shared_ptr<Payment>& payment);

    std::shared_ptr<CardCharge> beginCharge(const std::shared_ptr<Payment>& payment, double amount);
    static void endCharge(const std::shared_ptr<CardCharge>& charge);
    // Notes the charge with the ticket's holder before it goes out; false when it could not be
    // noted: then it must not go out (the staff are told). Then its answer, approved (with the
    // payment as the ticket takes it) or refused; one never answered stays noted as sent.
    static bool noteChargeSent(CardCharge& charge);
    static void noteChargeAnswered(CardCharge& charge, bool approved);
    // Where a charge's alerts show: this screen, else the payments screen, else the window.
    static QWidget* alertHost(const CardCharge& charge);

    void startTerminalPayment(const std::shared_ptr<Payment>& payment, double amount);
    // The charge refused by the back office's service (not by the terminal): told with its reasons.
    static void finishRefusedCharge(const WriteOutcome& outcome, const std::shared_ptr<CardCharge>& charge);
    // The charge never left the till: told as not sent, and noted as not charged.
    static void finishUnsentCharge(const WriteOutcome& outcome, const std::shared_ptr<CardCharge>& charge);
    static void finishTerminalPayment(const std::shared_ptr<PTTransactionResult>& reply,
                                      const std::shared_ptr<CardCharge>& charge);
    static void finishApprovedSlip(PrintResult result, const std::shared_ptr<CardCharge>& charge);
    static void addApprovedCardPayment(const std::shared_ptr<CardCharge>& charge);
    static void finishRefusedSlip(PrintResult result, const QString& message, const std::shared_ptr<CardCharge>& charge);
    static void resetAfterProtocolError(const std::shared_ptr<CardCharge>& charge);

    static void finishCardReaderCheckout(const std::optional<CardCheckoutResult>& result,
                                         const std::optional<CardReaderError>& error,
                                         const std::shared_ptr<CardCharge>& charge);

    QPointer<QObject> delegateObject_;
    bool charging_ = false;
    bool loggingIn_ = false;
    // A payment was handed over (added, or an amount replaced).
    bool handedOver_ = false;
    // Popped: sliding out until it is gone.
    bool leaving_ = false;
};
