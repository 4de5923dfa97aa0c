#pragma once
#include "platform/AlertAction.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Payment;
class QObject;
class ViewController;
class WorkOrder;
class WorkOrderAction;

// What the closings of a work order's advance and delivery share: the payments taken, the
// retry alert after a failed step, the pending-sales journal entry and the advance's action on
// the order.
namespace workorderpayments {

// A card payment the back office does not know of when its sale is not saved: category "EFT"
// other than "DCOFF" and "CCOFF" (a missing code counts).
bool isUnregisteredCardPayment(const Payment& payment);
// The payments as the pending-sales journal keeps them.
QJsonArray toJson(const QList<std::shared_ptr<Payment>>& payments);

// An alert on `screen` with "Retry" and one other choice (before it when `otherFirst`); neither
// runs once `owner` has gone.
struct OtherChoice
{
    QString title;
    AlertAction::Style style = AlertAction::Style::Destructive;
    std::function<void()> action;
};
void askRetry(ViewController* screen, QObject* owner, const QString& title, const QString& message, const OtherChoice& other,
              std::function<void()> retry, bool otherFirst = false);

// A paid sale not yet saved, as the journal keeps it until it is saved or given up.
struct PaidSale
{
    QString journalId; // none: nothing is written
    QString kind;
    QDateTime paidAt;
    QList<QDate> sendDays;
    bool printed = false;
    bool receiptNumbersRecorded = false;
    std::optional<qint64> transactionNumber;
    double amount = 0;
    QList<std::shared_ptr<Payment>> payments;
    // The record sent to save it; empty before it is built.
    QJsonObject record;
    QString orderId;
    // Keys of the kind's own.
    QJsonObject extra;
};
void writeJournal(const PaidSale& sale);
// Takes the entry off the journal and forgets its id.
void dropJournal(QString& journalId);

// The action naming the receipt `receiptId` (any case) among the order's; none without one.
std::shared_ptr<WorkOrderAction> advanceActionOf(const WorkOrder& order, const QString& receiptId);
// Adds to `order` the action of a multi-use advance of `value` saved as receipt `receiptId`:
// "RA1" for the first advance, "RAN" after an active one, numbered after the largest index.
// Returns the order's action of that receipt (the one it already had, if any).
std::shared_ptr<WorkOrderAction> addAdvanceAction(WorkOrder& order, const QUuid& receiptId, double value,
                                                  std::optional<qint64> voucherGeneratorId);
// Registers the action of receipt `receiptId` at the back office: created there unless it has
// it, then the order saved with its actions. `done` gets false when a step failed (nothing is
// retried on its own); it does not run once `owner` has gone.
void registerAdvanceAction(std::shared_ptr<WorkOrder> order, const QUuid& receiptId, QObject* owner,
                           std::function<void(bool)> done);

}
