#pragma once
#include "backoffice/IPrinter.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "backoffice/FiscalPrintGuard.h"

class ViewController;

// The fiscal document of one sale, printed at most once, whatever becomes of the printer's
// answers. Each fresh attempt holds the printer (FiscalPrintGuard) and reads its five takings
// counters (VAT groups 0 to 4) before the document goes out. A document answered printed or
// refused releases the printer. One whose answer never came may have printed: the printer
// stays held, and the next run reads the counters again; counters that moved on show that it
// came out. When they did not (or cannot tell), the user, who has the printer in front of
// them, says whether it came out; "No" prints it again. What the user says either way is
// checked against the counters first where they can tell (checkNotPrinted, checkPrinted).
//
// Only a sale's receipt above 0.00 moves the counters: a credit note, a receipt of 0.00 and
// every slip move none, so for those (setCountsTakings(false)) the counters are never looked
// at and the user's word stands. Whether a printer's counters can be read is its driver's to
// say (ICounterReadPrinter), never the values': a printer reads 0 on every counter after its
// day close.
//
// A printer that does not answer a counter read at all is not asked for the other counters: a
// fresh attempt ends there as NoReply without sending the document, and the resolving of an
// unanswered one goes on to the user's question, each after one wait.
//
// The closing of a cart sale and of a work-order sale use it; their own alerts (Retry,
// Cancel) stay theirs.
class FiscalPrintRun : public std::enable_shared_from_this<FiscalPrintRun>
{
public:
    enum class Result {
        // Printed, its numbers in the shared state.
        Printed,
        // It came out, but its numbers never came back.
        PrintedWithoutNumbers,
        // Refused by the printer (or by the guard, or no printer): nothing came out.
        NotPrinted,
        // No answer. When unresolved() the document went and may have printed: the next run
        // resolves it. Otherwise the printer was silent before it went: nothing was sent.
        NoReply,
    };
    // Starts the document on the printer; the completion gets the printer's answer.
    using Job = std::function<void(IPrinter& printer, IPrinter::PrintCompletion completion)>;

    static constexpr int takingsCounters = 5;

    // The five takings counters as read at one moment, and where they were read. Kept in the
    // pending-sales journal with a receipt about to go, so that the next run can compare.
    struct Takings
    {
        QList<std::optional<double>> values;
        // The printer answered every read made (a silent one ends the reads).
        bool answered = true;
        // The values can be compared: a driver with counters, every counter read with a
        // value, and no reply's status showing a document open (a receipt held open, paper
        // out, has not moved them yet).
        bool canTell = false;
        // The printer's day: the Z report number its replies carry, when every reply carried
        // the same one.
        std::optional<qint64> zReportNumber;
        // The printer they were read from: its address, and its serial number when known.
        QString printer;
        QString serialNumber;

        QJsonObject toJson() const;
        // None when the value is not such an object (an entry of an earlier version has none).
        static std::optional<Takings> fromJson(const QJsonValue& value);
    };
    // How the counters went between two reads of this run's printer: moved on (some counter
    // up, none down), unmoved (every counter the same), or it cannot be told (either read
    // cannot tell, another printer or day, a counter gone down).
    enum class Movement { CannotTell, Unmoved, MovedOn };
    static Movement movement(const Takings& before, const Takings& after);
    // Between a read kept in the journal and one made in a later run, where anything may have
    // printed meanwhile: the same printer and the same day, every counter read both times,
    // none down, and together moved by exactly `cents`.
    static bool movedByExactly(const Takings& before, const Takings& after, qint64 cents);
    // The same printer and day, every counter read both times and none moved.
    static bool unmovedSince(const Takings& before, const Takings& after);
    // Both reads can tell, on the same printer, and both replies said the same day.
    static bool samePrinterAndDay(const Takings& before, const Takings& after);

    static std::shared_ptr<FiscalPrintRun> create();

    // Whether the document moves the takings counters (a sale's receipt above 0.00); true
    // unless told otherwise. Where it does not, they are never compared.
    void setCountsTakings(bool counts) { countsTakings_ = counts; }
    // The pending-sales journal entry of the sale printing: every other entry whose receipt
    // may have come out is given the read made before this document goes (journaltakings).
    void setJournalId(const QString& id) { journalId_ = id; }
    // Runs with the counters read just before each fresh attempt's document goes (for the
    // journal), after they were found fit to send.
    void setBeforeSend(std::function<void(const Takings&)> beforeSend) { beforeSend_ = std::move(beforeSend); }

    // A document of an earlier run that may have come out, the counters read before it went:
    // the next fresh attempt reads them again just before it sends, and finds it out (moved
    // by exactly `cents` on the same printer and day) rather than printing it again. `noted`,
    // the first read made after it went (before another receipt), is judged instead of that
    // read when there is one: what printed since may be another sale's.
    void recheckAgainst(Takings earlier, qint64 cents, std::optional<Takings> noted = std::nullopt);
    // The last attempt found its document out by a recheck, without sending it.
    bool foundOnRecheck() const { return foundOnRecheck_; }

    // Prints, or resolves the unanswered print first; the question is asked on `screen`.
    // `done` runs once, unless the screen goes while the question waits.
    void run(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    // An unanswered print waits to be resolved.
    bool unresolved() const { return unanswered_; }
    // The sale is given up: the printer is free again.
    void release();
    // The user says the unanswered document did not come out: the counters are read first, as
    // the run resolving it reads them. `done` gets true when they moved on (it came out after
    // all; the printer stays held, for the sale to be finished as printed), else false with the
    // printer released: unmoved, or they cannot tell and the user's word stands.
    void checkNotPrinted(std::function<void(bool cameOut)> done);
    // What the counters say to a user who says the unanswered document came out.
    enum class Check {
        // They moved on: it came out.
        CameOut,
        // They can tell, and did not move: the printer counted no such document. It stays
        // unresolved (the printer held) until printAfterCheck() or release().
        NotCounted,
        // They cannot tell (or the document moves none): the user's word stands.
        CannotTell,
    };
    void checkPrinted(std::function<void(Check)> done);
    // After NotCounted, the user has it printed: a fresh attempt, on the printer still held,
    // whose counters are read again just before it goes and, moved on by then, finish it as
    // printed without sending.
    void printAfterCheck();
    // Reads the counters now, on the current printer.
    void readTakings(std::function<void(Takings)> done) { readCounters(std::move(done)); }

private:
    FiscalPrintRun() = default;
    // The five counters in order, on the current printer. A silent read ends the reads (the
    // rest unknown, answered false); a driver without counters is not read (cannot tell).
    void readCounters(std::function<void(Takings)> done);
    // How the counters went since the unanswered document was sent; CannotTell without one, or
    // for a document that moves none.
    void movementSinceSent(std::function<void(Movement)> done);
    void send(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    void resolve(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    void finish(Result result, const std::function<void(Result)>& done);
    // Whether a recheck pending finds the document out in `now`.
    bool recheckFindsItOut(const Takings& now) const;

    struct Recheck
    {
        Takings earlier;
        // Of a later run: moved by exactly this; of this run: moved on.
        std::optional<qint64> exactCents;
        std::optional<Takings> noted;
    };

    std::shared_ptr<FiscalPrintGuard::Hold> hold_;
    Takings before_;
    bool unanswered_ = false;
    bool countsTakings_ = true;
    bool foundOnRecheck_ = false;
    QString journalId_;
    std::function<void(const Takings&)> beforeSend_;
    std::optional<Recheck> recheck_;
};
