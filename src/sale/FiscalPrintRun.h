#pragma once
#include "backoffice/IPrinter.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "backoffice/FiscalPrintGuard.h"

class ViewController;

// The fiscal document of one sale, printed at most once, whatever becomes of the printer's
// answers. Each fresh attempt holds the printer (FiscalPrintGuard) and reads its five takings
// counters (VAT groups 0 to 4) before the document goes out. A document answered printed or
// refused releases the printer. One whose answer never came may have printed: the printer
// stays held, and the next run reads the counters again; any counter that moved on shows that
// it came out. When none did (or they cannot be read), the user, who has the printer in front
// of them, says whether it came out; "No" prints it again. A user who says it did not come out
// without a retry (the sale's cart is to change) is checked against the counters the same way.
//
// A printer that does not answer a counter read at all (ICounterReadPrinter) is not asked for
// the other counters: a fresh attempt ends there as NoReply without sending the document, and
// the resolving of an unanswered one goes on to the user's question, each after one wait.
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

    static std::shared_ptr<FiscalPrintRun> create();

    // Prints, or resolves the unanswered print first; the question is asked on `screen`.
    // `done` runs once, unless the screen goes while the question waits.
    void run(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    // An unanswered print waits to be resolved.
    bool unresolved() const { return unanswered_; }
    // The sale is given up: the printer is free again.
    void release();
    // The user says the unanswered document did not come out: the counters are read first, as
    // the run resolving it reads them. `done` gets true when one moved on (it came out after
    // all; the printer stays held, for the sale to be finished as printed), else false with the
    // printer released: none moved, or they could not be read and the user's word stands.
    void checkNotPrinted(std::function<void(bool cameOut)> done);

private:
    FiscalPrintRun() = default;
    // The five counters in order; `answered` is false when the printer was silent at one (the
    // reads end there, the rest unknown).
    void readCounters(std::function<void(QList<std::optional<double>> values, bool answered)> done);
    void send(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    void resolve(QPointer<ViewController> screen, Job job, std::function<void(Result)> done);
    void finish(Result result, const std::function<void(Result)>& done);

    std::shared_ptr<FiscalPrintGuard::Hold> hold_;
    QList<std::optional<double>> before_;
    bool unanswered_ = false;
};
