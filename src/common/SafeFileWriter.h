#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>

class QIODevice;

namespace tavrin {

// The one way this program replaces a file: the bytes go to a temporary file beside it,
// which takes the old file's place only when every byte was written and flushed. Qt's
// commit() alone reports a full disk as success when the data still sat in its buffer and
// leaves an empty file behind; this writer flushes and checks first and cancels on any
// failure, so the old file stays as it was.
class SafeFileWriter
{
public:
    explicit SafeFileWriter(const QString& path);
    ~SafeFileWriter(); // an uncommitted write is dropped
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Opens the temporary file; the folder must exist.
    bool open();
    QIODevice* device() { return &file_; }
    bool write(const QByteArray& bytes);
    // Flushes, checks every write and replaces the old file; on failure the temporary file
    // is removed and the old file kept.
    bool commit();
    void cancel();
    QString errorString() const { return error_; }

private:
    QSaveFile file_;
    QString error_;
    bool failed_ = false;
};

// The bytes as the file's new content. false on any failure; the old file then stays.
bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The writer fills the device; false from it cancels the write.
bool writeFileSafely(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error = nullptr);

} // namespace tavrin
