/*
 * Turns what a work-order sale was paid with into JSON for the pending-sales journal and back, and
 * builds the alerts, give-up texts and back-office writes that follow a payment. A PaidSale is
 * written to the journal under its id, and after a restart its flags give a JournalStage and its
 * slip copies say what is left to print. A failed save goes through askAfterSaveFailure, whose
 * choices lead to a retry, to keeping the entry or to giving the sale up. For an advance,
 * addAdvanceAction has to put the action on the order before registerAdvanceAction submits it. The
 * functions hold no state of their own: they work on the records passed in, the journal,
 * StateController and the shared WriteRoad.
 */
#include "optical/workorders/WorkOrderPayments.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Clock.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/Money.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

bool workorderpayments::isUnregisteredCardPayment(const Payment& payment)
{
    // A payment without its type answers false, so after a restart the answer means something only
    // once paymentsFromJson has given the type back.
    if (!payment.paymentType || payment.paymentType->CategoryCode != QLatin1String("EFT"))
        return false;
    const std::optional<QString>& code = payment.paymentType->Code;
    return !code || (*code != QLatin1String("DCOFF") && *code != QLatin1String("CCOFF"));
}

bool workorderpayments::isOrderAdvancePayment(const Payment& payment)
{
    // Code is optional, and an empty one compares unequal to "ADV", so a type without a code is
    // not taken for an advance.
    return payment.paymentType && payment.paymentType->Code == QLatin1String("ADV");
}

namespace {
// The key under which toJson nests the type inside the payment's own object. Both readers below
// look for it, so changing it would send entries already in the journal down the path that has
// just the type's id.
const QString journalTypeKey = QStringLiteral("paymentType");
}

QJsonArray workorderpayments::toJson(const QList<std::shared_ptr<Payment>>& payments)
{
    QJsonArray list;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        QJsonObject object = toJSONObject(*payment);
        if (payment->paymentType) {
            // The icon is dropped from a copy because the payment may share its type object with
            // the store's list, as paymentsFromJson hands those out. Resetting it in place would
            // strip the icon there too.
            const std::shared_ptr<PaymentType> type = payment->paymentType->copy();
            type->ImageIcon.reset();
            object.insert(journalTypeKey, toJSONObject(*type));
        }
        list.append(object);
    }
    return list;
}

QList<std::shared_ptr<Payment>> workorderpayments::paymentsFromJson(const QJsonArray& payments)
{
    QList<std::shared_ptr<Payment>> found;
    for (const QJsonValue& value : payments) {
        // An element that does not decode is left out, so the result can be shorter than the array
        // and its positions need not match.
        const std::shared_ptr<Payment> payment = decodeRecord<Payment>(value.toObject());
        if (!payment)
            continue;
        std::shared_ptr<PaymentType> type;
        if (const QJsonValue kept = value.toObject().value(journalTypeKey); kept.isObject())
            type = decodeRecord<PaymentType>(kept.toObject());
        // The type kept in the entry wins over the store's, so the payment reads as it was when
        // taken. The store's list is searched just when the entry gave none.
        if (!type && payment->paymentTypeId) {
            for (const auto& known : std::as_const(StateController::shared()._paymentType)) {
                if (known && known->PosPaymentTypeId == payment->paymentTypeId)
                    type = known;
            }
        }
        if (type) {
            payment->paymentType = type;
            // A name the payment already carries is left alone; the type's name fills an empty
            // one.
            if (!payment->name)
                payment->name = type->Name;
        }
        // A payment whose type was not found is still returned, so its amount is not lost.
        // paymentTypesWanted tells beforehand whether loading the store's types could supply it.
        found.append(payment);
    }
    return found;
}

