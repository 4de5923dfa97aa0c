/*
 * Measures processor and wall time of taps and frames, in one ScreenMeter fed from two sides. The
 * benchmark calls beginTap() before it sends an input, then endTap(), which runs the event loop
 * until the awaited screen has come and settled. Meanwhile Driver reports each animation step and
 * MeteredApplication the end of a window's paint: a step or a scrolling input opens a frame, the
 * next paint closes it, and the time of the last paint also tells when the screen is quiet.
 */
#include "ScreenMeter.h"

#include "backoffice/ProgressOverlay.h"
#include "platform/HttpClient.h"

#include <QAnimationDriver>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND 1
#endif

namespace bench_meter {

namespace {
double clockMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Nothing painted for this long, after the last frame: the screen has settled.
constexpr double kQuietMs = 50;
// How often a wait looks at what it waits for.
constexpr int kPollMs = 10;
// An animation step painted later than this was not painted by its own frame.
constexpr double kLateFrameMs = 100;

// Under callgrind (--collect-atstart=no), the taps of the kind named by BENCH_PROFILE_TAP (every
// kind: "*") are the only ones collected; with BENCH_COUNT_TAPS set as well, each tap's counts are
// dumped under its kind's name (callgrind.out.N.M files, "desc: Trigger: Client Request: <kind>"),
// the processor's instructions per kind of tap, the same under any load.
void collect(const QString& kind, bool on, const QString& label = {})
{
#ifdef BENCH_CALLGRIND
    static const QString profiled = qEnvironmentVariable("BENCH_PROFILE_TAP");
    static const bool counted = qEnvironmentVariableIsSet("BENCH_COUNT_TAPS");
    static bool collecting = false;
    // The macro below flips collection instead of setting it, so `on == collecting` must return
    // early: a second "on" would otherwise switch it off.
    if (profiled.isEmpty() || (kind != profiled && profiled != QLatin1String("*")) || on == collecting
        || !RUNNING_ON_VALGRIND)
        return;
    collecting = on;
    CALLGRIND_TOGGLE_COLLECT;
    // The dump resets the counters, so each one holds what was collected since the dump before;
    // dropped taps go under their own label.
    if (!on && counted)
        CALLGRIND_DUMP_STATS_AT((label.isEmpty() ? kind : label).toUtf8().constData());
#else
    Q_UNUSED(kind);
    Q_UNUSED(on);
    Q_UNUSED(label);
#endif
}
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For a line like "VmRSS: 102400 kB", the first word after the six characters of the label
        // is the number, here 100 MB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double processMilliseconds()
{
    return clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
}

double threadMilliseconds()
{
    return clockMilliseconds(CLOCK_THREAD_CPUTIME_ID);
}

double wallMilliseconds()
{
    return clockMilliseconds(CLOCK_MONOTONIC);
}

// Qt's own driver steps the animations on a 16 ms timer; this one does the same, and marks
// each step as the start of a frame.
class Driver : public QAnimationDriver
{
public:
    using QAnimationDriver::QAnimationDriver;

protected:
    void start() override
    {
        // The base class keeps the running state that animationRunning() reads, so both overrides
        // must call it.
        QAnimationDriver::start();
        timer_.start(16, Qt::PreciseTimer, this);
    }

    void stop() override
    {
        timer_.stop();
        QAnimationDriver::stop();
    }

    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timer_.timerId())
            return QAnimationDriver::timerEvent(event);
        // Marked before advance(), so that the animations' own work counts in the frame.
        ScreenMeter::instance().animationStep();
        advance();
    }

private:
    QBasicTimer timer_;
};

// Painting nests: a window's UpdateRequest sends Paint events to its widgets. Only the outermost
// event is timed, so a 10 ms UpdateRequest with 4 ms of Paint inside adds 10 ms, not 14. The frame
// is closed after the base call, once the window is painted.
bool MeteredApplication::notify(QObject* receiver, QEvent* event)
{
    const bool paints = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
    if (!paints || depth_ > 0)
        return QApplication::notify(receiver, event);
    ++depth_;
    const double before = processMilliseconds();
    const bool handled = QApplication::notify(receiver, event);
    painting_ += processMilliseconds() - before;
    --depth_;
    if (event->type() == QEvent::UpdateRequest && receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow())
        ScreenMeter::instance().windowPainted();
    return handled;
}

ScreenMeter& ScreenMeter::instance()
{
    static ScreenMeter meter;
    return meter;
}

void ScreenMeter::install()
{
    if (driver_)
        return;
    driver_ = new Driver(qApp);
    driver_->install();
}

// Without install() this is false, and quiet() cannot hold a tap back for a slide.
bool ScreenMeter::animationRunning() const
{
    return driver_ && driver_->isRunning();
}

// Notes the overhead so far, so that endTap() takes off only the checks made during this tap.
// Beginning a tap while one is open replaces it, and the first is not kept.
void ScreenMeter::beginTap(const QString& kind)
{
    tapKind_ = kind;
    tapOpen_ = true;
    tapStart_ = processMilliseconds();
    tapStartWall_ = wallMilliseconds();
    tapPaints_ = 0;
    tapOverheadStart_ = overhead_;
    if (!kinds_.contains(kind))
        kinds_ << kind;
    collect(kind, true);
}

