/*
 * Checks an upgrade package held in memory, unpacks it to a staging folder and moves it into place
 * as a version folder. installUpgradePackage runs the steps in order: version name, digest, member
 * checks, unpacking, swap, current-version file. checkMembers hands the entries and their Unix
 * modes to unpack. The versions folder is touched only after unpacking has succeeded, and a later
 * failure tries to move the folders back. Success returns the path of the new executable, failure
 * an empty string.
 */
#include "platform/UpgradeInstall.h"

#include "common/ErrorText.h"
#include "office/ZipArchive.h"
#include "update/InstallLayout.h"
#include "update/UpgradeEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace tavrin {

namespace {

constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeRegular = 0100000;
constexpr std::uint32_t kTypeFolder = 0040000;

// The type bits decide: 0100644 masks to 0100000, a regular file, while a symbolic link, 0120777,
// masks to 0120000 and is refused. Type 0 means the archive recorded no Unix type and is accepted.
bool isAllowedType(const QString& name, std::uint32_t mode)
{
    const std::uint32_t type = mode & kTypeMask;
    if (name.endsWith(QLatin1Char('/')))
        return type == 0 || type == kTypeFolder || type == kTypeRegular; // nothing is made of folder entries
    return type == 0 || type == kTypeRegular;
}

// Returning false lets a check set its text and leave in one statement.
bool failWith(QString* error, const QString& text)
{
    setErrorText(error, text);
    return false;
}

// Every member must lie below "versions/<folder>/" and be a plain file or folder.
bool checkMembers(const QByteArray& bytes, const QString& folder, QList<ZipEntry>* entries,
                  QHash<QString, std::uint32_t>* modes, QString* error)
{
    const QString prefix = QStringLiteral("versions/%1/").arg(folder);
    QList<ZipCentralRecord> members;
    QString zipError;
    if (!ZipArchive::readCentralDirectory(bytes, &members, &zipError))
        return failWith(error, QStringLiteral("升级包格式不正确：%1").arg(zipError));
    QSet<QString> files;
    for (const ZipCentralRecord& m : members) {
        const bool folderEntry = m.name.endsWith(QLatin1Char('/'));
        // Folder entries above the prefix are accepted as well: "versions/" is a beginning of
        // "versions/<folder>/". A file has to lie below the full prefix.
        const bool placed = m.name.startsWith(prefix) || (folderEntry && prefix.startsWith(m.name));
        if (!isSafeZipMemberName(m.name) || !placed || !isAllowedType(m.name, m.unixMode))
            return failWith(error, QStringLiteral("升级包含有不允许的条目：%1").arg(m.name));
        if (!folderEntry) {
            // Duplicates are refused because modes keeps one value per name and unpack() creates
            // each file only once.
            if (files.contains(m.name))
                return failWith(error, QStringLiteral("升级包含有重复的条目：%1").arg(m.name));
            files.insert(m.name);
            modes->insert(m.name, m.unixMode);
        }
    }
    if (!ZipArchive::readEntriesFromBytes(bytes, entries, &zipError))
        return failWith(error, QStringLiteral("升级包格式不正确：%1").arg(zipError));
    // The reader walks the local headers; each must be a member the directory vouched for.
    QSet<QString> seen;
    for (const ZipEntry& e : *entries) {
        if (!files.contains(e.path) || seen.contains(e.path))
            return failWith(error, QStringLiteral("升级包含有不允许的条目：%1").arg(e.path));
        seen.insert(e.path);
    }
    // Without the program itself the version could not be started, so this is checked before
    // anything is written to disk.
    if (!seen.contains(prefix + QString::fromLatin1(kProgramExecutableName)))
        return failWith(error, QStringLiteral("升级包中没有 %1").arg(prefix + QString::fromLatin1(kProgramExecutableName)));
    return true;
}

bool unpack(const QList<ZipEntry>& entries, const QHash<QString, std::uint32_t>& modes, const QString& stagingDir,
            QString* error)
{
    QDir staging(stagingDir);
    for (const ZipEntry& e : entries) {
        const QString path = staging.filePath(e.path);
        // Parent folders are derived from the file paths, which is why folder entries need no
        // handling of their own.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return failWith(error, QStringLiteral("无法解压升级包：%1").arg(e.path));
        QFile out(path);
        // NewOnly makes the open fail if the file is already there, for instance when two names
        // differ only in case on a file system that ignores case.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(e.data) != e.data.size()) {
            out.remove();
            return failWith(error, QStringLiteral("无法解压升级包：%1").arg(e.path));
        }
        out.close();
        // Libraries and helpers keep an executable bit the package gave them; nothing more.
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // Any of the three execute bits is enough: 0100755 & 0111 is not zero, 0100644 & 0111 is.
        // A file without a recorded mode reads as 0 and stays non-executable.
        if (modes.value(e.path) & 0111)
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        out.setPermissions(permissions);
    }
    return true;
}

