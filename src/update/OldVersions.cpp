/*
 * Finds installed versions that are no longer needed and deletes them. findOldVersions locates the
 * install root, leaves out the running and the current version and returns the remaining folders
 * with their sizes; deleteOldVersionDirs later takes such a list and checks each entry again,
 * since the disk may have changed in between. Two small files in the root carry state between
 * runs: a pending-cleanup request and a marker per version recording that the question was asked.
 */
#include "update/OldVersions.h"

#include "update/InstallLayout.h"
#include "update/UpgradeEnvironment.h"
#include "update/VersionRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>

namespace tavrin {

namespace {

// lstat: the entry itself, never what a link points to.
bool linkStat(const QString& path, struct stat* st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

// Works on the path text alone: /opt/app/versions/v1.2/tavrin gives root /opt/app and running
// folder "v1.2". An executable whose grandparent folder is not "versions" gives nullopt.
std::optional<VersionsLocation> locateVersionsRoot(const QString& exe)
{
    QString path = exe.trimmed();
    if (path.isEmpty())
        path = upgradeExecutablePath();
    if (path.isEmpty())
        return std::nullopt;
    const QString exeDir = QDir::cleanPath(QFileInfo(path).absolutePath());
    const QString parent = QDir::cleanPath(exeDir + QStringLiteral("/.."));
    if (QFileInfo(parent).fileName().compare(QLatin1String("versions"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return VersionsLocation{QDir::cleanPath(parent + QStringLiteral("/..")), QFileInfo(exeDir).fileName()};
}

bool readPendingOldVersionsCleanup(const QString& root)
{
    QFile file(QDir(root).filePath(QString::fromLatin1(kPendingCleanupFileName)));
    if (!file.exists())
        return false;
    // The file's presence is itself the request, so one that cannot be read still counts as
    // pending.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonValue enabled = doc.object().value(QLatin1String("enabled"));
    // Only a JSON object with a boolean false under "enabled" cancels the request; broken JSON, {}
    // and {"enabled": "no"} all leave it pending.
    return !(doc.isObject() && enabled.isBool() && !enabled.toBool());
}

void removePendingOldVersionsCleanup(const QString& root)
{
    QFile::remove(QDir(root).filePath(QString::fromLatin1(kPendingCleanupFileName)));
}

QString oldVersionsPromptMarkerPath(const QString& root, const QString& version)
{
    QString v = normalizeVersion(version);
    if (v.isEmpty())
        v = QStringLiteral("unknown");
    return QDir(root).filePath(QStringLiteral("old_versions_cleanup_prompted_%1.txt").arg(v));
}

bool writeOldVersionsPromptMarker(const QString& root, const QString& version)
{
    // The same normalising and fallback as in oldVersionsPromptMarkerPath, so the text inside
    // agrees with the file's name.
    QString v = normalizeVersion(version);
    if (v.isEmpty())
        v = QStringLiteral("unknown");
    QSaveFile file(oldVersionsPromptMarkerPath(root, version));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(QStringLiteral("asked_at_version=%1\n").arg(v).toUtf8());
    return file.commit();
}

std::optional<OldVersionsScan> findOldVersions()
{
    const std::optional<VersionsLocation> location = locateVersionsRoot();
    if (!location)
        return std::nullopt;
    // The version file can name another version than the one running, for example v1.2 while v1.1
    // still runs; both are then kept out of the list. Without a usable version file the running
    // folder counts as current.
    QString current = readCurrentVersionFile(location->root);
    if (current.isEmpty())
        current = location->runningFolder;
    const QList<OldVersionEntry> entries = listOldVersionDirs(location->root, {location->runningFolder, current});
    // Callers get nullopt both without a "versions" layout and when there is nothing to remove, so
    // a returned scan has at least one entry.
    if (entries.isEmpty())
        return std::nullopt;
    return OldVersionsScan{location->root, current, entries};
}

QList<OldVersionEntry> listOldVersionDirs(const QString& root, const QStringList& leftOut)
{
    QList<OldVersionEntry> result;
    const QDir versions(QDir(root).filePath(QStringLiteral("versions")));
    if (!versions.exists())
        return result;
    QSet<QString> skip;
    for (const QString& name : leftOut) {
        const QString n = normalizeVersion(name).toLower();
        if (!n.isEmpty())
            skip.insert(n);
    }
    // Links are left out, so a folder reached through a link in "versions" is not offered for
    // deletion.
    const QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                                 QDir::Name);
    for (const QString& name : names) {
        if (skip.contains(name.toLower()))
            continue;
        const QString path = QDir::cleanPath(versions.absoluteFilePath(name));
        // A folder without the program directly inside it is not taken for a version and stays
        // untouched.
        if (hasProgramExecutable(path))
            result.append(OldVersionEntry{name, path, directorySizeBytes(path)});
    }
    return result;
}

bool hasProgramExecutable(const QString& dir)
{
    for (const char* name : {kProgramExecutableName, kOlderProgramExecutableName}) {
        const QFileInfo info(QDir(dir).filePath(QString::fromLatin1(name)));
        // isFile() follows links, hence the second test: a link to a program elsewhere does not
        // make this folder a version.
        if (info.isFile() && !info.isSymLink())
            return true;
    }
    return false;
}

qint64 directorySizeBytes(const QString& path)
{
    qint64 total = 0;
    const QDir dir(path);
    // Hidden brings in dot files; System brings in sockets, pipes and broken links, which Qt
    // otherwise leaves out on Unix.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString child = dir.filePath(name);
        struct stat st{};
        // An entry that cannot be examined, perhaps deleted meanwhile, adds nothing instead of
        // failing the whole sum.
        if (!linkStat(child, &st))
            continue;
        if (S_ISDIR(st.st_mode))
            total += directorySizeBytes(child);
        else
            total += qint64(st.st_size);
    }
    return total;
}

OldVersionsCleanupResult deleteOldVersionDirs(const QList<OldVersionEntry>& entries, const QString& runningDir)
{
    OldVersionsCleanupResult result;
    const QString running = QDir::cleanPath(runningDir);
    const QString runningCanonical = QFileInfo(running).canonicalFilePath();
    for (const OldVersionEntry& entry : entries) {
        const QString path = QDir::cleanPath(entry.path);
        struct stat st{};
        // An entry that is already gone is passed over without a message and without being
        // counted.
        if (!linkStat(path, &st))
            continue;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The canonical paths catch the running folder when it is reached through a link or
        // another spelling. canonicalFilePath() is empty for a path that does not resolve, so
        // without the isEmpty() test a broken link would match an unresolvable running folder.
        if (path.compare(running, Qt::CaseInsensitive) == 0
            || (!runningCanonical.isEmpty() && canonical == runningCanonical)) {
            result.messages << QStringLiteral("%1：正在运行，已跳过").arg(entry.name);
            continue;
        }
        // A version folder that has become a link is not ours to empty.
        const bool removed = S_ISDIR(st.st_mode) ? QDir(path).removeRecursively() : QFile::remove(path);
        // removeRecursively() carries on past files it cannot delete, so a failed folder may be
        // partly emptied; none of its bytes are counted as freed.
        if (!removed) {
            result.messages << QStringLiteral("%1：删除失败（可能被占用）").arg(entry.name);
            continue;
        }
        ++result.deletedCount;
        // The size measured during the scan, not a new measurement.
        result.freedBytes += entry.sizeBytes;
    }
    return result;
}

} // namespace tavrin
