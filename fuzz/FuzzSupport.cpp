#include "FuzzSupport.h"

#include "platform/Profile.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
QTemporaryDir* runFolder = nullptr;
qint64 slowInputMs = 100;

qint64 threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The processor time the input took on this thread: what the reader costs, whatever else the
// machine is busy with (a reader that waits is stopped by libFuzzer's own time-out).
qint64 timedRun(const uint8_t* data, size_t size)
{
    const qint64 start = threadMilliseconds();
    brevanFuzzInput(data, size);
    return threadMilliseconds() - start;
}
}

QString fuzzing::scratchFolder()
{
    return runFolder->path();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Readers log what they refuse; at a hundred thousand inputs a second that is noise.
    qputenv("QT_LOGGING_RULES", "*=false");
    runFolder = new QTemporaryDir();
    // Settings, journal and caches of the run in its own folder, never the user's.
    Profile::use(runFolder->path() + QStringLiteral("/profile"));
    new QApplication(*argc, *argv);
    bool ok = false;
    const qint64 slow = qEnvironmentVariableIntValue("BREVAN_FUZZ_SLOW_MS", &ok);
    if (ok)
        slowInputMs = slow;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A second run tells a slow input from one that paid for something done once (loading the
    // text tables, say).
    const qint64 first = timedRun(data, size);
    if (slowInputMs > 0 && first > slowInputMs) {
        const qint64 again = timedRun(data, size);
        if (again > slowInputMs) {
            std::fprintf(stderr, "==brevan-fuzz== slow input: %lld ms (limit %lld ms)\n", static_cast<long long>(again),
                         static_cast<long long>(slowInputMs));
            std::abort();
        }
    }
    return 0;
}
