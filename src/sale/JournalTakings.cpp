/*
 * Keeps the printer's takings counters with a sale in the pending-sales journal, and judges from
 * them whether a receipt in doubt came out. `keptBefore` starts the record with the read made
 * before the receipt goes and its amount in cents, and `noteLaterRead` adds to other sales'
 * entries the first read made after theirs. `judge` compares the two, either at once through
 * `judgeNow` or, through `recheckBeforePrinting`, by leaving the comparison to the run about to
 * print.
 */
#include "sale/JournalTakings.h"

#include "sale/PendingSalesJournal.h"

#include "backoffice/SettingsController.h"

#include <QDebug>

namespace {

const QString beforeKey = QStringLiteral("takingsBefore");
const QString afterKey = QStringLiteral("takingsAfter");
// Stored inside the `takingsBefore` object, not beside it, so removing that one key drops both.
const QString centsKey = QStringLiteral("cents");

}

std::optional<journaltakings::Kept> journaltakings::read(const QJsonObject& sale)
{
    const QJsonValue kept = sale.value(beforeKey);
    const std::optional<FiscalPrintRun::Takings> before = FiscalPrintRun::Takings::fromJson(kept);
    if (!before)
        return std::nullopt;
    const QJsonValue cents = kept.toObject().value(centsKey);
    // Only whole cents from 1 to 1e13 pass. 12.5 is refused because its integer form differs from
    // it.
    if (!cents.isDouble() || cents.toDouble() < 1 || cents.toDouble() > 1e13 || cents.toDouble() != double(cents.toInteger()))
        return std::nullopt;
    Kept read{*before, cents.toInteger(), std::nullopt};
    if (sale.contains(afterKey)) {
        read.after = FiscalPrintRun::Takings::fromJson(sale.value(afterKey));
        // One noted that does not read cannot tell: never left for a read made later still.
        if (!read.after)
            read.after = FiscalPrintRun::Takings();
    }
    return read;
}

void journaltakings::write(QJsonObject& sale, const std::optional<Kept>& kept)
{
    if (!kept) {
        sale.remove(beforeKey);
        sale.remove(afterKey);
        return;
    }
    QJsonObject before = kept->before.toJson();
    before.insert(centsKey, double(kept->cents));
    sale.insert(beforeKey, before);
    if (kept->after)
        sale.insert(afterKey, kept->after->toJson());
    else
        sale.remove(afterKey);
}

std::optional<FiscalPrintRun::Takings> journaltakings::laterReadOnDisk(const QString& journalId)
{
    const std::optional<PendingSalesJournal::Entry> entry = PendingSalesJournal::entry(journalId);
    if (!entry)
        return std::nullopt;
    const std::optional<Kept> kept = read(entry->sale);
    return kept ? kept->after : std::nullopt;
}

std::optional<journaltakings::Kept> journaltakings::keptBefore(const FiscalPrintRun::Takings& read, qint64 cents)
{
    if (cents <= 0 || !read.canTell)
        return std::nullopt;
    return Kept{read, cents, std::nullopt};
}

// The copy in memory may be older than the journal, where another sale's print may since have
// noted a read. One already held is kept, since the first read after the receipt is the one that
// counts.
void journaltakings::takeLaterRead(std::optional<Kept>& kept, const QString& journalId)
{
    if (kept && !kept->after)
        kept->after = laterReadOnDisk(journalId);
}

bool journaltakings::needsReadNow(const Kept& kept)
{
    return !kept.after;
}

// With 1250 cents kept, counters up by 12.50 together mean CameOut, none moved means NotCounted,
// and up by 20.00 means CannotTell, as something else was printed too. `now` is used only when no
// later read is kept.
journaltakings::Verdict journaltakings::judge(const Kept& kept, const FiscalPrintRun::Takings& now)
{
    const FiscalPrintRun::Takings& later = kept.after ? *kept.after : now;
    if (FiscalPrintRun::movedByExactly(kept.before, later, kept.cents))
        return Verdict::CameOut;
    if (FiscalPrintRun::unmovedSince(kept.before, later))
        return Verdict::NotCounted;
    return Verdict::CannotTell;
}

void journaltakings::recheckBeforePrinting(std::optional<Kept>& kept, const QString& journalId, FiscalPrintRun& run)
{
    takeLaterRead(kept, journalId);
    if (kept)
        run.recheckAgainst(kept->before, kept->cents, kept->after);
}

void journaltakings::judgeNow(std::optional<Kept>& kept, const QString& journalId, const std::shared_ptr<FiscalPrintRun>& run,
                              std::function<void(Verdict)> done)
{
    if (!kept || !run || !SettingsController::shared().printer()) {
        done(Verdict::CannotTell);
        return;
    }
    takeLaterRead(kept, journalId);
    // Copied because `kept` is the caller's reference, and the answer to the read may come after
    // it is gone.
    const Kept judged = *kept;
    if (!needsReadNow(judged)) {
        // A later read is held here, so `judge` does not look at the empty one passed.
        done(judge(judged, FiscalPrintRun::Takings()));
        return;
    }
    run->readTakings([judged, done = std::move(done)](const FiscalPrintRun::Takings& now) { done(judge(judged, now)); });
}

void journaltakings::noteLaterRead(const FiscalPrintRun::Takings& read, const QString& ownJournalId)
{
    if (!read.canTell)
        return;
    for (PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (entry.id == ownJournalId || entry.receiptNumbersRecorded)
            continue;
        std::optional<Kept> kept = journaltakings::read(entry.sale);
        // An entry that already has a later read is left alone: a newer one could include receipts
        // of other sales. Another printer's or day's counters cannot be compared.
        if (!kept || kept->after || !FiscalPrintRun::samePrinterAndDay(kept->before, read))
            continue;
        kept->after = read;
        write(entry.sale, kept);
        // A failed write is only logged, and the loop goes on to the other entries.
        if (!PendingSalesJournal::write(entry))
            qWarning().noquote() << "The takings read after a receipt in doubt could not be kept with its sale:" << entry.id;
    }
}
