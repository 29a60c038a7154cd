#pragma once

#include <QString>

#include <cstdint>

namespace tavrin {

// Where one member of a package in memory keeps its data, as its local header (or, for a
// member written with a data descriptor, the central directory) tells.
struct ZipMember
{
    QString path;
    std::uint16_t method = 0; // 0 stored, 8 deflated
    qint64 dataStart = 0;
    qint64 compressedSize = 0;
    qint64 uncompressedSize = 0;
};

// One record of a package's central directory: the name, where its local header is, its sizes
// and the Unix file type and permission bits that archivers on Unix store there.
struct ZipCentralRecord
{
    QString name;
    std::uint32_t localHeaderOffset = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t unixMode = 0; // 0 when none were stored
    bool fromUnix = false;
};

} // namespace tavrin
