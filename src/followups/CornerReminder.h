#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace tavrin {

class FollowupsService;
class SettingsService;

// What the corner toast shows for one due follow-up.
struct CornerReminderItem
{
    QString key;
    QString windowLabel;
    qint64 customerId = 0;
    QString dueText;
    QString customerName;
    QString lastFollowupTime;
    QString lastMethod;
    QString lastContent;
};

// Ordered, case-sensitive map kept as one compact JSON object in a settings row.
using ReminderTimeMap = QMap<QString, QString>;

QString cornerReminderKey(qint64 customerId, qint64 followupId, const QString& nextVisitText);
QString snoozeResurfaceKey(const QString& reminderKey);

ReminderTimeMap loadReminderTimeMap(const SettingsService& settings, const QString& settingsKey);
// Keeps at most 600 entries: flags ("1") go first, then the oldest times.
void saveReminderTimeMap(SettingsService& settings, const QString& settingsKey, ReminderTimeMap map);
void markReminderWindowsShown(ReminderTimeMap& map, const QString& reminderKey, const QString& dueText);

// The operations below take "now" only so tests can fix the clock; the program passes none.
// The maps live in the book's settings; the due follow-ups come from its follow-ups.
void markCornerReminderShown(SettingsService& settings, const QString& reminderKey, const QString& windowLabel);
void snoozeCornerReminder(SettingsService& settings, const QString& reminderKey, const QString& dueText, int minutes,
                          const QDateTime& now = QDateTime());
void clearCornerRemindersForCustomer(SettingsService& settings, FollowupsService& followups, qint64 customerId,
                                     const QDateTime& now = QDateTime());
std::optional<CornerReminderItem> nextCornerReminder(SettingsService& settings, FollowupsService& followups,
                                                     const QDateTime& now = QDateTime());
QString cornerReminderText(const CornerReminderItem& item);

} // namespace tavrin
