#include "storage/StorageFiles.h"

#include "common/DatabaseErrorText.h"
#include "common/SafeFileWriter.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "storage/SqliteHandle.h"
#include "storage/StorageLog.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <cstdio>

namespace tavrin {

namespace {

const QString kUntrustedOpenError = QStringLiteral("无法以安全方式打开数据库");

QString newConnectionName(const char* prefix)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Copies a folder whose target does not exist yet: everything, no skip set.
int copyWholeTree(const QString& sourceDir, const QString& targetDir)
{
    QDir().mkpath(targetDir);
    int copied = 0;
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(targetDir).filePath(entry.fileName());
        if (entry.isDir())
            copied += copyWholeTree(entry.filePath(), target);
        else if (copyFileIfMissing(entry.filePath(), target))
            ++copied;
    }
    return copied;
}

QString quoteIdentifier(const QString& name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

struct TableDefinition
{
    QString name;
    QString sql;
};

// The source's own tables (not SQLite's), in file order; false when they cannot be listed.
bool listTables(QSqlDatabase& src, QList<TableDefinition>* tables)
{
    QSqlQuery list(src);
    if (!list.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")))
        return false;
    while (list.next())
        tables->append({list.value(0).toString(), list.value(1).toString().trimmed()});
    return true;
}

// The table-by-table way through the source attached to the target. False as soon as
// the attach or one statement fails.
bool copyTables(QSqlDatabase& dst, const QString& sourcePath, const QList<TableDefinition>& tables)
{
    QSqlQuery attach(dst);
    attach.prepare(QStringLiteral("ATTACH DATABASE ? AS src"));
    attach.addBindValue(sourcePath);
    if (!attach.exec())
        return false;

    // One transaction: every table is read from the same state of the source, even if
    // another process writes to it meanwhile.
    bool ok = QSqlQuery(dst).exec(QStringLiteral("BEGIN"));
    for (const TableDefinition& table : tables) {
        if (!ok)
            break;
        QSqlQuery q(dst);
        // Only plain table definitions are run; anything else (a virtual table) makes the
        // insert below fail, and the whole-database way takes over.
        if (table.sql.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive) && !q.exec(table.sql)) {
            ok = false;
            break;
        }
        // "main." matters: an unqualified name missing in main would resolve to the
        // attached source and write into it.
        if (!q.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(quoteIdentifier(table.name)))) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = QSqlQuery(dst).exec(QStringLiteral("COMMIT"));
    if (QSqlQuery rollback(dst); !ok && !rollback.exec(QStringLiteral("ROLLBACK")))
        qCWarning(lcStorage) << "copy not rolled back:" << rollback.lastError().text();
    // Detaching closes the last handle on the source, which removes the "-wal" and "-shm"
    // that opening a WAL database leaves beside it.
    QSqlQuery detach(dst);
    if (!detach.exec(QStringLiteral("DETACH DATABASE src")))
        qCWarning(lcStorage) << "source not detached after the copy:" << detach.lastError().text();
    return ok;
}

// The whole-database way: VACUUM INTO reads through SQLite, so rows still in the
// source's "-wal" file travel too. A plain file copy is the last resort.
bool copyWholeDatabase(const QString& sourcePath, const QString& targetPath)
{
    removeDatabaseFiles(targetPath);
    bool ok = false;
    const QString name = newConnectionName("loc_src");
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        src.setDatabaseName(sourcePath);
        src.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (src.open()) {
            ok = distrustDatabaseFile(src) && vacuumInto(src, targetPath);
            src.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok)
        return true;

    removeDatabaseFiles(targetPath);
    if (!QFile::copy(sourcePath, targetPath))
        return false;
    const QString wal = sourcePath + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QFile::copy(wal, targetPath + QStringLiteral("-wal"))) {
        removeDatabaseFiles(targetPath);
        return false;
    }
    return true;
}

// Where a copy is built before it takes the target's place.
QString buildingCopyPath(const QString& targetPath)
{
    return targetPath + QStringLiteral(".copying");
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Folds a "-wal" that the whole-file way brought along into the copy, so that one rename
// puts it in place. Left as it is when the copy cannot be opened.
void foldLogIntoCopy(const QString& path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal")))
        return;
    const QString name = newConnectionName("loc_dst");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open() && distrustDatabaseFile(db)) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")))
                qCWarning(lcStorage) << "log of the copy not folded in:" << q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The finished copy takes the target's place. The target's old log goes first (it must
// not be replayed into the new file); a rename then replaces the target in one step.
bool putCopyInPlace(const QString& building, const QString& targetPath)
{
    foldLogIntoCopy(building);
    const QString buildingLog = building + QStringLiteral("-wal");
    const bool withLog = QFileInfo::exists(buildingLog);
    // A copy that keeps its log cannot replace the target in one step: the target goes
    // first, so that its place is empty (unfinished) rather than mixed at any moment.
    if (withLog && !removeDatabaseFiles(targetPath))
        return false;
    for (const QString& side : databaseSidecarFiles(targetPath)) {
        if (QFileInfo::exists(side) && !QFile::remove(side))
            return false;
    }
    // The copy is closed: its index file holds nothing.
    const QString buildingIndex = building + QStringLiteral("-shm");
    if (QFileInfo::exists(buildingIndex) && !QFile::remove(buildingIndex))
        qCWarning(lcStorage) << "index file of the copy not removed:" << buildingIndex;
    if (withLog && std::rename(QFile::encodeName(buildingLog).constData(),
                               QFile::encodeName(targetPath + QStringLiteral("-wal")).constData()) != 0)
        return false;
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        qCWarning(lcStorage) << "copy not put in place:" << targetPath;
        return false;
    }
    return true;
}

} // namespace

bool vacuumInto(QSqlDatabase db, const QString& targetPath)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
        return false;
    q.addBindValue(targetPath);
    return q.exec();
}

