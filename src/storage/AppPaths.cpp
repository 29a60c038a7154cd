/*
 * Picks the data folder and fills an AppPaths at every open. resolveAppPaths asks for a stored
 * location first; without one it weighs the database in the default folder against the best older
 * one by orders and customers. The chosen folder then supplies the books list, whose active book
 * may replace the database path once more. Folder probes create folders, the choice may be locked
 * and the books list may be repaired on disk, so the order of steps matters.
 */
#include "storage/AppPaths.h"

#include "platform/DriveRoots.h"
#include "platform/PathCompare.h"
#include "platform/UserFolders.h"
#include "platform/WritableFolder.h"
#include "storage/BooksStore.h"
#include "storage/LegacyData.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tavrin {

namespace {

const QString kMainId = QStringLiteral("main");
const QString kMainName = QStringLiteral("公司帐套");

QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

bool holdsBooks(const QString& folder)
{
    return QFileInfo::exists(QDir(folder).filePath(databaseFileName())) || QFileInfo::exists(booksMetaPath(folder));
}

// CORVELLO_DATA_DIR when it names a folder that cannot be written: the books there are the
// user's own, not an older installation's; nothing is opened, locked or copied from there.
QString refusedDataFolder()
{
    const QString env = qEnvironmentVariable("CORVELLO_DATA_DIR").trimmed();
    return !env.isEmpty() && !isWritableDir(env) ? absolute(env) : QString();
}

} // namespace

bool isWritableDir(const QString& folder)
{
    // mkpath also succeeds when the folder is already there; asking about a missing folder
    // therefore creates it.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    return platform::canWriteInFolder(folder);
}

QString defaultDataDir(QString* refusedFolder)
{
    const QString env = qEnvironmentVariable("CORVELLO_DATA_DIR").trimmed();
    if (!env.isEmpty()) {
        if (isWritableDir(env))
            return absolute(env);
        if (refusedFolder)
            *refusedFolder = absolute(env);
    }

    QString system = qEnvironmentVariable("SystemDrive").trimmed().toUpper();
    if (system.isEmpty())
        system = QStringLiteral("C:");
    const QString program = programFolderPath();

    QStringList candidates;
    const QString programDrive = platform::driveOfPath(program);
    // The program's own drive is tried before the others. With the program on D:, system drive C:
    // and roots C:/, D:/ and E:/, the list becomes D:/CorvelloData, D:/CorvelloData,
    // E:/CorvelloData.
    if (!program.isEmpty() && !programDrive.isEmpty() && programDrive != system)
        candidates << programDrive + QStringLiteral("/CorvelloData");
    for (const QString& root : platform::driveLetterRoots()) {
        if (platform::driveOfPath(root) == system)
            continue;
        candidates << QDir(root).filePath(QStringLiteral("CorvelloData"));
    }
    QSet<QString> tried;
    for (const QString& c : std::as_const(candidates)) {
        // Drops the repeat that the program's drive leaves in the list, so a drive that failed is
        // not probed twice.
        const QString key = c.toUpper();
        if (tried.contains(key))
            continue;
        tried.insert(key);
        if (isWritableDir(c))
            return absolute(c);
    }

    const QString user = userConfigDir();
    if (isWritableDir(user))
        return absolute(user);
    const QString fallback = QDir(program).filePath(QStringLiteral("data"));
    // Called only to create the folder: as the last resort, its path is returned whatever the
    // answer.
    isWritableDir(fallback);
    return absolute(fallback);
}

QString databaseFileName()
{
    return QStringLiteral("corvello.sqlite3");
}

