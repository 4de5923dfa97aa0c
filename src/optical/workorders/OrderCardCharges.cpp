#include "optical/workorders/OrderCardCharges.h"

#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"

#include "records/PromotionRecords.h"
#include "sale/PendingSalesJournal.h"

#include <QDebug>

namespace {

// The entries a sale of the order left while it was paid, oldest first; none that a sale of
// this run is paying with now.
QList<PendingSalesJournal::Entry> chargesLeftBy(const QString& orderId)
{
    QList<PendingSalesJournal::Entry> found;
    if (orderId.isEmpty())
        return found;
    const QSet<QString>& payingNow = cardcharges::payingNow();
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (!entry.paying || payingNow.contains(entry.id))
            continue;
        if (entry.kind != WorkOrderDeliverySale::journalKind && entry.kind != PayAdvenceViewController::journalKind)
            continue;
        if (entry.sale.value(QLatin1String("orderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
            found.append(entry);
    }
    return found;
}

}

QList<std::shared_ptr<Payment>> ordercharges::takeLeft(cardcharges::PayingEntry& paying, const QString& orderId)
{
    if (!paying.id.isEmpty())
        return {};
    const QList<PendingSalesJournal::Entry> left = chargesLeftBy(orderId);
    if (left.isEmpty())
        return {};
    PendingSalesJournal::Entry kept = left.first();
    QList<CardChargeNote> joined = cardcharges::read(kept.charges);
    for (qsizetype i = 1; i < left.size(); ++i) {
        for (const CardChargeNote& note : cardcharges::read(left.at(i).charges))
            cardcharges::put(joined, note);
    }
    if (left.size() > 1) {
        // One entry for them all, written before the others go: a stop in between leaves a
        // charge twice in sight, never none. Not written, the others wait for a later sale.
        const QJsonArray first = std::exchange(kept.charges, cardcharges::write(joined));
        if (PendingSalesJournal::write(kept)) {
            for (qsizetype i = 1; i < left.size(); ++i)
                PendingSalesJournal::remove(left.at(i).id);
        } else {
            qWarning().noquote() << "The card charges an order's sales left could not be joined in" << kept.id;
            kept.charges = first;
        }
    }
    paying.resume(kept.id, kept.paidAt, kept.charges);
    QList<std::shared_ptr<Payment>> approved;
    for (const CardChargeNote& note : cardcharges::inState(paying.notes, CardChargeNote::State::Approved)) {
        if (note.payment)
            approved.append(std::make_shared<Payment>(*note.payment));
    }
    return approved;
}
