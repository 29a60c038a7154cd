#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

class SettingsService;

struct ReminderActiveHours
{
    QString mode; // "all_day" or "from_hour"
    int startHour = 9;
};

// One window of a due time; contains start <= t < end.
struct ReminderWindow
{
    QString label;
    QDateTime start;
    QDateTime end;
};

ReminderActiveHours loadReminderActiveHours(const SettingsService& settings);
// An invalid time stands for now.
bool isWithinReminderActiveHours(const SettingsService& settings, const QDateTime& time = QDateTime());

QDateTime parseReminderDateTime(const QString& text);
QList<ReminderWindow> buildReminderWindows(const QDateTime& due);
std::optional<ReminderWindow> findActiveReminderWindow(const QDateTime& now, const QString& dueText);
QString reminderWindowKey(const QString& key, const QString& label);

} // namespace tavrin
