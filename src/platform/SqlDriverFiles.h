#pragma once

#include <QString>

namespace tavrin::platform {

// The Qt SQLite driver plugin file name on this platform.
QString sqliteDriverFileName(); // "libqsqlite.so"

// Where the driver plugin is found: "sqldrivers/<file>" beside the program first, then in
// Qt's own plugin folder. Empty when neither exists.
QString findSqliteDriverPlugin(const QString& programFolder);

} // namespace tavrin::platform