bool workorderpayments::paymentTypesWanted(const QJsonArray& payments)
{
    for (const QJsonValue& value : payments) {
        const QJsonObject payment = value.toObject();
        if (payment.value(journalTypeKey).isObject())
            continue;
        const std::shared_ptr<Payment> read = decodeRecord<Payment>(payment);
        // Without a type id the store's list could not help, so such a payment is no reason to
        // wait.
        if (!read || !read->paymentTypeId)
            continue;
        const auto& known = StateController::shared()._paymentType;
        const bool cached = std::any_of(known.cbegin(), known.cend(), [&read](const std::shared_ptr<PaymentType>& type) {
            return type && type->PosPaymentTypeId == read->paymentTypeId;
        });
        // One payment with an id not yet in the list is enough to answer true; the rest need not
        // be read.
        if (!cached)
            return true;
    }
    return false;
}

QString workorderpayments::keptOnCancel(const QString& message)
{
    return message + QLatin1Char('\n') + localized(QStringLiteral("PaidOrderSaleKeptOnCancel"));
}

void workorderpayments::askRetry(ViewController* screen, QObject* owner, const QString& title, const QString& message,
                                 const OtherChoice& other, std::function<void()> retry, bool otherFirst)
{
    // With no screen there is no alert and neither choice runs, so the caller gets no callback at
    // all.
    if (!screen)
        return;
    // Wraps an action so that it checks the owner at the moment the button is pressed, which may
    // be long after this function returned. It also lets an empty action through as a button that
    // does nothing.
    const auto guarded = [alive = QPointer<QObject>(owner)](std::function<void()> action) {
        return [alive, action = std::move(action)] {
            if (alive && action)
                action();
        };
    };
    auto* alert = new AlertController(title, message);
    // The buttons appear in the order they are added, so the other choice goes in either before or
    // after Retry, and exactly one of the two tests adds it.
    if (otherFirst)
        alert->addAction(other.title, other.style, guarded(other.action));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, guarded(std::move(retry)));
    if (!otherFirst)
        alert->addAction(other.title, other.style, guarded(other.action));
    screen->present(alert, true);
}

void workorderpayments::askAfterSaveFailure(ViewController* screen, QObject* owner, const QString& message,
                                            qint64 transactionNumber, std::function<void()> retry,
                                            std::function<void(bool keepInJournal)> giveUp, std::function<void()> again,
                                            const QStringList& notes)
{
    if (!screen)
        return;
    // Both are held weakly because the buttons are pressed later: the owner guards the callbacks,
    // the screen is needed again to show the second question.
    const QPointer<QObject> alive(owner);
    const QPointer<ViewController> at(screen);
    auto* alert = new AlertController(localized(QStringLiteral("Warning")), message);
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [alive, retry] {
        if (alive)
            retry();
    });
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive,
                     [alive, at, transactionNumber, giveUp, again, notes] {
                         // The second question is shown on the same screen, so here the screen
                         // must still exist as well as the owner.
                         if (!alive || !at)
                             return;
                         // The question and each note become paragraphs set apart by a blank line;
                         // with no notes the question stands alone.
                         const QStringList text = QStringList{localized(QStringLiteral("PendingSaleGiveUpQuestion"))
                                                                  .arg(QString::number(transactionNumber))}
                                                  + notes;
                         auto* question = new AlertController(localized(QStringLiteral("PendingSaleTitle")),
                                                              text.join(QStringLiteral("\n\n")));
                         // This second Give up is the one place that passes false, so the sale is
                         // not given up on a single press.
                         question->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive,
                                             [alive, giveUp] {
                                                 if (alive)
                                                     giveUp(false);
                                             });
                         // Backing out of the question calls neither form of giveUp: the sale
                         // stays undecided and `again` takes over.
                         question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [alive, again] {
                             if (alive)
                                 again();
                         });
                         at->present(question, true);
                     });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [alive, giveUp] {
        if (alive)
            giveUp(true);
    });
    screen->present(alert, true);
}

namespace {

// Null entries are skipped and the change is handed on for paidOf to settle. With an "ADV" payment
// of 50 and cash of 30, just the 30 is passed on.
QList<givenupsales::Paid> moneyOf(const workorderpayments::GivenUpSale& sale)
{
    QList<std::shared_ptr<Payment>> money;
    for (const auto& payment : sale.payments) {
        // The order's advance used: it stays the order's, nothing to hand back.
        if (payment && !workorderpayments::isOrderAdvancePayment(*payment))
            money << payment;
    }
    return givenupsales::paidOf(money, sale.change);
}

}

