// The pending-sales journal as read back from disk after a crash: each input is one journal
// file (cut short, damaged or hostile). Entries that read give their cart and sale back as
// the recovery takes them; the others are listed as unreadable.
#include "FuzzSupport.h"

#include "records/PromotionRecords.h"
#include "sale/CartSnapshot.h"
#include "sale/PendingSalesJournal.h"

#include <QDir>
#include <QFile>

BREVAN_FUZZ_TARGET
{
    const QString folder = fuzzing::scratchFolder() + QStringLiteral("/pending-sales");
    static const bool madeFolder = QDir().mkpath(folder);
    if (!madeFolder)
        return 0;
    PendingSalesJournal::setDirectory(folder);
    const QString id = QStringLiteral("0f6c1b0e-0000-4000-8000-000000000001");
    {
        QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".json"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QStringList unreadable;
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries(&unreadable)) {
        (void)entry.paidDay();
        if (const auto record = decodeRecord<PromoShoppingCart>(entry.record))
            (void)encodeJSONBody(*record);
        (void)cartsnapshot::read(entry.cart);
        (void)cartsnapshot::readSale(entry.sale);
    }
    (void)PendingSalesJournal::entry(id);
    return 0;
}