bool ScreenMeter::endTap(const std::function<bool()>& arrived, int timeoutMs)
{
    if (!tapOpen_)
        return false;
    // Each wait has the whole time-out: with 20 s, up to 40 s may pass.
    const bool done = waitFor(arrived, timeoutMs) && settle(timeoutMs);
    collect(tapKind_, false);
    if (done && tapOpen_) {
        // The processor time runs to the end of both waits, less the checks made since the tap
        // began: 130 ms used with 10 ms of checks gives 120. The wall time printed below stops at
        // the last paint instead.
        const double client = processMilliseconds() - tapStart_ - (overhead_ - tapOverheadStart_);
        taps_[tapKind_] << client;
        static const bool verbose = qEnvironmentVariableIsSet("BENCH_TAPS");
        if (verbose)
            std::printf("tap  %-36s client %7.1f ms, wall %7.1f ms, %3d frames painted, resident %.1f MB (from %.3f s)\n",
                        qPrintable(tapKind_), client, lastPaintWall_ - tapStartWall_, tapPaints_, residentMegabytes(), tapStartWall_ / 1000.0);
    }
    tapOpen_ = false;
    return done;
}

void ScreenMeter::dropTap()
{
    // With no tap open this does nothing, so a failure path may call it after endTap() has already
    // closed the tap.
    if (tapOpen_)
        collect(tapKind_, false, QStringLiteral("dropped"));
    tapOpen_ = false;
}

bool ScreenMeter::waitFor(const std::function<bool()>& predicate, int timeoutMs)
{
    const auto check = [this, &predicate] {
        const double before = threadMilliseconds();
        const bool holds = predicate();
        overhead_ += threadMilliseconds() - before;
        return holds;
    };
    // When it holds at once the event loop does not run, so events posted before the call may
    // still be waiting on return.
    if (check())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    bool holds = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (check()) {
            holds = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return holds;
}

// The 50 ms count from the later of `since` and the last paint: with a wait begun at 1000 and a
// paint at 1030, the screen can be quiet from 1080; with no paint since, from 1050.
bool ScreenMeter::quiet(double since) const
{
    if (ProgressOverlay::current().count() > 0 || NetworkActivityIndicator::count() > 0 || animationRunning()
        || wallMilliseconds() - std::max(since, lastPaintWall_) < kQuietMs)
        return false;
    // Every client of the application (the back office's, the printers') has its answers.
    const QList<HttpClient*> clients = qApp->findChildren<HttpClient*>(Qt::FindDirectChildrenOnly);
    return std::all_of(clients.cbegin(), clients.cend(), [](const HttpClient* client) { return client->outstandingRequests() == 0; });
}

bool ScreenMeter::settle(int timeoutMs)
{
    // What was posted before the wait (a layout, a repaint, a screen pushed a moment later) runs
    // within the quiet time.
    const double since = wallMilliseconds();
    return waitFor([this, since] { return quiet(since); }, timeoutMs);
}

void ScreenMeter::beginScrollFrame()
{
    frameOpen_ = true;
    frameStartThread_ = threadMilliseconds();
    frameStartWall_ = wallMilliseconds();
}

void ScreenMeter::animationStep()
{
    // A step that painted nothing is no frame: the next one starts it again.
    beginScrollFrame();
}

void ScreenMeter::windowPainted()
{
    const double wall = wallMilliseconds();
    // Kept for paints outside a frame too: quiet() and the tap's figures need them.
    lastPaintWall_ = wall;
    ++tapPaints_;
    if (!frameOpen_)
        return;
    frameOpen_ = false;
    // Dropped, not recorded: no frame in the figures has a wall time over 100 ms.
    if (wall - frameStartWall_ > kLateFrameMs)
        return;
    frames_ << Frame{threadMilliseconds() - frameStartThread_, wall - frameStartWall_};
}

namespace {
// Nearest rank, without averaging: of 10 values, 0.5 takes the fifth smallest, and 0.95 gives 9.5,
// rounded up to the tenth. The list is a copy, so sorting leaves the caller's order alone.
double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype rank = std::max<qsizetype>(1, qsizetype(std::ceil(fraction * double(values.size()))));
    return values.at(std::min(rank, values.size()) - 1);
}
}

void printTaps(const ScreenMeter& meter)
{
    std::printf("\n%-40s %6s %8s %8s %8s\n", "tap (client processor time, ms)", "taps", "median", "95th", "slowest");
    for (const QString& kind : meter.tapKinds()) {
        const QList<double> values = meter.taps(kind);
        if (values.isEmpty())
            continue;
        std::printf("%-40s %6lld %8.1f %8.1f %8.1f\n", qPrintable(kind), qlonglong(values.size()),
                    percentile(values, 0.5), percentile(values, 0.95), percentile(values, 1.0));
    }
}

void printFrames(const ScreenMeter& meter)
{
    // Two lists, each sorted on its own: the median processor time and the median wall time may
    // come from different frames. With no frames, the rows show zeros.
    QList<double> processor;
    QList<double> wall;
    for (const Frame& frame : meter.frames()) {
        processor << frame.processor;
        wall << frame.wall;
    }
    std::printf("\n%-40s %6s %8s %8s %8s\n", "frames of slides and scrolling (ms)", "frames", "median", "99th", "slowest");
    std::printf("%-40s %6lld %8.1f %8.1f %8.1f\n", "  processor time (main thread)", qlonglong(processor.size()),
                percentile(processor, 0.5), percentile(processor, 0.99), percentile(processor, 1.0));
    std::printf("%-40s %6lld %8.1f %8.1f %8.1f\n", "  wall time", qlonglong(wall.size()), percentile(wall, 0.5),
                percentile(wall, 0.99), percentile(wall, 1.0));
}

}
