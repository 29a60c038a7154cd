#include "office/XmlScanner.h"

#include <QStringDecoder>

#include <cstring>
#include <string_view>

namespace tavrin {

namespace {

// Deeper nesting than this is no workbook part; it only costs memory.
constexpr size_t kMaxDepth = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

QByteArrayView localName(QByteArrayView qualified)
{
    const qsizetype colon = std::string_view(qualified.data(), size_t(qualified.size())).rfind(':');
    return colon == qsizetype(std::string_view::npos) ? qualified : qualified.sliced(colon + 1);
}

qsizetype find(const char* data, qsizetype size, qsizetype from, std::string_view what)
{
    if (from >= size)
        return -1;
    const auto at = std::string_view(data + from, size_t(size - from)).find(what);
    return at == std::string_view::npos ? -1 : from + qsizetype(at);
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// Line ends are given as "\n", as every XML reader does ("\r\n" and a lone "\r" alike).
void appendNormalised(QByteArray& out, QByteArrayView chunk)
{
    const char* p = chunk.data();
    const char* end = p + chunk.size();
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!cr) {
            out.append(p, end - p);
            return;
        }
        out.append(p, cr - p);
        out.append('\n');
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

XmlScanner::XmlScanner(const QByteArray& data)
{
    const bool utf16le = data.startsWith("\xFF\xFE");
    const bool utf16be = data.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        QStringDecoder decoder(utf16le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        owned_ = QString(decoder(data)).toUtf8();
        data_ = owned_.constData();
        size_ = owned_.size();
    } else {
        data_ = data.constData();
        size_ = data.size();
    }
    if (size_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0)
        pos_ = 3;
}

XmlScanner::XmlScanner(QByteArrayView slice)
    : data_(slice.data())
    , size_(slice.size())
{
}

XmlScanner::Token XmlScanner::next()
{
    if (atEnd())
        return token_;
    if (pendingEnd_) {
        pendingEnd_ = false;
        name_ = localName(open_.back());
        open_.pop_back();
        return token_ = EndElement;
    }
    for (;;) {
        if (pos_ >= size_)
            return token_ = open_.empty() ? End : Error;
        const char* p = data_ + pos_;
        if (*p != '<') {
            const void* lt = std::memchr(p, '<', size_t(size_ - pos_));
            const qsizetype stop = lt ? static_cast<const char*>(lt) - data_ : size_;
            text_ = QByteArrayView(p, stop - pos_);
            textIsCdata_ = false;
            pos_ = stop;
            return token_ = Text;
        }
        if (pos_ + 1 >= size_)
            return fail();
        const char kind = p[1];
        if (kind == '?') {
            const qsizetype close = find(data_, size_, pos_ + 2, "?>");
            if (close < 0)
                return fail();
            pos_ = close + 2;
            continue;
        }
        if (kind == '!') {
            const std::string_view rest(p, size_t(size_ - pos_));
            if (rest.substr(0, 4) == "<!--") {
                const qsizetype close = find(data_, size_, pos_ + 4, "-->");
                if (close < 0)
                    return fail();
                pos_ = close + 3;
                continue;
            }
            if (rest.substr(0, 9) == "<![CDATA[") {
                const qsizetype close = find(data_, size_, pos_ + 9, "]]>");
                if (close < 0 || open_.empty())
                    return fail();
                text_ = QByteArrayView(data_ + pos_ + 9, close - pos_ - 9);
                textIsCdata_ = true;
                pos_ = close + 3;
                return token_ = Text;
            }
            return fail(); // a document type (with its entities) has no place in these parts
        }
        if (kind == '/')
            return parseEndTag();
        return parseStartTag();
    }
}

XmlScanner::Token XmlScanner::parseStartTag()
{
    qsizetype i = pos_ + 1;
    while (i < size_ && !isNameEnd(data_[i]))
        ++i;
    if (i == pos_ + 1 || open_.size() >= kMaxDepth)
        return fail();
    const QByteArrayView qualified(data_ + pos_ + 1, i - pos_ - 1);
    attributes_.clear();
    bool selfClosing = false;
    for (;;) {
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_)
            return fail();
        if (data_[i] == '>') {
            ++i;
            break;
        }
        if (data_[i] == '/') {
            if (i + 1 >= size_ || data_[i + 1] != '>')
                return fail();
            i += 2;
            selfClosing = true;
            break;
        }
        const qsizetype nameStart = i;
        while (i < size_ && !isNameEnd(data_[i]))
            ++i;
        if (i == nameStart)
            return fail();
        const QByteArrayView attrName(data_ + nameStart, i - nameStart);
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_ || data_[i] != '=')
            return fail();
        ++i;
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_ || (data_[i] != '"' && data_[i] != '\''))
            return fail();
        const char quote = data_[i++];
        const void* close = std::memchr(data_ + i, quote, size_t(size_ - i));
        if (!close)
            return fail();
        const qsizetype valueEnd = static_cast<const char*>(close) - data_;
        attributes_.push_back({localName(attrName), QByteArrayView(data_ + i, valueEnd - i)});
        i = valueEnd + 1;
    }
    pos_ = i;
    open_.push_back(qualified);
    name_ = localName(qualified);
    pendingEnd_ = selfClosing;
    return token_ = StartElement;
}

