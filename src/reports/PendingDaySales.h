#pragma once
// The sales of a day that the pending-sales journal still holds: paid (or being paid with a
// card already charged) and not yet saved in the back office. The back office's figures of a
// day close leave them out, while the fiscal printer may already have counted them, so the
// staff are shown them before the day is closed.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pendingdaysales {

struct Sale
{
    QDateTime paidAt;
    std::optional<qint64> transactionNumber;
    // What the customer pays; none when the entry does not say.
    std::optional<qint64> cents;
};

// The journal's sales paid on `day` (the device's local day), in the order they were paid. A
// ticket left while being paid counts only when a card charge of it may have gone through.
QList<Sale> of(const QDate& day);

// "14:32 · 188.90 € · transaction 17": one line a sale, the same shape for each.
QString describe(const Sale& sale);

// The sales given up on `day` after their money was taken, and apart from them the refunds
// given up after their money was paid out: one line each, with the work order it was of, the
// receipt, credit note, voucher or slip that came out and how each payment goes back: "14:32 ·
// transaction 17 · receipt 42 · Cash 50.00 to hand back from the drawer; Card 138.90 (STAN
// 000001) to reverse at the terminal". One paid on an earlier day says that day before its time.
struct GivenUp
{
    QStringList sales;
    QStringList refunds;

    bool isEmpty() const { return sales.isEmpty() && refunds.isEmpty(); }
};
GivenUp givenUp(const QDate& day);

}
