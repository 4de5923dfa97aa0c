/*
 * Holds the functions registered for the printer settings and runs the two connection tests
 * through one shared helper. The helper shows the overlay, starts the deadline and then the test;
 * whichever of answer and deadline comes first ends the test, and the other is ignored. Series
 * lookups call their registered function directly and fall back to empty lists.
 */
#include "backoffice/PrinterSettingsServices.h"

#include "backoffice/ProgressOverlay.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"

#include <QTimer>
#include <memory>

namespace {
// 15 s of connection timeout plus 5 s, so 20 s: a test that uses its whole timeout can still
// report its own result before the deadline does.
constexpr std::chrono::milliseconds kDefaultDeadline = PrinterSettingsServices::kConnectionTimeout + std::chrono::seconds(5);

struct Registrations
{
    PrinterSettingsServices::SeriesNames names;
    PrinterSettingsServices::SeriesColumns columns;
    PrinterSettingsServices::DitronConnectionTest ditron;
    PrinterSettingsServices::ReceiptPrinterCheck receiptPrinter;
    std::chrono::milliseconds deadline = kDefaultDeadline;
};

Registrations& registrations()
{
    static Registrations registered;
    return registered;
}

// Runs `start` under the overlay and hands its first answer on, or `unanswered` when none
// came by the deadline. The overlay goes before the answer is handed on.
template <class Answer>
void runUnderOverlay(std::function<void(std::function<void(Answer)>)> start, Answer unanswered,
                     std::function<void(Answer)> completion)
{
    // The state of one running test, shared by the timer's connection and by the answer function
    // given to the test, so it lives until both have let go of it.
    struct Pending
    {
        bool done = false;
        std::function<void(Answer)> completion;
        QTimer deadline;
    };
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    NetworkActivityIndicator::begin();
    ProgressOverlay::current().show(localized(QStringLiteral("Please wait")) + QStringLiteral("..."), true);

    const auto finish = [pending](Answer answer) {
        // Set before anything else happens, so a late answer, a second one or a deadline already
        // due changes nothing and the overlay is hidden once for each time it was shown.
        if (pending->done)
            return;
        pending->done = true;
        pending->deadline.stop();
        // The timer's connection holds this function, and so the pending test: let both go.
        QObject::disconnect(&pending->deadline, &QTimer::timeout, nullptr, nullptr);
        NetworkActivityIndicator::end();
        ProgressOverlay::current().hide();
        if (pending->completion)
            pending->completion(answer);
        // Frees what the completion captured even if the test still holds its answer function.
        pending->completion = nullptr;
    };
    pending->deadline.setSingleShot(true);
    QObject::connect(&pending->deadline, &QTimer::timeout, &pending->deadline, [finish, unanswered] { finish(unanswered); });
    // Started before the test, so a test that never answers still ends. The deadline is read here,
    // and a later change applies to the next test only.
    pending->deadline.start(registrations().deadline);
    if (!start) {
        // Posted rather than called, so the completion takes the same road as a real answer.
        postToMainThread([finish, unanswered] { finish(unanswered); });
        return;
    }
    // The answer is passed to the main thread first, since finishing touches the timer and the
    // overlay.
    start([finish](Answer answer) { postToMainThread([finish, answer] { finish(answer); }); });
}
}

void PrinterSettingsServices::setSeriesNames(SeriesNames names)
{
    registrations().names = std::move(names);
}

void PrinterSettingsServices::setSeriesColumns(SeriesColumns columns)
{
    registrations().columns = std::move(columns);
}

void PrinterSettingsServices::setDitronConnectionTest(DitronConnectionTest test)
{
    registrations().ditron = std::move(test);
}

void PrinterSettingsServices::setReceiptPrinterCheck(ReceiptPrinterCheck check)
{
    registrations().receiptPrinter = std::move(check);
}

QStringList PrinterSettingsServices::printerSeriesNames(const QString& maker, qint64 printerType)
{
    const auto& names = registrations().names;
    return names ? names(maker, printerType) : QStringList();
}

QList<QList<int>> PrinterSettingsServices::printerSeriesColumns(const QString& maker, qint64 printerType)
{
    const auto& columns = registrations().columns;
    QList<QList<int>> lists = columns ? columns(maker, printerType) : QList<QList<int>>();
    // Callers can take the first entry without a check; with no series it is a list without fonts.
    if (lists.isEmpty())
        lists.append(QList<int>());
    return lists;
}

void PrinterSettingsServices::testDitronConnection(const QString& address, std::function<void(PrintResult)> completion)
{
    std::function<void(std::function<void(PrintResult)>)> start;
    // The registration is copied into the start function, so replacing it during a test does not
    // affect that test. Without one, start stays empty and the test ends as NoReply.
    if (const auto test = registrations().ditron)
        start = [test, address](std::function<void(PrintResult)> answer) { test(address, std::move(answer)); };
    runUnderOverlay<PrintResult>(std::move(start), PrintResult::NoReply, std::move(completion));
}

void PrinterSettingsServices::checkReceiptPrinterConnection(std::function<void(int)> completion)
{
    // The registration already has the shape the helper expects; an empty one ends as
    // kNotConnected, 255.
    runUnderOverlay<int>(registrations().receiptPrinter, kNotConnected, std::move(completion));
}

std::chrono::milliseconds PrinterSettingsServices::answerDeadline()
{
    return registrations().deadline;
}

void PrinterSettingsServices::setAnswerDeadline(std::chrono::milliseconds deadline)
{
    // A deadline of 0 or -1 ms gives the default of 20 s, so a test always gets a positive wait.
    registrations().deadline = deadline > std::chrono::milliseconds::zero() ? deadline : kDefaultDeadline;
}
