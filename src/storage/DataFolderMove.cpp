/*
 * Moves a data folder by copying first and switching last. run() drives the stages in a fixed
 * order: prepare records what the target already holds and lists the source, the copy stages fill
 * the target, verify checks the result, and switchLocation makes the new place count. Any failure
 * before that point leads to a cleanup that deletes whatever the target holds beyond the recorded
 * set existing_. The record is therefore written before the first copy, and the same set also
 * decides which target files are kept instead of copied.
 */
#include "storage/DataFolderMove.h"

#include "platform/DiskFlush.h"
#include "platform/WritableFolder.h"
#include "storage/LegacyData.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "storage/StorageLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace tavrin {

namespace {

// Files are read and written in pieces of 1,048,576 bytes, which bounds the memory used per file
// and sets how often progress is reported within one.
constexpr qint64 kChunk = 1 << 20;

// One hook for the whole process, kept in a function-local static so that it is constructed on
// first use, whatever the order in which other globals are initialised.
MoveFaultHook& faultHook()
{
    static MoveFaultHook hook;
    return hook;
}

// With no hook installed every step passes. A refusal is handled on the same path as a real
// failure of that step, so the cleanup runs just as it would after a full disk.
bool stepAllowed(MoveStep step, const QString& item = QString())
{
    const MoveFaultHook& hook = faultHook();
    return !hook || hook(step, item);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Uses binary megabytes with one decimal: 1,572,864 bytes gives "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Every entry below the folder (hidden ones too, links not followed), relative to it.
QStringList treeEntries(const QString& folder)
{
    // Hidden entries have to be listed because both the record and unfinished .moving_ files start
    // with a dot. The paths use forward slashes on every platform, which the depth sort in
    // removeWhatTheMoveAdded and the lookups in existing_ rely on.
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    return out;
}

// The tables whose rows must all arrive; a missing table counts 0 on both sides.
bool sameRows(const QString& source, const QString& target)
{
    // The test for a negative count is needed besides the comparison, as two equal negative counts
    // would otherwise pass as a match.
    for (const char* table : {"customers", "followups", "orders"}) {
        const int expected = countRows(source, QLatin1String(table));
        const int found = countRows(target, QLatin1String(table));
        if (found < 0 || found != expected)
            return false;
    }
    return true;
}

} // namespace

void setMoveFaultHookForTesting(MoveFaultHook hook)
{
    faultHook() = std::move(hook);
}

QString DataFolderMove::journalName()
{
    return QStringLiteral(".data_move.json");
}

QString DataFolderMove::journalFile() const
{
    return QDir(targetDir_).filePath(journalName());
}

// All paths are made absolute and cleaned once here, so "/data/x/../book.db" is stored as
// "/data/book.db". prepare compares sourceDb_ as plain text with the path in the record, and a
// differently spelled path would not be recognised as the same move. One object serves one run:
// done_ and writtenSizes_ are not reset later.
DataFolderMove::DataFolderMove(const QString& sourceDatabase, const QString& targetDatabase, bool mergeLegacy)
    : sourceDir_(QDir::cleanPath(QFileInfo(sourceDatabase).absolutePath()))
    , targetDir_(QDir::cleanPath(QFileInfo(targetDatabase).absolutePath()))
    , sourceDb_(QDir::cleanPath(QFileInfo(sourceDatabase).absoluteFilePath()))
    , targetDb_(QDir::cleanPath(QFileInfo(targetDatabase).absoluteFilePath()))
    , dbName_(QFileInfo(targetDatabase).fileName())
    , merge_(mergeLegacy)
{
}

bool DataFolderMove::run(QString* error)
{
    QString why;
    // The && chain stops at the first stage that fails, and that stage has already put its reason
    // into why.
    bool ok = prepare(&why) && copyDatabaseFile(&why) && copyEntries(&why);
    // The merge may add files that are not in entries_. A failed move still removes them, because
    // the cleanup compares the folder with existing_ and does not work from a list of copied
    // files.
    if (ok && merge_) {
        ok = stepAllowed(MoveStep::Merge);
        if (ok)
            mergeLegacyFiles(targetDir_, dbName_);
        else
            why = QStringLiteral("无法合并旧版本留下的文件");
    }
    ok = ok && verify(&why) && switchLocation(&why);
    // From here the location file names the new place, so a record that cannot be deleted is only
    // logged and no longer turns the result into a failure.
    if (ok) {
        if (!QFile::remove(journalFile()))
            qCWarning(lcStorage) << "move record not removed:" << journalFile();
        return true;
    }
    // recorded_ guards the cleanup: without a record existing_ is not filled, and everything in
    // the target would look like something the move had added. The record is deleted only after a
    // complete cleanup, since the next run needs it to find the remains.
    if (recorded_) {
        if (removeWhatTheMoveAdded()) {
            QFile::remove(journalFile());
            if (wrote_)
                why += QStringLiteral("\n新位置中本次迁移复制的文件已清除。");
        } else {
            why += QStringLiteral("\n新位置中本次迁移复制的部分文件未能清除，下次迁移前会再次清除。");
        }
    }
    if (error)
        *error = why;
    return false;
}

bool DataFolderMove::prepare(QString* error)
{
    if (!stepAllowed(MoveStep::Prepare) || !QDir().mkpath(targetDir_)) {
        *error = QStringLiteral("无法创建新位置的文件夹：%1").arg(native(targetDir_));
        return false;
    }
    if (!platform::canWriteInFolder(targetDir_)) {
        *error = QStringLiteral("新位置不可写：%1").arg(native(targetDir_));
        return false;
    }

    // An earlier run of this same move that was cut short: what the target held before
    // that run is known, and what the run left behind goes before this one starts.
    QFile journal(journalFile());
    // Only a record with the same source database is resumed. existing_ then comes from the record
    // and not from the folder, where the remains of the interrupted run would pass for the
    // target's own files.
    bool resumed = false;
    if (journal.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(journal.readAll()).object();
        journal.close();
        if (o.value(QStringLiteral("source")).toString() == sourceDb_) {
            for (const QJsonValue& v : o.value(QStringLiteral("existing")).toArray())
                existing_.insert(v.toString());
            resumed = true;
        }
    }
    recorded_ = resumed;
    if (resumed) {
        if (!removeWhatTheMoveAdded()) {
            *error = QStringLiteral("无法清除上次未完成的迁移留在新位置的文件：%1").arg(native(targetDir_));
            return false;
        }
    } else {
        // The record's own name is taken out of the list, as a record of a different source may
        // still lie there. It belongs to the move and not to what the target held.
        QStringList present = treeEntries(targetDir_);
        present.removeAll(journalName());
        existing_ = QSet<QString>(present.cbegin(), present.cend());
        QJsonArray list;
        for (const QString& path : present)
            list.append(path);
        // This must succeed before anything is copied. A process killed later leaves this list as
        // the only way to tell copied files from the target's own.
        if (!writeJsonFileAtomically(journalFile(), QJsonObject{{QStringLiteral("source"), sourceDb_},
                                                                {QStringLiteral("existing"), list}})) {
            *error = QStringLiteral("无法写入迁移记录：%1").arg(native(journalFile()));
            return false;
        }
        recorded_ = true;
    }

    entries_.clear();
    listSource(QString());
    // The total covers the database with its sidecar files and every listed file, including those
    // that will be kept at the target and not copied. The space check below therefore asks for too
    // much rather than too little.
    total_ = 0;
    for (const QString& side : QStringList{sourceDb_} + databaseSidecarFiles(sourceDb_))
        total_ += QFileInfo(side).size();
    for (const Entry& e : std::as_const(entries_))
        total_ += e.size;
    // A volume that gives no usable figure does not block the move; a full disk then shows up as a
    // write error while copying.
    const QStorageInfo storage(targetDir_);
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < total_) {
        *error = QStringLiteral("新位置的磁盘空间不足：需要约 %1 MB，可用 %2 MB")
                     .arg(megabytes(total_), megabytes(storage.bytesAvailable()));
        return false;
    }
    report(QString());
    return true;
}

