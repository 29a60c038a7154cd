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

// The folder the data lives in when nothing is configured: CORVELLO_DATA_DIR, then a
// "CorvelloData" folder at a drive root (none on Linux), then the per-user folder, then
// "data" beside the program. Absolute, never empty.
QString defaultDataDir();

// True when the folder exists or can be created and a file can be written in it.
bool isWritableDir(const QString& folder);

} // namespace tavrin
