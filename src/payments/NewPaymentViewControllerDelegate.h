#pragma once
#include <memory>

class Payment;
class QObject;

// How the new-payment screen and its card, gift-card and Satispay roads reach the payments
// screen (which implements it).
class NewPaymentViewControllerDelegate
{
public:
    virtual ~NewPaymentViewControllerDelegate() = default;
    // Recomputes the totals and redraws.
    virtual void refreshPayments() = 0;
    // Takes one new payment; the screens above the payments screen are closed. `from` is the
    // new-payment screen whose own choice it is (a plain type or a gift card), null for a
    // payment a peer has approved (card, Satispay). A screen hands over one choice: a second
    // payment from a screen that already handed one over is refused, and so is the same
    // payment object given twice.
    virtual void paymentAdded(std::shared_ptr<Payment> payment, QObject* from) = 0;
    // The same for a payment of no screen.
    void paymentAdded(std::shared_ptr<Payment> payment) { paymentAdded(std::move(payment), nullptr); }
    // Hands the payments back to the holder when nothing is left to pay.
    virtual void completeIfPaid() = 0;
    // Enables or disables the print-ticket and add buttons.
    virtual void updateTicketButton() = 0;
};
