#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

struct VisitPlanOption
{
    QString label;
    QString code;
};

struct VisitSuggestion
{
    QString nextVisit; // "yyyy-MM-dd HH:mm:ss"
    QString label;
};

// Next-visit plans by customer status: bought customers monthly/quarterly/yearly, others
// after a number of days, blacklisted ones never.
QList<VisitPlanOption> visitPlanOptions(const QString& status);
QString visitPlanCodeForLabel(const QString& status, const QString& label);
QString defaultVisitPlan(const QString& status);
std::optional<VisitSuggestion> suggestNextVisit(const QString& status, const QString& baseText, const QString& planCode,
                                                std::optional<int> customDays, bool skipSaturday, bool skipSunday);
QString adjustVisitForWeekend(const QString& text, bool skipSaturday, bool skipSunday);

// The one text form of a next visit, and the reader of the looser forms users type.
QDateTime parseVisitDateTime(const QString& text);
QString formatVisitDateTime(const QDateTime& dateTime);
QDateTime skipWeekendDays(const QDateTime& dateTime, bool skipSaturday, bool skipSunday);

} // namespace tavrin
