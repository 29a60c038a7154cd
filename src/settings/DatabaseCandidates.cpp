/*
 * Narrows the database scan to what the picker may list and builds the text of each row. Both
 * steps ask isCurrentDatabase, so the entry kept as the open database is also the one marked as
 * current.
 */
#include "settings/DatabaseCandidates.h"

#include "settings/RegisteredBooks.h"

#include <QDateTime>
#include <QDir>

namespace tavrin {

QList<LegacyDbCandidate> pickerCandidates(const QString& currentPath, const QString& dataDir)
{
    const QStringList registered = registeredBookDatabasePaths(dataDir);
    QList<LegacyDbCandidate> out;
    for (const LegacyDbCandidate& c : scanLegacyDatabases()) {
        // The open database stays listed even when it is a registered book.
        if (pathListed(registered, c.databasePath) && !isCurrentDatabase(c.databasePath, currentPath))
            continue;
        out << c;
    }
    return out;
}

bool isCurrentDatabase(const QString& candidatePath, const QString& currentPath)
{
    if (currentPath.isEmpty())
        return false;
    return QDir::cleanPath(candidatePath).compare(QDir::cleanPath(currentPath), Qt::CaseInsensitive) == 0;
}

QString describeDatabaseCandidate(const LegacyDbCandidate& candidate, const QString& currentPath)
{
    // A negative count is shown as 0, together with the note for no orders.
    const int orders = candidate.orderCount < 1 ? 0 : candidate.orderCount;
    // The texts go into one arg call, so a "%1" inside a path is not taken for a placeholder.
    return QStringLiteral("客户 %1 · 订单 %2 · %3%4\n%5%6")
        .arg(candidate.customerCount)
        .arg(orders)
        .arg(QDateTime::fromMSecsSinceEpoch(candidate.modifiedMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             candidate.orderCount <= 0 ? QStringLiteral("  · 无订单（可能是空壳）") : QString(),
             QDir::toNativeSeparators(candidate.databasePath),
             isCurrentDatabase(candidate.databasePath, currentPath) ? QStringLiteral("  · 当前") : QString());
}

} // namespace tavrin
