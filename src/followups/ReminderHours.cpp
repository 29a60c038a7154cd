/*
 * Decides when a reminder may appear. The active hours come from the settings and limit the time
 * of day; the windows are worked out from a follow-up's due time. The window labels become part of
 * stored keys through reminderWindowKey, so changing a label's form makes earlier marks stop
 * matching.
 */
#include "followups/ReminderHours.h"

#include "storage/SettingsService.h"

#include <QRegularExpression>

namespace tavrin {

namespace {

// A whole number, however long, clamped to 0..23; anything else gives 9.
int storedStartHour(const QString& stored)
{
    // "30" gives 23, "-5" gives 0, and "7.5" does not match and gives 9.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = stored.trimmed();
    if (!whole.match(text).hasMatch())
        return 9;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) // beyond 64 bits: only the sign matters
        return text.startsWith(QLatin1Char('-')) ? 0 : 23;
    return int(qBound(qlonglong(0), value, qlonglong(23)));
}

} // namespace

ReminderActiveHours loadReminderActiveHours(const SettingsService& settings)
{
    ReminderActiveHours hours;
    const QString mode = settings.getString(QStringLiteral("reminder_active_hours_mode_v1")).value_or(QString()).trimmed();
    // An unknown or missing mode counts as "all_day", where the start hour has no effect.
    hours.mode = mode == QLatin1String("from_hour") ? mode : QStringLiteral("all_day");
    hours.startHour = storedStartHour(settings.getString(QStringLiteral("reminder_active_start_hour_v1")).value_or(QString()));
    return hours;
}

bool isWithinReminderActiveHours(const SettingsService& settings, const QDateTime& time)
{
    const QDateTime t = time.isValid() ? time : QDateTime::currentDateTime();
    const ReminderActiveHours hours = loadReminderActiveHours(settings);
    // Runs from the start hour to midnight: with 9, 08:59 is outside and 09:00 inside.
    if (hours.mode == QLatin1String("from_hour"))
        return t.time().hour() >= hours.startHour;
    return true;
}

QDateTime parseReminderDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) {
        // Text that fits none of the forms but starts with a date counts as 09:00 that day.
        const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            dt = QDateTime(day, QTime(9, 0, 0));
    }
    // Keeps the instant and changes the clock time, unlike parseVisitDateTime, which keeps the
    // clock time.
    if (dt.isValid() && dt.timeSpec() == Qt::UTC)
        dt = dt.toLocalTime();
    return dt;
}

// Due at 10:30 gives 10:30 to 11:30, 15:00 to 16:00 and 09:00 to 10:00 the next day. From 12:00 on
// there is no afternoon window. The windows do not overlap, so at most one is open at a time.
QList<ReminderWindow> buildReminderWindows(const QDateTime& due)
{
    if (!due.isValid())
        return {};
    const QDateTime d = due.toLocalTime();
    const QDate day = d.date();
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    QList<ReminderWindow> windows;
    windows.append({QStringLiteral("primary:") + dayText, d, d.addSecs(3600)});
    if (d.time().hour() <= 11)
        windows.append({QStringLiteral("afternoon:") + dayText, QDateTime(day, QTime(15, 0)), QDateTime(day, QTime(16, 0))});
    const QDate next = day.addDays(1);
    windows.append({QStringLiteral("next_morning:") + next.toString(QStringLiteral("yyyy-MM-dd")),
                    QDateTime(next, QTime(9, 0)), QDateTime(next, QTime(10, 0))});
    return windows;
}

std::optional<ReminderWindow> findActiveReminderWindow(const QDateTime& now, const QString& dueText)
{
    const QDateTime due = parseReminderDateTime(dueText);
    if (!due.isValid() || now < due)
        return std::nullopt;
    for (const ReminderWindow& w : buildReminderWindows(due)) {
        if (w.start <= now && now < w.end)
            return w;
    }
    return std::nullopt;
}

QString reminderWindowKey(const QString& key, const QString& label)
{
    // snoozeCornerReminder finds window marks by this bar, so both must use the same separator.
    return QStringLiteral("%1|%2").arg(key, label);
}

} // namespace tavrin
