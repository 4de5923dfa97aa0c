/*
 * Prints a fiscal document and uses the printer's takings counters to find out whether one that
 * got no answer came out. run holds the printer, reads the counters into before_ and sends the
 * job. A job that ends in NoReply sets unanswered_ and keeps the hold; the next run then goes to
 * resolve, which compares a new read with before_ and asks the user when that does not settle it.
 * Callbacks hold the run weakly: once its owner lets it go, pending work ends without calling
 * done.
 */
#include "sale/FiscalPrintRun.h"
#include "sale/JournalTakings.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {

// A counter read that can be compared: a finite amount not below 0. An unanswered read is none
// (never a 0 that a later answer would seem to move on from).
std::optional<double> counterValue(std::optional<double> value)
{
    // The upper bound also keeps units within range: 1e12 times 10000 is 1e16, below the 9.2e18 or
    // so that a qint64 holds.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 1e12)
        return std::nullopt;
    return value;
}

// A counter in ten-thousandths, as the printer keeps it.
qint64 units(double value)
{
    // Rounded, not cut off, so that binary fractions cause no false step: 12.3456 becomes exactly
    // 123456 and two reads can be compared as whole numbers.
    return qint64(std::llround(value * 10000.0));
}

// Both reads can tell, and were made on the same printer.
bool samePrinter(const FiscalPrintRun::Takings& before, const FiscalPrintRun::Takings& after)
{
    // The size check matters to moves, which indexes both lists up to takingsCounters.
    if (!before.canTell || !after.canTell || before.values.size() != FiscalPrintRun::takingsCounters
        || after.values.size() != FiscalPrintRun::takingsCounters)
        return false;
    // Two empty printer names count as unknown, not as equal.
    if (before.printer.isEmpty() || before.printer != after.printer)
        return false;
    // Serial numbers decide only when both are known; a missing one does not rule the pair out.
    return before.serialNumber.isEmpty() || after.serialNumber.isEmpty() || before.serialNumber == after.serialNumber;
}

// The same printer and, where both replies said it, the same day.
bool sameDay(const FiscalPrintRun::Takings& before, const FiscalPrintRun::Takings& after, bool dayRequired)
{
    if (!samePrinter(before, after))
        return false;
    // With both report numbers known they must be equal. With one missing, dayRequired decides:
    // movement accepts such a pair, movedByExactly and unmovedSince refuse it.
    if (before.zReportNumber && after.zReportNumber)
        return *before.zReportNumber == *after.zReportNumber;
    return !dayRequired;
}

// What each counter moved by, in ten-thousandths; none when one went down.
std::optional<QList<qint64>> moves(const FiscalPrintRun::Takings& before, const FiscalPrintRun::Takings& after)
{
    QList<qint64> moved;
    for (int i = 0; i < FiscalPrintRun::takingsCounters; ++i) {
        if (!before.values[i] || !after.values[i])
            return std::nullopt;
        // A counter going from 120.00 to 125.50 gives 1255000 - 1200000 = 55000.
        const qint64 step = units(*after.values[i]) - units(*before.values[i]);
        // A counter that went down means the two reads do not follow on from each other, so the
        // steps of the others prove nothing either.
        if (step < 0)
            return std::nullopt;
        moved << step;
    }
    return moved;
}

}

// ---- Takings ------------------------------------------------------------------------------------

QJsonObject FiscalPrintRun::Takings::toJson() const
{
    QJsonArray read;
    // A missing value is written as null, which keeps the later counters at their index; fromJson
    // turns it back into none.
    for (const std::optional<double>& value : values)
        read.append(value ? QJsonValue(double(units(*value)) / 10000.0) : QJsonValue());
    QJsonObject object{{QStringLiteral("values"), read},
                       {QStringLiteral("canTell"), canTell},
                       {QStringLiteral("printer"), printer}};
    if (!serialNumber.isEmpty())
        object.insert(QStringLiteral("serialNumber"), serialNumber);
    // Kept as text because a JSON number is a double, which holds whole numbers exactly only up to
    // 2^53.
    if (zReportNumber)
        object.insert(QStringLiteral("zReportNumber"), QString::number(*zReportNumber));
    return object;
}

