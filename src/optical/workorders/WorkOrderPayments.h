#pragma once
#include "backoffice/IPrinter.h"
#include "backoffice/WriteRoad.h"
#include "platform/AlertAction.h"
#include "sale/GivenUpSales.h"
#include "sale/SavedSaleLookup.h"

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
class PromoShoppingCart;
class QObject;
class TransactionResponse;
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
// A payment by the advance the order already holds (type "ADV"): the order's money, none the
// customer brought.
bool isOrderAdvancePayment(const Payment& payment);
// The payments as the pending-sales journal keeps them: each with its whole type (without its
// icon), which tells an advance or a card by its code and category after a restart, before the
// store's payment types are read again.
QJsonArray toJson(const QList<std::shared_ptr<Payment>>& payments);
// The payments the journal kept, each with its type again; an entry of an older version, which
// kept only the type's id, takes the store's type of that id when it is loaded.
QList<std::shared_ptr<Payment>> paymentsFromJson(const QJsonArray& payments);
// Whether one of the journal's payments kept only its type's id and the store's types read so
// far do not hold it: its type (an advance, a card) is known only once they are read.
bool paymentTypesWanted(const QJsonArray& payments);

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
// `message`, then that what was paid is kept on Cancel: the text of a failed step after the
// payments whose Cancel keeps the paid sale in the journal for the next login.
QString keptOnCancel(const QString& message);
// A paid sale whose save failed, told on `screen` with `message`: a plain OK never drops it.
// "Retry" runs `retry`; "Give up" asks again, naming the transaction `transactionNumber` (and
// `notes` after, each apart), and its "Give up" runs `giveUp(false)`, its "Cancel" runs
// `again`; "Cancel" runs `giveUp(true)`, which keeps it for the next login. None runs once
// `owner` has gone.
void askAfterSaveFailure(ViewController* screen, QObject* owner, const QString& message, qint64 transactionNumber,
                         std::function<void()> retry, std::function<void(bool keepInJournal)> giveUp,
                         std::function<void()> again, const QStringList& notes = {});

// A paid sale not yet saved, as the journal keeps it until it is saved or given up.
struct PaidSale
{
    QString journalId; // none: nothing is written
    QString kind;
    QDateTime paidAt;
    QList<QDate> sendDays;
    bool printed = false;
    // Its receipt went to the printer (noted just before): it may have come out, even when
    // no answer came. Without it, the receipt was never printed.
    bool printSent = false;
    bool receiptNumbersRecorded = false;
    std::optional<qint64> transactionNumber;
    double amount = 0;
    QList<std::shared_ptr<Payment>> payments;
    // The record sent to save it; empty before it is built.
    QJsonObject record;
    // What its receipt is printed from, when that is a cart (cartsnapshot::write); else empty.
    QJsonObject cart = {};
    QString orderId;
    // The order's number, for the staff to find it; 0 when not known.
    qint64 orderNumber = 0;
    // Keys of the kind's own.
    QJsonObject extra;
};
void writeJournal(const PaidSale& sale);

// How far a journalled paid sale went, read from its journal entry after a restart.
enum class JournalStage {
    // Paid, never numbered (or its record never built): nothing printed or saved.
    NotNumbered,
    // Numbered, its receipt (or slip) never sent to the printer.
    NotPrinted,
    // Its receipt went to the printer without an answer: it may have come out.
    PrintUnknown,
    // Printed (or sold without a printer): only the save is left.
    Printed,
};
JournalStage journalStage(bool numbered, bool printed, bool printSent);

// The two copies of an advance's slip when the printer prints them one at a time
// (IAdvanceSlipPrinter), the customer's first: each noted as it goes to the printer and as it
// comes out, so that after a stop the staff are asked about the one copy that may be missing,
// and only the copies missing are printed.
struct SlipCopies
{
    enum class State { NotSent, Sent, Printed };
    State customer = State::NotSent;
    State store = State::NotSent;

    State& of(AdvanceSlipCopy copy) { return copy == AdvanceSlipCopy::Customer ? customer : store; }
    // The first copy not yet printed; none once both are.
    std::optional<AdvanceSlipCopy> next() const;
    // The copy that went to the printer without its answer: it may have come out.
    std::optional<AdvanceSlipCopy> inDoubt() const;
    bool anySent() const { return customer != State::NotSent || store != State::NotSent; }
    bool bothPrinted() const { return customer == State::Printed && store == State::Printed; }
    // The printer's answer for a copy sent: printed, it came out; refused, it did not (not sent);
    // unanswered, it stays sent: it may have come out.
    void answered(AdvanceSlipCopy copy, PrintResult result);

    // As a journal entry keeps them among the sale's keys; none when it has no copies noted
    // (its slip went as one job, or it was written by an older version).
    static std::optional<SlipCopies> read(const QJsonObject& sale);
    void write(QJsonObject& sale) const;
};
// Takes the entry off the journal and forgets its id.
void dropJournal(QString& journalId);

