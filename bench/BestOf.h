#pragma once
// The benchmarks' clock: the best of a few runs, so that a stray pause on the machine does not
// count against the code measured.

#include <QElapsedTimer>
#include <algorithm>

namespace bench {

/// The shortest of `runs` runs of `f`, in milliseconds.
template <typename F>
double bestOf(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace bench
