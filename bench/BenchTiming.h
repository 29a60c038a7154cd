#pragma once

// The timing helpers of the benchmark programs: medians in milliseconds.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace tavrin::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `op` `runs` times with `prepare` before each (not timed); the median in ms.
inline double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& op)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        op();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(std::move(times));
}

inline double medianMs(int runs, const std::function<void()>& op)
{
    return medianMs(runs, [] {}, op);
}

} // namespace tavrin::bench
