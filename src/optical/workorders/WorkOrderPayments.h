#pragma once
#include <QJsonArray>
#include <QList>
#include <memory>

class Payment;

// What the closings of a work order's advance and delivery share about the payments taken.
namespace workorderpayments {

// A card payment the back office does not know of when its sale is not saved: category "EFT"
// other than "DCOFF" and "CCOFF" (a missing code counts).
bool isUnregisteredCardPayment(const Payment& payment);
// The payments as the pending-sales journal keeps them.
QJsonArray toJson(const QList<std::shared_ptr<Payment>>& payments);

}
