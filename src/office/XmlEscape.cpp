/*
 * Appends text to a UTF-8 buffer with the XML special characters turned into entities and
 * characters XML forbids left out. Both overloads enlarge the buffer to the worst case, write
 * through a raw pointer and trim the buffer to what was written. UTF-16 input is encoded on the
 * way, valid UTF-8 is copied sequence by sequence, and invalid UTF-8 takes the UTF-16 route.
 * xmlEscape wraps the first overload for callers that want a QString.
 */
#include "office/XmlEscape.h"

#include <cstring>

namespace tavrin {

void appendXmlEscapedUtf8(QByteArray& out, QStringView text)
{
    // Written through a pointer into room made beforehand: at most six bytes per unit
    // ("&quot;"), three for any other character of the basic plane, four per pair.
    const qsizetype start = out.size();
    // The pointer is taken after this resize, which may move the buffer; nothing may resize it
    // again until the loop ends.
    out.resize(start + text.size() * 6);
    char* o = out.data() + start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const auto put = [&o](const char* s, int n) {
        std::memcpy(o, s, size_t(n));
        o += n;
    };
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'&': put("&amp;", 5); break;
            case u'<': put("&lt;", 4); break;
            case u'>': put("&gt;", 4); break;
            case u'"': put("&quot;", 6); break;
            default:
                if (u >= 0x20 || u == 0x09 || u == 0x0A || u == 0x0D)
                    *o++ = static_cast<char>(u);
                break;
            }
        } else if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A pair gives one supplementary character; a lone half is not a character.
            if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, written as F0 9F 98 80.
                const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
                ++p;
                *o++ = static_cast<char>(0xF0 | (c >> 18));
                *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        } else if (u != 0xFFFE && u != 0xFFFF) {
            *o++ = static_cast<char>(0xE0 | (u >> 12));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    // Gives back the unused room: "a<b" gets 18 bytes and keeps the 6 of "a&lt;b".
    out.resize(o - out.constData());
}

void appendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8)
{
    // This check must come first: the loop below trusts lead bytes for the length and reads the
    // following bytes without looking at the end.
    if (!utf8.isValidUtf8()) {
        appendXmlEscapedUtf8(out, QString::fromUtf8(utf8));
        return;
    }
    const qsizetype start = out.size();
    // Six bytes per input byte is enough, as longer sequences are copied unchanged. The view must
    // not point into out, which may move here.
    out.resize(start + utf8.size() * 6);
    char* o = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    const auto put = [&o](const char* s, int n) {
        std::memcpy(o, s, size_t(n));
        o += n;
    };
    while (p < end) {
        const unsigned char b = *p;
        if (b >= 0x80) {
            // A valid sequence: its length from the lead byte. U+FFFE and U+FFFF are no
            // characters of XML.
            const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            // EF BF BE and EF BF BF are the UTF-8 forms of those two.
            if (!(n == 3 && b == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))) {
                std::memcpy(o, p, size_t(n));
                o += n;
            }
            // Steps over the whole sequence even when it was dropped, or its trailing bytes would
            // be taken for lead bytes.
            p += n;
            continue;
        }
        ++p;
        switch (b) {
        case '&': put("&amp;", 5); break;
        case '<': put("&lt;", 4); break;
        case '>': put("&gt;", 4); break;
        case '"': put("&quot;", 6); break;
        default:
            // Other control bytes below 0x20 write nothing, so they vanish from the output.
            if (b >= 0x20 || b == 0x09 || b == 0x0A || b == 0x0D)
                *o++ = static_cast<char>(b);
            break;
        }
    }
    out.resize(o - out.constData());
}

QString xmlEscape(QStringView text)
{
    QByteArray utf8;
    utf8.reserve(text.size() + 16);
    appendXmlEscapedUtf8(utf8, text);
    return QString::fromUtf8(utf8);
}

} // namespace tavrin
