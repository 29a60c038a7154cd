#pragma once

#include "office/ZipEntry.h"
#include "office/ZipMember.h"

#include <QDate>
#include <QList>
#include <QTime>

#include <cstdint>
#include <functional>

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

    // The same with every non-empty entry deflated (a large one in slices on several threads,
    // joined into one stream): a package of large text parts shrinks about tenfold.
    static bool writeDeflated(const QString& path, const QList<ZipEntry>& entries, QString* error = nullptr);
    static bool writeDeflated(QIODevice& device, const QList<ZipEntry>& entries, QString* error = nullptr);

    // Reads every file entry of the package (folders are skipped). True when the package
    // holds at least one file; after a failure the list holds the entries read before it.
    // wanted, when given, picks the entries to inflate by name; the others are skipped unread.
    using EntryFilter = std::function<bool(const QString& name)>;
    static bool readEntries(const QString& path, QList<ZipEntry>* entries, QString* error = nullptr,
                            const EntryFilter& wanted = {});
    // The same on the bytes of a package already in memory.
    static bool readEntriesFromBytes(const QByteArray& bytes, QList<ZipEntry>* entries, QString* error = nullptr,
                                     const EntryFilter& wanted = {});

    // Where every file member's data lies (folders are skipped), for reading members in
    // pieces with ZipMemberReader. False when the package is damaged or holds no file.
    static bool listMembers(const QByteArray& bytes, QList<ZipMember>* members, QString* error = nullptr);
    // Every record of the central directory, in order, folders included. False when there is
    // none ("ZIP 目录缺失") or a record is damaged ("ZIP 目录损坏"; the records before it are kept).
    static bool readCentralDirectory(const QByteArray& bytes, QList<ZipCentralRecord>* records,
                                     QString* error = nullptr);
    // The size limits below, and a known compression method, for one member.
    static bool checkMemberLimits(const ZipMember& member, QString* error = nullptr);

    // MS-DOS time and date fields; seconds are kept in steps of two.
    static std::uint16_t dosTime(const QTime& time);
    static std::uint16_t dosDate(const QDate& date);

    // Inflated entries larger than this, or declared over kMaxInflateRatio times their
    // compressed size, are refused: a few bytes must not make the reader claim gigabytes.
    static constexpr qint64 kMaxEntrySize = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxInflateRatio = 1000;
    // All entries read from one package together: with the package and what is made of its
    // parts, any package up to 16 MiB is read or refused within 300 MiB.
    static constexpr qint64 kMaxTotalSize = 192LL * 1024 * 1024;

private:
    static bool writePackage(QIODevice& device, const QList<ZipEntry>& entries, bool deflated, QString* error);
};

} // namespace tavrin
