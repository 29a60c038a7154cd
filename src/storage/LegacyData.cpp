/*
 * Finds what older installations left on this machine and brings it into the current data folder,
 * along two separate paths. For databases, a list of likely folders is scanned two levels deep,
 * the finds are ranked, and the best one replaces a book without customers. For loose files, a
 * second list pairs older folders with target subfolders, and their trees are copied without
 * overwriting. Recovery works in a fixed order of backup, move aside, copy, check and clean up, so
 * that a failure can still put the old book back.
 */
#include "storage/LegacyData.h"

#include "platform/DriveRoots.h"
#include "platform/PathCompare.h"
#include "platform/UserFolders.h"
#include "storage/AppPaths.h"
#include "storage/BooksStore.h"
#include "storage/StorageFiles.h"
#include "storage/StorageLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tavrin {

namespace {

// Both the name looked for inside older folders and the name of the merge target in the data
// folder.
const QString kRuntimeSubdir = QStringLiteral("运行数据");
const QString kWorkOrderSubdir = QStringLiteral("workorder");

const QStringList& olderFolderNames()
{
    static const QStringList names{QStringLiteral("沐衡AI"), QStringLiteral("沐衡"), QStringLiteral("林泉居"),
                                   QStringLiteral("林泉居沐衡"), QStringLiteral("青禾台账")};
    return names;
}

QString joinPath(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name);
}

// Another book of a data folder ("<root>/books/<id>/corvello.sqlite3" beside
// "<root>/books_meta.json") is never an older installation.
bool isFurtherBookDatabase(const QString& databasePath)
{
    // For "D:/X/books/b2/corvello.sqlite3" bookDir is "D:/X/books/b2"; one step up must be named
    // "books", and the next, "D:/X", must hold the books list. A folder that merely happens to be
    // called "books" is not enough.
    const QDir bookDir = QFileInfo(databasePath).absoluteDir();
    QDir booksDir = bookDir;
    if (!booksDir.cdUp() || booksDir.dirName() != QLatin1String("books"))
        return false;
    QDir root = booksDir;
    return root.cdUp() && QFileInfo::exists(root.filePath(QStringLiteral("books_meta.json")));
}

// The password digest that the books list beside a database gives its book; empty when
// the book has none (or there is no books list).
QString bookPasswordHashOf(const QString& databasePath)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    if (!QFileInfo::exists(booksMetaPath(folder)))
        return QString();
    const BooksConfig config = readBooksMeta(folder);
    for (const BookInfo& book : config.books) {
        // Matching goes by resolved path, so the digest belongs to this very database and not to
        // another book of the same list.
        if (!book.passwordHash.isEmpty() && platform::samePath(bookDatabasePath(folder, book), databasePath))
            return book.passwordHash;
    }
    return QString();
}

// The main book of dataDir takes the password of the database copied into it.
bool carryBookPassword(const QString& dataDir, const QString& passwordHash)
{
    BooksConfig config = loadBooks(dataDir);
    BookInfo* main = config.findBook(QStringLiteral("main"));
    // False here or from the save makes the caller undo the whole recovery.
    if (!main)
        return false;
    main->passwordHash = passwordHash;
    return saveBooksMeta(dataDir, config);
}

// Adds databasePath to out when it is a main database with at least one customer. The path is
// marked as seen before any check, so a file reached through several overlapping roots is counted
// once, even when it was rejected.
void consider(const QString& folder, const QString& databasePath, QSet<QString>& seen, QList<LegacyDbCandidate>& out)
{
    const QString path = QDir::cleanPath(databasePath);
    const QString key = platform::pathKey(path);
    if (seen.contains(key))
        return;
    seen.insert(key);
    if (isFurtherBookDatabase(path))
        return;
    const int customers = countRows(path, QStringLiteral("customers"));
    const QFileInfo info(path);
    // Zero or a negative count drops the file: a book without customers is nothing to recover.
    if (customers <= 0 || !info.exists())
        return;
    LegacyDbCandidate c;
    c.folder = QDir::cleanPath(folder);
    c.databasePath = path;
    c.customerCount = customers;
    // Raised to 0 when negative, so a book whose customers could be counted stays a candidate
    // without an order count.
    c.orderCount = std::max(0, countRows(path, QStringLiteral("orders")));
    c.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    c.sizeBytes = info.size();
    out.append(c);
}

QFileInfoList subFolders(const QString& dir)
{
    return QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
}

