#include "storage/LikePattern.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

// Bytes of the character starting at p, the way SQLite reads UTF-8: a lead byte from 0xC0 up
// takes every continuation byte after it; any other byte is one character.
qsizetype charLength(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    qsizetype n = 1;
    if (lead >= 0xC0) {
        while (p + n < end && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80)
            ++n;
    }
    return n;
}

} // namespace

LikePattern::LikePattern(QByteArrayView utf8Pattern)
{
    // SQLite reads the pattern as a C string: it ends at the first NUL.
    const qsizetype nul = utf8Pattern.indexOf('\0');
    if (nul >= 0)
        utf8Pattern = utf8Pattern.first(nul);
    folded_.reserve(utf8Pattern.size());
    for (char c : utf8Pattern)
        folded_.append(foldAscii(c));
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= folded_.size(); ++i) {
        if (i == folded_.size() || folded_[i] == '%' || folded_[i] == '_') {
            if (i > runStart)
                pieces_.append(folded_.mid(runStart, i - runStart));
            if (i - runStart > required_.size())
                required_ = folded_.mid(runStart, i - runStart);
            runStart = i + 1;
        }
    }
    if (folded_.size() >= 2 && folded_.startsWith('%') && folded_.endsWith('%')) {
        const QByteArray inner = folded_.mid(1, folded_.size() - 2);
        if (!inner.contains('%') && !inner.contains('_')) {
            plain_ = true;
            literal_ = inner;
        }
    }
}

bool LikePattern::matches(QByteArrayView text, bool textFolded) const
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);
    const char* p = folded_.constData();
    const char* const pEnd = p + folded_.size();
    const char* s = text.data();
    const char* const sEnd = s + text.size();
    // Greedy matching that goes back to the last '%' on a mismatch: with only '%' and '_'
    // this finds a match whenever one exists.
    const char* starP = nullptr;
    const char* starS = nullptr;
    // After a '%', the rest can only match where its first character starts: a byte that
    // always starts a character (ASCII, or a lead byte) is looked for directly. Letters only
    // when the text is folded like the pattern.
    auto nextStart = [&](const char* from) -> const char* {
        const auto first = static_cast<unsigned char>(*starP);
        const bool letter = (first >= 'a' && first <= 'z');
        if (first == '_' || (first >= 0x80 && first < 0xC0) || (letter && !textFolded))
            return from;
        const void* hit = std::memchr(from, first, std::size_t(sEnd - from));
        return hit ? static_cast<const char*>(hit) : nullptr;
    };
    while (s < sEnd) {
        if (p < pEnd && *p == '%') {
            while (p < pEnd && *p == '%')
                ++p;
            if (p == pEnd)
                return true;
            starP = p;
            starS = nextStart(s);
            if (!starS)
                return false;
            s = starS;
            continue;
        }
        if (p < pEnd) {
            const qsizetype sn = charLength(s, sEnd);
            if (*p == '_') {
                ++p;
                s += sn;
                continue;
            }
            const qsizetype pn = charLength(p, pEnd);
            if (pn == sn && std::equal(p, p + pn, s, [](char a, char b) { return a == foldAscii(b); })) {
                p += pn;
                s += sn;
                continue;
            }
        }
        if (!starP)
            return false;
        starS += charLength(starS, sEnd);
        if (starS < sEnd) {
            starS = nextStart(starS);
            if (!starS)
                return false;
        }
        s = starS;
        p = starP;
    }
    while (p < pEnd && *p == '%')
        ++p;
    return p == pEnd;
}

} // namespace tavrin
