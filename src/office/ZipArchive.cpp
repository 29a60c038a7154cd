/*
 * Builds ZIP packages from lists of named byte arrays and takes them apart again, keeping no state
 * between calls. All writers end in writePackage, which sends each local header with its data to
 * the device and gathers the central directory on the way, to be written last. Reading steps from
 * local header to local header in walkMembers, which hands each member to a callback that lists or
 * inflates it. The central directory is consulted there only for members whose sizes follow their
 * data. When entries are read, the size limits are checked before any output buffer is allocated.
 */
#include "office/ZipArchive.h"

#include "office/Crc32.h"
#include "office/ParallelSlices.h"

#include "common/SafeFileWriter.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <zlib.h>

#include <functional>
#include <vector>

namespace tavrin {

namespace {

constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndRecordSize = 22;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

void put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t get16(const uchar* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const uchar* p)
{
    // Each byte is widened before the shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool hasSignature(const QByteArray& bytes, qint64 pos, uchar b2, uchar b3)
{
    if (pos < 0 || pos + 4 > bytes.size())
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + pos;
    return p[0] == 0x50 && p[1] == 0x4B && p[2] == b2 && p[3] == b3;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

struct CentralSizes
{
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
};

// Sizes from the central directory, by local header offset. Only needed for entries
// written with a data descriptor, whose local header carries no sizes; a damaged directory
// gives the records before the damage.
QHash<std::uint32_t, CentralSizes> centralDirectorySizes(const QByteArray& bytes)
{
    QHash<std::uint32_t, CentralSizes> result;
    QList<ZipCentralRecord> records;
    ZipArchive::readCentralDirectory(bytes, &records);
    for (const ZipCentralRecord& r : records)
        result.insert(r.localHeaderOffset, CentralSizes{r.compressedSize, r.uncompressedSize});
    return result;
}

// Where the next local header starts after an entry followed by a data descriptor: with or
// without the optional signature, in the 32-bit or the ZIP64 form.
qint64 skipDataDescriptor(const QByteArray& bytes, qint64 pos)
{
    const bool signed_ = hasSignature(bytes, pos, 0x07, 0x08);
    // Signature 4, CRC 4 and two sizes of 4 make 16 bytes, or 24 with 8-byte sizes; without the
    // signature 12 and 20.
    const qint64 candidates[2] = {pos + (signed_ ? 16 : 12), pos + (signed_ ? 24 : 20)};
    for (qint64 next : candidates) {
        if (hasSignature(bytes, next, 0x03, 0x04) || hasSignature(bytes, next, 0x01, 0x02))
            return next;
    }
    // Neither length leads to a known header. The walk then finds no local header at this position
    // and ends.
    return candidates[0];
}

// Raw deflate into a buffer of the declared size; output beyond it is never written.
bool inflateRaw(const uchar* in, std::uint32_t inSize, std::uint32_t outSize, QByteArray* out,
                bool* initFailed)
{
    *initFailed = false;
    // Sized before data() is taken: zlib writes through that pointer, so the array must not be
    // resized until inflating is over.
    out->resize(outSize);
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inSize;
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = outSize;
    // Negative window bits mean raw deflate, with no zlib header or checksum around it, which is
    // how ZIP stores it.
    if (inflateInit2(&stream, -15) != Z_OK) {
        *initFailed = true;
        return false;
    }
    const int rc = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    // Also true from the start when outSize is 0, which is why a full buffer excuses Z_BUF_ERROR
    // below only for a non-zero size.
    const bool outputFull = stream.avail_out == 0;
    inflateEnd(&stream);
    // A header that understates the size fills the buffer before the stream ends: the
    // entry is kept cut to that size. Input that runs out early is an error.
    const bool ok = rc == Z_STREAM_END || rc == Z_OK || (rc == Z_BUF_ERROR && outputFull && outSize > 0);
    if (ok)
        out->resize(static_cast<qsizetype>(produced));
    return ok;
}

} // namespace

// Hours take the top 5 bits, minutes 6, half seconds 5: 13:45:31 gives 13*2048 + 45*32 + 15 =
// 28079. The masks keep a value out of range from spilling into its neighbour.
std::uint16_t ZipArchive::dosTime(const QTime& time)
{
    return static_cast<std::uint16_t>(((time.hour() & 31) * 2048) | ((time.minute() & 63) * 32)
                                      | ((time.second() / 2) & 31));
}

// Year since 1980 in 7 bits, month in 4, day in 5: 2024-03-15 gives 44*512 + 3*32 + 15 = 22639.
// Years outside 1980 to 2107 wrap round.
std::uint16_t ZipArchive::dosDate(const QDate& date)
{
    return static_cast<std::uint16_t>((((date.year() - 1980) & 127) * 512) | ((date.month() & 15) * 32)
                                      | (date.day() & 31));
}

bool ZipArchive::writeStored(const QString& path, const QList<ZipEntry>& entries, QString* error)
{
    if (writeFileSafely(path, [&](QIODevice& device) { return writeStored(device, entries, error); }))
        return true;
    setError(error, QStringLiteral("无法写入文件"));
    return false;
}

namespace {

// One entry as it goes into the package: its bytes as stored and what the headers say.
struct PackedEntry
{
    QByteArray data;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
};

// Slices are compressed independently, so no match reaches back over a slice start: smaller slices
// spread better over threads but pack worse.
constexpr qsizetype kDeflateSlice = 1024 * 1024;

// Raw deflate of one slice; every slice but the last ends on a byte boundary without the
// final-block bit, so that the slices joined in order are one stream.
bool deflateSlice(QByteArrayView in, bool last, QByteArray* out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound reckons with one finishing call; a sync flush appends an empty stored block,
    // and the extra 16 bytes make room for it.
    out->resize(qsizetype(deflateBound(&stream, uLong(in.size()))) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = uInt(out->size());
    const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK && stream.avail_in == 0);
    out->resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok;
}

// Deflates a part, a large one in slices on several threads.
bool deflateEntry(const QByteArray& data, PackedEntry* packed)
{
    const int slices = data.size() >= 2 * kDeflateSlice ? sliceCount(data.size(), kDeflateSlice) : 1;
    std::vector<QByteArray> outputs(static_cast<size_t>(slices));
    std::vector<std::uint32_t> crcs(static_cast<size_t>(slices));
    std::vector<qsizetype> bounds(static_cast<size_t>(slices) + 1);
    // Multiplying before dividing spreads the remainder and lands exactly on the end: 5,000,000
    // bytes in 3 slices give 0, 1,666,666, 3,333,333 and 5,000,000.
    for (int i = 0; i <= slices; ++i)
        bounds[size_t(i)] = data.size() * i / slices;
    // char and not bool: a vector of bool packs several flags into one byte, and threads setting
    // neighbouring flags would race.
    std::vector<char> ok(static_cast<size_t>(slices), 0);
    // Each task writes only the elements at its own index, so no lock is needed. The loops below
    // read the results at once and rely on runSlices returning after the last task.
    runSlices(slices, [&](int i) {
        const QByteArrayView slice(data.constData() + bounds[size_t(i)], bounds[size_t(i) + 1] - bounds[size_t(i)]);
        crcs[size_t(i)] = std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(slice.data()), size_t(slice.size())));
        ok[size_t(i)] = deflateSlice(slice, i + 1 == slices, &outputs[size_t(i)]);
    });
    // Success is checked for all slices before packed is touched, and the total lets the joining
    // loop append without reallocating.
    qsizetype total = 0;
    for (int i = 0; i < slices; ++i) {
        if (!ok[size_t(i)])
            return false;
        total += outputs[size_t(i)].size();
    }
    packed->method = 8;
    packed->data.reserve(total);
    uLong crc = crc32_z(0, nullptr, 0);
    for (int i = 0; i < slices; ++i) {
        packed->data += outputs[size_t(i)];
        outputs[size_t(i)] = QByteArray();
        // Joins the checksums without reading the data again. The length is that of the plain
        // slice, not of its deflated output.
        crc = crc32_combine(crc, crcs[size_t(i)], z_off_t(bounds[size_t(i) + 1] - bounds[size_t(i)]));
    }
    packed->crc = std::uint32_t(crc);
    return true;
}

} // namespace

bool ZipArchive::writeStored(QIODevice& file, const QList<ZipEntry>& entries, QString* error)
{
    return writePackage(file, entries, false, error);
}

bool ZipArchive::writeDeflated(const QString& path, const QList<ZipEntry>& entries, QString* error)
{
    if (writeFileSafely(path, [&](QIODevice& device) { return writeDeflated(device, entries, error); }))
        return true;
    setError(error, QStringLiteral("无法写入文件"));
    return false;
}

bool ZipArchive::writeDeflated(QIODevice& device, const QList<ZipEntry>& entries, QString* error)
{
    return writePackage(device, entries, true, error);
}

// The directory needs every entry's offset, so it is collected in memory and written after the
// data. The device is written strictly forward; after a failure the bytes already sent stay on it,
// and clearing them away is up to the caller.
bool ZipArchive::writePackage(QIODevice& file, const QList<ZipEntry>& entries, bool deflated, QString* error)
{
    const QString writeFailed = QStringLiteral("无法写入文件");

    // One time stamp for every entry of the package.
    const QDateTime now = QDateTime::currentDateTime();
    const std::uint16_t time = dosTime(now.time());
    const std::uint16_t date = dosDate(now.date());

    // Sizes, offsets and the count have 32 and 16 bits: a package past them would be
    // written with wrapped numbers, so it is refused instead.
    QByteArray central;
    QByteArray header;
    std::uint32_t offset = 0;
    bool ok = entries.size() <= 0xFFFF;
    for (const ZipEntry& entry : entries) {
        if (!ok)
            break;
        PackedEntry packed;
        if (!deflated || entry.data.isEmpty()) {
            packed.data = entry.data;
            packed.crc = crc32Zip(entry.data);
        } else if (entry.data.size() > qint64(0xFFFFFFFF) || !deflateEntry(entry.data, &packed)) {
            // The plain size has to fit 32 bits too, since the headers carry both sizes; a part
            // that would deflate below the limit is still refused.
            ok = false;
            break;
        }
        const QByteArray name = entry.path.toUtf8();
        // Summed in 64 bits before any narrowing: offset 4,294,967,000 with a record of 300 bytes
        // makes 4,294,967,300, over the limit of 4,294,967,295, and is refused. The casts below
        // then lose nothing.
        const qint64 recordSize = kLocalHeaderSize + name.size() + packed.data.size();
        if (name.size() > 0xFFFF || qint64(offset) + recordSize > qint64(0xFFFFFFFF)) {
            ok = false;
            break;
        }
        const std::uint32_t crc = packed.crc;
        const auto size = static_cast<std::uint32_t>(packed.data.size());
        const auto plainSize = static_cast<std::uint32_t>(entry.data.size());
        const auto nameLength = static_cast<std::uint16_t>(name.size());

        header.clear();
        // The fields must keep this order and width, as walkMembers reads them by offset: flags at
        // 6, method at 8, sizes at 18 and 22, name length at 26.
        header.append("PK\x03\x04", 4);
        put16(header, 20);
        put16(header, 0);
        put16(header, packed.method);
        put16(header, time);
        put16(header, date);
        put32(header, crc);
        put32(header, size);
        put32(header, plainSize);
        put16(header, nameLength);
        put16(header, 0);
        header.append(name);
        ok = ok && file.write(header) == header.size();
        ok = ok && file.write(packed.data) == packed.data.size();

        central.append("PK\x01\x02", 4);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, packed.method);
        put16(central, time);
        put16(central, date);
        put32(central, crc);
        put32(central, size);
        put32(central, plainSize);
        put16(central, nameLength);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(name);

        // Moved on only after the central record took the old value. A 5-byte name with 10 stored
        // bytes advances it by 30 + 5 + 10 = 45.
        offset += static_cast<std::uint32_t>(header.size()) + size;
    }

