/*
 * Reads member names and Unix modes from a ZIP held in memory without unpacking it. It finds the
 * end record from the back, then walks the central directory that record points to, checking
 * bounds before each read. After a false return the list may still hold members read earlier.
 */
#include "platform/ZipMemberModes.h"

#include "common/ErrorText.h"

namespace tavrin {

namespace {

std::uint16_t get16(const uchar* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const uchar* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool signatureAt(const QByteArray& bytes, qint64 pos, char b2, char b3)
{
    return pos >= 0 && pos + 4 <= bytes.size() && bytes.at(pos) == 'P' && bytes.at(pos + 1) == 'K'
        && bytes.at(pos + 2) == b2 && bytes.at(pos + 3) == b3;
}

} // namespace

bool readZipMemberModes(const QByteArray& bytes, QList<ZipMemberMode>* members, QString* error)
{
    constexpr qint64 kEndRecordSize = 22;
    constexpr qint64 kCentralHeaderSize = 46;
    members->clear();
    const qint64 size = bytes.size();
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    // The end record is 22 bytes plus a comment of at most 65535, so the search goes back no
    // further. Input under 22 bytes starts at a negative position and skips the loop.
    const qint64 lowest = qMax<qint64>(0, size - kEndRecordSize - 0xFFFF);
    for (qint64 pos = size - kEndRecordSize; pos >= lowest; --pos) {
        if (!signatureAt(bytes, pos, '\x05', '\x06'))
            continue;
        const std::uint16_t count = get16(base + pos + 10);
        // Held in 64 bits so that adding lengths to a 32-bit offset cannot wrap past the bounds
        // checks.
        qint64 at = get32(base + pos + 16);
        for (int i = 0; i < count; ++i) {
            if (at + kCentralHeaderSize > size || !signatureAt(bytes, at, '\x01', '\x02')) {
                setErrorText(error, QStringLiteral("ZIP 目录损坏"));
                return false;
            }
            const uchar* h = base + at;
            const std::uint16_t nameLength = get16(h + 28);
            if (at + kCentralHeaderSize + nameLength > size) {
                setErrorText(error, QStringLiteral("ZIP 目录损坏"));
                return false;
            }
            ZipMemberMode member;
            member.name = QString::fromUtf8(bytes.constData() + at + kCentralHeaderSize, nameLength);
            member.fromUnix = (get16(h + 4) >> 8) == 3;
            // The mode is the upper half of the external attributes: 0x81ED0000 gives 0x81ED,
            // octal 100755, a regular file with rwxr-xr-x.
            member.unixMode = member.fromUnix ? get32(h + 38) >> 16 : 0;
            members->append(member);
            at += kCentralHeaderSize + nameLength + get16(h + 30) + get16(h + 32);
        }
        return true;
    }
    setErrorText(error, QStringLiteral("ZIP 目录缺失"));
    return false;
}

} // namespace tavrin
