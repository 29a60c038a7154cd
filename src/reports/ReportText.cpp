/*
 * Reads and writes the small text forms that the reports use: shortened lines, numbered lists,
 * entry lists, search patterns and strict dates. Entries typed one per line become a list, are
 * stored as JSON and are read back through the same trimming, so blank entries drop out on the way
 * back. No function keeps state between calls.
 */
#include "reports/ReportText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace tavrin {

QString elideText(const QString& text, int n)
{
    const QString collapsed = text.simplified();
    // The mark counts towards n: with n = 5, "abcdef" becomes "abcd…".
    if (collapsed.size() > n)
        return collapsed.left(n - 1) + QStringLiteral("…");
    return collapsed;
}

QStringList numberLines(const QStringList& lines)
{
    QStringList numbered;
    // The number is filled in before the text, so a "%1" inside a line is left as it is.
    for (int i = 0; i < lines.size(); ++i)
        numbered << QStringLiteral("%1.%2").arg(i + 1).arg(lines.at(i));
    return numbered;
}

QStringList entriesFromText(const QString& text)
{
    QStringList entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            entries << trimmed;
    }
    return entries;
}

QString entriesToSetting(const QStringList& entries)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entries)).toJson(QJsonDocument::Compact));
}

QStringList entriesFromSetting(const QString& stored)
{
    if (stored.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return entriesFromText(stored);
    QStringList entries;
    for (const QJsonValue& v : doc.array()) {
        // An element that is not a string reads as empty and is dropped.
        const QString trimmed = v.toString().trimmed();
        if (!trimmed.isEmpty())
            entries << trimmed;
    }
    return entries;
}

QString likeContainsPattern(const QString& keyword)
{
    QString escaped = keyword;
    // The backslash goes first; later it would double the ones added for % and _. "5%" becomes
    // "%5\%%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QDate strictIsoDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return QDate();
    // "2026-02-30" has the right form but is no day, so it comes back invalid here.
    return QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
}

void addDateWithDayBefore(QSet<QDate>& dates, const QString& text)
{
    const QDate d = strictIsoDate(text);
    if (!d.isValid())
        return;
    dates.insert(d);
    dates.insert(d.addDays(-1));
}

} // namespace tavrin
