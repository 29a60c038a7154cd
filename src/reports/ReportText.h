#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin {

// Text helpers shared by the daily and period reports and the report search.

// White space collapsed and trimmed; longer than n: the first n - 1 characters and "…".
QString elideText(const QString& text, int n);
// "1.first", "2.second", ...
QStringList numberLines(const QStringList& lines);
// The non-empty trimmed lines of an editor's text, in order.
QStringList entriesFromText(const QString& text);
// The stored form of custom entries: a compact JSON array of strings.
QString entriesToSetting(const QStringList& entries);
// A stored JSON array of strings, else plain lines; missing or blank: none.
QStringList entriesFromSetting(const QString& stored);
// A LIKE pattern (escape character "\") that finds the keyword literally anywhere.
QString likeContainsPattern(const QString& keyword);
// Adds the "yyyy-MM-dd" date of the text and the day before; nothing when it is no date.
void addDateWithDayBefore(QSet<QDate>& dates, const QString& text);
// A date typed as exactly "yyyy-MM-dd" (blanks around allowed); invalid otherwise.
QDate strictIsoDate(const QString& text);

} // namespace tavrin