QString programFolderPath()
{
    const QString exe = platform::executablePath();
    return exe.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(exe).absolutePath();
}

QString userConfigDir()
{
    QString base = platform::localAppDataVariable();
    if (base.isEmpty())
        base = platform::roamingAppDataVariable();
    if (base.isEmpty())
        base = platform::localAppDataDir();
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Corvello"));
}

bool writeJsonFileAtomically(const QString& path, const QJsonObject& object, bool* opened)
{
    SafeFileWriter file(path);
    const bool isOpen = file.open();
    if (opened)
        *opened = isOpen;
    return isOpen && file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) && file.commit();
}

bool copyFileIfMissing(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source) || QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(source, target);
}

int copyTreeNoOverwrite(const QString& sourceDir, const QString& targetDir, const QSet<QString>* skipNames)
{
    if (!QFileInfo(sourceDir).isDir())
        return 0;
    QDir().mkpath(targetDir);
    int copied = 0;
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (skipNames && skipNames->contains(entry.fileName()))
            continue;
        const QString target = QDir(targetDir).filePath(entry.fileName());
        const QFileInfo targetInfo(target);
        if (entry.isDir()) {
            if (targetInfo.isDir())
                copied += copyTreeNoOverwrite(entry.filePath(), target, skipNames);
            else if (!targetInfo.exists() && !targetInfo.isSymLink())
                copied += copyWholeTree(entry.filePath(), target);
        } else if (copyFileIfMissing(entry.filePath(), target)) {
            ++copied;
        }
    }
    return copied;
}

bool backupFileStamped(const QString& file, const QString& backupDir)
{
    const QFileInfo info(file);
    if (!info.exists())
        return true;
    if (!QDir().mkpath(backupDir)) {
        qCWarning(lcStorage) << "backup folder cannot be created:" << backupDir;
        return false;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(backupDir);
    QString target = dir.filePath(QStringLiteral("%1.%2.bak").arg(info.fileName(), stamp));
    // A second backup within the same second gets a name of its own; the first one stays.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = dir.filePath(QStringLiteral("%1.%2-%3.bak").arg(info.fileName(), stamp).arg(n));
    if (!QFile::copy(file, target) || QFileInfo(target).size() != info.size()) {
        qCWarning(lcStorage) << "backup failed:" << file << "->" << target;
        return false;
    }
    return true;
}

QStringList databaseSidecarFiles(const QString& databasePath)
{
    return {databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
            databasePath + QStringLiteral("-journal")};
}

bool backupDatabaseFiles(const QString& databasePath, const QString& backupDir)
{
    QStringList files{databasePath};
    files += databaseSidecarFiles(databasePath);
    for (const QString& f : files) {
        if (!backupFileStamped(f, backupDir))
            return false;
    }
    return true;
}

bool moveDatabaseFiles(const QString& fromPath, const QString& toPath)
{
    if (!removeDatabaseFiles(toPath))
        return false;
    const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    bool ok = true;
    for (const QString& suffix : suffixes) {
        const QString from = fromPath + suffix;
        if (QFileInfo::exists(from) && !QFile::rename(from, toPath + suffix)) {
            qCWarning(lcStorage) << "cannot move" << from << "to" << toPath + suffix;
            ok = false;
        }
    }
    return ok;
}

bool removeDatabaseFiles(const QString& databasePath)
{
    QStringList files{databasePath};
    files += databaseSidecarFiles(databasePath);
    bool ok = true;
    for (const QString& f : files) {
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            qCWarning(lcStorage) << "database file not removed:" << f;
            ok = false;
        }
    }
    return ok;
}

