#include "office/Crc32.h"

#include <array>
#include <limits>
#include <zlib.h>

namespace tavrin {

namespace {

const std::array<std::uint32_t, 256>& crcTable()
{
    // Built once, at the first use, and shared by every later call.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[n] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

std::uint32_t crc32Table(QByteArrayView data)
{
    const auto& table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t crc32Zip(QByteArrayView data)
{
    uLong c = ::crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    qsizetype left = data.size();
    // zlib takes a 32-bit length; feed larger buffers in pieces.
    while (left > 0) {
        const uInt n = static_cast<uInt>(qMin<qsizetype>(left, std::numeric_limits<uInt>::max() / 2));
        c = ::crc32(c, p, n);
        p += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(c);
}

} // namespace tavrin
