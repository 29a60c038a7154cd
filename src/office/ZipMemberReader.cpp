/*
 * Gives out one ZIP member in pieces from a package held in memory, by slicing stored data or by
 * carrying one zlib stream on from call to call. The constructor checks the limits and sets the
 * stream up; read then advances produced_ until done_ is set. An empty piece can mean the end or a
 * failure, so callers ask failed() afterwards. The package is only referenced and must outlive the
 * reader.
 */
#include "office/ZipMemberReader.h"

#include "office/ZipArchive.h"

#include <zlib.h>

namespace tavrin {

// zlib's state points back at its z_stream, so the struct stays put on the heap and only its
// pointer moves.
struct ZipMemberReader::Inflater
{
    z_stream stream{};
    bool ended = false;
    ~Inflater() { inflateEnd(&stream); }
};

ZipMemberReader::ZipMemberReader(const QByteArray& package, const ZipMember& member)
    : package_(package)
    , member_(member)
{
    QString error;
    if (!ZipArchive::checkMemberLimits(member_, &error)) {
        fail(error);
        return;
    }
    if (member_.method == 8) {
        auto inflater = std::make_unique<Inflater>();
        inflater->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(package_.constData() + member_.dataStart));
        inflater->stream.avail_in = uInt(member_.compressedSize);
        if (inflateInit2(&inflater->stream, -15) != Z_OK) {
            fail(QStringLiteral("无法初始化 deflate"));
            return;
        }
        inflater_ = std::move(inflater);
    }
}

ZipMemberReader::~ZipMemberReader() = default;

void ZipMemberReader::fail(const QString& text)
{
    failed_ = true;
    // Also keeps read from reaching the inflater, which is null after a failed constructor.
    done_ = true;
    error_ = text;
}

QByteArray ZipMemberReader::read(qsizetype maxSize)
{
    if (done_ || maxSize <= 0)
        return QByteArray();
    if (member_.method == 0) {
        // A 600 KiB member read 256 KiB at a time comes as 256, 256 and 88.
        const qint64 n = qMin<qint64>(maxSize, member_.compressedSize - produced_);
        QByteArray piece = package_.mid(member_.dataStart + produced_, n);
        produced_ += n;
        done_ = produced_ >= member_.compressedSize;
        return piece;
    }
    const QString broken = QStringLiteral("解压失败：%1").arg(member_.path);
    z_stream& stream = inflater_->stream;
    const qint64 room = qMin<qint64>(maxSize, member_.uncompressedSize - produced_);
    if (room <= 0) {
        // At the declared size: an empty member must end here, a longer stream is cut.
        if (member_.uncompressedSize == 0) {
            // inflate refuses a null next_out even with no room to write, hence the dummy byte.
            Bytef none = 0;
            stream.next_out = &none;
            stream.avail_out = 0;
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
                fail(broken);
                return QByteArray();
            }
        }
        done_ = true;
        return QByteArray();
    }
    QByteArray piece(room, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = uInt(room);
    while (stream.avail_out > 0) {
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            done_ = true;
            break;
        }
        if (rc != Z_OK) {
            // Z_BUF_ERROR with room left: the input ran out before the stream ended.
            fail(broken);
            return QByteArray();
        }
    }
    piece.resize(room - qsizetype(stream.avail_out));
    produced_ += piece.size();
    if (produced_ >= member_.uncompressedSize)
        done_ = true; // cut at the declared size, as the whole-entry reader does
    return piece;
}

} // namespace tavrin
