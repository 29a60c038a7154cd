#pragma once

#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavrin {

// Careful file primitives for the data-location code. Nothing here talks to the user.

// The per-user configuration folder ("Corvello" in the local application-data folder),
// not created.
QString userConfigDir();

// The program's folder: the executable's, else the application's; empty when unknown.
QString programFolderPath();

// Writes `object` as indented JSON over `path` through a temporary file beside it, so the
// old file survives every failure. `opened` (may be null) tells a temporary file that
// could not be created apart from a failed replace.
bool writeJsonFileAtomically(const QString& path, const QJsonObject& object, bool* opened = nullptr);

// Copies only when the source exists and the target does not; true when copied.
bool copyFileIfMissing(const QString& source, const QString& target);

// Copies a folder tree without ever replacing a file; returns the number of files copied.
// skipNames applies only inside folders that exist on both sides.
int copyTreeNoOverwrite(const QString& sourceDir, const QString& targetDir, const QSet<QString>* skipNames = nullptr);

// Copies the file (when it exists) into backupDir as "<name>.yyyyMMdd-HHmmss.bak" (a second
// one within the same second as "<name>.yyyyMMdd-HHmmss-2.bak"). True when there was nothing
// to back up or the backup is complete; false when it could not be made.
bool backupFileStamped(const QString& file, const QString& backupDir);

// A database file's siblings that SQLite may replay into it: "-wal", "-shm", "-journal".
QStringList databaseSidecarFiles(const QString& databasePath);

// Backs the database and each existing sibling up with backupFileStamped; false as soon as
// one backup could not be made.
bool backupDatabaseFiles(const QString& databasePath, const QString& backupDir);

// Renames the database and its siblings to toPath (and its siblings), replacing what lies
// there; false when one of them could not be moved.
bool moveDatabaseFiles(const QString& fromPath, const QString& toPath);

// Removes the database file and its siblings; false when one of them stays.
bool removeDatabaseFiles(const QString& databasePath);

// Rows of `table` through a throw-away read-only connection: 0 without such a table or
// when the query fails, -1 when the file is missing, empty or cannot be opened.
int countRows(const QString& databasePath, const QString& table);
int countCustomers(const QString& databasePath);
int countOrders(const QString& databasePath);

// Copies every table with its rows from source to target, falling back to a whole-database
// copy; true when the target holds the source's data. The copy is built in
// "<target>.copying" and replaces the target only once complete: on failure, or when the
// process dies half-way, the target is as it was.
bool copyDatabase(const QString& sourcePath, const QString& targetPath, QString* error = nullptr);

// A consistent copy of the whole database behind `db`, rows still in its "-wal" included.
bool vacuumInto(QSqlDatabase db, const QString& targetPath);

} // namespace tavrin