// Gives none only when a required field is absent or of the wrong type. Damage inside a
// well-formed object still gives a result, but one with canTell false, which the comparisons treat
// as unknown.
std::optional<FiscalPrintRun::Takings> FiscalPrintRun::Takings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue read = object.value(QLatin1String("values"));
    const QJsonValue canTell = object.value(QLatin1String("canTell"));
    const QJsonValue printer = object.value(QLatin1String("printer"));
    if (!read.isArray() || !canTell.isBool() || !printer.isString())
        return std::nullopt;
    Takings takings;
    // Stored values pass the same range check as fresh ones.
    for (const QJsonValue& one : read.toArray())
        takings.values << (one.isDouble() ? counterValue(one.toDouble()) : std::nullopt);
    // Anything kept that does not read whole cannot tell.
    takings.canTell = canTell.toBool() && takings.values.size() == takingsCounters && !takings.values.contains(std::nullopt);
    takings.printer = printer.toString();
    takings.serialNumber = object.value(QLatin1String("serialNumber")).toString();
    // An absent report number is allowed, as the printer may not have given one; one that is
    // present but is not a number spoils the whole read.
    const QJsonValue day = object.value(QLatin1String("zReportNumber"));
    if (!day.isUndefined()) {
        bool ok = false;
        const qint64 number = day.toString().toLongLong(&ok);
        if (!ok)
            takings.canTell = false;
        else
            takings.zReportNumber = number;
    }
    return takings;
}

// Tells whether anything was counted between two reads, not which document it was: one counter
// that grew is enough for MovedOn, while Unmoved needs every counter equal. A missing report
// number is accepted, a different one is not.
FiscalPrintRun::Movement FiscalPrintRun::movement(const Takings& before, const Takings& after)
{
    if (!sameDay(before, after, false))
        return Movement::CannotTell;
    const std::optional<QList<qint64>> moved = moves(before, after);
    if (!moved)
        return Movement::CannotTell;
    for (const qint64 step : *moved) {
        if (step > 0)
            return Movement::MovedOn;
    }
    return Movement::Unmoved;
}

// True only when the counters together grew by the given amount on the same printer and a known,
// equal day. False covers both a different amount and reads that cannot be compared.
bool FiscalPrintRun::movedByExactly(const Takings& before, const Takings& after, qint64 cents)
{
    // An amount of 0 would match counters that never moved, so it is refused.
    if (cents <= 0 || !sameDay(before, after, true))
        return false;
    const std::optional<QList<qint64>> moved = moves(before, after);
    if (!moved)
        return false;
    qint64 total = 0;
    for (const qint64 step : *moved)
        total += step;
    // One cent is 100 ten-thousandths: for 12.50, cents is 1250 and the steps must add up to
    // 125000, for example 100000 on one counter and 25000 on another.
    return total == cents * 100;
}

// False does not mean that the counters moved: reads that cannot be compared, or that lack a
// report number, give false too.
bool FiscalPrintRun::unmovedSince(const Takings& before, const Takings& after)
{
    if (!sameDay(before, after, true))
        return false;
    const std::optional<QList<qint64>> moved = moves(before, after);
    return moved && std::all_of(moved->cbegin(), moved->cend(), [](qint64 step) { return step == 0; });
}

bool FiscalPrintRun::samePrinterAndDay(const Takings& before, const Takings& after)
{
    return sameDay(before, after, true);
}

// ---- The run ------------------------------------------------------------------------------------

std::shared_ptr<FiscalPrintRun> FiscalPrintRun::create()
{
    // The run must live in a shared_ptr: without one weak_from_this is empty and the callbacks
    // would find no run to continue.
    return std::shared_ptr<FiscalPrintRun>(new FiscalPrintRun());
}

// Forgets the last attempt as a whole: the open question, the pending recheck and the hold on the
// printer. It can be called when nothing is held.
void FiscalPrintRun::release()
{
    unanswered_ = false;
    recheck_.reset();
    if (hold_)
        hold_->release();
    hold_.reset();
}

