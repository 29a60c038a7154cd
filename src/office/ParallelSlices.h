#pragma once

#include <QtGlobal>

#include <functional>

namespace tavrin {

// How many slices a large piece of work is cut into: one per `unit` of work, at most one
// per core and never more than eight; 1 means "do it in one go".
int sliceCount(qsizetype amount, qsizetype unit);

// Runs work(0) … work(count - 1), slice 0 on the calling thread and the others on threads
// of their own, and returns when all are done.
void runSlices(int count, const std::function<void(int)>& work);

} // namespace tavrin