qint64 workorderpayments::slipNumber(const WorkOrder* slip)
{
    // Never the shared current number a slip printed without its sale falls back on: another sale's.
    const qint64 number = slip && slip->workOrderSale ? slip->workOrderSale->TransactionNumber : 0;
    // Zero stands for no number, so a negative one is brought up to it: -5 gives 0, 1042 stays
    // 1042.
    return std::max<qint64>(0, number);
}

QStringList workorderpayments::giveUpNotes(const GivenUpSale& sale)
{
    QStringList notes;
    if (const QString document = givenupsales::documentOutText(sale.document, sale.documentNumber); !document.isEmpty())
        notes << document;
    // A sale paid wholly by the order's advance has no money to return, so this note is left out,
    // while the document's note can still be there.
    if (const QList<givenupsales::Paid> paid = moneyOf(sale); !paid.isEmpty())
        notes << localized(QStringLiteral("GiveUpPaid")).arg(givenupsales::told(paid, false).join(QLatin1Char('\n')));
    return notes;
}

QString workorderpayments::noteGivenUp(const GivenUpSale& sale)
{
    const QList<givenupsales::Paid> paid = moneyOf(sale);
    // With nothing to hand back, the sale is neither noted for the day close nor told, even if a
    // document came out for it.
    if (paid.isEmpty())
        return {};
    const givenupsales::Sale given{.id = sale.journalId, .paidAt = sale.paidAt, .transactionNumber = sale.transactionNumber,
                                   .refund = false, .document = sale.document, .documentNumber = sale.documentNumber,
                                   .receipt = {}, .payments = paid, .orderSale = sale.orderSale, .orderNumber = sale.orderNumber};
    // A note that fails is logged and the text is still built, so the staff learn what to hand
    // back although the day close may not list it.
    if (!givenupsales::note(given))
        qWarning().noquote() << "The given-up sale of an order could not be noted for the day close:" << sale.journalId;
    const QString lines = givenupsales::told(paid, false).join(QLatin1Char('\n'));
    // The wording depends on whether the sale ever got a transaction number; one given up before
    // numbering has none to quote.
    QStringList told{sale.transactionNumber
                         ? localized(QStringLiteral("GivenUpPaid")).arg(QString::number(*sale.transactionNumber), lines)
                         : localized(QStringLiteral("GivenUpPaidUnnumbered")).arg(lines)};
    if (const QString document = givenupsales::documentOutText(sale.document, sale.documentNumber); !document.isEmpty())
        told << document;
    return told.join(QStringLiteral("\n\n"));
}

void workorderpayments::writeJournal(const PaidSale& sale)
{
    // An empty id means the sale is not journalled. dropJournal leaves the id empty, so a sale
    // built from it afterwards writes nothing here.
    if (sale.journalId.isEmpty())
        return;
    PendingSalesJournal::Entry entry;
    entry.id = sale.journalId;
    entry.kind = sale.kind;
    entry.paidAt = sale.paidAt;
    entry.sendDays = sale.sendDays;
    entry.receiptNumbersRecorded = sale.receiptNumbersRecorded;
    entry.record = sale.record;
    entry.cart = sale.cart;
    // The kind's own keys go in first, and an insert replaces a key that is already there. The
    // shared keys below therefore win over an extra of the same name, except the two numbers when
    // they are not known.
    entry.sale = sale.extra;
    entry.sale.insert(QStringLiteral("orderId"), sale.orderId);
    // An unknown order number is left out rather than stored as 0.
    if (sale.orderNumber > 0)
        entry.sale.insert(QStringLiteral("orderNumber"), sale.orderNumber);
    entry.sale.insert(QStringLiteral("amount"), sale.amount);
    entry.sale.insert(QStringLiteral("payments"), toJson(sale.payments));
    entry.sale.insert(QStringLiteral("printed"), sale.printed);
    entry.sale.insert(QStringLiteral("printSent"), sale.printSent);
    // Stored as a double, which holds whole numbers exactly up to 2^53.
    if (sale.transactionNumber)
        entry.sale.insert(QStringLiteral("transactionNumber"), double(*sale.transactionNumber));
    // A failed write is logged and told to the staff, but nothing is returned: the caller carries
    // on without knowing that the entry is missing.
    if (!PendingSalesJournal::write(entry)) {
        qWarning().noquote() << "A paid work-order sale could not be written to the pending-sales journal" << sale.kind
                             << sale.journalId;
        tellJournalNotWritten(nullptr, sale.journalId);
    }
}

