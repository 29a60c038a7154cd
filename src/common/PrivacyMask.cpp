/*
 * Replaces the middle or end of personal details with stars, keeping the length except for a
 * one-character or empty email name. Each function picks by length how many characters stay; its
 * length checks keep head + tail below the text's size, as keepEnds() needs.
 */
#include "common/PrivacyMask.h"

namespace tavrin::PrivacyMask {

namespace {

const QChar kStar = QLatin1Char('*');

// First `head` units, stars for the middle, last `tail` units.
QString keepEnds(const QString& s, qsizetype head, qsizetype tail)
{
    return s.left(head) + QString(s.size() - head - tail, kStar) + s.right(tail);
}

} // namespace

QString maskName(const QString& text)
{
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    if (n <= 1)
        return s;
    if (n == 2)
        return s.left(1) + kStar;
    if (n <= 4)
        return keepEnds(s, 1, 1);
    // Half, rounded up, stays: 5 characters give 3 and two stars.
    return keepEnds(s, (n + 1) / 2, 0);
}

QString maskText(const QString& text)
{
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    if (n <= 2)
        return s;
    if (n <= 6)
        return keepEnds(s, 1, 1);
    return keepEnds(s, 2, 2);
}

QString maskPhone(const QString& text)
{
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    if (n <= 4)
        return s;
    if (n <= 7)
        return keepEnds(s, 2, 2);
    // Eleven digits show as 3, four stars and 4.
    return keepEnds(s, 3, 4);
}

QString maskEmail(const QString& text)
{
    const QString s = text.trimmed();
    const qsizetype at = s.indexOf(QLatin1Char('@'));
    if (at < 0)
        return s;
    const QString local = s.left(at);
    QString masked;
    if (local.size() <= 1)
        masked = QString(kStar);
    else if (local.size() == 2)
        masked = local.left(1) + kStar;
    else
        masked = keepEnds(local, 1, 1);
    // The part from the first @ on stays readable: "abcd@" becomes "a**d@".
    return masked + s.mid(at);
}

} // namespace tavrin::PrivacyMask