// Leaves a comparison for the next run, which makes it right after reading the counters and before
// sending. noted, when given, is a read made after the earlier attempt.
void FiscalPrintRun::recheckAgainst(Takings earlier, qint64 cents, std::optional<Takings> noted)
{
    // Nothing could be concluded from such values; an older recheck is dropped with them, so it
    // cannot be applied to this document.
    if (cents <= 0 || !earlier.canTell) {
        recheck_.reset();
        return;
    }
    recheck_ = Recheck{std::move(earlier), cents, std::move(noted)};
}

bool FiscalPrintRun::recheckFindsItOut(const Takings& now) const
{
    if (!recheck_ || !countsTakings_)
        return false;
    // A noted read takes the place of the current one, so takings counted after it do not enter
    // the comparison.
    const Takings& later = recheck_->noted ? *recheck_->noted : now;
    // With an amount the steps must match it exactly; without one, as printAfterCheck leaves it,
    // any movement counts.
    if (recheck_->exactCents)
        return movedByExactly(recheck_->earlier, later, *recheck_->exactCents);
    return movement(recheck_->earlier, later) == Movement::MovedOn;
}

// Reads the counters again and compares them with before_, the read made just before the document
// was sent. It does not change the run's state; the callers decide what follows.
void FiscalPrintRun::movementSinceSent(std::function<void(Movement)> done)
{
    // With nothing unanswered, or a document that moves no counter, done is called at once, before
    // this method returns.
    if (!unanswered_ || !countsTakings_) {
        done(Movement::CannotTell);
        return;
    }
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    readCounters([weak, done = std::move(done)](Takings after) {
        if (const auto self = weak.lock())
            done(movement(self->before_, after));
    });
}

// For a document said not to have come out. done(true) means the counters show that it did; the
// run then stays unanswered and keeps the printer held. done(false) covers both unmoved counters
// and ones that cannot tell, and frees the printer first.
void FiscalPrintRun::checkNotPrinted(std::function<void(bool)> done)
{
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    movementSinceSent([weak, done = std::move(done)](Movement moved) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (moved == Movement::MovedOn) {
            qInfo().noquote() << "The takings counters moved on: the receipt said not to have come out did.";
            done(true);
            return;
        }
        self->release();
        done(false);
    });
}

// For a document said to have come out. Each outcome is only reported: the run stays unanswered
// and the printer held until the caller goes on.
void FiscalPrintRun::checkPrinted(std::function<void(Check)> done)
{
    movementSinceSent([done = std::move(done)](Movement moved) {
        switch (moved) {
        case Movement::MovedOn:
            done(Check::CameOut);
            return;
        case Movement::Unmoved:
            qInfo().noquote() << "The takings counters did not move: the receipt said to have come out did not.";
            done(Check::NotCounted);
            return;
        case Movement::CannotTell:
            done(Check::CannotTell);
            return;
        }
    });
}

// Prints nothing itself. It clears unanswered_ so that the next run sends again instead of going
// to resolve, and keeps the hold so that no other sale gets in between.
void FiscalPrintRun::printAfterCheck()
{
    if (!unanswered_)
        return;
    // Nothing came out: a fresh attempt, the printer still held, that finds the document out
    // should the counters have moved on since it first went.
    unanswered_ = false;
    // before_ still dates from before the first sending, so a document that comes out late shows
    // as movement at the next run.
    recheck_ = Recheck{before_, std::nullopt, std::nullopt};
}

// The common end of an attempt. The printer is freed before done is called, so done can start the
// next print at once. NoReply alone does not keep the hold: when only a counter read went
// unanswered, unanswered_ is false and the printer is freed.
void FiscalPrintRun::finish(Result result, const std::function<void(Result)>& done)
{
    // Only a document whose answer never came keeps the printer held.
    if (result != Result::NoReply || !unanswered_)
        release();
    if (done)
        done(result);
}