bool samePath(const QString& a, const QString& b)
{
    // canonicalFilePath() resolves links and is empty for a missing path, so two missing paths do
    // not count as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool isSafeZipMemberName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0x7F))
            return false;
    }
    // "a/b/" splits into "a", "b" and an empty last part, which is dropped for a folder name. An
    // empty part elsewhere, as in "a//b", is refused, as are "." and "..", which could lead out of
    // the staging folder.
    QStringList parts = name.split(QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString installUpgradePackage(const QString& packagePath, const QString& root, const QString& version,
                              const QString& expectedSha256, QString* error)
{
    // The folder name comes first because the member check below needs it as its prefix.
    const QString folder = versionFolderName(version);
    if (folder.isEmpty()) {
        setErrorText(error, QStringLiteral("升级版本号无效"));
        return {};
    }
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) {
        setErrorText(error, QStringLiteral("无法读取升级包"));
        return {};
    }
    const QByteArray bytes = package.readAll();
    package.close();
    // Hash and unpack the same bytes, so what was checked is what gets installed.
    if (!expectedSha256.isEmpty()) {
        // toHex() gives lower case, so the comparison ignores case and accepts an upper-case
        // digest or one with spaces around it.
        const QString actual = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        if (actual.compare(expectedSha256.trimmed(), Qt::CaseInsensitive) != 0) {
            setErrorText(error, QStringLiteral("升级包校验失败"));
            return {};
        }
    }
    QList<ZipEntry> entries;
    QHash<QString, std::uint32_t> modes;
    if (!checkMembers(bytes, folder, &entries, &modes, error))
        return {};

    const QString rootPath = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // Staging sits under the same root as the versions folder so that the final step can be a
    // rename rather than a copy.
    const QString updates = rootPath + QStringLiteral("/_updates");
    if (!QDir().mkpath(updates)) {
        setErrorText(error, QStringLiteral("无法创建临时安装目录"));
        return {};
    }
    // The folder deletes itself when the function returns, which clears a partly unpacked package
    // on each early return below.
    QTemporaryDir staging(updates + QStringLiteral("/staging-XXXXXX"));
    if (!staging.isValid()) {
        setErrorText(error, QStringLiteral("无法创建临时安装目录"));
        return {};
    }
    if (!unpack(entries, modes, staging.path(), error))
        return {};
    const QString stagedFolder = staging.filePath(QStringLiteral("versions/") + folder);
    const QString stagedExe = stagedFolder + QLatin1Char('/') + QString::fromLatin1(kProgramExecutableName);
    // The program gets execute permission here even when the package recorded no mode for it.
    QFile::setPermissions(stagedExe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                         | QFileDevice::ExeOther);

    const QString versionsDir = rootPath + QStringLiteral("/versions");
    const QString target = versionsDir + QLatin1Char('/') + folder;
    // The folder of the running program must not be moved away. On a first install the target does
    // not exist, so the comparison is false.
    if (samePath(target, QFileInfo(upgradeExecutablePath()).absolutePath())) {
        setErrorText(error, QStringLiteral("新版本目录正在使用中"));
        return {};
    }
    if (!QDir().mkpath(versionsDir)) {
        setErrorText(error, QStringLiteral("无法安装新版本"));
        return {};
    }
    // An earlier install of the same version moves aside and goes only after success.
    QString aside;
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, so the link test is needed to move
    // that aside too.
    if (existing.exists() || existing.isSymLink()) {
        // The millisecond stamp keeps the name apart from leftovers of earlier replacements.
        aside = QStringLiteral("%1/replaced-%2-%3").arg(updates, folder).arg(QDateTime::currentMSecsSinceEpoch());
        if (!QFile::rename(target, aside)) {
            setErrorText(error, QStringLiteral("无法替换已有的 %1").arg(folder));
            return {};
        }
    }
    // The target name is free at this point; if the move fails, the earlier install gets its name
    // back.
    if (!QFile::rename(stagedFolder, target)) {
        if (!aside.isEmpty())
            QFile::rename(aside, target);
        setErrorText(error, QStringLiteral("无法安装新版本"));
        return {};
    }
    if (!writeCurrentVersionFile(rootPath, folder, error)) {
        // The order matters: the new folder has to leave the target name before the old one can
        // return. Back in staging, it is deleted together with that folder.
        QFile::rename(target, stagedFolder);
        if (!aside.isEmpty())
            QFile::rename(aside, target);
        return {};
    }
    if (!aside.isEmpty()) {
        // For a link only the link itself is removed, and the folder it points to keeps its
        // contents.
        if (QFileInfo(aside).isSymLink())
            QFile::remove(aside);
        else
            QDir(aside).removeRecursively();
    }
    return target + QLatin1Char('/') + QString::fromLatin1(kProgramExecutableName);
}

} // namespace tavrin