    QByteArray end;
    end.append("PK\x05\x06", 4);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(entries.size()));
    put16(end, static_cast<std::uint16_t>(entries.size()));
    put32(end, static_cast<std::uint32_t>(central.size()));
    put32(end, offset);
    put16(end, 0);
    ok = ok && file.write(central) == central.size();
    ok = ok && file.write(end) == end.size();

    if (!ok) {
        setError(error, writeFailed);
        return false;
    }
    return true;
}

bool ZipArchive::readEntries(const QString& path, QList<ZipEntry>* entries, QString* error, const EntryFilter& wanted)
{
    if (!entries) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    entries->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法打开文件"));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return readEntriesFromBytes(bytes, entries, error, wanted);
}

namespace {

// Walks the local headers of a package; visit gets every member (folders too) with where
// its data lies, and stops the walk by returning false.
bool walkMembers(const QByteArray& bytes, QString* error, const std::function<bool(const ZipMember&)>& visit)
{
    const qint64 size = bytes.size();
    // Too short for even one local header. A package without entries is just the 22-byte end
    // record and is refused here too.
    if (size < kLocalHeaderSize) {
        setError(error, QStringLiteral("文件过小，不是有效 ZIP"));
        return false;
    }
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    QHash<std::uint32_t, CentralSizes> central;
    bool centralRead = false;
    qint64 pos = 0;
    // The signature check covers four bytes only; that all 30 are there is ensured by the size
    // check above for the first header and by the one at the loop's end for later ones. Anything
    // other than a local header ends the walk as a success.
    while (hasSignature(bytes, pos, 0x03, 0x04)) {
        const uchar* h = base + pos;
        const std::uint16_t flags = get16(h + 6);
        ZipMember member;
        member.method = get16(h + 8);
        std::uint32_t compressedSize = get32(h + 18);
        std::uint32_t uncompressedSize = get32(h + 22);
        const std::uint16_t nameLength = get16(h + 26);
        const std::uint16_t extraLength = get16(h + 28);

        const qint64 dataStart = pos + kLocalHeaderSize + nameLength + extraLength;
        if (dataStart > size) {
            setError(error, QStringLiteral("ZIP 局部头损坏"));
            return false;
        }
        member.path = QString::fromUtf8(bytes.constData() + pos + kLocalHeaderSize, nameLength);

        const bool descriptor = flags & kFlagDataDescriptor;
        if (descriptor) {
            if (!centralRead) {
                central = centralDirectorySizes(bytes);
                centralRead = true;
            }
            const auto found = central.constFind(static_cast<std::uint32_t>(pos));
            if (found != central.cend()) {
                compressedSize = found->compressed;
                uncompressedSize = found->uncompressed;
            }
        }

        // Once this check has passed, visit may read compressedSize bytes at dataStart without
        // checking.
        if (dataStart + compressedSize > size) {
            setError(error, QStringLiteral("ZIP 数据越界"));
            return false;
        }
        member.dataStart = dataStart;
        member.compressedSize = compressedSize;
        member.uncompressedSize = uncompressedSize;
        // The visitor must set the error text itself; the walk adds none.
        if (!visit(member))
            return false;

        // Every round moves at least 30 bytes on, so the walk ends even when all sizes are zero.
        pos = dataStart + compressedSize;
        if (descriptor)
            pos = skipDataDescriptor(bytes, pos);
        if (size - pos < kLocalHeaderSize)
            break;
    }
    return true;
}

} // namespace

