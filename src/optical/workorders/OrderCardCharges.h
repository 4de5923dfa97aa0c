#pragma once
#include "sale/CardChargeNote.h"

#include <QList>
#include <QString>
#include <memory>

class Payment;

// The card charges of a work order's sale (its advance or its delivery) while it is paid, kept
// as the cart keeps its own: noted in a "paying" entry of the pending-sales journal before each
// goes to the terminal. A sale of the order left unpaid (Back from the payments, a failed step
// before them, a till stopped) leaves that entry behind when one of its charges may have gone
// through; the order's next sale, in this run or after a restart, takes those charges on, so
// that the payment screens ask before the next card and name them once the sale is paid.
namespace ordercharges {

// Takes into `paying`, which holds none, the charges that sales of the order `orderId` left in
// the journal (those of several entries joined in the oldest). Returns the payments the
// terminal (or Satispay) approved for them: money taken, they go back among the sale's
// payments, as a cart's sale taken on after a restart has them back.
QList<std::shared_ptr<Payment>> takeLeft(cardcharges::PayingEntry& paying, const QString& orderId);

}
