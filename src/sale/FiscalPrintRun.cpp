#include "sale/FiscalPrintRun.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <cmath>

namespace {

// A counter read that can be compared: a finite amount not below 0. An unanswered read is none
// (never a 0 that a later answer would seem to move on from); the drivers answer 0 when they
// have no counter, and a counter that reads 0 before and more after has still moved on.
std::optional<double> counterValue(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt;
    return value;
}

bool anyMovedOn(const QList<std::optional<double>>& before, const QList<std::optional<double>>& after)
{
    for (int i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i] && after[i] && *after[i] > *before[i])
            return true;
    }
    return false;
}

}

std::shared_ptr<FiscalPrintRun> FiscalPrintRun::create()
{
    return std::shared_ptr<FiscalPrintRun>(new FiscalPrintRun());
}

void FiscalPrintRun::release()
{
    unanswered_ = false;
    if (hold_)
        hold_->release();
    hold_.reset();
}

void FiscalPrintRun::checkNotPrinted(std::function<void(bool)> done)
{
    if (!unanswered_) {
        release();
        done(false);
        return;
    }
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    readCounters([weak, done = std::move(done)](QList<std::optional<double>> after, bool) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (anyMovedOn(self->before_, after)) {
            qInfo().noquote() << "The takings counters moved on: the receipt said not to have come out did.";
            done(true);
            return;
        }
        self->release();
        done(false);
    });
}

void FiscalPrintRun::finish(Result result, const std::function<void(Result)>& done)
{
    // Only a document whose answer never came keeps the printer held.
    if (result != Result::NoReply || !unanswered_)
        release();
    if (done)
        done(result);
}

void FiscalPrintRun::readCounters(std::function<void(QList<std::optional<double>>, bool)> done)
{
    struct Reads
    {
        QList<std::optional<double>> values;
        std::function<void(QList<std::optional<double>>, bool)> done;
        std::function<void()> next;
    };
    auto reads = std::make_shared<Reads>();
    reads->done = std::move(done);
    std::weak_ptr<Reads> weakReads = reads;
    reads->next = [weakReads] {
        const auto reads = weakReads.lock();
        if (!reads)
            return;
        const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
        if (!printer || reads->values.size() == takingsCounters) {
            while (reads->values.size() < takingsCounters)
                reads->values.append(std::nullopt);
            reads->done(reads->values, true);
            return;
        }
        // Each pending read holds the reads until it has answered.
        const auto answered = [reads](ICounterReadPrinter::CounterRead read) {
            reads->values.append(counterValue(read.value));
            if (read.answered) {
                reads->next();
                return;
            }
            // A printer silent at one read is not waited on for the others: the reads end here.
            while (reads->values.size() < takingsCounters)
                reads->values.append(std::nullopt);
            reads->done(reads->values, false);
        };
        const int index = int(reads->values.size());
        if (auto* reader = dynamic_cast<ICounterReadPrinter*>(printer.get()))
            reader->readCounter(index, answered);
        else
            printer->readPrinterCounter(index, [answered](std::optional<double> value) { answered({value, true}); });
    };
    reads->next();
}

void FiscalPrintRun::run(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
    if (unanswered_) {
        resolve(std::move(screen), std::move(job), std::move(done));
        return;
    }
    if (!SettingsController::shared().printer()) {
        finish(Result::NotPrinted, done);
        return;
    }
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
    readCounters([weak, screen, job = std::move(job), done = std::move(done)](QList<std::optional<double>> values, bool answered) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (!answered) {
            // Told after that one wait: the document was not sent, so there is nothing to resolve.
            qInfo().noquote() << "The fiscal printer did not answer a takings counter read: the document was not sent.";
            self->finish(Result::NoReply, done);
            return;
        }
        self->before_ = values;
        self->send(screen, job, done);
    });
}

void FiscalPrintRun::send(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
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

void FiscalPrintRun::resolve(QPointer<ViewController> screen, Job job, std::function<void(Result)> done)
{
    std::weak_ptr<FiscalPrintRun> weak = weak_from_this();
    // A printer silent at a read leaves the counters unknown: the user is asked after that one wait.
    readCounters([weak, screen, job = std::move(job), done = std::move(done)](QList<std::optional<double>> after, bool) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (anyMovedOn(self->before_, after)) {
            qInfo().noquote() << "The takings counters moved on: the unanswered receipt came out.";
            self->finish(Result::PrintedWithoutNumbers, done);
            return;
        }
        if (!screen)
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
            self->run(screen, job, done);
        });
        screen->present(alert, true);
    });
}
