#pragma once

#include <QString>

namespace tavrin {

// Runs before the application object exists: finds the program folder, makes Qt look
// for plugins there as well, and returns what the installation lacks (empty when complete).
QString prepareRuntime(QString* programFolder);

// Loads the SQLite driver plugin explicitly; empty on success, else the reason.
QString loadSqlitePlugin(const QString& programFolder);

} // namespace tavrin