// Adds an existing folder to the merge list unless it is already there; the first target given for
// a folder stands.
void addRoot(QList<LegacyDataRoot>& roots, const QString& currentDir, const QString& folder, const QString& target)
{
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || !QFileInfo(cleaned).isDir())
        return;
    // Overlap with the current data folder is refused in both directions. With data in
    // "D:/CorvelloData", both "D:/" and "D:/CorvelloData/old" are turned away, since copying
    // either would feed the data folder's own files back into it.
    if (platform::samePath(cleaned, currentDir) || platform::pathIsInside(cleaned, currentDir)
        || platform::pathIsInside(currentDir, cleaned))
        return;
    for (const LegacyDataRoot& r : roots) {
        if (platform::samePath(r.folder, cleaned))
            return;
    }
    roots.append({cleaned, target});
}

} // namespace

// Strict ordering, as std::stable_sort requires: two equal records rank above each other in
// neither direction. A book with 12 orders and 3 customers beats one with no orders and 500
// customers. Order counts of -1 and 0 weigh the same, and the customer count then decides.
bool legacyCandidateRanksAbove(const LegacyDbCandidate& a, const LegacyDbCandidate& b)
{
    const int ao = std::max(0, a.orderCount);
    const int bo = std::max(0, b.orderCount);
    if (ao != bo)
        return ao > bo;
    if (a.customerCount != b.customerCount)
        return a.customerCount > b.customerCount;
    if (a.modifiedMs != b.modifiedMs)
        return a.modifiedMs > b.modifiedMs;
    return a.sizeBytes > b.sizeBytes;
}

// Lists the folders to scan, without duplicates and without testing that they exist. The order
// matters little: it only settles which of two fully equal candidates comes first.
QStringList legacyScanRoots()
{
    QStringList roots;
    QSet<QString> keys;
    auto add = [&](const QString& path) {
        if (path.trimmed().isEmpty())
            return;
        const QString cleaned = QDir::cleanPath(path);
        const QString key = platform::pathKey(cleaned);
        if (keys.contains(key))
            return;
        keys.insert(key);
        roots << cleaned;
    };

    add(qEnvironmentVariable("CORVELLO_DATA_DIR").trimmed());
    add(userConfigDir());
    add(joinPath(platform::roamingAppDataDir(), QStringLiteral("Corvello")));
    const QString program = programFolderPath();
    if (!program.isEmpty()) {
        add(program);
        add(joinPath(program, QStringLiteral("data")));
        const QDir programDir(program);
        QDir parent(program);
        // Covers programs installed as "<root>/versions/<version>". From "C:/App/versions/2" this
        // adds "C:/App" and each folder under "versions" with its "data" subfolder, so a book kept
        // beside a sibling version is found. cdUp() moves parent itself, so it has to run before
        // the name after it is compared.
        if (programDir.dirName().compare(QLatin1String("versions"), Qt::CaseInsensitive) != 0 && parent.cdUp()
            && parent.dirName().compare(QLatin1String("versions"), Qt::CaseInsensitive) == 0) {
            QDir installRoot = parent;
            if (installRoot.cdUp())
                add(installRoot.absolutePath());
            for (const QFileInfo& version : subFolders(parent.absolutePath())) {
                add(version.absoluteFilePath());
                add(joinPath(version.absoluteFilePath(), QStringLiteral("data")));
            }
        }
    }
    // An older name is tried in three places per drive: at the root, in its runtime subfolder and
    // under "Program Files".
    for (const QString& root : platform::driveLetterRoots()) {
        add(joinPath(root, QStringLiteral("CorvelloData")));
        for (const QString& n : olderFolderNames()) {
            add(joinPath(root, n));
            add(joinPath(joinPath(root, n), kRuntimeSubdir));
            add(joinPath(joinPath(root, QStringLiteral("Program Files")), n));
        }
    }
    return roots;
}

// Looks for the database file in each root, its subfolders and their subfolders, and no deeper.
// One seen set spans all roots, because they overlap: a drive folder and its runtime subfolder are
// both roots.
QList<LegacyDbCandidate> scanLegacyDatabases()
{
    QSet<QString> seen;
    QList<LegacyDbCandidate> found;
    for (const QString& root : legacyScanRoots()) {
        consider(root, joinPath(root, databaseFileName()), seen, found);
        if (!QFileInfo(root).isDir())
            continue;
        for (const QFileInfo& sub : subFolders(root)) {
            consider(sub.absoluteFilePath(), joinPath(sub.absoluteFilePath(), databaseFileName()), seen, found);
            for (const QFileInfo& deeper : subFolders(sub.absoluteFilePath()))
                consider(deeper.absoluteFilePath(), joinPath(deeper.absoluteFilePath(), databaseFileName()), seen, found);
        }
    }
    // The stable sort leaves candidates that tie on all four values in scan order.
    std::stable_sort(found.begin(), found.end(), legacyCandidateRanksAbove);
    return found;
}

