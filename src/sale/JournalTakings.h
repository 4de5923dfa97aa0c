#pragma once
#include "sale/FiscalPrintRun.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the pending-sales journal keeps of the printer's takings counters for a receipt that
// may have come out: the counters read just before it was sent, with the printer and its day
// (FiscalPrintRun::Takings), the receipt's amount, and the first read made after it on the same
// printer (the one before another sale's receipt went), which shows what this receipt did before
// anything else could print.
//
// At the next login the till knows nothing of what printed meanwhile (other entries, a day
// close, another till, another printer), so only counters moved by exactly this receipt's
// amount on the same printer and day say it came out, and only counters unmoved there say it
// did not; anything else cannot tell, and the staff's word stands.
namespace journaltakings {

struct Kept
{
    FiscalPrintRun::Takings before;
    // The receipt's amount, in cents.
    qint64 cents = 0;
    std::optional<FiscalPrintRun::Takings> after;
};

// Kept in the entry's sale object; none when it holds none (or none that reads: an entry of
// an earlier version, or one broken on disk, cannot tell).
std::optional<Kept> read(const QJsonObject& sale);
// Writes `kept` into the sale object, or takes out what it held when there is none.
void write(QJsonObject& sale, const std::optional<Kept>& kept);
// What is kept of the read made just before a receipt of `cents` went: none when it moves no
// takings or the read cannot tell.
std::optional<Kept> keptBefore(const FiscalPrintRun::Takings& read, qint64 cents);
// The first later read that another writer noted in the entry of that id since it was read.
std::optional<FiscalPrintRun::Takings> laterReadOnDisk(const QString& journalId);
// Takes into `kept`, when it has none yet, the first later read noted on disk meanwhile.
void takeLaterRead(std::optional<Kept>& kept, const QString& journalId);

enum class Verdict {
    // Moved by exactly the receipt's amount: it came out.
    CameOut,
    // Unmoved since it was sent: the printer counted no such receipt.
    NotCounted,
    CannotTell,
};
// What the counters say of the kept receipt, by its first later read when one was noted, else
// by `now`.
Verdict judge(const Kept& kept, const FiscalPrintRun::Takings& now);
// Whether the judging needs a read now (no later read was noted).
bool needsReadNow(const Kept& kept);

// Before the kept receipt is printed again: `run` looks for it once more just before it goes
// (the first later read noted, when there is one, judged instead).
void recheckBeforePrinting(std::optional<Kept>& kept, const QString& journalId, FiscalPrintRun& run);
// What the counters say of the kept receipt now: by the first later read noted, else by one
// made now on `run`'s printer. CannotTell without takings kept or a printer.
void judgeNow(std::optional<Kept>& kept, const QString& journalId, const std::shared_ptr<FiscalPrintRun>& run,
              std::function<void(Verdict)> done);

// A read that can tell, made just before a receipt goes: every other entry whose receipt may
// have come out on the same printer and day, and has no later read yet, gets it as its own.
void noteLaterRead(const FiscalPrintRun::Takings& read, const QString& ownJournalId);

}
