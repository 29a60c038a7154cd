#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace tavrin {

// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320, preset and final complement).
// crc32Table is the byte-at-a-time table form; crc32Zip is what the writer uses: zlib's
// crc32, which gives the same value several times faster (bench_office measures both).
std::uint32_t crc32Table(QByteArrayView data);
std::uint32_t crc32Zip(QByteArrayView data);

} // namespace tavrin
