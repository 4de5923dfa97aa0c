#pragma once
// What staff feel, measured inside the benchmark's process:
// - taps: the client's processor time (every thread of the process) from an input to the screen
//   settling (what the tap waited for has come, no request out, no animation running and nothing
//   painted for a short while), up to the end of the last frame painted; waiting for a peer, for
//   a timer or for the next frame takes no processor time, so it is left out;
// - frames: each frame painted while an animation runs (slides, fades) or while a list scrolls,
//   from the animation's step or the scrolling input to the end of the window's paint, in the
//   main thread's processor time and in wall time;
// - painting: the processor time spent handling the widgets' paint events, as before.
// With BENCH_TAPS set in the environment, every tap is printed as it is timed; under callgrind
// (--collect-atstart=no), BENCH_PROFILE_TAP names the kind of tap whose work alone is collected.
#include <QApplication>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace bench_meter {

// The resident memory of this process in MB, from /proc; 0 where there is none.
double residentMegabytes();
// Processor time of the whole process, and of the calling thread, in milliseconds.
double processMilliseconds();
double threadMilliseconds();
double wallMilliseconds();

struct Frame
{
    double processor = 0; // main thread
    double wall = 0;
};

// The application, counting painting and marking the end of each frame painted.
class MeteredApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;

    double paintingMilliseconds() const { return painting_; }

private:
    double painting_ = 0;
    int depth_ = 0;
};

class ScreenMeter
{
public:
    static ScreenMeter& instance();

    // Installs the animation driver that marks each animation step (once, after the application).
    void install();

    // ---- taps ---------------------------------------------------------------------------------
    // Starts timing a tap of that kind: call just before the input is sent.
    void beginTap(const QString& kind);
    // Waits, the event loop running, until `arrived` holds and the screen has settled, then keeps
    // the tap's client time. False (and the tap dropped) when that did not happen in time.
    bool endTap(const std::function<bool()>& arrived, int timeoutMs = 20000);
    // Drops the tap begun (a step that failed).
    void dropTap();
    // Runs the event loop until `predicate` holds or the time is out; the predicate's own time is
    // not counted as the client's.
    bool waitFor(const std::function<bool()>& predicate, int timeoutMs);
    // Waits until the screen has settled (see above).
    bool settle(int timeoutMs = 20000);

    // ---- frames -------------------------------------------------------------------------------
    // A scrolling input is about to be sent: the next paint ends its frame.
    void beginScrollFrame();

    // ---- called by the application and the driver -------------------------------------------
    void animationStep();
    void windowPainted();
    bool animationRunning() const;

    // ---- figures ------------------------------------------------------------------------------
    QStringList tapKinds() const { return kinds_; }
    QList<double> taps(const QString& kind) const { return taps_.value(kind); }
    const QList<Frame>& frames() const { return frames_; }
    double benchOverheadMilliseconds() const { return overhead_; }

private:
    bool quiet(double since) const;

    QStringList kinds_;
    QHash<QString, QList<double>> taps_;
    QList<Frame> frames_;
    QString tapKind_;
    bool tapOpen_ = false;
    double tapStart_ = 0;
    double tapStartWall_ = 0;
    int tapPaints_ = 0;
    double tapOverheadStart_ = 0;
    double lastPaintProcess_ = 0;
    double lastPaintWall_ = 0;
    bool frameOpen_ = false;
    double frameStartThread_ = 0;
    double frameStartWall_ = 0;
    double overhead_ = 0; // the benchmark's own checks, in processor time
    class Driver* driver_ = nullptr;
};

// A table: one row per kind, median, 95th percentile and slowest.
void printTaps(const ScreenMeter& meter);
// Median, 99th percentile and slowest of the frames.
void printFrames(const ScreenMeter& meter);

}
