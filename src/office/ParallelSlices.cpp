/*
 * Sizes and runs a fork-join split of work over plain threads.
 */
#include "office/ParallelSlices.h"

#include <thread>
#include <vector>

namespace tavrin {

int sliceCount(qsizetype amount, qsizetype unit)
{
    const qsizetype cores = qMax<qsizetype>(1, std::thread::hardware_concurrency());
    // With unit 100 and 4 cores, 250 gives 2 slices and 50 gives 0, raised to 1.
    return int(qBound<qsizetype>(1, qMin<qsizetype>(cores, 8), unit > 0 ? amount / unit : 1));
}

void runSlices(int count, const std::function<void(int)>& work)
{
    std::vector<std::thread> workers;
    for (int slice = 1; slice < count; ++slice)
        workers.emplace_back(work, slice);
    if (count > 0)
        work(0);
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace tavrin
