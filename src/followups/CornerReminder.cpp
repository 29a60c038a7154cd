/*
 * Picks the due follow-up to announce in the corner toast, builds its text, and remembers what was
 * shown or put off. Two settings maps hold that memory: shown marks, keyed by reminder, by
 * reminder plus window, or by a resurface flag, and snooze end times keyed by reminder.
 * nextCornerReminder reads both but writes neither, so the same item can come back until
 * markCornerReminderShown, snoozeCornerReminder or clearCornerRemindersForCustomer records
 * something. Those load whole maps, change them and store them back.
 */
#include "followups/CornerReminder.h"

#include "common/Timestamp.h"
#include "followups/FollowupsLog.h"
#include "followups/ReminderHours.h"
#include "storage/FollowupsService.h"
#include "storage/SettingsService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavrin {

namespace {

const QString kLastShownKey = QStringLiteral("reminder_corner_last_shown_v1");
const QString kSnoozeKey = QStringLiteral("reminder_corner_snooze_until_v1");
// Must stay the same text that snoozeResurfaceKey appends, or flags would be taken for window
// marks.
const QString kFlagSuffix = QStringLiteral("|allow_snooze_resurface");
constexpr int kMaxEntries = 600;

QDateTime nowOr(const QDateTime& now)
{
    return now.isValid() ? now : QDateTime::currentDateTime();
}

// Fixed width and no zone, so these stamps sort as text in time order and parseReminderDateTime
// reads them back as local time.
QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isFlagName(const QString& name)
{
    return name.endsWith(kFlagSuffix);
}

} // namespace

// The visit time is part of the key, so a follow-up moved to another time starts without its old
// marks and snoozes. clearCornerRemindersForCustomer relies on the customer number and colon
// coming first.
QString cornerReminderKey(qint64 customerId, qint64 followupId, const QString& nextVisitText)
{
    return QStringLiteral("%1:%2:%3").arg(QString::number(customerId), QString::number(followupId), nextVisitText.trimmed());
}

QString snoozeResurfaceKey(const QString& reminderKey)
{
    return QStringLiteral("%1|%2").arg(reminderKey, QStringLiteral("allow_snooze_resurface"));
}

// Missing, blank or malformed text gives an empty map, which counts as nothing shown or nothing
// snoozed. Values that are not strings are skipped.
ReminderTimeMap loadReminderTimeMap(const SettingsService& settings, const QString& settingsKey)
{
    ReminderTimeMap map;
    const QString raw = settings.getString(settingsKey).value_or(QString());
    if (raw.trimmed().isEmpty())
        return map;
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8());
    if (!doc.isObject())
        return map;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    }
    return map;
}

// Trims its own copy, so the caller's map stays whole. With 602 entries the loop runs twice and
// drops the two smallest values. They are compared as text: a flag's "1" sorts before a stamp
// starting with "2", and among snoozes the earliest end time goes first.
void saveReminderTimeMap(SettingsService& settings, const QString& settingsKey, ReminderTimeMap map)
{
    while (map.size() > kMaxEntries) {
        // Smallest value first, smallest key among equal values (the map walks keys in order).
        auto victim = map.begin();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value() < victim.value())
                victim = it;
        }
        map.erase(victim);
    }
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    // A map that cannot be stored only lets a reminder show once more.
    if (!settings.setString(settingsKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))))
        qCWarning(lcFollowups) << "corner reminder: the map" << settingsKey << "could not be stored";
}

// The plain key gets its mark even when the due text can't be read. A due time of 10:30 also marks
// three windows, one of 14:00 two. Nothing is stored until the caller saves the map.
void markReminderWindowsShown(ReminderTimeMap& map, const QString& reminderKey, const QString& dueText)
{
    const QString now = nowTimestampString();
    map.insert(reminderKey, now);
    const QDateTime due = parseReminderDateTime(dueText);
    if (!due.isValid())
        return;
    for (const ReminderWindow& w : buildReminderWindows(due))
        map.insert(reminderWindowKey(reminderKey, w.label), now);
}

void markCornerReminderShown(SettingsService& settings, const QString& reminderKey, const QString& windowLabel)
{
    ReminderTimeMap shown = loadReminderTimeMap(settings, kLastShownKey);
    shown.insert(windowLabel.isEmpty() ? reminderKey : reminderWindowKey(reminderKey, windowLabel), nowTimestampString());
    // Uses up the flag: a snoozed reminder comes back once, then its window marks hold again.
    shown.remove(snoozeResurfaceKey(reminderKey));
    saveReminderTimeMap(settings, kLastShownKey, shown);
}

void snoozeCornerReminder(SettingsService& settings, const QString& reminderKey, const QString& dueText, int minutes,
                          const QDateTime& now)
{
    ReminderTimeMap snooze = loadReminderTimeMap(settings, kSnoozeKey);
    // Less than one minute counts as one. Widening before the multiplication keeps a large count
    // from overflowing.
    snooze.insert(reminderKey, stamp(nowOr(now).addSecs(qint64(qMax(minutes, 1)) * 60)));
    saveReminderTimeMap(settings, kSnoozeKey, snooze);

    ReminderTimeMap shown = loadReminderTimeMap(settings, kLastShownKey);
    const QString due = dueText.trimmed();
    // Marking the windows and then setting the flag leaves one more showing. Due at 14:00 and
    // snoozed at 14:30 for 60 minutes, the reminder is free again at 15:30; no window is open
    // then, so it returns in the next morning's window, 09:00 to 10:00.
    if (!due.isEmpty()) {
        markReminderWindowsShown(shown, reminderKey, due);
    } else {
        // Without a due text the windows are unknown, so the old marks are removed instead: the
        // plain key and the window keys that start with it and a bar.
        const QString prefix = reminderKey + QLatin1Char('|');
        for (auto it = shown.begin(); it != shown.end();) {
            const bool ours = it.key() == reminderKey || (it.key().startsWith(prefix) && !isFlagName(it.key()));
            it = ours ? shown.erase(it) : std::next(it);
        }
    }
    shown.insert(snoozeResurfaceKey(reminderKey), QStringLiteral("1"));
    saveReminderTimeMap(settings, kLastShownKey, shown);
}