void DataFolderMove::listSource(const QString& relativeDir)
{
    const QDir dir(relativeDir.isEmpty() ? sourceDir_ : QDir(sourceDir_).filePath(relativeDir));
    const QString sourceName = QFileInfo(sourceDb_).fileName();
    // These names are left out at the top level only, so a file in a subfolder that happens to
    // share the database's name is still copied. The database and its sidecars are handled by
    // copyDatabaseFile, and the location file and the move record describe a place and must not
    // travel with the data.
    QSet<QString> skip{sourceName, QStringLiteral("runtime_location.json"), journalName(),
                       sourceName + QStringLiteral(".copying")};
    for (const QString& side : databaseSidecarFiles(sourceName))
        skip.insert(side);
    const QFileInfoList list = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : list) {
        if (relativeDir.isEmpty() && skip.contains(info.fileName()))
            continue;
        const QString relative = relativeDir.isEmpty() ? info.fileName() : relativeDir + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            // A linked folder could lead back into the tree; its files are not part of it.
            if (info.isSymLink()) {
                qCWarning(lcStorage) << "linked folder not moved:" << info.filePath();
                continue;
            }
            // The folder goes into the list before its contents. copyEntries depends on that
            // order, because it creates one level at a time with mkdir and needs the parent to
            // exist.
            entries_.append({relative, true, 0});
            listSource(relative);
        } else if (info.isFile()) {
            entries_.append({relative, false, info.size()});
        }
    }
}

