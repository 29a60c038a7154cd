/*
 * Works out the next visit from a customer's status, a base time and a plan code. Text is read by
 * parseVisitDateTime, moved by calendar months or days, pushed past the skipped weekend days and
 * written back by formatVisitDateTime. The plan codes in visitPlanOptions and suggestNextVisit
 * must agree, or an offered plan yields no suggestion.
 */
#include "followups/VisitPlan.h"

namespace tavrin {

namespace {

const QString kConverted = QStringLiteral("converted");
const QString kUnconverted = QStringLiteral("unconverted");
const QString kBlacklisted = QStringLiteral("blacklisted");

// Keeps the date and wall-clock time, whatever zone the reader attached.
QDateTime asLocal(const QDateTime& dt)
{
    // This constructor gives local time, so a zone in the text is dropped: 14:00 UTC becomes 14:00
    // here.
    return QDateTime(dt.date(), dt.time());
}

} // namespace

QList<VisitPlanOption> visitPlanOptions(const QString& status)
{
    if (status == kConverted) {
        return {{QStringLiteral("每月回访"), QStringLiteral("monthly")},
                {QStringLiteral("每季度回访"), QStringLiteral("quarterly")},
                {QStringLiteral("每年回访"), QStringLiteral("yearly")}};
    }
    if (status == kBlacklisted)
        return {};
    // A status that is not known here gets the day plans as well.
    return {{QStringLiteral("3天回访"), QStringLiteral("d3")},
            {QStringLiteral("7天回访"), QStringLiteral("d7")},
            {QStringLiteral("30天回访"), QStringLiteral("d30")},
            {QStringLiteral("自定义天数"), QStringLiteral("custom_days")}};
}

QString visitPlanCodeForLabel(const QString& status, const QString& label)
{
    // The search stays within the status, so a label from another status gives an empty code.
    for (const VisitPlanOption& option : visitPlanOptions(status)) {
        if (option.label == label)
            return option.code;
    }
    return QString();
}

QString defaultVisitPlan(const QString& status)
{
    if (status == kConverted)
        return QStringLiteral("monthly");
    if (status == kUnconverted)
        return QStringLiteral("d7");
    return QStringLiteral("custom_days");
}

// Gives nothing for a blacklisted customer, an unreadable base time or a plan of the wrong status,
// such as "d7" for a converted one. The label names the plan, not the shifted result: Wednesday
// plus "d3" falls on Saturday, moves to Monday with both days skipped, and still reads as three
// days.
std::optional<VisitSuggestion> suggestNextVisit(const QString& status, const QString& baseText, const QString& planCode,
                                                std::optional<int> customDays, bool skipSaturday, bool skipSunday)
{
    if (status == kBlacklisted)
        return std::nullopt;
    const QDateTime base = parseVisitDateTime(baseText);
    if (!base.isValid())
        return std::nullopt;

    QDateTime next;
    QString label;
    if (status == kConverted) {
        int months = 0;
        if (planCode == QLatin1String("monthly")) {
            months = 1;
            label = QStringLiteral("每月回访");
        } else if (planCode == QLatin1String("quarterly")) {
            months = 3;
            label = QStringLiteral("每季度回访");
        } else if (planCode == QLatin1String("yearly")) {
            months = 12;
            label = QStringLiteral("每年回访");
        } else {
            return std::nullopt;
        }
        // QDate::addMonths clamps to the last day of a shorter month.
        next = QDateTime(base.date().addMonths(months), base.time(), base.timeSpec());
    } else {
        // The custom count is used only with "custom_days" and must be above zero.
        int days = 0;
        if (planCode == QLatin1String("d3"))
            days = 3;
        else if (planCode == QLatin1String("d7"))
            days = 7;
        else if (planCode == QLatin1String("d30"))
            days = 30;
        else if (planCode == QLatin1String("custom_days") && customDays && *customDays > 0)
            days = *customDays;
        else
            return std::nullopt;
        // Adds calendar days rather than seconds, so the clock time stays the same across a clock
        // change.
        next = QDateTime(base.date().addDays(days), base.time(), base.timeSpec());
        label = QStringLiteral("%1天回访").arg(days);
    }
    return VisitSuggestion{formatVisitDateTime(skipWeekendDays(next, skipSaturday, skipSunday)), label};
}

QString adjustVisitForWeekend(const QString& text, bool skipSaturday, bool skipSunday)
{
    const QDateTime value = parseVisitDateTime(text);
    // Unreadable text goes back trimmed, so the user's typing is not lost.
    if (!value.isValid())
        return text.trimmed();
    return formatVisitDateTime(skipWeekendDays(value, skipSaturday, skipSunday));
}

QDateTime parseVisitDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Text that fits no form but starts with a date is taken as 09:00 that day.
        const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            dt = QDateTime(day, QTime(9, 0, 0));
    }
    return dt.isValid() ? asLocal(dt) : QDateTime();
}

QString formatVisitDateTime(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime skipWeekendDays(const QDateTime& dateTime, bool skipSaturday, bool skipSunday)
{
    if (!dateTime.isValid())
        return dateTime;
    const QTime t = dateTime.time();
    // Drops milliseconds, which the text form can't hold.
    QDateTime value(dateTime.date(), QTime(t.hour(), t.minute(), t.second()), dateTime.timeSpec());
    // Ends after at most two steps, as only Saturday and Sunday can be skipped. With Saturday
    // alone skipped, a Saturday visit lands on Sunday and stays there.
    for (;;) {
        const int weekday = value.date().dayOfWeek();
        if ((skipSaturday && weekday == Qt::Saturday) || (skipSunday && weekday == Qt::Sunday))
            value = QDateTime(value.date().addDays(1), value.time(), value.timeSpec());
        else
            return value;
    }
}

} // namespace tavrin