// Reads the counters one after the other, each answer starting the next read, and passes the
// result to done. Whatever ends the round, the list is filled up with empty values to
// takingsCounters entries.
void FiscalPrintRun::readCounters(std::function<void(Takings)> done)
{
    // The state of one round of reads. The length of takings.values is also the progress: it is
    // the index of the next counter to read.
    struct Reads
    {
        Takings takings;
        bool documentOpen = false;
        bool daysDiffer = false;
        std::function<void(Takings)> done;
        std::function<void()> next;
    };
    auto reads = std::make_shared<Reads>();
    reads->done = std::move(done);
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    // Noted with the values so that samePrinter can later tell whether two rounds were made on the
    // same device.
    reads->takings.printer = StateController::fiscalPrinterUrl();
    reads->takings.serialNumber = StateController::shared().fiscalPrinterSN.value_or(QString());
    // A driver without counters is not read: they cannot tell.
    if (!printer || !dynamic_cast<ICounterReadPrinter*>(printer.get())) {
        reads->takings.values = QList<std::optional<double>>(takingsCounters, std::nullopt);
        reads->done(reads->takings);
        return;
    }
    // next is stored inside the object it works on, so a strong pointer here would keep that
    // object alive for good. The local pointer and then the pending answer hold it instead.
    std::weak_ptr<Reads> weakReads = reads;
    reads->next = [weakReads] {
        const auto reads = weakReads.lock();
        if (!reads)
            return;
        Takings& takings = reads->takings;
        // Looked up at each step, as the settings may have changed while an answer was awaited. If
        // the printer is gone or has no counters, the round ends and cannot tell.
        const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
        auto* reader = dynamic_cast<ICounterReadPrinter*>(printer.get());
        if (!reader || takings.values.size() == takingsCounters) {
            // Every counter must have given a usable value; an open document or a change of day
            // between the reads spoils a full list too.
            const bool whole = reader && takings.values.size() == takingsCounters && !takings.values.contains(std::nullopt);
            takings.canTell = whole && !reads->documentOpen && !reads->daysDiffer;
            if (reads->daysDiffer)
                takings.zReportNumber.reset();
            while (takings.values.size() < takingsCounters)
                takings.values.append(std::nullopt);
            reads->done(takings);
            return;
        }
        // Each pending read holds the reads until it has answered.
        const auto answered = [reads](ICounterReadPrinter::CounterRead read) {
            Takings& takings = reads->takings;
            // Taken before the append below, after which the list is never empty.
            const bool first = takings.values.isEmpty();
            takings.values.append(counterValue(read.value));
            // One reply that does not rule out an open document is enough to make the whole round
            // unable to tell.
            if (read.answered && !read.noDocumentOpen)
                reads->documentOpen = true;
            // Every reply must say the same day, or a day close came between the reads.
            if (first)
                takings.zReportNumber = read.zReportNumber;
            else if (takings.zReportNumber != read.zReportNumber)
                reads->daysDiffer = true;
            // An answered read without a usable value still goes on to the next counter; only
            // silence ends the round.
            if (read.answered) {
                reads->next();
                return;
            }
            // A printer silent at one read is not waited on for the others: the reads end here.
            while (takings.values.size() < takingsCounters)
                takings.values.append(std::nullopt);
            // run checks this flag and then does not send the document at all.
            takings.answered = false;
            takings.canTell = false;
            takings.zReportNumber.reset();
            reads->done(takings);
        };
        // With two values in the list this asks for counter 2; its answer makes the list three
        // long, so the next step asks for counter 3.
        reader->readCounter(int(takings.values.size()), answered);
    };
    reads->next();
}

