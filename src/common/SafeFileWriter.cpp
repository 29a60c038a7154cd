/*
 * Writes a file through a temporary one and swaps it in at commit(). The order is open(), write()
 * or device(), then commit() or cancel(); the first failure is remembered in failed_ and error_,
 * and blocks later writes and the swap.
 */
#include "common/SafeFileWriter.h"

namespace tavrin {

SafeFileWriter::SafeFileWriter(const QString& path)
    : file_(path)
{
}

SafeFileWriter::~SafeFileWriter() = default; // QSaveFile drops an uncommitted temporary file

bool SafeFileWriter::open()
{
    failed_ = false;
    error_.clear();
    if (file_.fileName().isEmpty() || !file_.open(QIODevice::WriteOnly)) {
        failed_ = true;
        error_ = file_.errorString();
        return false;
    }
    return true;
}

bool SafeFileWriter::write(const QByteArray& bytes)
{
    if (failed_ || !file_.isOpen())
        return false;
    if (file_.write(bytes) != bytes.size()) {
        failed_ = true;
        error_ = file_.errorString();
        return false;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (!file_.isOpen())
        return false;
    // Buffered bytes reach the disk here, where a full disk shows; commit() would drop
    // that failure.
    if (failed_ || !file_.flush() || file_.error() != QFileDevice::NoError) {
        if (error_.isEmpty())
            error_ = file_.errorString();
        file_.cancelWriting();
        file_.commit(); // after cancelWriting() this only removes the temporary file
        return false;
    }
    if (!file_.commit()) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

void SafeFileWriter::cancel()
{
    // Picks up an error from a writer that used the device directly, without replacing an earlier
    // text.
    if (error_.isEmpty() && file_.error() != QFileDevice::NoError)
        error_ = file_.errorString();
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();
    }
}

bool writeFileSafely(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error)
{
    SafeFileWriter file(path);
    // Each step runs only if the one before succeeded; cancel() does nothing to a file that is not
    // open, so it fits a failure at any of them.
    if (file.open() && writer(*file.device()) && file.commit())
        return true;
    file.cancel();
    if (error)
        *error = file.errorString();
    return false;
}

bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeFileSafely(path, [&](QIODevice& device) { return device.write(bytes) == bytes.size(); }, error);
}

} // namespace tavrin