void clearCornerRemindersForCustomer(SettingsService& settings, FollowupsService& followups, qint64 customerId,
                                     const QDateTime& now)
{
    if (customerId <= 0)
        return;
    const QString today = nowOr(now).date().toString(QStringLiteral("yyyy-MM-dd"));
    // The rows give exact keys, so windows not shown yet get their marks here; the prefix passes
    // below reach only entries already in the maps.
    const QList<DueFollowup> rows = followups.listDue(today, 500);
    ReminderTimeMap shown = loadReminderTimeMap(settings, kLastShownKey);
    ReminderTimeMap snooze = loadReminderTimeMap(settings, kSnoozeKey);
    const QString stampNow = nowTimestampString();

    for (const DueFollowup& row : rows) {
        if (row.customerId != customerId || !row.id || *row.id <= 0)
            continue;
        const QString next = row.nextVisitTime.trimmed();
        const QString key = cornerReminderKey(customerId, *row.id, next);
        snooze.remove(key);
        if (!next.isEmpty())
            markReminderWindowsShown(shown, key, next);
        shown.remove(snoozeResurfaceKey(key));
    }

    // The colon keeps customer 7 from matching the keys of customer 71.
    const QString prefix = QStringLiteral("%1:").arg(customerId);
    for (auto it = snooze.begin(); it != snooze.end();)
        it = it.key().startsWith(prefix) ? snooze.erase(it) : std::next(it);
    for (auto it = shown.begin(); it != shown.end();) {
        if (!it.key().startsWith(prefix)) {
            ++it;
        } else if (isFlagName(it.key())) {
            it = shown.erase(it);
        } else {
            it.value() = stampNow;
            ++it;
        }
    }
    saveReminderTimeMap(settings, kLastShownKey, shown);
    saveReminderTimeMap(settings, kSnoozeKey, snooze);
}

std::optional<CornerReminderItem> nextCornerReminder(SettingsService& settings, FollowupsService& followups,
                                                     const QDateTime& nowArg)
{
    const QDateTime now = nowOr(nowArg);
    if (!isWithinReminderActiveHours(settings, now))
        return std::nullopt;
    const ReminderTimeMap shown = loadReminderTimeMap(settings, kLastShownKey);
    const ReminderTimeMap snooze = loadReminderTimeMap(settings, kSnoozeKey);
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));

    for (const DueFollowup& row : followups.listDue(today, 200)) {
        if (!row.id || *row.id <= 0)
            continue;
        const QString dueText = row.nextVisitTime.trimmed();
        if (!parseReminderDateTime(dueText).isValid())
            continue;
        const QString key = cornerReminderKey(row.customerId, *row.id, dueText);
        const QString snoozedUntil = snooze.value(key);
        if (!snoozedUntil.isEmpty()) {
            // A snooze is over at its exact end time; one whose text can't be read does not hold
            // the reminder back.
            const QDateTime until = parseReminderDateTime(snoozedUntil);
            if (until.isValid() && until > now)
                continue;
        }
        const std::optional<ReminderWindow> window = findActiveReminderWindow(now, dueText);
        if (!window)
            continue;
        // The flag overrides the window's mark, but not the need for an open window.
        const bool resurface = shown.value(snoozeResurfaceKey(key)) == QLatin1String("1");
        if (shown.contains(reminderWindowKey(key, window->label)) && !resurface)
            continue;

        CornerReminderItem item;
        item.key = key;
        item.windowLabel = window->label;
        item.customerId = row.customerId;
        item.dueText = dueText;
        item.customerName = row.companyName.trimmed();
        if (item.customerName.isEmpty())
            item.customerName = QStringLiteral("客户 #%1").arg(row.customerId);
        const QList<Followup> history = followups.listForCustomer(row.customerId);
        if (!history.isEmpty()) {
            // The toast calls this entry the last follow-up, so listForCustomer has to put the
            // newest first.
            item.lastFollowupTime = history.first().followupTime.trimmed();
            item.lastMethod = history.first().method.trimmed();
            item.lastContent = history.first().content.trimmed();
        }
        return item;
    }
    return std::nullopt;
}

QString cornerReminderText(const CornerReminderItem& item)
{
    const QString name = item.customerName.trimmed();
    QStringList lines{name.isEmpty() ? QStringLiteral("客户") : name, QStringLiteral("下次回访：") + item.dueText};
    if (item.lastFollowupTime.isEmpty() && item.lastMethod.isEmpty() && item.lastContent.isEmpty())
        return lines.join(QLatin1Char('\n'));

    lines << QString();
    QStringList last;
    for (const QString& part : {item.lastFollowupTime, item.lastMethod}) {
        if (!part.isEmpty())
            last << part;
    }
    lines << QStringLiteral("最后跟进：") + last.join(QLatin1Char(' '));
    if (!item.lastContent.isEmpty()) {
        QString content = item.lastContent;
        // CRLF goes first, or the next step would turn it into two line breaks.
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        content = content.trimmed();
        // 300 characters become at most 220 plus the ellipsis; the second trim drops a space left
        // at the cut.
        if (content.size() > 220)
            content = content.left(220).trimmed() + QChar(0x2026);
        lines << content;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tavrin
