#pragma once
// A card payment of the new-payment screen from its start until it is added, refused or ended
// (shared by the screen's card roads).

#include "payments/NewPaymentViewController.h"

#include "sale/CardChargeNote.h"

#include <QPointer>
#include <QWidget>

struct NewPaymentViewController::CardCharge
{
    std::shared_ptr<Payment> payment;
    double amount = 0;
    // The screen that started it, and the payments screen it reports to; either may go first.
    QPointer<NewPaymentViewController> screen;
    DelegatePointer<NewPaymentViewControllerDelegate> paymentsScreen;
    QPointer<QWidget> paymentsScreenWidget;
    // The charge no longer holds the screen's choices.
    bool ended = false;
    // The approved payment was handed over (or reported as not added): never again.
    bool added = false;
    // The printer (for the terminal's slip) or the card reader (for its checkout) answered:
    // a second answer changes nothing.
    bool answered = false;
    // As the ticket's holder notes it (none when the holder keeps no notes).
    std::optional<CardChargeNote> note;
};
