/*
 * Turns date texts from typing, storage and orders into one yyyy-MM-dd form, and amounts into cell
 * text. normalizeAnnualDate tries eight bare digits, then the exact forms read by hand, then Qt's
 * parser, and last the first ten characters; compactDateText and yearOfDate start from its result.
 * The sync calls it on several threads at once, so nothing here may keep changing state.
 */
#include "orders/AnnualDates.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace tavrin {

namespace {

const QString kIsoDate = QStringLiteral("yyyy-MM-dd");

// Digits at s[pos..pos+n) as a number, or -1.
int digits(const QString& s, int pos, int n)
{
    // The caller must make sure pos + n lies inside the text. The longest run asked for is eight
    // digits, which fits an int.
    int value = 0;
    for (int i = pos; i < pos + n; ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The exact forms yyyy-MM-dd, yyyy-MM-dd HH:mm and yyyy-MM-dd HH:mm:ss, read by hand: Qt's
// format parser works in local time and costs a time-zone lookup per call, which a sync of
// tens of thousands of orders cannot afford. Anything else is left to Qt (invalid result).
QDate fastDate(const QString& s)
{
    // The length is checked first because the fixed positions read below must exist.
    const int n = s.size();
    if (n != 10 && n != 16 && n != 19)
        return QDate();
    if (s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return QDate();
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    if (n > 10) {
        if (s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':'))
            return QDate();
        const int h = digits(s, 11, 2), mi = digits(s, 14, 2);
        // Sixteen characters mean no seconds, taken as 0; a wrong separator gives -1, which the
        // range check refuses.
        const int sec = n == 19 ? (s.at(16) == QLatin1Char(':') ? digits(s, 17, 2) : -1) : 0;
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
            return QDate();
    }
    // QDate turns an impossible day such as 2026-02-30 into an invalid date, so the callers'
    // isValid check covers it.
    return QDate(y, m, d);
}

} // namespace

QDate annualIsoDate(const QString& text)
{
    // fastDate would also take the forms with a time, so only ten characters may go there.
    if (text.size() == 10) {
        const QDate fast = fastDate(text);
        if (fast.isValid())
            return fast;
    }
    return QDate::fromString(text, kIsoDate);
}

QString normalizeAnnualDate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QDate::currentDate().toString(kIsoDate);

    if (s.size() == 8) {
        // "20260315" splits into 2026, 3 and 15 and gives "2026-03-15"; "2026-3-5" also has eight
        // characters but fails on the dash and goes on.
        if (digits(s, 0, 8) > 0) {
            const QDate d(digits(s, 0, 4), digits(s, 4, 2), digits(s, 6, 2));
            if (d.isValid())
                return d.toString(kIsoDate);
        }
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (ok && n > 0) {
            const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
            if (d.isValid())
                return d.toString(kIsoDate);
        }
    }

    // Cutting to 19 characters drops fractions of a second: "2026-03-15 08:30:00.250" still
    // matches an exact form.
    const QString head19 = s.left(19);
    // An exact match already spells its date as yyyy-MM-dd.
    if (fastDate(head19).isValid())
        return head19.left(10);
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"), kIsoDate}) {
        const QDateTime dt = QDateTime::fromString(head19, format);
        if (dt.isValid())
            return dt.date().toString(kIsoDate);
    }

    // A text like "2026-03-15T08:30" fails every form with a time, yet its first ten characters
    // are a date.
    const QString head10 = s.left(10);
    const QDate d = annualIsoDate(head10);
    return d.isValid() ? d.toString(kIsoDate) : head10;
}

QString compactDateText(const QString& text)
{
    const QDate d = annualIsoDate(normalizeAnnualDate(text).left(10));
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : text;
}

QString amountText(double x)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives an empty
    // cell.
    if (!(std::fabs(x) >= 0.005))
        return QString();
    // Rounds halves away from zero: 1200.004 gives 1200 and prints "1200", while 12.5 gives 13, is
    // too far from it and prints "12.50". The range is tested before the cast, so a whole
    // 3000000000 prints with two decimals.
    const double r = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    if (r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max()
        && std::fabs(x - r) < 0.005)
        return QString::number(static_cast<qint32>(r));
    return QString::number(x, 'f', 2);
}

std::optional<int> yearOfDate(const QString& text)
{
    const QString s = normalizeAnnualDate(text);
    const QDate d = annualIsoDate(s.left(10));
    if (d.isValid())
        return d.year();
    // Reached when the text is no date: "2025年" still gives 2025, "1900" gives nothing.
    if (s.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = s.left(4).toInt(&ok);
    if (ok && year > 1900)
        return year;
    return std::nullopt;
}

} // namespace tavrin
