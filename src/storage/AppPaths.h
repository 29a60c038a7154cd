#pragma once

#include <QString>

namespace tavrin {

// Where the active book lives. Eight strings, filled by resolveAppPaths.
struct AppPaths
{
    QString dataDir;
    QString databasePath;
    QString attachmentsDir;
    QString logsDir;
    QString runtimeDir;
    QString activeBookId;
    QString activeBookName;
    QString startupError;
};

// Decides the data folder and the active book's files at every open; never fails by itself,
// the only failure it reports is startupError.
AppPaths resolveAppPaths();

} // namespace tavrin
