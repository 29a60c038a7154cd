#pragma once

#include <QJsonObject>
#include <QString>

namespace tavrin {

// "runtime_location.json" in the per-user configuration folder: which database this user
// runs on, and a relocation waiting for the next start.
QString runtimeLocationFile();

// The database to use, or empty. Applies a pending relocation first. `configured` is set
// when the file names a database (even an unusable one) or cannot be read.
QString readRuntimeLocation(bool* configured, QString* error = nullptr);

// Replaces the file atomically; on any failure the old file stays as it was.
bool writeRuntimeLocation(const QJsonObject& object, QString* error = nullptr);

// Records `databasePath` alone, which also drops a pending relocation.
bool lockDatabaseLocation(const QString& databasePath, QString* error = nullptr);

// Asks for the database and its folder to be copied to the empty folder `targetFolder`
// at the next start. The old folder is never changed.
bool requestRelocation(const QString& currentDatabasePath, const QString& targetFolder, QString* error = nullptr);

} // namespace tavrin
