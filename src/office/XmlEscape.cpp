#include "office/XmlEscape.h"

#include <cstring>

namespace tavrin {

void appendXmlEscapedUtf8(QByteArray& out, QStringView text)
{
    // Written through a pointer into room made beforehand: at most six bytes per unit
    // ("&quot;"), three for any other character of the basic plane, four per pair.
    const qsizetype start = out.size();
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
