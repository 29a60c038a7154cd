#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// A database with customers found where an older installation kept its data.
struct LegacyDbCandidate
{
    QString folder;
    QString databasePath;
    int customerCount = -1;
    int orderCount = -1;
    qint64 modifiedMs = 0;
    qint64 sizeBytes = 0;
};

// An older data folder whose files are merged into `targetSubdir` of the data folder.
struct LegacyDataRoot
{
    QString folder;
    QString targetSubdir; // "运行数据" or "workorder"
};

// Best first: more orders, then more customers, then newer, then larger.
bool legacyCandidateRanksAbove(const LegacyDbCandidate& a, const LegacyDbCandidate& b);

QStringList legacyScanRoots();
QList<LegacyDbCandidate> scanLegacyDatabases();
// The best candidate that is not `excludePath` and does not lie in `excludeFolder` (a
// folder the start refused), or the empty record (counts -1).
LegacyDbCandidate bestLegacyDatabase(const QString& excludePath = QString(), const QString& excludeFolder = QString());
QList<LegacyDataRoot> legacyDataRoots(const QString& databasePath);

// Copies older data folders into "运行数据" / "workorder" of dataDir, never replacing a
// file; returns the number of files copied.
int mergeLegacyFiles(const QString& dataDir, const QString& databaseFileName);

// Replaces a database without customers in dataDir by the best older one (none from
// `excludeFolder`), keeping a backup of what it replaces; true when the database now holds
// customers.
bool autoRecoverLegacyDatabase(const QString& dataDir, const QString& databaseFileName,
                               const QString& excludeFolder = QString());

} // namespace tavrin