AppPaths resolveAppPaths()
{
    AppPaths p;
    bool configured = false;
    QString locationError;
    const QString configuredDb = readRuntimeLocation(&configured, &locationError);
    const QString refused = refusedDataFolder();

    if (!configuredDb.isEmpty()) {
        p.databasePath = configuredDb;
        p.dataDir = QFileInfo(configuredDb).absolutePath();
    } else if (configured) {
        // A location was set but gives no database. The default paths are still filled in, so the
        // caller gets a complete set of paths along with the error.
        p.startupError = locationError.isEmpty()
            ? QStringLiteral("已配置的数据库不可用，请检查磁盘或「更改数据库位置」。")
            : locationError;
        p.dataDir = defaultDataDir();
        p.databasePath = QDir(p.dataDir).filePath(databaseFileName());
    } else {
        const LegacyDbCandidate legacy = bestLegacyDatabase(QString(), refused);
        const QString defaultDir = defaultDataDir();
        const QString defaultDb = QDir(defaultDir).filePath(databaseFileName());
        const int c = countCustomers(defaultDb);
        // A negative order count becomes 0, so it cannot lose to an older database without orders:
        // 5 customers and -1 orders against 3 and 0 is a tie on orders, and as 3 is not above 5
        // the default stays.
        const int o = std::max(0, countOrders(defaultDb));
        // Orders weigh more than customers. Against a default of 10 customers and 4 orders, an
        // older 12 and 4 wins, while an older 50 and 3 does not; a default without customers loses
        // to any older one that has some.
        const bool legacyBetter = legacy.customerCount > 0
            && (c <= 0 || legacy.orderCount > o || (legacy.orderCount == o && legacy.customerCount > c));
        if (c > 0 && !legacyBetter) {
            p.dataDir = defaultDir;
            p.databasePath = defaultDb;
            lockDatabaseLocation(defaultDb);
        } else if (legacy.customerCount <= 0) {
            // Nothing worth locking yet: the choice is made again at the next start.
            p.dataDir = defaultDir;
            p.databasePath = defaultDb;
        } else if (QFileInfo::exists(defaultDb) && c <= 0) {
            p.dataDir = defaultDir;
            p.databasePath = defaultDb;
            autoRecoverLegacyDatabase(defaultDir, databaseFileName(), refused);
            lockDatabaseLocation(defaultDb);
        } else {
            // The older database is used where it lies, and its folder becomes the data folder, so
            // the books list and logs go there too.
            p.dataDir = QDir::cleanPath(legacy.folder);
            p.databasePath = legacy.databasePath;
            lockDatabaseLocation(legacy.databasePath);
        }
        // The folder asked for holds books but cannot be written: the user must know the
        // empty book shown now is not theirs.
        if (!refused.isEmpty() && holdsBooks(refused) && !platform::samePath(refused, p.dataDir)) {
            p.startupNotice = QStringLiteral("数据目录不可写：%1，已改用：%2")
                                  .arg(QDir::toNativeSeparators(refused), QDir::toNativeSeparators(p.dataDir));
        }
    }

    p.activeBookId = kMainId;
    p.activeBookName = kMainName;
    // loadBooks may write a list into the folder, so it is not called when the configured database
    // is unavailable.
    if (!p.startupError.isEmpty() || p.dataDir.isEmpty()) {
        p.attachmentsDir = QDir(p.dataDir).filePath(QStringLiteral("attachments"));
    } else {
        BooksConfig books = loadBooks(p.dataDir);
        if (BookInfo* main = books.findBook(kMainId); main && books.activeId == kMainId
            && QFileInfo::exists(p.databasePath)
            && !platform::samePath(p.databasePath, bookDatabasePath(p.dataDir, *main))) {
            // The main book follows the database the location rules chose.
            const QString relative = QDir(p.dataDir).relativeFilePath(p.databasePath);
            // A path that climbs out of the data folder is not stored; the main book then keeps
            // its old entry.
            if (!relative.startsWith(QLatin1String(".."))) {
                main->dbPath = relative;
                saveBooksMeta(p.dataDir, books);
            }
        }
        books = loadBooks(p.dataDir);
        if (const BookInfo* active = books.findBook(books.activeId)) {
            p.activeBookId = active->id;
            p.activeBookName = active->name;
            p.databasePath = bookDatabasePath(p.dataDir, *active);
            p.attachmentsDir = bookAttachmentsDir(p.dataDir, *active);
        } else {
            p.attachmentsDir = QDir(p.dataDir).filePath(QStringLiteral("attachments"));
        }
    }

    p.logsDir = QDir(p.dataDir).filePath(QStringLiteral("logs"));
    p.runtimeDir = QDir(p.dataDir).filePath(QStringLiteral("运行数据"));
    for (const QString& side : {p.attachmentsDir, p.logsDir, p.runtimeDir})
        QDir().mkpath(side);

    const bool mainActive = p.activeBookId == kMainId;
    if (p.startupError.isEmpty() && mainActive)
        autoRecoverLegacyDatabase(p.dataDir, databaseFileName(), refused);
    // A configured location must have a database whose customers can be counted, even if there are
    // 0, before files are merged. When nothing is configured, the merge runs whenever the main
    // book is active.
    if (mainActive && (!configured || countCustomers(p.databasePath) >= 0))
        mergeLegacyFiles(p.dataDir, databaseFileName());
    return p;
}

} // namespace tavrin
