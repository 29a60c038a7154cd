#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace tavrin {

// The SQLite connection behind an open QSQLITE connection, or nullptr.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// What a user reads for the last failure on this SQLite connection (see databaseErrorText).
QString sqliteErrorText(sqlite3* handle);

// Rows changed through this connection since it opened (0 when it is not open).
qint64 sqliteTotalChanges(const QSqlDatabase& db);

// For a database file of unknown origin: SQLite's defensive mode and an untrusted schema, so
// that neither its schema nor statements run on it can call functions with side effects or
// corrupt a file. False when the connection could not be put in that state (do not use it).
bool distrustDatabaseFile(const QSqlDatabase& db);

} // namespace tavrin