bool ZipArchive::readCentralDirectory(const QByteArray& bytes, QList<ZipCentralRecord>* records, QString* error)
{
    records->clear();
    const qint64 size = bytes.size();
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    // The end record sits in the last 22 bytes plus at most a 65 535-byte comment.
    const qint64 lowest = qMax<qint64>(0, size - kEndRecordSize - 0xFFFF);
    // Searched from the back, so the last end record in the bytes wins. With fewer than 22 bytes
    // the start is negative and the loop does not run.
    for (qint64 pos = size - kEndRecordSize; pos >= lowest; --pos) {
        if (!hasSignature(bytes, pos, 0x05, 0x06))
            continue;
        const std::uint16_t count = get16(base + pos + 10);
        // Held in 64 bits so that adding lengths to a 32-bit offset cannot wrap. A single entry
        // with a 5-byte name and 10 stored bytes ends at 45, its directory record takes 51, and
        // the end record found at 96 points back to 45.
        qint64 at = get32(base + pos + 16);
        for (int i = 0; i < count; ++i) {
            if (at + kCentralHeaderSize > size || !hasSignature(bytes, at, 0x01, 0x02)) {
                setError(error, QStringLiteral("ZIP 目录损坏"));
                return false;
            }
            const uchar* h = base + at;
            const std::uint16_t nameLength = get16(h + 28);
            if (at + kCentralHeaderSize + nameLength > size) {
                setError(error, QStringLiteral("ZIP 目录损坏"));
                return false;
            }
            ZipCentralRecord record;
            record.name = QString::fromUtf8(bytes.constData() + at + kCentralHeaderSize, nameLength);
            record.compressedSize = get32(h + 20);
            record.uncompressedSize = get32(h + 24);
            record.localHeaderOffset = get32(h + 42);
            // High byte of version made by: 3 stands for Unix, and only then are the upper 16 bits
            // of the external attributes taken as a file mode. 0x81A40000 gives 0x81A4, a regular
            // file with mode 644.
            record.fromUnix = (get16(h + 4) >> 8) == 3;
            record.unixMode = record.fromUnix ? get32(h + 38) >> 16 : 0;
            records->append(record);
            // Extra field and comment are skipped unread; should they lead past the end, the next
            // round's check stops there.
            at += kCentralHeaderSize + nameLength + get16(h + 30) + get16(h + 32);
        }
        return true;
    }
    setError(error, QStringLiteral("ZIP 目录缺失"));
    return false;
}

