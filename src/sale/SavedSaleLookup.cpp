/*
 * Decides whether a sale was already filed by comparing the receipts of given days with the sale's
 * number, register, amount and minute. Both look-ups reduce their input to the same search keys
 * and hand them to readDay, which reads one day at a time and calls itself from each reply. The
 * first full match ends the search, an unreadable day ends it as unknown, and a mismatch is
 * remembered while the remaining days are read. resendUnlessSaved turns the final answer into one
 * of three actions.
 */
#include "sale/SavedSaleLookup.h"

#include "backoffice/StateController.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"

#include <QPointer>
#include <QSet>
#include <cmath>
#include <memory>

namespace savedsale {

// The id travels as text without braces, and a null id becomes an empty string, so the reader does
// not get a row of zeros that looks like an id.
WriteRoad::Found found(const Answer& answer)
{
    WriteRoad::Found filed;
    filed.id = answer.receiptId.isNull() ? QString() : answer.receiptId.toString(QUuid::WithoutBraces);
    switch (answer.state) {
    case State::Saved:
        filed.state = WriteRoad::Found::State::Done;
        break;
    case State::NotSaved:
        filed.state = WriteRoad::Found::State::Absent;
        break;
    case State::Unknown:
        filed.state = WriteRoad::Found::State::Unknown;
        break;
    case State::Conflict:
        filed.state = WriteRoad::Found::State::Conflict;
        break;
    }
    return filed;
}

namespace {

// Cents of an amount, when it is one.
std::optional<qint64> centsOf(double amount)
{
    // Not-a-number, infinity and amounts beyond the bound yield nothing. At the bound the cents
    // reach 1e15, which a double still holds exactly and qint64 can take.
    if (!std::isfinite(amount) || std::abs(amount) > 1e13)
        return std::nullopt;
    // Rounding is needed because 19.99 * 100 comes out just under 1999 in binary; cutting off the
    // fraction would give 1998.
    return qint64(std::llround(amount * 100));
}

// The keys in the form compare needs: the amount in whole cents, so equality is exact, and an
// empty minute when the time is not to be compared.
struct Sought
{
    qint64 transactionNumber = 0;
    qint64 cashRegister = 0;
    std::optional<qint64> amountCents;
    // "yyyyMMddHHmm" of the sale's own time, when it carries one.
    QString minute;
};

// Whether a receipt is the sought sale: Saved, Conflict, or nothing (another register or number).
std::optional<State> compare(const Receipt& receipt, const Sought& sought)
{
    if (receipt.receiptNumber != sought.transactionNumber || receipt.cashRegister != sought.cashRegister)
        return std::nullopt;
    // The sign turns a stored total into a signed amount: 50.00 with sign -1 is compared as -5000
    // cents. A missing sign counts as 1.
    const std::optional<qint64> amount =
        receipt.totalAmount ? centsOf(*receipt.totalAmount * double(receipt.transactionSign.value_or(1))) : std::nullopt;
    // An amount missing on either side is a conflict and not a match, since nothing then proves
    // that the receipt is this sale.
    if (!amount || !sought.amountCents || *amount != *sought.amountCents)
        return State::Conflict;
    if (!sought.minute.isEmpty() && receipt.createTime.toString(QStringLiteral("yyyyMMddHHmm")) != sought.minute)
        return State::Conflict;
    return State::Saved;
}

// The day list is shared by the whole chain of calls and shrinks by one day per call, which is
// what ends the recursion. An empty list completes at once, before the call returns.
void readDay(std::shared_ptr<QList<QDate>> days, Sought sought, std::optional<Answer> conflict,
             std::function<void(Answer)> completion)
{
    if (days->isEmpty()) {
        completion(conflict.value_or(Answer{.state = State::NotSaved, .receiptId = {}}));
        return;
    }
    const QDate day = days->takeFirst();
    // Only the receipts of the register with the sale's number: on a day of many receipts the
    // back office may page its answer, and every page is read.
    StateController::shared().findReceiptsByNumber(
        day.toString(QStringLiteral("yyyy-MM-dd")), sought.cashRegister, sought.transactionNumber,
        [days, sought, conflict, completion = std::move(completion)](std::optional<QList<std::shared_ptr<Receipt>>> receipts) mutable {
            if (!receipts) {
                completion(Answer{.state = State::Unknown, .receiptId = {}});
                return;
            }
            for (const auto& receipt : std::as_const(*receipts)) {
                if (!receipt)
                    continue;
                const std::optional<State> state = compare(*receipt, sought);
                // A match outranks a conflict kept from an earlier day: a conflict on the first
                // day and a match on the second give Saved.
                if (state == State::Saved) {
                    completion(Answer{.state = State::Saved, .receiptId = receipt->receiptId});
                    return;
                }
                // Only the first conflict is kept, so the reported id is that of the earliest one
                // met.
                if (state == State::Conflict && !conflict)
                    conflict = Answer{.state = State::Conflict, .receiptId = receipt->receiptId};
            }
            readDay(days, sought, conflict, std::move(completion));
        });
}

}

// A row worth 30.00 with a distributed discount of 1.50 counts 28.50. Once the list has rows,
// vouchers no longer matter, even if the rows add up to 0.
double saleAmount(const PromoShoppingCart& record)
{
    double total = 0;
    for (const auto& item : record.items) {
        if (item)
            total += item->netRowValueVatIncluded.value_or(0) - item->distributedDiscount;
    }
    if (!record.items.isEmpty())
        return total;
    // A sale without rows (a gift voucher sold alone, whose financial receipt carries no goods)
    // is filed at the value of the vouchers it sells: those it activates ("A") or makes ("N").
    // Those it only uses ("R") are no part of its value.
    for (const auto& voucher : record.vouchers) {
        if (voucher && (voucher->voucherAction == QLatin1String("A") || voucher->voucherAction == QLatin1String("N")))
            total += voucher->amount.value_or(0);
    }
    return total;
}

void lookUp(const PromoShoppingCart& record, const QList<QDate>& days, std::function<void(Answer)> completion)
{
    // A sale without a number has nothing to search by, so it is reported as not saved without
    // reading any day.
    if (!record.transactionNumber) {
        completion(Answer{.state = State::NotSaved, .receiptId = {}});
        return;
    }
    Sought sought;
    sought.transactionNumber = *record.transactionNumber;
    sought.cashRegister = record.cashRegister.value_or(StateController::cashRegister());
    sought.amountCents = centsOf(saleAmount(record));
    // The first 12 characters drop the seconds. A shorter time leaves the minute empty, and
    // number, register and amount then decide alone.
    if (record.transactionTime && record.transactionTime->size() >= 12)
        sought.minute = record.transactionTime->left(12);
    readDay(std::make_shared<QList<QDate>>(days), sought, std::nullopt, std::move(completion));
}

void lookUpSavedSale(const SoughtSale& sale, const QList<QDate>& days, std::function<void(Answer)> completion)
{
    Sought sought;
    sought.transactionNumber = sale.transactionNumber;
    sought.cashRegister = sale.cashRegister;
    sought.amountCents = centsOf(sale.amount);
    if (sale.transactionTime && sale.transactionTime->size() >= 12)
        sought.minute = sale.transactionTime->left(12);
    readDay(std::make_shared<QList<QDate>>(days), sought, std::nullopt, std::move(completion));
}

void resendUnlessSaved(const SoughtSale& sale, const QList<QDate>& days, const QObject* context,
                       std::function<void(const QUuid&)> saved, std::function<void()> send,
                       std::function<void()> failed)
{
    lookUpSavedSale(sale, days,
                    [context = QPointer<const QObject>(context), saved = std::move(saved), send = std::move(send),
                     failed = std::move(failed)](Answer answer) {
                        // When the context is gone, or was null from the start, none of the three
                        // callbacks runs.
                        if (!context)
                            return;
                        switch (answer.state) {
                        case State::Saved:
                            saved(answer.receiptId);
                            return;
                        case State::NotSaved:
                            send();
                            return;
                        case State::Unknown:
                        // Both cases must avoid sending: the sale may already be filed, and a
                        // second save could file it twice.
                        case State::Conflict:
                            failed();
                            return;
                        }
                    });
}

}
