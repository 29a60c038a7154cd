#pragma once

#include <QString>

namespace tavrin {

// Runs before the application object exists: finds the program folder, makes Qt look
// for plugins there as well, and returns what the installation lacks (empty when complete).
QString prepareRuntime(QString* programFolder);

// Loads the SQLite driver plugin explicitly; empty on success, else the reason.
QString loadSqlitePlugin(const QString& programFolder);

// The program hands the driver's own sqlite3 handle to the SQLite library it links: both
// must be the same library. Empty when the driver's sqlite_version() equals the linked
// sqlite3_libversion(), else the reason (for the start-up error message).
QString checkSqliteLibraryMatch();
QString sqliteLibraryMismatch(const QString& linkedVersion, const QString& driverVersion);

} // namespace tavrin