int countRows(const QString& databasePath, const QString& table)
{
    if (databasePath.isEmpty())
        return -1;
    const QFileInfo info(databasePath);
    if (!info.exists() || !info.isFile() || info.size() == 0)
        return -1;

    int result = -1;
    const QString name = newConnectionName("tavrin_cnt");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        bool sidecars = false;
        for (const QString& side : databaseSidecarFiles(databasePath))
            sidecars = sidecars || QFileInfo::exists(side);
        if (sidecars) {
            db.setDatabaseName(databasePath);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else {
            // Everything is in the file itself. Read it as it stands: a read-only connection
            // to a WAL database would otherwise create "-wal" and "-shm" beside it and, unable
            // to checkpoint, leave them there.
            db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                               + QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        }
        // The folder scan meets files of any origin: their schema is not trusted.
        if (db.open() && distrustDatabaseFile(db)) {
            result = 0;
            QSqlQuery lookup(db);
            lookup.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
            lookup.addBindValue(table);
            if (lookup.exec() && lookup.next()) {
                QSqlQuery count(db);
                if (count.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table))) && count.next())
                    result = count.value(0).toInt();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

int countCustomers(const QString& databasePath)
{
    return countRows(databasePath, QStringLiteral("customers"));
}

int countOrders(const QString& databasePath)
{
    return countRows(databasePath, QStringLiteral("orders"));
}

bool copyDatabase(const QString& sourcePath, const QString& targetPath, QString* error)
{
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    // The copy is built beside the target and takes its place only when complete: a copy
    // that is cut short (a crash, a kill) never stands where a finished one would.
    const QString building = buildingCopyPath(targetPath);
    if (!removeDatabaseFiles(building)) {
        setError(error, QStringLiteral("复制数据库失败"));
        return false;
    }

    const QString srcName = newConnectionName("loc_src");
    const QString dstName = newConnectionName("loc_dst");
    bool copied = false;
    bool opened = false;
    QString openError;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), srcName);
        src.setDatabaseName(sourcePath);
        src.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The source may be a file found by the folder scan: its schema is not trusted, and
        // the copy, which runs its table texts and attaches it, guards itself the same way.
        if (!src.open()) {
            openError = databaseErrorText(src.lastError());
        } else if (!distrustDatabaseFile(src)) {
            openError = kUntrustedOpenError;
            src.close();
        } else {
            QSqlDatabase dst = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dstName);
            dst.setDatabaseName(building);
            if (!dst.open() || !distrustDatabaseFile(dst)) {
                openError = dst.isOpen() ? kUntrustedOpenError : databaseErrorText(dst.lastError());
                dst.close();
                src.close();
            } else {
                opened = true;
                QList<TableDefinition> tables;
                const bool listed = listTables(src, &tables);
                // The read-only handle goes first, so that the writable attach is the last
                // one on the source and can tidy up after it.
                src.close();
                copied = listed && copyTables(dst, sourcePath, tables);
                dst.close();
            }
        }
    }
    QSqlDatabase::removeDatabase(srcName);
    QSqlDatabase::removeDatabase(dstName);

    if (!opened) {
        removeDatabaseFiles(building);
        setError(error, openError);
        return false;
    }
    if ((copied || copyWholeDatabase(sourcePath, building)) && putCopyInPlace(building, targetPath))
        return true;
    removeDatabaseFiles(building);
    setError(error, QStringLiteral("复制数据库失败"));
    return false;
}

} // namespace tavrin
