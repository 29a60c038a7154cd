/*
 * Reads an XML part token by token from memory or from a source of pieces. next() looks at the
 * byte at pos_ and gives text, or lets a tag parser read a whole tag; when the buffer ends too
 * early, more() drops what was read, appends further pieces and the same token is tried again from
 * its start. Names, text and attributes are views into that buffer, so they hold only until the
 * scanner reads on, while the names of open elements are copied to a stack that checks end tags.
 * End and Error are final.
 */
#include "office/XmlScanner.h"

#include <QStringDecoder>

#include <cstring>
#include <string_view>

namespace tavrin {

namespace {

// Deeper nesting than this is no workbook part; it only costs memory.
constexpr size_t kMaxDepth = 256;
// A token of a source (a tag, a run of text) longer than this ends the document as a defect,
// and an element's text is not gathered past it: no workbook part needs a fraction of it.
constexpr qsizetype kMaxPendingBytes = 16 * 1024 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

// Takes what follows the last colon, "row" for "x:row"; the result is a view into the same bytes.
QByteArrayView localName(QByteArrayView qualified)
{
    const qsizetype colon = std::string_view(qualified.data(), size_t(qualified.size())).rfind(':');
    return colon == qsizetype(std::string_view::npos) ? qualified : qualified.sliced(colon + 1);
}

// Offsets are from the start of data, and a start at or past the end finds nothing instead of
// giving a negative length.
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

// Tested for numeric references only, so one that names a forbidden character, such as "&#0;", is
// a defect.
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
        // The converted text lives in owned_, as data_ needs bytes that stay for the life of the
        // scanner.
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

// No byte order mark is looked for here. With sourceDone_ left true, more() returns false at once
// and the end of the slice is the end of the document.
XmlScanner::XmlScanner(QByteArrayView slice)
    : data_(slice.data())
    , size_(slice.size())
{
}

// Nothing is read from the source until the first call of next().
XmlScanner::XmlScanner(Source source)
    : source_(std::move(source))
    , sourceDone_(false)
    , firstPiece_(true)
{
}

// The first piece tells the encoding; a UTF-16 part is turned into UTF-8 piece by piece.
void XmlScanner::adoptFirstPiece()
{
    firstPiece_ = false;
    // Pieces may be tiny, and the longest mark checked below has three bytes. An empty piece ends
    // this loop without setting sourceDone_, so more() asks the source again: it must keep giving
    // empty pieces after its end.
    while (owned_.size() < 3) {
        const QByteArray piece = source_();
        if (piece.isEmpty())
            break;
        owned_ += piece;
    }
    const bool utf16le = owned_.startsWith("\xFF\xFE");
    const bool utf16be = owned_.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        // The decoder is kept for later pieces because it remembers a code unit or surrogate pair
        // split between two of them.
        utf16_.emplace(utf16le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        owned_ = QString((*utf16_)(owned_)).toUtf8();
    } else if (owned_.startsWith("\xEF\xBB\xBF")) {
        pos_ = 3;
    }
    data_ = owned_.constData();
    size_ = owned_.size();
}

// True means the caller should try again. Either way the buffer may have moved, so callers must
// compute their pointers and offsets anew from data_ and pos_.
bool XmlScanner::more()
{
    if (sourceDone_)
        return false;
    if (firstPiece_) {
        adoptFirstPiece();
        // The first piece may leave nothing to read, for example a UTF-16 mark followed by half a
        // unit; then the normal filling below goes on.
        if (size_ > pos_)
            return true;
    }
    if (pos_ > 0) {
        owned_.remove(0, pos_);
        // Keeps position() counting from the start of the document, in bytes of the UTF-8 text.
        dropped_ += pos_;
        pos_ = 0;
    }
    // Reached after the read bytes are gone, so this is the size of one unfinished token. The
    // source is treated as ended, and the open token or element then leads to Error.
    if (owned_.size() > kMaxPendingBytes) {
        sourceDone_ = true;
        data_ = owned_.constData();
        size_ = owned_.size();
        return false;
    }
    const qsizetype kept = owned_.size();
    // At least as much again as is kept, so a long token is not searched over and over.
    const qsizetype wanted = owned_.size() + qMax<qsizetype>(owned_.size(), 64 * 1024);
    // With 10 KiB kept this reads until 74 KiB are held, with 1 MiB kept until 2 MiB.
    while (owned_.size() < wanted) {
        const QByteArray piece = source_();
        if (piece.isEmpty()) {
            sourceDone_ = true;
            break;
        }
        if (utf16_)
            owned_ += QString((*utf16_)(piece)).toUtf8();
        else
            owned_ += piece;
    }
    // The last pieces may arrive in the same call that finds the end, so growth counts even when
    // sourceDone_ has just been set.
    const bool grew = owned_.size() > kept;
    data_ = owned_.constData();
    size_ = owned_.size();
    return grew || !sourceDone_;
}

// A name ends where the next one starts, the innermost at namesUsed_. With "worksheet" and
// "sheetData" open, starts_ is 0 and 9 and namesUsed_ is 18.
QByteArrayView XmlScanner::openName(size_t index) const
{
    const qsizetype end = index + 1 < starts_.size() ? starts_[index + 1] : namesUsed_;
    return QByteArrayView(names_.data() + starts_[index], end - starts_[index]);
}

void XmlScanner::pushOpen(QByteArrayView qualified)
{
    starts_.push_back(namesUsed_);
    // Growing may move names_, so views from openName do not outlast a push. Twice the needed size
    // is taken to make this rare.
    if (names_.size() < size_t(namesUsed_ + qualified.size()))
        names_.resize(size_t(namesUsed_ + qualified.size()) * 2);
    std::memcpy(names_.data() + namesUsed_, qualified.data(), size_t(qualified.size()));
    namesUsed_ += qualified.size();
}

// The name stays readable until the next push.
void XmlScanner::popOpen()
{
    // Only the mark goes back; the bytes stay in names_.
    namesUsed_ = starts_.back();
    starts_.pop_back();
}

// Skips to the end of a comment or processing instruction; what is skipped is not kept.
bool XmlScanner::skipUntil(qsizetype from, std::string_view close)
{
    for (;;) {
        const qsizetype at = find(data_, size_, from, close);
        if (at >= 0) {
            pos_ = at + qsizetype(close.size());
            return true;
        }
        if (sourceDone_)
            return false;
        // The last bytes may be the start of the closing text.
        const qsizetype keep = qMax(from, size_ - qsizetype(close.size()) + 1);
        // For "-->" the last two bytes are kept, as they may be "--" with the ">" still to come.
        // Everything before them is dropped by more(), so a long comment takes little memory.
        pos_ = keep;
        if (!more())
            return false;
        // more() has moved the kept bytes to the front of the buffer.
        from = 0;
    }
}

XmlScanner::Token XmlScanner::next()
{
    if (atEnd())
        return token_;
    // A self-closing tag was given as StartElement only; its EndElement follows here, so callers
    // see the same pair as for "<a></a>".
    if (pendingEnd_) {
        pendingEnd_ = false;
        popOpen();
        // name_ is still the element's: nothing was read since its start tag.
        return token_ = EndElement;
    }
    for (;;) {
        if (pos_ >= size_) {
            if (more())
                continue;
            // Running out of data is a proper end only when no element is open.
            return token_ = starts_.empty() ? End : Error;
        }
        const char* p = data_ + pos_;
        if (*p != '<') {
            const void* lt = std::memchr(p, '<', size_t(size_ - pos_));
            // A run of text is given whole, so it waits until its "<" or the end of the source is
            // in the buffer.
            if (!lt && more())
                continue;
            // A failed more() may still have moved the bytes. When lt is set, more() was not
            // called and lt is still valid.
            p = data_ + pos_;
            const qsizetype stop = lt ? static_cast<const char*>(lt) - data_ : size_;
            // The text is raw here, entities included; readElementText does the decoding.
            text_ = QByteArrayView(p, stop - pos_);
            textIsCdata_ = false;
            pos_ = stop;
            return token_ = Text;
        }
        // Room for the longest opening looked at below ("<![CDATA[").
        if (size_ - pos_ < 9 && !sourceDone_) {
            if (more())
                continue;
            p = data_ + pos_;
        }
        if (pos_ + 1 >= size_)
            return fail();
        const char kind = p[1];
        if (kind == '?') {
            // The XML declaration is passed over this way too. The search starts behind the
            // opening, so "<?>" does not close itself.
            if (!skipUntil(pos_ + 2, "?>"))
                return fail();
            continue;
        }
        if (kind == '!') {
            const std::string_view rest(p, size_t(size_ - pos_));
            if (rest.substr(0, 4) == "<!--") {
                if (!skipUntil(pos_ + 4, "-->"))
                    return fail();
                continue;
            }
            if (rest.substr(0, 9) == "<![CDATA[") {
                // Unlike a comment, the section is needed whole, so pos_ stays on its start until
                // the end is found.
                const qsizetype close = find(data_, size_, pos_ + 9, "]]>");
                if (close < 0 && more())
                    continue;
                // Character data outside the root element is a defect.
                if (close < 0 || starts_.empty())
                    return fail();
                text_ = QByteArrayView(data_ + pos_ + 9, close - pos_ - 9);
                textIsCdata_ = true;
                pos_ = close + 3;
                return token_ = Text;
            }
            return fail(); // a document type (with its entities) has no place in these parts
        }
        // The parsers move pos_ only once a tag is complete, so after more() the loop can read the
        // same tag again from its "<".
        const Token t = kind == '/' ? parseEndTag() : parseStartTag();
        if (t != kIncomplete)
            return t;
        if (!more())
            return fail();
    }
}

// Works on a local index and returns incomplete() wherever the data runs out. Attributes gathered
// before that are cleared on the next try, since their views may no longer hold.
XmlScanner::Token XmlScanner::parseStartTag()
{
    qsizetype i = pos_ + 1;
    while (i < size_ && !isNameEnd(data_[i]))
        ++i;
    if (i >= size_)
        return incomplete();
    // Rejects an empty name and a 257th open level; a self-closing element needs a level as well.
    if (i == pos_ + 1 || starts_.size() >= kMaxDepth)
        return fail();
    const QByteArrayView qualified(data_ + pos_ + 1, i - pos_ - 1);
    attributes_.clear();
    bool selfClosing = false;
    for (;;) {
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_)
            return incomplete();
        if (data_[i] == '>') {
            ++i;
            break;
        }
        if (data_[i] == '/') {
            if (i + 1 >= size_)
                return incomplete();
            if (data_[i + 1] != '>')
                return fail();
            i += 2;
            selfClosing = true;
            break;
        }
        const qsizetype nameStart = i;
        while (i < size_ && !isNameEnd(data_[i]))
            ++i;
        if (i >= size_)
            return incomplete();
        if (i == nameStart)
            return fail();
        const QByteArrayView attrName(data_ + nameStart, i - nameStart);
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_)
            return incomplete();
        if (data_[i] != '=')
            return fail();
        ++i;
        while (i < size_ && isSpace(data_[i]))
            ++i;
        if (i >= size_)
            return incomplete();
        if (data_[i] != '"' && data_[i] != '\'')
            return fail();
        const char quote = data_[i++];
        // Looking for the matching quote alone lets a value hold ">", "/" or the other kind of
        // quote.
        const void* close = std::memchr(data_ + i, quote, size_t(size_ - i));
        if (!close)
            return incomplete();
        const qsizetype valueEnd = static_cast<const char*>(close) - data_;
        attributes_.push_back({localName(attrName), QByteArrayView(data_ + i, valueEnd - i)});
        i = valueEnd + 1;
    }
    pos_ = i;
    // The name is copied before any later more() can drop its bytes.
    pushOpen(qualified);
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
    if (i >= size_)
        return incomplete();
    // Names are compared as written, so "<x:a>" is not closed by "</a>", even though both have the
    // local name "a".
    if (data_[i] != '>' || starts_.empty() || openName(starts_.size() - 1) != qualified)
        return fail();
    popOpen();
    pos_ = i + 1;
    name_ = localName(qualified);
    return token_ = EndElement;
}

