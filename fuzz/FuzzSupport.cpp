#include "FuzzSupport.h"

#include "platform/Profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
QTemporaryDir* runFolder = nullptr;
qint64 slowInputMs = 100;

qint64 timedRun(const uint8_t* data, size_t size)
{
    QElapsedTimer timer;
    timer.start();
    brevanFuzzInput(data, size);
    return timer.elapsed();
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
    // A second run tells a slow input from a busy machine.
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
