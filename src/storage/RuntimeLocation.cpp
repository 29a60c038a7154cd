/*
 * Keeps a small JSON file that decides which database this user opens, and turns the wish to move
 * the data folder into work done later. requestRelocation checks the target and writes both paths;
 * pendingRelocation reads them back and applyPendingRelocation hands them to DataFolderMove.
 * readRuntimeLocation answers from the same file and prefers the source as long as it exists. Both
 * readers go through parseLocation, so they agree on what the file says.
 */
#include "storage/RuntimeLocation.h"

#include "common/ErrorText.h"
#include "platform/PathCompare.h"
#include "storage/StorageFiles.h"
#include "storage/StorageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryFile>

namespace tavrin {

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kPendingSource = QStringLiteral("pending_source");
const QString kMerge = QStringLiteral("merge_legacy_data");

QString cleanedFromFile(const QString& value)
{
    // The file holds native separators, the rest of the code compares paths with forward slashes.
    // On Windows " C:\data\.\a.db " becomes "C:/data/a.db".
    return QDir::cleanPath(QDir::fromNativeSeparators(value.trimmed()));
}

struct LocationFile
{
    QString database;
    QString pendingSource;
    bool merge = true;
};

LocationFile parseLocation(const QByteArray& content)
{
    // Broken JSON, or a root that is no object, gives an empty object here. Both paths then stay
    // empty and the file counts as naming no database.
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    LocationFile out;
    const QString rawDatabase = root.value(kDatabase).toString().trimmed();
    if (!rawDatabase.isEmpty())
        out.database = cleanedFromFile(rawDatabase);
    const QString rawPending = root.value(kPendingSource).toString().trimmed();
    if (!rawPending.isEmpty())
        out.pendingSource = cleanedFromFile(rawPending);
    const QJsonValue mergeValue = root.value(kMerge);
    // Only the JSON string "0" turns merging off. A missing key, the number 0 and false all leave
    // it on.
    out.merge = !(mergeValue.isString() && mergeValue.toString() == QLatin1String("0"));
    return out;
}

} // namespace

QString runtimeLocationFile()
{
    return QDir(userConfigDir()).filePath(QStringLiteral("runtime_location.json"));
}

bool writeRuntimeLocation(const QJsonObject& object, QString* error)
{
    const QString path = runtimeLocationFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool opened = false;
    if (!writeJsonFileAtomically(path, object, &opened)) {
        // The flag separates a file that could not be opened for writing from one that failed
        // later.
        setErrorText(error, opened ? QStringLiteral("无法保存位置配置") : QStringLiteral("无法写入位置配置"));
        return false;
    }
    return true;
}

bool lockDatabaseLocation(const QString& databasePath, QString* error)
{
    if (databasePath.isEmpty() || !QFileInfo::exists(databasePath)) {
        setErrorText(error, QStringLiteral("数据库不存在，无法锁定位置"));
        return false;
    }
    return writeRuntimeLocation(QJsonObject{{kDatabase, QDir::toNativeSeparators(QDir::cleanPath(databasePath))}}, error);
}

bool requestRelocation(const QString& currentDatabasePath, const QString& targetFolder, QString* error)
{
    const QFileInfo current(currentDatabasePath);
    // A folder or a missing path is refused here, before anything is created on disk.
    if (!current.isFile()) {
        setErrorText(error, QStringLiteral("当前数据库不存在"));
        return false;
    }
    const QString currentDir = QDir::cleanPath(current.absolutePath());
    // The empty text has to be caught first: QDir takes an empty path as the current directory,
    // which would pass for a real target.
    const QString target = targetFolder.trimmed().isEmpty() ? QString() : QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (target.isEmpty()) {
        setErrorText(error, QStringLiteral("目标目录无效"));
        return false;
    }
    if (platform::samePath(target, currentDir)) {
        setErrorText(error, QStringLiteral("新位置不能是当前数据目录"));
        return false;
    }
    // Both directions are refused. From D:/data, the target D:/data/new would lie inside the
    // folder being copied, and D:/ would contain it.
    if (platform::pathIsInside(target, currentDir) || platform::pathIsInside(currentDir, target)) {
        setErrorText(error, QStringLiteral("新位置不能是当前数据目录的上级或子目录"));
        return false;
    }
    QDir targetDir(target);
    if (targetDir.exists()) {
        if (!targetDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) {
            setErrorText(error, QStringLiteral("请选择一个空文件夹，避免覆盖已有文件"));
            return false;
        }
    } else if (!QDir().mkpath(target)) {
        setErrorText(error, QStringLiteral("无法创建目标目录"));
        return false;
    }
    {
        // Creating a file proves that the folder can be written to. The temporary file is deleted
        // when this block ends, so the target is empty again before the move.
        QTemporaryFile probe(target + QStringLiteral("/.write_XXXXXX"));
        if (!probe.open()) {
            setErrorText(error, QStringLiteral("目标目录不可写"));
            return false;
        }
    }
    // The file name is kept and only the folder changes: D:/old/book.db moved to E:/new becomes
    // E:/new/book.db.
    const QString database = targetDir.filePath(current.fileName());
    return writeRuntimeLocation(QJsonObject{{kDatabase, QDir::toNativeSeparators(database)},
                                            {kPendingSource, QDir::toNativeSeparators(current.absoluteFilePath())},
                                            {kMerge, QStringLiteral("1")}},
                                error);
}

QString readRuntimeLocation(bool* configured, QString* error)
{
    if (configured)
        *configured = false;
    QFile file(runtimeLocationFile());
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        if (configured)
            *configured = true;
        // An empty result with configured set lets the caller tell this case from a user who has
        // no location file.
        setErrorText(error, QStringLiteral("无法读取位置配置"));
        return QString();
    }
    const LocationFile location = parseLocation(file.readAll());
    file.close();
    if (location.database.isEmpty())
        return QString();
    const QString database = location.database;
    if (configured)
        *configured = true;
    // Until the move is complete the data is where it was.
    if (!location.pendingSource.isEmpty() && QFileInfo::exists(location.pendingSource))
        return location.pendingSource;

    // Reached when no move is pending or its source is gone. The configured database must then
    // exist itself; there is no other path to fall back on.
    if (QFileInfo::exists(database))
        return database;
    setErrorText(error, QStringLiteral("已配置的数据库不存在，请检查磁盘或目录：%1").arg(QDir::toNativeSeparators(database)));
    return QString();
}

PendingRelocation pendingRelocation()
{
    QFile file(runtimeLocationFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const LocationFile location = parseLocation(file.readAll());
    // A half-written pair of paths or a vanished source counts as nothing pending, so an outdated
    // request does not hold up the start.
    if (location.database.isEmpty() || location.pendingSource.isEmpty() || !QFileInfo::exists(location.pendingSource))
        return {};
    return {location.pendingSource, location.database, location.merge};
}

bool applyPendingRelocation(const DataFolderMove::ProgressHandler& progress, QString* error)
{
    const PendingRelocation pending = pendingRelocation();
    if (pending.isEmpty())
        return true;
    DataFolderMove move(pending.sourceDatabase, pending.targetDatabase, pending.merge);
    move.setProgressHandler(progress);
    // Collected locally, so the log gets the reason even when the caller passes no error pointer.
    QString why;
    if (move.run(&why))
        return true;
    qCWarning(lcStorage) << "data folder not moved:" << why;
    setErrorText(error, why);
    return false;
}

} // namespace tavrin
