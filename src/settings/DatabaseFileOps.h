#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// Whole-file work on the open book's database: backups and restores. Nothing here talks to
// the user; the error texts are the messages to show.

// "数据库备份_yyyyMMdd.sqlite3" for `date`.
QString proposedBackupFileName(const QDate& date);

// Writes a consistent copy of the database behind `db` (rows still in its "-wal" included)
// to `targetPath`. The copy is built beside the target and replaces it only once complete,
// so an existing file stays as it was on any failure.
bool backupDatabase(QSqlDatabase db, const QString& targetPath, QString* error = nullptr);

// Empty when `path` is a sound customer database that a restore may put in place, else
// the reason to refuse it. Reads the file only.
QString inspectRestoreSource(const QString& path);

// The safety copy a restore leaves beside the database.
QString beforeRestorePath(const QString& databasePath);

// Puts a consistent copy of `sourcePath` in place of `databasePath`, whose connection must
// be closed. The old file and its "-wal", "-shm" and "-journal" go to the safety copy first;
// the old siblings are moved away so none of them is replayed into the restored file. On any
// failure the database and its siblings are as they were.
bool restoreDatabaseFile(const QString& sourcePath, const QString& databasePath, QString* error = nullptr);

} // namespace tavrin
