#pragma once
#include <memory>

class Payment;

// How the new-payment screen and its card, gift-card and Satispay roads reach the payments
// screen (which implements it).
class NewPaymentViewControllerDelegate
{
public:
    virtual ~NewPaymentViewControllerDelegate() = default;
    // Recomputes the totals and redraws.
    virtual void refreshPayments() = 0;
    // Takes one new payment; the screens above the payments screen are closed. The same
    // payment object given twice is taken once.
    virtual void paymentAdded(std::shared_ptr<Payment> payment) = 0;
    // Hands the payments back to the holder when nothing is left to pay.
    virtual void completeIfPaid() = 0;
    // Enables or disables the print-ticket and add buttons.
    virtual void updateTicketButton() = 0;
};
