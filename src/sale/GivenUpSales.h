#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The sales given up after their money was taken: the day close names those of its day, so
// that the drawer's count and the printer's day are explained. Kept beside the pending-sales
// journal, one small file a sale, readable by the owner alone; a week on they go.
namespace givenupsales {

struct Sale
{
    // The sale's journal id.
    QString id;
    QDateTime paidAt;
    std::optional<qint64> transactionNumber;
    bool refund = false;
    // "receipt 1233" when its receipt came out; empty otherwise.
    QString receipt;
    // What the staff were told to hand back or record, a line a payment.
    QStringList payments;
};

// "<pending-sales folder>/given-up".
QString directory();
// False when it could not be written.
bool note(const Sale& sale);
// The sales paid on `day` (the device's local day) and given up, in the order they were paid.
QList<Sale> of(const QDate& day);
// Forgets those paid before `day`.
void forgetBefore(const QDate& day);

}