// The order of the tests decides. Without a number the other flags do not count, and printed
// outweighs printSent: numbered and sent but not printed gives PrintUnknown, while numbered, sent
// and printed gives Printed.
workorderpayments::JournalStage workorderpayments::journalStage(bool numbered, bool printed, bool printSent)
{
    if (!numbered)
        return JournalStage::NotNumbered;
    if (printed)
        return JournalStage::Printed;
    return printSent ? JournalStage::PrintUnknown : JournalStage::NotPrinted;
}

namespace {

// These keys and words are stored in journal entries and read back after a restart, so a change to
// them would alter how entries already written are read.
const QString slipCopiesKey = QStringLiteral("slipCopies");
const QString customerCopyKey = QStringLiteral("customer");
const QString storeCopyKey = QStringLiteral("store");
const QString copySentText = QStringLiteral("sent");
const QString copyPrintedText = QStringLiteral("printed");

QString slipCopyText(workorderpayments::SlipCopies::State state)
{
    using State = workorderpayments::SlipCopies::State;
    return state == State::Printed ? copyPrintedText : state == State::Sent ? copySentText : QString();
}

// A state that does not read is one that may have come out: such a copy is asked about, never
// taken for printed nor printed again unasked.
workorderpayments::SlipCopies::State slipCopyState(const QJsonValue& value)
{
    using State = workorderpayments::SlipCopies::State;
    // write() leaves out a copy that was not sent, so a missing key means exactly that.
    if (value.isUndefined() || value.isNull())
        return State::NotSent;
    return value.toString() == copyPrintedText ? State::Printed : State::Sent;
}

}

// A copy that was sent without an answer is returned here too. With the customer's copy printed
// and the store's sent, both next() and inDoubt() name the store's, so ask inDoubt() first to
// avoid printing a second one unasked.
std::optional<AdvanceSlipCopy> workorderpayments::SlipCopies::next() const
{
    if (customer != State::Printed)
        return AdvanceSlipCopy::Customer;
    if (store != State::Printed)
        return AdvanceSlipCopy::Store;
    return std::nullopt;
}

std::optional<AdvanceSlipCopy> workorderpayments::SlipCopies::inDoubt() const
{
    if (customer == State::Sent)
        return AdvanceSlipCopy::Customer;
    if (store == State::Sent)
        return AdvanceSlipCopy::Store;
    return std::nullopt;
}

// A refusal puts the copy back to NotSent: next() still offers it, but inDoubt() no longer asks
// about it. A result that is neither of the two changes nothing.
void workorderpayments::SlipCopies::answered(AdvanceSlipCopy copy, PrintResult result)
{
    if (result == PrintResult::Printed)
        of(copy) = State::Printed;
    else if (result == PrintResult::NotPrinted)
        of(copy) = State::NotSent;
}

std::optional<workorderpayments::SlipCopies> workorderpayments::SlipCopies::read(const QJsonObject& sale)
{
    // Not there (or not readable): the slip is taken as one job, which may have come out.
    const QJsonValue kept = sale.value(slipCopiesKey);
    // An object with no copies in it is not the same as no object: it reads as two copies not sent
    // yet.
    if (!kept.isObject())
        return std::nullopt;
    const QJsonObject copies = kept.toObject();
    SlipCopies read;
    read.customer = slipCopyState(copies.value(customerCopyKey));
    read.store = slipCopyState(copies.value(storeCopyKey));
    return read;
}

