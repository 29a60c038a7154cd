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

} // namespace tavrin