// Starts an attempt, or settles the previous one first when it is still unanswered. The order
// matters: hold the printer, read the counters, look for an earlier document, and only then send.
void FiscalPrintRun::run(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
    // Belongs to this call alone, so an earlier finding is cleared first.
    foundOnRecheck_ = false;
    if (unanswered_) {
        resolve(std::move(screen), std::move(job), std::move(done));
        return;
    }
    if (!SettingsController::shared().printer()) {
        finish(Result::NotPrinted, done);
        return;
    }
    // A hold kept from the previous attempt, after printAfterCheck or a No in resolve, is used
    // again.
    if (!hold_) {
        hold_ = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        if (!hold_) {
            // Another sale's print on this printer is unresolved: nothing starts here.
            if (screen)
                Util::showWarningAlert(screen, FiscalPrintGuard::refusalText(), {});
            finish(Result::NotPrinted, done);
            return;
        }
    }
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    readCounters([weak, screen, job = std::move(job), done = std::move(done)](Takings takings) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (!takings.answered) {
            // Told after that one wait: the document was not sent, so there is nothing to resolve.
            qInfo().noquote() << "The fiscal printer did not answer a takings counter read: the document was not sent.";
            self->finish(Result::NoReply, done);
            return;
        }
        // A document of an earlier attempt that may have come out is looked for once more, just
        // before it would go again.
        const bool out = self->recheckFindsItOut(takings);
        // Dropped whatever the outcome, so one recheck serves one sending only.
        self->recheck_.reset();
        if (out) {
            qInfo().noquote() << "The takings counters moved on by the document about to be printed again: it came out.";
            // Set before finish, so that done can already see why no numbers came with the result.
            self->foundOnRecheck_ = true;
            self->finish(Result::PrintedWithoutNumbers, done);
            return;
        }
        // The baseline for every later question about this document, so it must be the last read
        // before sending. The journal and beforeSend_ also receive it before the job starts.
        self->before_ = takings;
        journaltakings::noteLaterRead(takings, self->journalId_);
        if (self->beforeSend_)
            self->beforeSend_(takings);
        self->send(screen, job, done);
    });
}

// Hands the job to the printer and turns its answer into the run's result.
void FiscalPrintRun::send(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
    // Looked up again, since the counter reads took time and the printer may have been removed
    // from the settings meanwhile.
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer) {
        finish(Result::NotPrinted, done);
        return;
    }
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    const auto answered = [weak, done](PrintResult result) {
        const auto self = weak.lock();
        if (!self)
            return;
        switch (result) {
        case PrintResult::Printed:
            self->finish(Result::Printed, done);
            return;
        case PrintResult::NotPrinted:
            self->finish(Result::NotPrinted, done);
            return;
        case PrintResult::NoReply:
            // Must come before finish, which looks at this flag to decide whether the printer
            // stays held.
            self->unanswered_ = true;
            self->finish(Result::NoReply, done);
            return;
        }
    };
    Q_UNUSED(screen)
    if (hold_)
        hold_->run([&] { job(*printer, answered); });
    else
        job(*printer, answered);
}

// Settles a document that got no answer. Counters that moved on end it as PrintedWithoutNumbers
// without a question. Unmoved counters and ones that cannot tell both lead to the question, so a
// document goes out again only after the user says No.
void FiscalPrintRun::resolve(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    // Captured by value, because the question may be put only after the counter reads have
    // answered, when this method has long returned.
    const auto ask = [weak, screen, job, done] {
        const auto self = weak.lock();
        // Without a screen there is nobody to ask: the run stays unanswered and the next run comes
        // back here.
        if (!self || !screen)
            return;
        auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("Did the receipt come out of the printer?")));
        alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [weak, done] {
            if (const auto self = weak.lock())
                self->finish(Result::PrintedWithoutNumbers, done);
        });
        alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [weak, screen, job, done] {
            const auto self = weak.lock();
            if (!self)
                return;
            // Nothing came out: a fresh attempt, its counters read again first.
            self->unanswered_ = false;
            // unanswered_ is cleared first, or run would lead straight back to this question. The
            // hold is still in place, so the printer is not given up in between.
            self->run(screen, job, done);
        });
        screen->present(alert, true);
    };
    // A document that moves no counter: only the user can say.
    if (!countsTakings_) {
        ask();
        return;
    }
    // A printer silent at a read leaves the counters unknown: the user is asked after that one wait.
    readCounters([weak, ask, done](Takings after) {
        const auto self = weak.lock();
        if (!self)
            return;
        // A silent printer gives a read that cannot tell, so it falls through to the question
        // below.
        if (movement(self->before_, after) == Movement::MovedOn) {
            qInfo().noquote() << "The takings counters moved on: the unanswered receipt came out.";
            self->finish(Result::PrintedWithoutNumbers, done);
            return;
        }
        ask();
    });
}