void workorderpayments::SlipCopies::write(QJsonObject& sale) const
{
    QJsonObject copies;
    if (customer != State::NotSent)
        copies.insert(customerCopyKey, slipCopyText(customer));
    if (store != State::NotSent)
        copies.insert(storeCopyKey, slipCopyText(store));
    // Inserted even when empty, so that read() can tell a slip printed copy by copy, with none
    // sent so far, from one sent as a single job.
    sale.insert(slipCopiesKey, copies);
}

// Takes the id by reference and clears the caller's own variable, so a later journal write that
// uses it does not bring the entry back.
void workorderpayments::dropJournal(QString& journalId)
{
    if (!journalId.isEmpty())
        PendingSalesJournal::remove(journalId);
    journalId.clear();
}

savedsale::SoughtSale workorderpayments::soughtSale(const WorkOrder& record)
{
    savedsale::SoughtSale sought;
    const std::shared_ptr<WorkOrderSale>& sale = record.workOrderSale;
    if (!sale)
        return sought;
    sought.transactionNumber = sale->TransactionNumber;
    sought.cashRegister = sale->CashRegister;
    // Amounts are added up as Money and turned back to a plain number at the end, and a payment
    // without an amount counts as 0.
    Money taken;
    for (const auto& payment : sale->payments) {
        if (payment)
            taken += Money::fromAmountOr(payment->amount.value_or(0));
    }
    // The look-up compares what the sale was worth, not what was handed over: payments of 100 and
    // 20 with a RestValue of 5 give 115.
    sought.amount = (taken - Money::fromAmountOr(sale->RestValue)).amount();
    sought.transactionTime = sale->transactionTime;
    return sought;
}

savedsale::SoughtSale workorderpayments::soughtSale(const PromoShoppingCart& record)
{
    savedsale::SoughtSale sought;
    // A cart without a number gets 0, which lookUpSale answers without searching.
    sought.transactionNumber = record.transactionNumber.value_or(0);
    sought.cashRegister = record.cashRegister.value_or(DeviceSettings::cashRegister().value_or(0));
    sought.amount = savedsale::saleAmount(record);
    sought.transactionTime = record.transactionTime;
    return sought;
}

void workorderpayments::lookUpSale(const savedsale::SoughtSale& sale, const QList<QDate>& days,
                                   std::function<void(WriteRoad::Found)> found)
{
    // Without a number there is nothing to search by. The callback then runs before this function
    // returns, with a default answer, so callers must be ready for it at once.
    if (sale.transactionNumber <= 0) {
        found({});
        return;
    }
    savedsale::lookUpSavedSale(sale, days,
                               [found = std::move(found)](const savedsale::Answer& answer) { found(savedsale::found(answer)); });
}

std::pair<QUuid, qint64> workorderpayments::savedSale(const WriteOutcome& outcome, qint64 transactionNumber)
{
    // An outcome settled by a look-up carries the receipt's id in filedId instead of a save reply,
    // so its body is not decoded and the number is the caller's own.
    if (outcome.lookedUp)
        return {QUuid(outcome.filedId), transactionNumber};
    const auto reply = decodeRecord<TransactionResponse>(outcome.body);
    // A reply that cannot be read gives a null id with the caller's number, so check the id before
    // using it as a receipt.
    if (!reply)
        return {QUuid(), transactionNumber};
    return {reply->transactionId, reply->transactionNumber};
}

QString workorderpayments::saveWarning(const WriteOutcome& outcome, qint64 transactionNumber)
{
    const QString noConnection =
        localized(QStringLiteral("Could not save the transaction, check your connection and try again later."));
    // Every kind but a refusal gets the connection text, so this is meant for outcomes that are
    // not Done.
    if (outcome.kind != WriteOutcome::Kind::Refused)
        return noConnection;
    // Tested before the body is decoded: a refusal that came from a look-up means a receipt with
    // this number exists but differs, and the text names the number.
    if (outcome.lookedUp)
        return localized(QStringLiteral("SavedSaleConflict")).arg(transactionNumber);
    const auto reply = decodeRecord<TransactionResponse>(outcome.body);
    QString message;
    if (reply)
        message = reply->resultCode == 2 ? joinSentences(reply->resultMessage, reply->resultErrorDetails)
                                         : reply->resultMessage;
    // If the reply is unreadable or has no words of its own, the outcome's message is used, with
    // the connection text as its fallback.
    return message.isEmpty() ? outcome.message(noConnection) : message;
}

