#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

// The install root of an executable inside "versions/<folder>/", and that folder's name.
struct VersionsLocation
{
    QString root;
    QString runningFolder;
};

struct OldVersionEntry
{
    QString name;
    QString path;
    qint64 sizeBytes = 0;
};

struct OldVersionsScan
{
    QString root;
    QString currentVersion;
    QList<OldVersionEntry> entries;
};

struct OldVersionsCleanupResult
{
    int deletedCount = 0;
    qint64 freedBytes = 0;
    QStringList messages;
};

inline constexpr char kPendingCleanupFileName[] = "pending_old_versions_cleanup.json";

// exe empty: the running executable.
std::optional<VersionsLocation> locateVersionsRoot(const QString& exe = QString());
bool readPendingOldVersionsCleanup(const QString& root);
void removePendingOldVersionsCleanup(const QString& root);
QString oldVersionsPromptMarkerPath(const QString& root, const QString& version);
bool writeOldVersionsPromptMarker(const QString& root, const QString& version);

std::optional<OldVersionsScan> findOldVersions();
QList<OldVersionEntry> listOldVersionDirs(const QString& root, const QStringList& leftOut);
bool hasProgramExecutable(const QString& dir);
// Sizes of the files below path; symbolic links count as themselves and are not followed.
qint64 directorySizeBytes(const QString& path);
// Deletes the folders; symbolic links inside them are removed, never followed. The folder
// of the running executable is skipped.
OldVersionsCleanupResult deleteOldVersionDirs(const QList<OldVersionEntry>& entries, const QString& runningDir);

} // namespace tavrin
