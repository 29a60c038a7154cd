#include "reports/ReceivedRowsCache.h"

#include "reports/DashboardService.h"

namespace tavrin {

QList<ReceivedRow> ReceivedRowsCache::rows(const QSqlDatabase& db, int year)
{
    // The stamp is taken before the read: a change that lands while it runs only makes the
    // next call read again.
    const std::optional<ConnectionStamp> stamp = readConnectionStamp(db);
    if (stamp && stamp_ == stamp && year_ == year)
        return rows_;
    bool read = false;
    QList<ReceivedRow> rows = DashboardService(db).receivedRows(year, &read);
    // Only a full read is kept: a failed one is tried again at the next call.
    stamp_ = read ? stamp : std::nullopt;
    year_ = year;
    rows_ = stamp_ ? rows : QList<ReceivedRow>();
    return rows;
}

} // namespace tavrin
