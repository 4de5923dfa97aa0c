#pragma once
// Timing shared by the benchmarks.

#include <QElapsedTimer>
#include <algorithm>

// The fastest of seven runs of `repetitions` calls of `work`, in milliseconds per call.
template <class Work>
double bestOfSeven(int repetitions, Work work)
{
    double best = 1e300;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repetitions; ++i)
            work();
        best = std::min(best, timer.nsecsElapsed() / 1e6 / repetitions);
    }
    return best;
}
