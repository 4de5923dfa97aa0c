#pragma once
#include "backoffice/WriteRoad.h"

#include <QDate>
#include <QList>
#include <QUuid>
#include <functional>
#include <optional>
#include <QString>

class PromoShoppingCart;

// Whether a sale whose save went unanswered reached the back office after all: the look-up by
// the sale's own keys that the write road (WriteRoad) runs before a sale is sent again.
//
// The back office files a save under the day it arrives, which is not always the day the sale
// was paid (a save sent just before midnight arrives the next day), and numbers the sales by
// day, so the receipts of the sale's register and number are read on the days a save of it was
// sent (WriteRoad::daysToRead: a send just before midnight counts the next day too), and on no
// other: the same number on another day is another sale. A receipt is the sale's when it is of
// this register, carries the sale's transaction number and the sale's amount to the cent (its
// total times its sign; saleAmount: a gift voucher sold alone at the voucher's value), and,
// where the sale carries its time, that time to the minute. A receipt of this register
// and number that differs in the rest is another sale, or this one changed: neither saved nor
// safe to send again, the user must look into it.
namespace savedsale {

enum class State {
    // Some receipts could not be read: it cannot be told.
    Unknown,
    NotSaved,
    Saved,
    // A receipt with the sale's register and number but not its amount or time.
    Conflict,
};

struct Answer
{
    State state = State::Unknown;
    // The saved receipt's id (Saved), or the conflicting one's.
    QUuid receiptId;
};

// The sale's amount as the back office files its receipt: its rows, net of the discounts spread
// over them; for a sale without rows, the vouchers it sells.
double saleAmount(const PromoShoppingCart& record);

void lookUp(const PromoShoppingCart& record, const QList<QDate>& days, std::function<void(Answer)> completion);

// What a look-up found, as the write road reads it.
WriteRoad::Found found(const Answer& answer);

// What is looked for of any sale, the cart's or a work order's (an advance's receipt totals the
// money taken).
struct SoughtSale
{
    qint64 transactionNumber = 0;
    qint64 cashRegister = 0;
    double amount = 0;
    // "yyyyMMddHHmmss" of the sale's own time, when it carries one.
    std::optional<QString> transactionTime;
};

void lookUpSavedSale(const SoughtSale& sale, const QList<QDate>& days, std::function<void(Answer)> completion);

// A save retried after its answer was lost: the sale is looked up first, then, while `context`
// lives, `saved` runs with the receipt found, `send` when none is filed, and `failed` when it
// cannot be told or a receipt conflicts.
void resendUnlessSaved(const SoughtSale& sale, const QList<QDate>& days, const QObject* context,
                       std::function<void(const QUuid&)> saved, std::function<void()> send,
                       std::function<void()> failed);

}
