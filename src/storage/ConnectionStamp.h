#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

#include <optional>

struct sqlite3;

namespace tavrin {

// What a cached answer about the open book depends on: the connection it was read through,
// the commits of other connections (PRAGMA data_version) and every row this connection changed
// (sqlite3_total_changes64). Equal stamps mean the book's rows are as they were.
struct ConnectionStamp
{
    const sqlite3* handle = nullptr;
    qint64 dataVersion = 0;
    qint64 totalChanges = 0;

    bool operator==(const ConnectionStamp&) const = default;
};

// The stamp of the connection now; nullopt when it is not open or a transaction is open on it
// (a rollback would undo rows without moving any counter, so nothing read then may be kept).
std::optional<ConnectionStamp> readConnectionStamp(const QSqlDatabase& db);

} // namespace tavrin
