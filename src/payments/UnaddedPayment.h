#pragma once
class Payment;
class QWidget;

// An approved payment whose ticket has gone (its payment screens closed before the approval
// came): the staff must learn of it, so an alert over `preferredHost` (else the window) names
// its type, amount and transaction code, and the console and the "save_payment" event say
// the same.
void reportUnaddedPayment(const Payment& payment, QWidget* preferredHost);

// Where an alert of a screen that may have gone shows: `preferredHost` when given, else the
// active window, else the application's visible main window; null without any.
QWidget* alertHostOr(QWidget* preferredHost);
