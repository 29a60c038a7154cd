#pragma once

#include "office/ZipEntry.h"

#include <QDate>
#include <QList>
#include <QTime>

#include <cstdint>

class QIODevice;

namespace tavrin {

// The ZIP layer of the office files: writes packages of stored entries and reads stored or
// deflated packages written by other programs.
class ZipArchive
{
public:
    // Writes the entries, in order, as stored members. The file is written to a temporary
    // file beside it and renamed over the old one, so a failed write leaves the old file.
    static bool writeStored(const QString& path, const QList<ZipEntry>& entries, QString* error = nullptr);
    // The same package onto an open device; false as soon as the device refuses a byte.
    static bool writeStored(QIODevice& device, const QList<ZipEntry>& entries, QString* error = nullptr);

    // Reads every file entry of the package (folders are skipped). True when at least one
    // entry was read; after a failure the list holds the entries read before it.
    static bool readEntries(const QString& path, QList<ZipEntry>* entries, QString* error = nullptr);
    // The same on the bytes of a package already in memory.
    static bool readEntriesFromBytes(const QByteArray& bytes, QList<ZipEntry>* entries, QString* error = nullptr);

    // MS-DOS time and date fields; seconds are kept in steps of two.
    static std::uint16_t dosTime(const QTime& time);
    static std::uint16_t dosDate(const QDate& date);

    // Inflated entries larger than this, or declared over kMaxInflateRatio times their
    // compressed size, are refused: a few bytes must not make the reader claim gigabytes.
    static constexpr qint64 kMaxEntrySize = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxInflateRatio = 1000;
};

} // namespace tavrin