// ---- A paid sale given up for good -------------------------------------------------------------
// What a paid sale of an order took, and what came out of the printer for it: its give-up names
// them, and the day close lists them (givenupsales).
struct GivenUpSale
{
    QString journalId;
    QDateTime paidAt;
    std::optional<qint64> transactionNumber;
    givenupsales::OrderSale orderSale = givenupsales::OrderSale::None;
    // 0 when not known.
    qint64 orderNumber = 0;
    QList<std::shared_ptr<Payment>> payments;
    // What was given back of them.
    double change = 0;
    // What came out for it, with its number when known.
    givenupsales::Document document = givenupsales::Document::None;
    QString documentNumber = {};
};
// The number an advance slip printed from that record heads itself with: its own sale's, which
// the staff find the customer's copy by; 0 for none.
qint64 slipNumber(const WorkOrder* slip);
// What the give-up question adds to its own words: the document that came out, then what was
// paid, each payment with how its money goes back (the change given back off the cash, the
// order's advance it used left out: that stays the order's).
QStringList giveUpNotes(const GivenUpSale& sale);
// The sale given up for good: noted for the day close when it took money, and told as the
// cart's is: what was paid, each payment with how its money goes back, then the document that
// came out. Empty when it took no money.
QString noteGivenUp(const GivenUpSale& sale);

// ---- The save of a paid sale on the write road -------------------------------------------------
// The sale a work-order record carries (a delivery, a slip advance) by its own keys: the
// register and number of its sale, the money its payments took less the change, its time.
savedsale::SoughtSale soughtSale(const WorkOrder& record);
// A cart-sold advance by its own keys: the record's register (the device's when it has none),
// its number, its rows' total, its time.
savedsale::SoughtSale soughtSale(const PromoShoppingCart& record);
// Looks the sale up among the receipts of `days`, as the write road asks.
void lookUpSale(const savedsale::SoughtSale& sale, const QList<QDate>& days, std::function<void(WriteRoad::Found)> found);
// The saved sale of a Done outcome: its transaction's id and number, or, found by a look-up,
// the receipt's id and `transactionNumber`.
std::pair<QUuid, qint64> savedSale(const WriteOutcome& outcome, qint64 transactionNumber);
// What the user is told of a save that did not end saved: a refusal's message as the back office
// words it (with its details for a code 2), a receipt of that number that differs, or that the
// connection failed.
QString saveWarning(const WriteOutcome& outcome, qint64 transactionNumber);

// The action naming the receipt `receiptId` (any case) among the order's; none without one.
std::shared_ptr<WorkOrderAction> advanceActionOf(const WorkOrder& order, const QString& receiptId);
// Adds to `order` the action of a multi-use advance of `value` saved as receipt `receiptId`:
// "RA1" for the first advance, "RAN" after an active one, numbered after the largest index.
// Returns the order's action of that receipt (the one it already had, if any).
std::shared_ptr<WorkOrderAction> addAdvanceAction(WorkOrder& order, const QUuid& receiptId, double value,
                                                  std::optional<qint64> voucherGeneratorId);
// The registration of the action of receipt `receiptId` as a write (key "AdvanceAction/<receipt>"):
// the action created at the back office, then the order saved with its actions. The action is
// looked up by its receipt before it is posted, also the first time (a registration of another
// run may have made it): found, only the order is saved. The order is sent whole, so saving it
// again replaces it. `screen` is told the outcome; once it has left, a failure is a notice.
WriteRoad::Write advanceActionWrite(std::shared_ptr<WorkOrder> order, const QUuid& receiptId, ViewController* screen);
// Submits that write on the road. False, and nothing done, while a registration of the receipt
// is out (a second tap adds nothing). `done` gets the outcome (not Done without the order's
// action of the receipt: Unsent); it does not run once `screen` has gone.
bool registerAdvanceAction(std::shared_ptr<WorkOrder> order, const QUuid& receiptId, ViewController* screen,
                           std::function<void(const WriteOutcome&)> done);

// The order's confirmation as a write (key "OrderConfirmation/<order>"): one out per order.
// After an answer that never came the order is read first: from SaleState 2 on it is
// confirmed (done, not sent again), at 1 it is sent again. `done` gets the outcome (refused
// with no reason of its own when the back office answered false); it does not run once
// `screen` has gone, and a failure then is told by a notice naming the order.
bool confirmOrder(const WorkOrder& order, ViewController* screen, std::function<void(const WriteOutcome&)> done);
// What the user is told of a confirmation not done: a refusal's reasons (or `refusedText`), or
// that it may have gone through.
QString confirmationFailure(const WriteOutcome& outcome, const QString& refusedText);

}
