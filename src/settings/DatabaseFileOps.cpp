/*
 * Backs up and restores whole SQLite files. Both operations build a full copy under a temporary
 * name next to the target and rename it into place, so the long part of the work never touches the
 * live file. A restore runs in a fixed order: inspect the source, stage, save the old files, move
 * the siblings aside, swap. Each step that fails clears the staged copy and returns before the
 * next one starts.
 */
#include "settings/DatabaseFileOps.h"

#include "storage/StorageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>

namespace tavrin {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// QFile::rename refuses an existing target; rename(2) replaces it in one step.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// True when nothing is there. A dangling link fails exists() but still holds the name, so it is
// tested separately; like a folder, it is not a regular file and gives false.
bool removeIfPresent(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isFile() && QFile::remove(path);
}

// A throw-away read-only connection to `path`.
class ReadOnlyConnection
{
public:
    // The random part of the name matters because addDatabase replaces an existing connection of
    // the same name.
    explicit ReadOnlyConnection(const QString& path)
        : name_(QStringLiteral("file_ops_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        open_ = db.open();
    }
    ~ReadOnlyConnection()
    {
        {
            // The inner scope drops this handle before removeDatabase. Handles from db() and
            // queries on them must be gone by then as well.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool isOpen() const { return open_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
    bool open_ = false;
};

// SQLite answers with the single row "ok" when it finds nothing; otherwise the rows describe the
// problems.
bool passesQuickCheck(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
        && q.value(0).toString() == QLatin1String("ok");
}

bool hasCustomersTable(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='customers'")) && q.next();
}

} // namespace

QString proposedBackupFileName(const QDate& date)
{
    return QStringLiteral("数据库备份_%1.sqlite3").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

bool backupDatabase(QSqlDatabase db, const QString& targetPath, QString* error)
{
    // The same folder as the target, so the final rename stays within one file system.
    const QString building = targetPath + QStringLiteral(".partial");
    if (!removeIfPresent(building) || !vacuumInto(db, building)) {
        removeIfPresent(building);
        setError(error, QStringLiteral("无法复制数据库文件。"));
        return false;
    }
    const QFileInfo target(targetPath);
    // A folder or other non-file of that name is refused before the rename.
    if (target.exists() && !target.isFile()) {
        removeIfPresent(building);
        setError(error, QStringLiteral("无法覆盖已有文件。"));
        return false;
    }
    if (!replaceFile(building, targetPath)) {
        removeIfPresent(building);
        setError(error, target.exists() ? QStringLiteral("无法覆盖已有文件。") : QStringLiteral("无法复制数据库文件。"));
        return false;
    }
    return true;
}

QString inspectRestoreSource(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取所选文件。");
    // The length is given because the 16 bytes end in a zero that a plain C string would lose. An
    // empty file fails here, although SQLite would open it as an empty database.
    const QByteArray header = file.read(16);
    file.close();
    if (header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("所选文件不是 SQLite 数据库。");
    ReadOnlyConnection source(path);
    if (!source.isOpen())
        return QStringLiteral("无法打开所选数据库文件。");
    if (!passesQuickCheck(source.db()))
        return QStringLiteral("所选数据库文件已损坏（完整性检查未通过）。");
    if (!hasCustomersTable(source.db()))
        return QStringLiteral("所选文件不是客户数据库（没有客户表）。");
    return QString();
}

QString beforeRestorePath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".before_restore");
}

bool restoreDatabaseFile(const QString& sourcePath, const QString& databasePath, QString* error)
{
    const QString problem = inspectRestoreSource(sourcePath);
    if (!problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    QDir().mkpath(QFileInfo(databasePath).absolutePath());

    // 1. A consistent copy of the source, built beside the database and checked again.
    const QString staging = databasePath + QStringLiteral(".restoring");
    bool staged = removeDatabaseFiles(staging);
    if (staged) {
        // The source connection closes with this block, before the staged file is inspected and
        // later renamed.
        ReadOnlyConnection source(sourcePath);
        staged = source.isOpen() && vacuumInto(source.db(), staging);
    }
    if (!staged || !inspectRestoreSource(staging).isEmpty()) {
        removeDatabaseFiles(staging);
        setError(error, QStringLiteral("无法写入数据库，已取消恢复。"));
        return false;
    }

    // 2. The safety copy, siblings included.
    const QString safety = beforeRestorePath(databasePath);
    // The two lists are paired by index below, so they have to name the siblings in the same
    // order.
    const QStringList sides = databaseSidecarFiles(databasePath);
    const QStringList safetySides = databaseSidecarFiles(safety);
    // QFile::copy refuses an existing target, so the previous safety copy has to go first; only
    // the state before the latest restore is kept. A missing database is no failure: there is just
    // nothing to copy.
    bool saved = removeDatabaseFiles(safety);
    if (saved && QFileInfo::exists(databasePath))
        saved = QFile::copy(databasePath, safety);
    for (int i = 0; saved && i < sides.size(); ++i) {
        if (QFileInfo::exists(sides[i]))
            saved = QFile::copy(sides[i], safetySides[i]);
    }
    if (!saved) {
        removeDatabaseFiles(staging);
        setError(error, QStringLiteral("无法备份当前库，已取消恢复。"));
        return false;
    }

    // 3. The old siblings step aside: a stale "-wal" would be replayed into the restored file.
    QStringList movedFrom;
    // Captures movedFrom by reference, so at any point it returns just the siblings moved so far.
    auto putSidesBack = [&] {
        for (const QString& side : movedFrom)
            replaceFile(side + QStringLiteral(".replaced"), side);
    };
    for (const QString& side : sides) {
        if (!QFileInfo::exists(side))
            continue;
        if (!replaceFile(side, side + QStringLiteral(".replaced"))) {
            putSidesBack();
            removeDatabaseFiles(staging);
            setError(error, QStringLiteral("无法替换当前数据库（文件可能仍被占用）。"));
            return false;
        }
        movedFrom << side;
    }

    // 4. The restored file takes the database's place in one step.
    if (!replaceFile(staging, databasePath)) {
        // The rename failed, so the old database still has its name and needs its siblings back
        // beside it.
        putSidesBack();
        removeDatabaseFiles(staging);
        setError(error, QStringLiteral("无法替换当前数据库（文件可能仍被占用）。"));
        return false;
    }
    // Dropped only after the swap; their contents remain in the safety copy.
    for (const QString& side : movedFrom)
        QFile::remove(side + QStringLiteral(".replaced"));
    return true;
}

} // namespace tavrin