bool ZipArchive::checkMemberLimits(const ZipMember& member, QString* error)
{
    if (member.method == 0) {
        if (member.compressedSize > kMaxEntrySize) {
            setError(error, QStringLiteral("解压失败：%1").arg(member.path));
            return false;
        }
    } else if (member.method == 8) {
        // These are the declared sizes, which bound the output because the inflating code stops
        // there. 2,000 compressed bytes may declare at most 2,000,000; with 0 compressed bytes
        // only 0 passes.
        if (member.uncompressedSize > kMaxEntrySize
            || member.uncompressedSize > member.compressedSize * kMaxInflateRatio) {
            setError(error, QStringLiteral("解压失败：%1").arg(member.path));
            return false;
        }
    } else {
        setError(error, QStringLiteral("不支持的 ZIP 压缩方式 %1").arg(member.method));
        return false;
    }
    return true;
}

bool ZipArchive::listMembers(const QByteArray& bytes, QList<ZipMember>* members, QString* error)
{
    if (!members) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    members->clear();
    // Limits are not checked while listing, so a listed member can still be refused by
    // ZipMemberReader. dataStart counts from the start of these very bytes.
    if (!walkMembers(bytes, error, [&](const ZipMember& member) {
            if (!member.path.endsWith(QLatin1Char('/')))
                members->append(member);
            return true;
        }))
        return false;
    if (members->isEmpty()) {
        setError(error, QStringLiteral("ZIP 内无文件"));
        return false;
    }
    return true;
}