XmlScanner::Token XmlScanner::parseEndTag()
{
    qsizetype i = pos_ + 2;
    while (i < size_ && !isNameEnd(data_[i]))
        ++i;
    const QByteArrayView qualified(data_ + pos_ + 2, i - pos_ - 2);
    while (i < size_ && isSpace(data_[i]))
        ++i;
    if (i >= size_ || data_[i] != '>' || open_.empty() || open_.back() != qualified)
        return fail();
    open_.pop_back();
    pos_ = i + 1;
    name_ = localName(qualified);
    return token_ = EndElement;
}

bool XmlScanner::appendDecoded(QByteArrayView raw, QByteArray& out) const
{
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', size_t(end - p)));
        if (!amp) {
            appendNormalised(out, QByteArrayView(p, end - p));
            return true;
        }
        appendNormalised(out, QByteArrayView(p, amp - p));
        const char* semi = static_cast<const char*>(std::memchr(amp, ';', size_t(qMin<qsizetype>(end - amp, 12))));
        if (!semi)
            return false;
        const std::string_view entity(amp + 1, size_t(semi - amp - 1));
        if (entity == "lt") {
            out.append('<');
        } else if (entity == "gt") {
            out.append('>');
        } else if (entity == "amp") {
            out.append('&');
        } else if (entity == "quot") {
            out.append('"');
        } else if (entity == "apos") {
            out.append('\'');
        } else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            char32_t c = 0;
            for (const char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else
                    return false;
                c = c * (hex ? 16 : 10) + char32_t(v);
                if (c > 0x10FFFF)
                    return false;
            }
            if (!isXmlChar(c))
                return false;
            appendUtf8(out, c);
        } else {
            return false;
        }
        p = semi + 1;
    }
    return true;
}

QString XmlScanner::attribute(QByteArrayView localName) const
{
    for (const Attribute& a : attributes_) {
        if (a.name == localName) {
            QByteArray value;
            if (!appendDecoded(a.rawValue, value))
                return QString();
            return QString::fromUtf8(value);
        }
    }
    return QString();
}

QByteArrayView XmlScanner::rawAttribute(QByteArrayView localName) const
{
    for (const Attribute& a : attributes_) {
        if (a.name == localName)
            return a.rawValue;
    }
    return QByteArrayView();
}

QString XmlScanner::readElementText()
{
    if (token_ != StartElement)
        return QString();
    const size_t depth = open_.size();
    // The usual case is one run of plain text: no copy before the conversion.
    QByteArrayView single;
    bool singleOnly = true;
    QByteArray text;
    for (;;) {
        const Token t = next();
        if (t == Text) {
            const bool plain = !textIsCdata_ && !text_.contains('&') && !text_.contains('\r');
            if (singleOnly && single.isNull() && plain) {
                single = text_;
                continue;
            }
            if (singleOnly) {
                text.append(single);
                singleOnly = false;
            }
            if (textIsCdata_)
                text.append(text_);
            else if (!appendDecoded(text_, text)) {
                fail();
                break;
            }
        } else if (t == EndElement && open_.size() < depth) {
            break;
        } else if (t == Error || t == End) {
            break;
        }
    }
    return singleOnly ? QString::fromUtf8(single) : QString::fromUtf8(text);
}

} // namespace tavrin