LegacyDbCandidate bestLegacyDatabase(const QString& excludePath, const QString& excludeFolder)
{
    LegacyDbCandidate best;
    const QString exclude = excludePath.isEmpty() ? QString() : QDir::cleanPath(excludePath);
    const QString folder = excludeFolder.isEmpty() ? QString() : QDir::cleanPath(excludeFolder);
    for (const LegacyDbCandidate& c : scanLegacyDatabases()) {
        if (!exclude.isEmpty() && platform::samePath(c.databasePath, exclude))
            continue;
        if (!folder.isEmpty() && (platform::samePath(c.folder, folder) || platform::pathIsInside(c.folder, folder)))
            continue;
        // A negative customer count marks best as still empty. Scanned candidates have at least
        // one customer, so the first one that passes the exclusions fills it.
        if (best.customerCount < 0 || legacyCandidateRanksAbove(c, best))
            best = c;
    }
    return best;
}

// Lists the folders to merge for the data folder that holds databasePath. The order counts: files
// are copied without overwriting, so when two roots hold the same file for the same target, the
// earlier root wins. The environment folder therefore goes before the drives, and those before the
// application data folders.
QList<LegacyDataRoot> legacyDataRoots(const QString& databasePath)
{
    const QString currentDir = QDir::cleanPath(QFileInfo(databasePath).absolutePath());
    QList<LegacyDataRoot> roots;
    const QString envDir = qEnvironmentVariable("CORVELLO_DATA_DIR").trimmed();
    if (!envDir.isEmpty())
        addRoot(roots, currentDir, envDir, kRuntimeSubdir);
    for (const QString& root : platform::driveLetterRoots()) {
        for (const QString& n : olderFolderNames()) {
            const QString older = joinPath(root, n);
            addRoot(roots, currentDir, joinPath(older, kRuntimeSubdir), kRuntimeSubdir);
            addRoot(roots, currentDir, joinPath(older, QStringLiteral("QuenlorData")), kWorkOrderSubdir);
            addRoot(roots, currentDir, joinPath(older, QStringLiteral("工作单")), kWorkOrderSubdir);
        }
    }
    for (const QString& base : {platform::roamingAppDataDir(), platform::localAppDataDir()}) {
        if (base.isEmpty())
            continue;
        addRoot(roots, currentDir, joinPath(base, QStringLiteral("Corvello")), kRuntimeSubdir);
        addRoot(roots, currentDir, joinPath(base, QStringLiteral("QuenlorData")), kWorkOrderSubdir);
    }
    return roots;
}

int mergeLegacyFiles(const QString& dataDir, const QString& databaseFileName)
{
    // The database and its sidecar files are handed over as names to skip: a database comes in
    // through recovery, not as a loose file.
    QSet<QString> skip{databaseFileName};
    for (const QString& side : databaseSidecarFiles(databaseFileName))
        skip.insert(side);
    // A folder with a books list is another data folder: its books (password-protected
    // ones among them) stay where they are and are never merged as loose files.
    QSet<QString> skipBooks = skip;
    skipBooks << QStringLiteral("books_meta.json") << QStringLiteral("books");
    int copied = 0;
    for (const LegacyDataRoot& root : legacyDataRoots(joinPath(dataDir, databaseFileName))) {
        const bool dataFolder = QFileInfo::exists(booksMetaPath(root.folder));
        copied += copyTreeNoOverwrite(root.folder, joinPath(dataDir, root.targetSubdir), dataFolder ? &skipBooks : &skip);
    }
    return copied;
}

