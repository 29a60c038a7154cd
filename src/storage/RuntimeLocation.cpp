#include "storage/RuntimeLocation.h"

#include "common/ErrorText.h"
#include "platform/PathCompare.h"
#include "storage/LegacyData.h"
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
    return QDir::cleanPath(QDir::fromNativeSeparators(value.trimmed()));
}

// The move itself: database first (only when missing), then the rest of the folder
// without ever replacing a file. False when the database could not be copied. The copy
// appears at the target only once complete, so a target that exists is a finished one and
// a move cut short copies the database again from the old place.
bool applyRelocation(const QString& source, const QString& database, bool merge, QString* error)
{
    const QString sourceDir = QFileInfo(source).absolutePath();
    const QString targetDir = QFileInfo(database).absolutePath();
    QDir().mkpath(targetDir);
    if (!QFileInfo::exists(database)) {
        QString copyError;
        if (!copyDatabase(source, database, &copyError)) {
            setErrorText(error, copyError.isEmpty() ? QStringLiteral("复制数据库失败") : copyError);
            return false;
        }
    }
    const QString name = QFileInfo(database).fileName();
    QSet<QString> skip{name, QStringLiteral("runtime_location.json")};
    for (const QString& side : databaseSidecarFiles(name))
        skip.insert(side);
    copyTreeNoOverwrite(sourceDir, targetDir, &skip);
    if (merge)
        mergeLegacyFiles(targetDir, name);
    QString lockError;
    if (!writeRuntimeLocation(QJsonObject{{kDatabase, QDir::toNativeSeparators(database)}}, &lockError))
        qCWarning(lcStorage) << "relocation done but not recorded:" << lockError;
    return true;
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
    if (!current.isFile()) {
        setErrorText(error, QStringLiteral("当前数据库不存在"));
        return false;
    }
    const QString currentDir = QDir::cleanPath(current.absolutePath());
    const QString target = targetFolder.trimmed().isEmpty() ? QString() : QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (target.isEmpty()) {
        setErrorText(error, QStringLiteral("目标目录无效"));
        return false;
    }
    if (platform::samePath(target, currentDir)) {
        setErrorText(error, QStringLiteral("新位置不能是当前数据目录"));
        return false;
    }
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
        QTemporaryFile probe(target + QStringLiteral("/.write_XXXXXX"));
        if (!probe.open()) {
            setErrorText(error, QStringLiteral("目标目录不可写"));
            return false;
        }
    }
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
        setErrorText(error, QStringLiteral("无法读取位置配置"));
        return QString();
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QString rawDatabase = root.value(kDatabase).toString().trimmed();
    if (rawDatabase.isEmpty())
        return QString();
    const QString database = cleanedFromFile(rawDatabase);
    if (configured)
        *configured = true;

    const QString pending = cleanedFromFile(root.value(kPendingSource).toString());
    const QJsonValue mergeValue = root.value(kMerge);
    const bool merge = !(mergeValue.isString() && mergeValue.toString() == QLatin1String("0"));
    if (!pending.isEmpty() && QFileInfo::exists(pending)) {
        if (!applyRelocation(pending, database, merge, error))
            return QString();
    }

    if (QFileInfo::exists(database))
        return database;
    setErrorText(error, QStringLiteral("已配置的数据库不存在，请检查磁盘或目录：%1").arg(QDir::toNativeSeparators(database)));
    return QString();
}

} // namespace tavrin