bool DataFolderMove::copyDatabaseFile(QString* error)
{
    if (!stepAllowed(MoveStep::Database)) {
        *error = QStringLiteral("无法复制数据库：%1").arg(native(sourceDb_));
        return false;
    }
    report(dbName_);
    // Set before the copy starts, so a copy that fails half-way still counts as something written
    // when run() words its message.
    wrote_ = true;
    // A database the target held before is kept as it is (it is checked below); anything
    // else that stands there now was left by this move.
    if (!(existing_.contains(dbName_) && QFileInfo(targetDb_).isFile())) {
        QString why;
        if (!copyDatabase(sourceDb_, targetDb_, &why)) {
            *error = QStringLiteral("无法复制数据库：%1").arg(why.isEmpty() ? native(sourceDb_) : why);
            return false;
        }
    }
    // Counted whether the database was copied or kept, since total_ includes these sizes in both
    // cases.
    for (const QString& side : QStringList{sourceDb_} + databaseSidecarFiles(sourceDb_))
        done_ += QFileInfo(side).size();
    report(QString());
    return true;
}

bool DataFolderMove::copyEntries(QString* error)
{
    for (const Entry& entry : std::as_const(entries_)) {
        const QString target = QDir(targetDir_).filePath(entry.relative);
        const QFileInfo info(target);
        if (!entry.isDir) {
            if (!copyOneFile(entry, error))
                return false;
            continue;
        }
        if (!stepAllowed(MoveStep::File, entry.relative)) {
            *error = QStringLiteral("无法在新位置创建文件夹：%1").arg(native(target));
            return false;
        }
        // A real folder already at the target is shared: its own files stay and the source's files
        // are added to it. A link is not accepted as a folder, because the copies would then land
        // outside the target.
        if (info.isDir() && !info.isSymLink())
            continue;
        if (info.exists() || info.isSymLink()) {
            *error = QStringLiteral("新位置已有同名文件，无法放入文件夹「%1」：%2").arg(entry.relative, native(target));
            return false;
        }
        if (!QDir().mkdir(target)) {
            *error = QStringLiteral("无法在新位置创建文件夹：%1").arg(native(target));
            return false;
        }
    }
    return true;
}

bool DataFolderMove::copyOneFile(const Entry& entry, QString* error)
{
    const QString source = QDir(sourceDir_).filePath(entry.relative);
    const QString target = QDir(targetDir_).filePath(entry.relative);
    const QString writeFailed = QStringLiteral("无法写入新位置（磁盘可能已满或没有写入权限）：%1").arg(native(target));
    report(entry.relative);
    if (!stepAllowed(MoveStep::File, entry.relative)) {
        *error = QStringLiteral("无法复制文件：%1").arg(native(source));
        return false;
    }
    // Only a plain file listed in existing_ may stand here. Anything else under this name, such as
    // a link or a folder, ends the move. isSymLink is asked separately because exists() is false
    // for a link whose destination is missing.
    const QFileInfo there(target);
    if (there.exists() || there.isSymLink()) {
        if (existing_.contains(entry.relative) && there.isFile() && !there.isSymLink()) {
            // The target's own file is never replaced.
            qCWarning(lcStorage) << "kept the file already at the new place:" << target;
            done_ += entry.size;
            return true;
        }
        *error = QStringLiteral("新位置已有同名的文件夹或链接「%1」：%2").arg(entry.relative, native(target));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件：%1（%2）").arg(native(source), in.errorString());
        return false;
    }
    // Written under a temporary name and renamed when complete, so a file cut short never
    // stands under its real name. The disk is flushed once for all files before the switch.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.moving_XXXXXX"));
    if (!out.open()) {
        *error = writeFailed;
        return false;
    }
    // written counts the bytes really read, which may differ from the size noted when the folder
    // was listed.
    qint64 written = 0;
    for (;;) {
        const QByteArray chunk = in.read(kChunk);
        // An empty chunk means either the end of the file or a read error, so both the error state
        // and atEnd() are checked before the copy is taken as complete.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd()) {
                *error = QStringLiteral("无法读取文件：%1（%2）").arg(native(source), in.errorString());
                return false;
            }
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            *error = writeFailed;
            return false;
        }
        written += chunk.size();
        done_ += chunk.size();
        // The last short piece is not reported, as the next item's report follows at once. A file
        // of 2.5 MB reports after the first and second megabyte and stays silent after the
        // remaining half.
        if (written < entry.size || chunk.size() == kChunk)
            report(entry.relative);
    }
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. On the early returns above, QTemporaryFile deletes the unfinished file by itself.
    if (!out.flush() || !out.rename(target)) {
        *error = writeFailed;
        return false;
    }
    // After the rename the object refers to the finished file, and with auto-removal still on its
    // destructor would delete it.
    out.setAutoRemove(false);
    // Like a plain copy: the same permissions and date, so attachment lists look the same.
    const QFileInfo sourceInfo(source);
    if (!QFile::setPermissions(target, sourceInfo.permissions()))
        qCWarning(lcStorage) << "permissions not carried over:" << target;
    // setFileTime needs an open file, and Append gives write access without emptying the copy as
    // WriteOnly would. A failure here or with the permissions is only logged, because the content
    // is complete.
    if (QFile dated(target); !dated.open(QIODevice::Append)
        || !dated.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime))
        qCWarning(lcStorage) << "date not carried over:" << target;
    // A file that grew while it was read: the bar just follows it.
    if (written != entry.size)
        done_ += entry.size - written;
    // By now done_ has grown by exactly entry.size: for a file listed with 100 bytes and read with
    // 130, the 30 extra were taken off again. verify needs the real 130, so that number is stored.
    // Files kept at the target get no entry here.
    writtenSizes_.insert(entry.relative, written);
    return true;
}

