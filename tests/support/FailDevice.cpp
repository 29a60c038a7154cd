/*
 * Counts the bytes taken so far against a limit fixed at construction, so a writer under test
 * meets a short write and then an error.
 */
#include "support/FailDevice.h"

namespace tavrin::test {

FailDevice::FailDevice(qint64 failAt)
    : failAt_(failAt)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 FailDevice::readData(char*, qint64)
{
    return -1;
}

qint64 FailDevice::writeData(const char* data, qint64 size)
{
    if (failAt_ < 0) {
        written_.append(data, size);
        return size;
    }
    // With failAt_ 10 and 8 bytes kept, a write of 5 takes 2 and returns 2; the next write finds
    // no room and gets -1.
    const qint64 room = failAt_ - written_.size();
    if (room <= 0) {
        refused_ = true;
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    // Like a disk filling up: a short write first, then nothing.
    const qint64 taken = qMin(room, size);
    written_.append(data, taken);
    if (taken < size)
        refused_ = true;
    return taken;
}

} // namespace tavrin::test
