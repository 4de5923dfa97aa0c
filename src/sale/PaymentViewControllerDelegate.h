#pragma once
#include <QList>
#include <memory>

class Payment;

// How the payment screens hand a ticket back to the screen that opened them (the cart, the
// work-order detail, the work-order advance).
class PaymentViewControllerDelegate
{
public:
    virtual ~PaymentViewControllerDelegate() = default;
    // Everything is paid (or the print-ticket button confirmed): the holder closes the ticket,
    // getting its number, printing and saving it.
    virtual void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay,
                                   double remainingValueToPay, double totalValuePayed, double change) = 0;
    // The holder drops whatever payment state it keeps pending (after a payment terminal's
    // protocol error).
    virtual void paymentStateReset() = 0;
};
