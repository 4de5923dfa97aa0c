#pragma once
#include "payments/NewPaymentViewControllerDelegate.h"
#include "payments/PendingPaymentCell.h"
#include "payments/SatispayDelegate.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class AlertController;
class DefaultResponse;
class GetPendingPaymentsResponse;
class Payment;
class PendingPayment;
class QLabel;
class QListWidget;
class QTimer;
struct WriteOutcome;

// The Satispay payments waiting at this cash register, listed from the back office and
// refreshed every 3 seconds while the screen is shown. Accepting one whose amount is the
// sale's Satispay payment makes it that payment (handed to `delegate`); a pending payment can
// also be cancelled. Only one accept or cancel runs at a time, and no poll runs meanwhile.
//
// Made by identifier ("Main", "SatispayViewController") by the new-payment screen, which sets
// `delegate`, `paymentsScreen` and `payment` (its type and amount) before pushing it. An
// accept answered when the new-payment screen has gone goes to the payments screen, when that
// is still open, as the card roads do.
class SatispayViewController : public ViewController, public PendingPaymentCellDelegate
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;

    explicit SatispayViewController(QWidget* parent = nullptr);
    ~SatispayViewController() override;

    QPointer<QListWidget> tableView;
    QPointer<QLabel> tableHeader;
    DelegatePointer<SatispayDelegate> delegate;
    // Takes the accepted payment when `delegate` has gone.
    DelegatePointer<NewPaymentViewControllerDelegate> paymentsScreen;
    std::shared_ptr<Payment> payment;
    // Amounts already converted from cents.
    QList<std::shared_ptr<PendingPayment>> pendingPayments;
    QPointer<QTimer> timer;
    bool isLoading = false;
    bool showActivityDialog = true;

    // The timer's work: a list request unless one of this screen's requests is running or a
    // confirmation is open.
    void loadPendingPayments();
    // The row's cell (null outside the list).
    PendingPaymentCell* cellAt(int row) const;
    // Whether a row's Accept may be used: the pending payment has an amount equal to the sale's
    // Satispay payment.
    bool canAccept(const PendingPayment& pending) const;

    void acceptPendingPayment(std::shared_ptr<PendingPayment> pendingPayment) override;
    void cancelPendingPayment(std::shared_ptr<PendingPayment> pendingPayment) override;

    // Judges the reply to a read of the pending payments: true for result code 0; otherwise shows
    // the matching alert over `from` and answers false.
    static bool checkSatispayResult(QWidget* from, const DefaultResponse* reply);
    // The alert text of a read's reply that does not pass; none for result code 0.
    static std::optional<QString> satispayFailureMessage(const DefaultResponse* reply);
    // What an accept, cancel or void came to, as the user is told it: none when done; a refusal
    // gives the back office's reasons (the result code's text when it gives none); a lost answer
    // says the outcome is unknown.
    static std::optional<QString> changeFailureMessage(const WriteOutcome& outcome);
    // Shows changeFailureMessage over `from` when there is one; true when done.
    static bool checkChangeOutcome(QWidget* from, const WriteOutcome& outcome);
    // Sends an accept, cancel or void of the Satispay payment `paymentId` on the write road: one
    // out per payment, sent once; `done` always gets what it came to.
    // False, and nothing sent, while a change of that payment is out.
    static bool changePayment(const QString& paymentId, std::function<void(std::function<void(WriteOutcome)>)> send,
                              std::function<void(const WriteOutcome&)> done);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void handlePendingPaymentsReply(const std::shared_ptr<GetPendingPaymentsResponse>& reply);
    void reloadTable();
    void confirmAccept(const std::shared_ptr<PendingPayment>& pending);
    void acceptPayment(const std::shared_ptr<PendingPayment>& pending);
    void handleAcceptReply(const std::shared_ptr<PendingPayment>& pending, const WriteOutcome& outcome);
    void confirmCancel(const std::shared_ptr<PendingPayment>& pending);
    void cancelPayment(const std::shared_ptr<PendingPayment>& pending);
    void handleCancelReply(const WriteOutcome& outcome);
    void endAction();

    // An accept or cancel from the tap to its reply (or "No").
    bool actionPending_ = false;
    // A list request of this screen is on its way.
    bool listRunning_ = false;
    // The alert of the last failed list request, while open: further failures add none.
    QPointer<AlertController> pollAlert_;
};
