#pragma once

#include "storage/DataFolderMove.h"

#include <QJsonObject>
#include <QString>

namespace tavrin {

// "runtime_location.json" in the per-user configuration folder: which database this user
// runs on, and a relocation waiting for the next start.
QString runtimeLocationFile();

// The database to use, or empty. While a relocation is pending (its source still there) that
// is the source: the data moves only in applyPendingRelocation. `configured` is set when the
// file names a database (even an unusable one) or cannot be read.
QString readRuntimeLocation(bool* configured, QString* error = nullptr);

// A relocation registered by requestRelocation whose source still exists.
struct PendingRelocation
{
    QString sourceDatabase;
    QString targetDatabase;
    bool merge = true;
    bool isEmpty() const { return sourceDatabase.isEmpty(); }
};
PendingRelocation pendingRelocation();

// Carries out the pending relocation (see DataFolderMove); true when none is pending or the
// location file now names the new place. On failure the relocation stays registered and the
// data stays at the old place, which readRuntimeLocation keeps returning.
bool applyPendingRelocation(const DataFolderMove::ProgressHandler& progress = {}, QString* error = nullptr);

// Replaces the file atomically; on any failure the old file stays as it was.
bool writeRuntimeLocation(const QJsonObject& object, QString* error = nullptr);

// Records `databasePath` alone, which also drops a pending relocation.
bool lockDatabaseLocation(const QString& databasePath, QString* error = nullptr);

// Asks for the database and its folder to be copied to the empty folder `targetFolder`
// at the next start. The old folder is never changed.
bool requestRelocation(const QString& currentDatabasePath, const QString& targetFolder, QString* error = nullptr);

} // namespace tavrin