bool ZipArchive::readEntriesFromBytes(const QByteArray& bytes, QList<ZipEntry>* entries, QString* error,
                                      const EntryFilter& wanted)
{
    if (!entries) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    entries->clear();
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    qint64 totalSize = 0;
    qint64 files = 0; // kept or skipped
    const bool walked = walkMembers(bytes, error, [&](const ZipMember& member) {
        const QString& name = member.path;
        const bool folder = name.endsWith(QLatin1Char('/'));
        const bool skipped = folder || (wanted && !wanted(name));
        // Counted before the filter has its say: a filter that rejects every name gives true and
        // an empty list, not the no-files error.
        if (!folder)
            ++files;
        if (skipped)
            return true; // never inflated: its size claims cost nothing
        // What the member would add, tested before inflating: with 150 MiB already kept, a claim
        // of 50 MiB goes over the 192 MiB total and ends the walk.
        const qint64 claimed = member.method == 0 ? member.compressedSize : member.uncompressedSize;
        if (totalSize + claimed > kMaxTotalSize) {
            setError(error, QStringLiteral("解压失败：%1").arg(name));
            return false;
        }
        if (!checkMemberLimits(member, error))
            return false;
        QByteArray data;
        if (member.method == 0) {
            data = bytes.mid(member.dataStart, member.compressedSize);
        } else {
            bool initFailed = false;
            if (!inflateRaw(base + member.dataStart, std::uint32_t(member.compressedSize),
                            std::uint32_t(member.uncompressedSize), &data, &initFailed)) {
                setError(error, initFailed ? QStringLiteral("无法初始化 deflate")
                                           : QStringLiteral("解压失败：%1").arg(name));
                return false;
            }
        }
        totalSize += data.size();
        entries->append(ZipEntry{name, data});
        return true;
    });
    if (!walked)
        return false;
    if (files == 0) {
        setError(error, QStringLiteral("ZIP 内无文件"));
        return false;
    }
    return true;
}

} // namespace tavrin