std::shared_ptr<WorkOrderAction> workorderpayments::advanceActionOf(const WorkOrder& order, const QString& receiptId)
{
    // Only letter case is forgiven, not braces, so the callers here format the id without them.
    for (const auto& action : std::as_const(order.OrderAction)) {
        if (action && action->ReceiptId && action->ReceiptId->compare(receiptId, Qt::CaseInsensitive) == 0)
            return action;
    }
    return nullptr;
}

std::shared_ptr<WorkOrderAction> workorderpayments::addAdvanceAction(WorkOrder& order, const QUuid& receiptId, double value,
                                                                     std::optional<qint64> voucherGeneratorId)
{
    const QString receipt = receiptId.toString(QUuid::WithoutBraces).toUpper();
    // Makes a repeated call harmless: the action already there is returned as it is, and the new
    // value and generator id are not applied to it.
    if (auto existing = advanceActionOf(order, receipt))
        return existing;
    // Takes the larger of the order's own counter and the indexes in its list, so a counter that
    // lags behind cannot cause a duplicate. A counter of 3 with actions 1 and 5 gives the new
    // action 6.
    qint64 last = order.LastActionIndex.value_or(0);
    bool advanced = false;
    for (const auto& action : std::as_const(order.OrderAction)) {
        if (!action)
            continue;
        last = std::max(last, action->ActionIndex.value_or(0));
        // Only an advance in state 1 counts. If the order's one "RA1" is in another state, the
        // next advance is "RA1" again, not "RAN".
        if ((action->ActionType == QStringLiteral("RA1") || action->ActionType == QStringLiteral("RAN")) && action->ActionState == 1)
            advanced = true;
    }
    const qint64 index = last + 1;
    auto action = std::make_shared<WorkOrderAction>();
    action->OrderActionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    action->OrderId = order.OrderId;
    action->ActionIndex = index;
    action->ActionIndexRowNumber = index;
    action->ActionType = advanced ? QStringLiteral("RAN") : QStringLiteral("RA1");
    action->CreateTime = Clock::now();
    action->ModifyTime = Clock::now();
    action->VoucherValue = value;
    // Amount is the order's full total with VAT, while VoucherValue above holds this advance
    // alone.
    action->Amount = order.NetValueVatIncluded;
    action->VoucherGeneratorId = voucherGeneratorId;
    action->ActionState = 1;
    action->ReceiptId = receipt;
    action->CreateUserId = DeviceSettings::loggedInUserIdText();
    order.OrderAction.append(action);
    // The counter moves with the list so that the next action follows on. Both changes are in
    // memory until the order is saved.
    order.LastActionIndex = index;
    return action;
}