// Returns false at the first malformed or unknown reference; out then already holds the text
// before it.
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
        // The semicolon must lie within 12 bytes of the "&", which fits the longest plain form,
        // "&#x10FFFF;" with 10. A stray "&" thus fails without a search through the whole run.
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
                // Checked after each digit, so c cannot overflow however many follow. "&#x41;"
                // goes 4, then 4 * 16 + 1 = 65, the letter A.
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

// The first attribute with that local name wins. A value that does not decode gives the same empty
// string as an absent one, and the token stays as it is.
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
    // The element itself is counted. At depth 3 a child opens level 4 and its end returns to 3,
    // which is not below 3; the element's own end leaves 2 and stops the loop.
    const size_t depth = starts_.size();
    // The text is gathered in a buffer of the scanner's own: the bytes of a source may be
    // dropped between its runs.
    scratch_.resize(0);
    for (;;) {
        const Token t = next();
        if (t == Text) {
            // Past the limit further text is left out, but reading goes on so that the scanner
            // still arrives at the end element.
            if (scratch_.size() > kMaxPendingBytes)
                continue;
            // Character data sections hold no entities, so "&amp;" in one stays as it stands.
            if (textIsCdata_)
                scratch_.append(text_);
            else if (!text_.contains('&') && !text_.contains('\r'))
                scratch_.append(text_);
            else if (!appendDecoded(text_, scratch_)) {
                // The text gathered so far is still returned, so a caller tells a defect by the
                // token, not by the string.
                fail();
                break;
            }
        } else if (t == EndElement && starts_.size() < depth) {
            break;
        } else if (t == Error || t == End) {
            break;
        }
    }
    return QString::fromUtf8(scratch_);
}

} // namespace tavrin
