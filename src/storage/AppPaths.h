#pragma once

#include <QString>

namespace tavrin {

// Where the active book lives, filled by resolveAppPaths.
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
    // Said at start before anything is shown, when the paths are usable but not the ones
    // the user asked for (a data folder that cannot be written); empty otherwise.
    QString startupNotice;
};

// The file name of a book's database: in the data folder for the main book, in its own
// folder for every further one, and what the scan for older installations looks for.
QString databaseFileName();

// Decides the data folder and the active book's files at every open; never fails by itself,
// the only failure it reports is startupError.
AppPaths resolveAppPaths();

// The folder the data lives in when nothing is configured: CORVELLO_DATA_DIR, then a
// "CorvelloData" folder at a drive root (none on Linux), then the per-user folder, then
// "data" beside the program. Absolute, never empty. A CORVELLO_DATA_DIR that cannot be
// written is passed over and named in refusedFolder.
QString defaultDataDir(QString* refusedFolder = nullptr);

// True when the folder exists or can be created and a file can be written in it.
bool isWritableDir(const QString& folder);

} // namespace tavrin
