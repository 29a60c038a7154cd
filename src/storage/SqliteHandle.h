#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace tavrin {

// The SQLite connection behind an open QSQLITE connection, or nullptr.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Rows changed through this connection since it opened (0 when it is not open).
qint64 sqliteTotalChanges(const QSqlDatabase& db);

} // namespace tavrin
