/*
 * Turns a customer's follow-ups into one text, keeping the order given, with placeholders for a
 * blank time, method or content. The next visit gets a line only when filled.
 */
#include "followups/FollowupHistoryText.h"

#include <QStringList>

namespace tavrin {

QString followupHistoryText(const QList<Followup>& newestFirst, std::optional<qint64> leaveOutId)
{
    QStringList entries;
    for (const Followup& f : newestFirst) {
        // A follow-up without an id is kept, since it can't be matched.
        if (leaveOutId && f.id && *f.id == *leaveOutId)
            continue;
        const QString time = f.followupTime.trimmed();
        const QString method = f.method.trimmed();
        const QString content = f.content.trimmed();
        QString entry = QStringLiteral("%1  %2\n%3")
                            .arg(time.isEmpty() ? QStringLiteral("（无时间）") : time,
                                 method.isEmpty() ? QStringLiteral("—") : method,
                                 content.isEmpty() ? QStringLiteral("（无内容）") : content);
        const QString next = f.nextVisitTime.trimmed();
        if (!next.isEmpty())
            entry += QStringLiteral("\n下次回访：") + next;
        entries << entry;
    }
    // Also reached when the one left out was the only entry.
    if (entries.isEmpty())
        return QStringLiteral("还没有历史跟进。");
    return entries.join(QStringLiteral("\n\n") + QString(16, QChar(0x2500)) + QStringLiteral("\n\n"));
}

} // namespace tavrin