// Safe to call again once a book holds customers: it then returns before touching any file. False
// can mean that nothing was found, or that an attempt failed and was rolled back; details of a
// failure go to the log.
bool autoRecoverLegacyDatabase(const QString& dataDir, const QString& databaseFileName, const QString& excludeFolder)
{
    if (dataDir.isEmpty())
        return false;
    QDir().mkpath(dataDir);
    const QString target = joinPath(dataDir, databaseFileName);
    // A book with even one customer is left alone.
    if (countRows(target, QStringLiteral("customers")) > 0)
        return false;
    const LegacyDbCandidate best = bestLegacyDatabase(target, excludeFolder);
    // The empty record has a customer count of -1 and stops here, before any file is moved.
    if (best.customerCount < 1 || best.databasePath.isEmpty() || platform::samePath(best.databasePath, target))
        return false;

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString backupDir = joinPath(dataDir, QStringLiteral("migration_backups/导入前备份-%1").arg(stamp));
    // Nothing is replaced without a backup that is really there.
    if (!backupDatabaseFiles(target, backupDir)) {
        qCWarning(lcStorage) << "no recovery without a backup of" << target;
        return false;
    }
    // The old files (their siblings with them: a stale "-wal" would be replayed into the
    // recovered book) step aside, and go only once the recovered book opens with customers.
    const QString aside = target + QStringLiteral(".replaced");
    if (!moveDatabaseFiles(target, aside)) {
        // A move that failed partway may have left some files aside, so they are moved back under
        // their old names.
        if (!moveDatabaseFiles(aside, target))
            qCWarning(lcStorage) << "old book left at" << aside;
        return false;
    }
    // A book that asks for a password keeps asking for it in its new place; without that
    // the copy would open the data to anyone.
    const QString passwordHash = bookPasswordHashOf(best.databasePath);
    // The checks run in this order for a reason: the copy must open and show customers before the
    // books list is changed. A source without a password leaves the list as it is.
    if (!copyDatabase(best.databasePath, target) || countCustomers(target) <= 0
        || (!passwordHash.isEmpty() && !carryBookPassword(dataDir, passwordHash))) {
        qCWarning(lcStorage) << "recovery from" << best.databasePath << "failed; the old book is put back";
        // The failed copy has to go first, because the old book returns to the same file name. If
        // either step fails, the old book stays aside and its path is logged.
        if (!removeDatabaseFiles(target) || !moveDatabaseFiles(aside, target))
            qCWarning(lcStorage) << "old book left at" << aside;
        return false;
    }
    // The new book is already proven at this point, so a leftover old file is logged and does not
    // fail the recovery.
    if (!removeDatabaseFiles(aside))
        qCWarning(lcStorage) << "replaced book not removed:" << aside;

    // The database is in place by now, so trouble with the files that go with it is logged and the
    // work goes on. A file is taken over where the data folder has none, or one of zero bytes.
    for (const QString& side : {QStringLiteral("smtp_config.json"), QStringLiteral("app_settings.json"), QStringLiteral("访问密码.txt")}) {
        const QString from = joinPath(best.folder, side);
        const QString to = joinPath(dataDir, side);
        const QFileInfo toInfo(to);
        if (!QFileInfo::exists(from) || (toInfo.exists() && toInfo.size() > 0))
            continue;
        if (toInfo.exists()) {
            // QFile::copy refuses to overwrite, so the empty file must be removed first, and that
            // only after it was backed up.
            if (!backupFileStamped(to, backupDir) || !QFile::remove(to)) {
                qCWarning(lcStorage) << "empty file kept, not replaced:" << to;
                continue;
            }
        }
        if (!QFile::copy(from, to))
            qCWarning(lcStorage) << "older file not copied:" << from;
    }
    const QString attachments = joinPath(best.folder, QStringLiteral("attachments"));
    const QString ownAttachments = joinPath(dataDir, QStringLiteral("attachments"));
    // Attachments are copied as a whole or not at all: an existing attachments folder, even an
    // empty one, blocks the copy.
    if (QFileInfo(attachments).isDir() && !QFileInfo(ownAttachments).isDir())
        copyTreeNoOverwrite(attachments, ownAttachments);

    QFile record(joinPath(dataDir, QStringLiteral("历史数据导入来源.txt")));
    // Truncate leaves the record describing the latest recovery alone.
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString text = QStringLiteral("升级/首启自动找回历史数据库（未覆盖已有客户数据）\r\n来源：%1\r\n客户数：%2\r\n时间：%3\r\n")
                                 .arg(QDir::toNativeSeparators(best.databasePath))
                                 .arg(best.customerCount)
                                 .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
        if (record.write(text.toUtf8()) < 0)
            qCWarning(lcStorage) << "recovery record not written:" << record.errorString();
    } else {
        qCWarning(lcStorage) << "recovery record not written:" << record.errorString();
    }
    // Counted afresh from the file in place, not taken from the candidate's earlier count.
    return countCustomers(target) > 0;
}

} // namespace tavrin