WriteRoad::Write workorderpayments::advanceActionWrite(std::shared_ptr<WorkOrder> order, const QUuid& receiptId,
                                                      ViewController* screen)
{
    WriteRoad::Write write;
    // The receipt is part of the key, so two registrations of one receipt meet on the road while
    // those of different receipts do not.
    write.key = WriteRoad::key(QStringLiteral("AdvanceAction"), receiptId);
    write.mode = WriteRoad::Mode::Create;
    // Looked up before the first post too: the receipt is the action's only key here, and a
    // registration of an earlier run may have made it.
    write.sentOn = {Clock::now().date()};
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("AdvanceActionNotRegistered")).arg(order ? order->OrderNumber : 0);
    // The action is looked up at each send rather than captured, so a retry posts what the order
    // holds then. The captured pointer keeps the order alive after the screen has gone.
    write.send = [order, receiptId](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        const std::shared_ptr<WorkOrderAction> action =
            order ? advanceActionOf(*order, receiptId.toString(QUuid::WithoutBraces)) : nullptr;
        if (!action) {
            sent(WriteOutcome::unsent());
            return;
        }
        // The save's outcome becomes the outcome of the whole write: an action that was created
        // counts as registered once the order is saved too.
        const auto saveOrder = [order, sent] { StateController::shared().saveWorkOrder(order, sent); };
        // Found filed after a lost answer: only the order is saved with it.
        if (attempt.mode == WriteRoad::Mode::Update) {
            saveOrder();
            return;
        }
        // The order is saved after its action has been created. If creating fails, that outcome is
        // reported and the order is not sent.
        StateController::shared().createOrderAction(action, [saveOrder, sent](const WriteOutcome& created) {
            if (created.isDone())
                saveOrder();
            else
                sent(created);
        });
    };
    write.lookUp = [receiptId](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().hasOrderActionForReceipt(receiptId, [found](std::optional<bool> exists) {
            WriteRoad::Found answer;
            // An empty optional means the question got no answer. It must stay apart from Absent,
            // which would claim that the receipt has no action.
            answer.state = !exists ? WriteRoad::Found::State::Unknown
                         : *exists ? WriteRoad::Found::State::Present
                                   : WriteRoad::Found::State::Absent;
            found(answer);
        });
    };
    return write;
}

bool workorderpayments::confirmOrder(const WorkOrder& order, ViewController* screen,
                                     std::function<void(const WriteOutcome&)> done)
{
    // Copied because `order` is just a reference and the callbacks below run after this function
    // has returned.
    const QString orderId = order.OrderId;
    WriteRoad::Write write;
    // Put in upper case so that the same order id written in another case gives the same key.
    write.key = WriteRoad::key(QStringLiteral("OrderConfirmation"), orderId.toUpper());
    write.mode = WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("OrderNotConfirmed")).arg(order.OrderNumber);
    write.send = [orderId](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().confirmOrderAndDetails(orderId, [sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    write.lookUp = [orderId](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().findWorkOrder(orderId, [found](std::optional<std::shared_ptr<WorkOrder>> order) {
            WriteRoad::Found answer;
            // The state is set only when an order was actually read; otherwise the answer keeps
            // its default. A SaleState of 2 gives Done, and 1 or 0 gives Absent.
            if (order && *order)
                answer.state = (*order)->SaleState >= 2 ? WriteRoad::Found::State::Done : WriteRoad::Found::State::Absent;
            found(answer);
        });
    };
    // A null `screen` counts as one that has gone, so `done` would not run for it.
    const QPointer<ViewController> alive(screen);
    return WriteRoad::shared().submit(std::move(write), [alive, done](const WriteOutcome& outcome) {
        if (alive && done)
            done(outcome);
    });
}

QString workorderpayments::confirmationFailure(const WriteOutcome& outcome, const QString& refusedText)
{
    if (outcome.kind == WriteOutcome::Kind::Refused)
        return outcome.message(refusedText);
    if (outcome.kind == WriteOutcome::Kind::Unsent)
        return outcome.message(localized(QStringLiteral("Check your internet settings and try again")));
    // Any kind other than Refused and Unsent ends here, Done included, so call this only for a
    // confirmation that did not succeed.
    return localized(QStringLiteral("OrderConfirmationOutcomeUnknown"));
}

bool workorderpayments::registerAdvanceAction(std::shared_ptr<WorkOrder> order, const QUuid& receiptId, ViewController* screen,
                                              std::function<void(const WriteOutcome&)> done)
{
    const QPointer<ViewController> alive(screen);
    // Here true means answered, not submitted: without the order's action `done` runs before the
    // function returns and nothing goes on the road.
    if (!order || !advanceActionOf(*order, receiptId.toString(QUuid::WithoutBraces))) {
        if (alive && done)
            done(WriteOutcome::unsent());
        return true;
    }
    return WriteRoad::shared().submit(advanceActionWrite(order, receiptId, screen), [alive, done](const WriteOutcome& outcome) {
        if (alive && done)
            done(outcome);
    });
}
