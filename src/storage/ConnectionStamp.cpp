#include "storage/ConnectionStamp.h"

#include "storage/SqliteHandle.h"

#include <sqlite3.h>

namespace tavrin {

std::optional<ConnectionStamp> readConnectionStamp(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle || !sqlite3_get_autocommit(handle))
        return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    // Stays empty when the step yields no row, so a failed read gives nullopt.
    std::optional<ConnectionStamp> stamp;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        stamp = ConnectionStamp{handle, sqlite3_column_int64(stmt, 0), qint64(sqlite3_total_changes64(handle))};
    sqlite3_finalize(stmt);
    return stamp;
}

} // namespace tavrin