bool DataFolderMove::verify(QString* error)
{
    // The flush comes before the checks and the switch, so the location file does not name a place
    // whose data may still be only in the write cache.
    if (!platform::flushFileSystemOf(targetDir_)) {
        *error = QStringLiteral("无法把数据写入新位置的磁盘：%1").arg(native(targetDir_));
        return false;
    }
    // The counts also cover a database the target held before: if its rows differ in number from
    // the source's, the move fails and that database stays untouched.
    if (!stepAllowed(MoveStep::Verify) || !sameRows(sourceDb_, targetDb_)) {
        *error = QStringLiteral("新位置的数据库与原数据库不一致：%1").arg(native(targetDb_));
        return false;
    }
    for (const Entry& entry : std::as_const(entries_)) {
        const QFileInfo there(QDir(targetDir_).filePath(entry.relative));
        const bool present = entry.isDir ? there.isDir() : there.isFile();
        // Copied files must have the number of bytes that were written. Kept files and folders
        // only have to be present, since a kept file may rightly differ from the source's.
        if (!present || (writtenSizes_.contains(entry.relative) && there.size() != writtenSizes_.value(entry.relative))) {
            *error = QStringLiteral("复制后的文件与原文件不一致：%1").arg(native(there.filePath()));
            return false;
        }
    }
    return true;
}

bool DataFolderMove::switchLocation(QString* error)
{
    QString why;
    if (!stepAllowed(MoveStep::Switch)
        || !writeRuntimeLocation(QJsonObject{{QStringLiteral("database"), native(targetDb_)}}, &why)) {
        *error = QStringLiteral("无法把新位置写入位置配置：%1").arg(why.isEmpty() ? native(runtimeLocationFile()) : why);
        return false;
    }
    // Rounds the bar up to the end, whatever the sizes added up to on the way.
    done_ = total_;
    report(QString());
    return true;
}

bool DataFolderMove::removeWhatTheMoveAdded()
{
    // The difference between the folder and existing_ is what gets deleted, so existing_ must be
    // complete before this is called. Both callers, run() and prepare(), make sure of that through
    // recorded_ or the loaded record.
    QStringList added;
    for (const QString& path : treeEntries(targetDir_)) {
        if (!existing_.contains(path) && path != journalName())
            added << path;
    }
    // Deepest first, so that every folder is empty when its turn comes.
    std::sort(added.begin(), added.end(), [](const QString& a, const QString& b) {
        // The number of slashes is the depth: "a/b/c" with two comes before "a/b" with one and "a"
        // with none.
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    bool ok = true;
    const QDir root(targetDir_);
    for (const QString& path : std::as_const(added)) {
        const QFileInfo info(root.filePath(path));
        // A link to a folder is removed as a file, so what it points to stays. One entry that
        // cannot be removed does not stop the loop; it only makes the result false, which keeps
        // the record in place.
        const bool removed = info.isDir() && !info.isSymLink() ? root.rmdir(path) : QFile::remove(info.filePath());
        if (!removed) {
            qCWarning(lcStorage) << "left at the new place after a failed move:" << info.filePath();
            ok = false;
        }
    }
    return ok;
}

void DataFolderMove::report(const QString& item)
{
    // The sum is capped because done_ can pass total_ for a moment while a growing file is being
    // read.
    if (progress_)
        progress_(MoveProgress{std::min(done_, total_), total_, item});
}

} // namespace tavrin
