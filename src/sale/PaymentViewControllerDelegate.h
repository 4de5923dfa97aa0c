#pragma once
#include "sale/CardChargeNote.h"

#include <QList>
#include <memory>

class Payment;
class ViewController;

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
    // A card charge of the ticket: noted before it goes to the terminal, and again as it is
    // answered. The holder keeps it in the ticket's pending-sales journal entry until the
    // ticket is paid or given up. False when it could not be noted: the charge is not sent.
    // A holder that keeps no journal entry while it is paid sends the charge as it is.
    virtual bool noteCardCharge(const CardChargeNote& note)
    {
        (void)note;
        return true;
    }
    // The ticket's charges as its entry notes them now (none when the holder keeps no notes,
    // or once the ticket is paid): those never answered are asked about before the next card
    // goes out and named when the ticket is paid, also after a restart.
    virtual QList<CardChargeNote> notedCardCharges() const { return {}; }
    // The staff go back from the payment screens to the ticket (Back): false when the ticket
    // may not change any more, the holder having told them why.
    virtual bool mayLeavePayments(ViewController* paymentsScreen)
    {
        (void)paymentsScreen;
        return true;
    }
    // The payments on the payments screen changed (one taken, or taken off) before the ticket
    // is paid: a holder that keeps the ticket's entry while it is paid keeps them there too,
    // so that a stop loses none (cash taken before a card charge among them).
    virtual void paymentsChanged(const QList<std::shared_ptr<Payment>>& payments) { (void)payments; }
    // The ticket's payments can no longer change (none is taken off): what came out or went out
    // of it shows them. Asked before anything else on the way back or off.
    virtual bool paymentsHeld() const { return false; }
    // What holds them, told to the staff with what they may do about it.
    virtual void tellPaymentsHeld(ViewController* paymentsScreen) { (void)paymentsScreen; }
};
