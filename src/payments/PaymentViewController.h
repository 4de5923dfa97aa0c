#pragma once
#include "payments/NewPaymentViewControllerDelegate.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"
#include "records/SaleEnums.h"
#include "sale/CardChargeNote.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <memory>

class BarButtonItem;
class Payment;
class PaymentViewControllerDelegate;
class QLabel;
class QPushButton;
class RemovableRowsTable;

using PaymentList = QList<std::shared_ptr<Payment>>;

// The first payment screen of a ticket (a cart sale, a work-order sale or an advance): the
// payments taken so far, the total, what is left to pay or the change, and the print-ticket
// button that hands the paid ticket back to its holder. Each payment is taken on the
// new-payment screen, which the add (+) button opens and which reports through
// NewPaymentViewControllerDelegate. Cash may be rounded to 0.05; a Satispay payment is voided
// through the back office before it leaves the list. The screen never saves a sale.
//
// Made by identifier ("Main", "paymentViewController"). Its opener sets, by property, before
// showing it:
//   totalValueToPay   double, the ticket's amount rounded to cents
//   ticketType        int, the TicketType raw value (0 Receipt, 1 Refund, 2 AdvancePayment, …)
//   receiptType       int, the ReceiptType raw value (1 ShoppingCart, 2 WorkOrder)
//   payments          QList<std::shared_ptr<Payment>>, the payments already taken
//                     (a ticket of total 0 opens with one cash payment of 0)
//   delegate          QObject*, the holder; it must implement PaymentViewControllerDelegate
class PaymentViewController : public ViewController, public NewPaymentViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(double totalValueToPay MEMBER totalValueToPay)
    Q_PROPERTY(int ticketType READ ticketTypeValue WRITE setTicketTypeValue)
    Q_PROPERTY(int receiptType READ receiptTypeValue WRITE setReceiptTypeValue)
    Q_PROPERTY(QList<std::shared_ptr<Payment>> payments MEMBER payments)
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
public:
    explicit PaymentViewController(QWidget* parent = nullptr);
    ~PaymentViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<RemovableRowsTable> tableView;
    QPointer<QLabel> lfTotal;
    QPointer<QLabel> lfChange;
    QPointer<QPushButton> btPrintTicket;
    BarButtonItem* addButton() const { return addButton_; }
    BarButtonItem* backButton() const { return backButton_; }

    // ---- State ------------------------------------------------------------------------------
    PaymentList payments;
    double totalValueToPay = 0;
    double remainingValueToPay = 0;
    double totalValuePayed = 0;
    double change = 0;
    TicketType ticketType = TicketType::Receipt;
    ReceiptType receiptType = ReceiptType::ShoppingCart;
    DelegatePointer<PaymentViewControllerDelegate> delegate;

    // ---- NewPaymentViewControllerDelegate ---------------------------------------------------
    void refreshPayments() override;
    using NewPaymentViewControllerDelegate::paymentAdded;
    void paymentAdded(std::shared_ptr<Payment> payment, QObject* from) override;
    void completeIfPaid() override;
    void updateTicketButton() override;

    // ---- Actions and operations -------------------------------------------------------------
    // The add (+) button: pushes the new-payment screen for what is left to pay.
    void openNewPayment();
    // The back button: refused while payments are taken on a ticket to pay.
    void goBack();
    // The print-ticket button.
    void confirmPayments();
    bool canRemovePayment(int row) const;
    // The row's Remove action: asks first for an electronic payment.
    void confirmRemovePayment(int row);
    void removePayment(int row);
    bool needsCashRounding(const Payment& payment) const;
    void applyCashRounding(const std::shared_ptr<Payment>& payment);
    bool lotteryCodeAllowed() const;
    void completeWithoutLotteryCode();
    // The row texts as shown.
    QString rowText(int row) const;

    // ---- Charges without an answer ----------------------------------------------------------
    // The ticket's charges whose answer never came, which may have gone through: those its
    // holder notes as sent (also from before a restart), and those this screen was told of.
    // Asked about before the next card goes out on the terminal; named, each once, when the
    // ticket is handed back paid (the sale goes on without them).
    QList<CardChargeNote> unansweredCharges() const;
    // A charge of the ticket whose answer never came (kept here too, for a holder that keeps no
    // notes); and one answered after all (a Satispay payment accepted again).
    void chargeUnanswered(const CardChargeNote& note);
    void chargeAnswered(const QString& noteId);
    // The terminal's charges without an answer the staff have not yet been asked about here.
    QList<CardChargeNote> chargesToAskAbout() const;
    // The staff were asked about these and charge again.
    void chargeAgainConfirmed(const QList<CardChargeNote>& notes);

    // The holder of the payments screen, if any, that must drop its pending payment state.
    PaymentViewControllerDelegate* holder() const { return delegate.get(); }
    // The holder of the ticket whose payments screen `ticket` is; none for any other screen.
    static PaymentViewControllerDelegate* holderOf(NewPaymentViewControllerDelegate* ticket)
    {
        auto* paymentsScreen = dynamic_cast<PaymentViewController*>(ticket);
        return paymentsScreen ? paymentsScreen->holder() : nullptr;
    }

private Q_SLOTS:
    void reloadTable();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    int ticketTypeValue() const;
    void setTicketTypeValue(int value);
    int receiptTypeValue() const;
    void setReceiptTypeValue(int value);
    QObject* delegateObject() const { return delegateObject_; }
    void setDelegateObject(QObject* object);

    void setupLabels();
    void styleControls();
    void setupBackButton();
    void handOver();
    // The holder told of the payments as they stand now.
    void tellHolderPayments();
    void removeRoundingRows();
    void finishVoid(const std::shared_ptr<Payment>& payment, const struct WriteOutcome& outcome);

    BarButtonItem* addButton_ = nullptr;
    BarButtonItem* backButton_ = nullptr;
    QPointer<QObject> delegateObject_;
    // Satispay payments whose void is on its way: a second Remove of one does nothing.
    QSet<Payment*> voiding_;
    // The new-payment screens that have handed their payment over (null once they are gone).
    QList<QPointer<QObject>> handedOver_;
    // Charges without an answer this screen was told of, those the staff were asked about
    // before charging again, and those named when the ticket was handed back.
    QList<CardChargeNote> unanswered_;
    QSet<QString> askedAbout_;
    QSet<QString> named_;
    QPointer<QObject> namingAlert_;
};
