/*
 * Checks which data folder and database the program settles on at start, and what it copies on the
 * way. A test lays out folders and small databases, calls resolveAppPaths or one of the steps
 * behind it, then compares the returned paths and the files on disk. The location file, once
 * written, outranks the environment variable; without it the choice depends on the variable, on
 * older installations and on whether the folder can be written. init points the environment at new
 * folders before each test, and cleanup removes the write check a test may have installed.
 */
#include "app/AppContext.h"
#include "platform/WritableFolder.h"
#include "storage/AppPaths.h"
#include "storage/BooksStore.h"
#include "storage/LegacyData.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::makeBookDatabase;
using tavrin::test::readWholeFile;
using tavrin::test::writeWholeFile;

namespace {

// One statement on the file through a connection of its own.
bool execOn(const QString& databasePath, const QString& sql)
{
    // Connection names are shared by the whole process. The name is given back below, so the next
    // call can use it again.
    const QString name = QStringLiteral("exec_on");
    bool ok = false;
    {
        // The handle and the query must be gone before removeDatabase runs, or Qt warns that the
        // connection is still in use. The inner block ends their lives in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// An empty book that still holds something of its own: a setting.
bool makeEmptyBookWithASetting(const QString& databasePath)
{
    // The added row marks this book as the original, so a test can tell whether it survived a
    // failed recovery.
    return makeBookDatabase(databasePath, 0)
        && execOn(databasePath, QStringLiteral("INSERT INTO app_settings(key, value) VALUES ('own_setting', 'kept')"));
}

// A missing or malformed file gives an empty object, so keys() is empty and a looked-up value
// reads as an empty string.
QJsonObject locationFile()
{
    return QJsonDocument::fromJson(readWholeFile(runtimeLocationFile())).object();
}

} // namespace

// Every test gets its own per-user folders and data folder, so nothing one test locks or
// leaves behind is seen by the next.
class DataFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstStartLocksNothing();
    void databaseWithCustomersIsLocked();
    void unusableLocationStopsStart_data();
    void unusableLocationStopsStart();
    void relocationRefusals_data();
    void relocationRefusals();
    void pendingRelocationAppliedAtNextStart();
    void locationFileReadLeniently_data();
    void locationFileReadLeniently();
    void lockReplacesPendingRequest();
    void emptyMainFilledFromOlderInstallation();
    void emptyMainBesideFurtherBookStaysEmpty();
    void recoveryNeedsItsBackup();
    void failedRecoveryPutsTheOldBookBack();
    void olderDatabaseWithMoreOrdersUsedWhereItLies();
    void activeFurtherBookOpensItsDatabase();
    void mainBookFollowsConfiguredFile();
    void mergeNeverOverwritesAndSkipsDatabase();
    void scanListsEachDatabaseOnceRanked();
    void defaultFolderWithoutDataVariable();
    void unwritableFolderWithBooksIsNamedNotCopied_data();
    void unwritableFolderWithBooksIsNamedNotCopied();
    void writableFolderNeedsNoNotice();
    void recoveredBookKeepsItsPassword();
    void mergeLeavesAnotherFoldersBooksAlone();
    void cleanup();

private:
    // The file system's answer, as a read-only mount of the data folder would give it.
    void makeDataFolderReadOnly();
    QStringList filesBelow(const QString& folder) const;
    // Relative to base_, so it is only meaningful once init has run.
    QString path(const QString& relative) const { return QDir(base_).filePath(relative); }
    QString dataDir() const { return path(QStringLiteral("data")); }
    // One temporary folder for the whole run; the numbered folders of the tests lie inside it and
    // go with it.
    QTemporaryDir dir_;
    QString base_;
    int n_ = 0;
};

void DataFolderTest::init()
{
    // Counted up before use, so the folders are named 1, 2, 3 and so on. init runs for each data
    // row too, so rows do not share files either.
    base_ = dir_.filePath(QString::number(++n_));
    for (const char* sub : {"local", "roaming", "data"})
        QDir().mkpath(path(QString::fromLatin1(sub)));
    qputenv("LOCALAPPDATA", path(QStringLiteral("local")).toUtf8());
    qputenv("APPDATA", path(QStringLiteral("roaming")).toUtf8());
    // The environment belongs to the process. Tests may change or unset this variable without
    // restoring it, because the next init sets it again.
    qputenv("CORVELLO_DATA_DIR", dataDir().toUtf8());
}

void DataFolderTest::firstStartLocksNothing()
{
    const AppPaths p = resolveAppPaths();
    QVERIFY2(p.startupError.isEmpty(), qPrintable(p.startupError));
    QCOMPARE(p.dataDir, dataDir());
    QCOMPARE(p.databasePath, QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3")));
    QCOMPARE(p.activeBookId, QStringLiteral("main"));
    QCOMPARE(p.activeBookName, QStringLiteral("公司帐套"));
    for (const QString& side : {p.attachmentsDir, p.logsDir, p.runtimeDir})
        QVERIFY2(QFileInfo(side).isDir(), qPrintable(side));
    QCOMPARE(p.runtimeDir, QDir(dataDir()).filePath(QStringLiteral("运行数据")));
    QCOMPARE(readBooksMeta(dataDir()).books.size(), 1);
    // A book without customers is not locked. With no location file written, a later start is free
    // to choose again.
    QVERIFY(!QFileInfo::exists(runtimeLocationFile()));

    // The program opens that folder's main book.
    AppContext context;
    QString error;
    QVERIFY2(context.open(&error), qPrintable(error));
    QCOMPARE(context.db->handle().databaseName(), p.databasePath);
    context.close();
    // Opening and closing the program on an empty book must not write the location file either.
    QVERIFY(!QFileInfo::exists(runtimeLocationFile()));
}

void DataFolderTest::databaseWithCustomersIsLocked()
{
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 2));
    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.databasePath, db);
    const QJsonObject location = locationFile();
    // Only the database key is written; a leftover pending key would ask for a move.
    QCOMPARE(location.keys(), QStringList{QStringLiteral("database")});
    // The file stores the path with native separators, while AppPaths returns it with forward
    // slashes.
    QCOMPARE(location.value(QStringLiteral("database")).toString(), QDir::toNativeSeparators(db));

    // Once locked, the variable no longer decides.
    qputenv("CORVELLO_DATA_DIR", path(QStringLiteral("elsewhere")).toUtf8());
    // The location file is looked at before the variable, so the folder named elsewhere plays no
    // part.
    QCOMPARE(resolveAppPaths().databasePath, db);
}

void DataFolderTest::unusableLocationStopsStart_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("database gone") << false;
    QTest::newRow("file unreadable") << true;
}

void DataFolderTest::unusableLocationStopsStart()
{
    QFETCH(bool, unreadable);
    // An older installation with customers must not be taken instead.
    QVERIFY(makeBookDatabase(path(QStringLiteral("roaming/Corvello/corvello.sqlite3")), 3));
    const QString gone = path(QStringLiteral("gone/corvello.sqlite3"));
    QString expected;
    if (unreadable) {
        // The path exists but cannot be opened as a file. That must be told apart from a missing
        // location file, which is the normal first start.
        QVERIFY(QDir().mkpath(runtimeLocationFile())); // a folder where the file should be
        expected = QStringLiteral("无法读取位置配置");
    } else {
        // Written directly, because lockDatabaseLocation refuses a database that does not exist.
        QVERIFY(writeRuntimeLocation(QJsonObject{{QStringLiteral("database"), gone}}));
        expected = QStringLiteral("已配置的数据库不存在，请检查磁盘或目录：%1").arg(QDir::toNativeSeparators(gone));
    }
    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.startupError, expected);
    QCOMPARE(p.dataDir, dataDir());
    QCOMPARE(p.activeBookId, QStringLiteral("main"));
    // A count of -1 means there is no database to read. Together with the missing books list below
    // it shows that a stopped start created nothing in the data folder.
    QCOMPARE(countCustomers(QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"))), -1);
    QVERIFY(!QFileInfo::exists(booksMetaPath(dataDir())));

    AppContext context;
    QString error;
    QVERIFY(!context.open(&error));
    // open passes the startup error on unchanged instead of opening a book at some other place.
    QCOMPARE(error, expected);
}

void DataFolderTest::relocationRefusals_data()
{
    QTest::addColumn<QString>("target");
    // An empty message marks a target that is accepted.
    QTest::addColumn<QString>("message");
    // The trailing slash makes the text differ from the data folder's path, so the comparison has
    // to work on cleaned paths.
    QTest::newRow("same folder") << "data/" << "新位置不能是当前数据目录";
    // The dot resolves to the test's base folder, which holds the data folder.
    QTest::newRow("parent") << "." << "新位置不能是当前数据目录的上级或子目录";
    QTest::newRow("inside") << "data/sub" << "新位置不能是当前数据目录的上级或子目录";
    QTest::newRow("not empty") << "full" << "请选择一个空文件夹，避免覆盖已有文件";
    // The folder holds only .cache, and hidden entries do not count as content.
    QTest::newRow("hidden entries only") << "hidden" << "";
    // data2 begins with the same letters as data but does not lie inside it. A plain prefix
    // comparison would refuse it.
    QTest::newRow("sibling with common prefix") << "data2" << "";
}

void DataFolderTest::relocationRefusals()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 1));
    QVERIFY(writeWholeFile(path(QStringLiteral("full/note.txt")), "x"));
    QVERIFY(writeWholeFile(path(QStringLiteral("hidden/.cache")), "x"));
    QVERIFY(lockDatabaseLocation(db));
    // Kept so that a refused request can be shown to leave the location file byte for byte as it
    // was.
    const QByteArray before = readWholeFile(runtimeLocationFile());

    QString error;
    const bool ok = requestRelocation(db, path(target), &error);
    QCOMPARE(ok, message.isEmpty());
    if (ok) {
        const QJsonObject location = locationFile();
        // An accepted request copies nothing yet. It records the old database as the source, to be
        // handled by applyPendingRelocation at a later start.
        QCOMPARE(location.value(QStringLiteral("pending_source")).toString(), QDir::toNativeSeparators(db));
        QCOMPARE(location.value(QStringLiteral("merge_legacy_data")).toString(), QStringLiteral("1"));
    } else {
        QCOMPARE(error, message);
        QCOMPARE(readWholeFile(runtimeLocationFile()), before);
    }
    // A missing source is refused in each row, also after a request that was accepted.
    QVERIFY(!requestRelocation(path(QStringLiteral("none.sqlite3")), path(QStringLiteral("new")), &error));
    QCOMPARE(error, QStringLiteral("当前数据库不存在"));
}

void DataFolderTest::pendingRelocationAppliedAtNextStart()
{
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 4, 2));
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("attachments/1/合同.pdf")), "contract"));
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("logs/app.log")), "source log"));
    QVERIFY(lockDatabaseLocation(db));
    const QString target = path(QStringLiteral("moved here"));
    QString error;
    // The request has to come before the target gets its log file, because a folder with visible
    // content is refused.
    QVERIFY2(requestRelocation(db, target, &error), qPrintable(error));

    // An interrupted earlier move already left a file at the target: it must stay.
    QVERIFY(writeWholeFile(QDir(target).filePath(QStringLiteral("logs/app.log")), "target log"));
    // The bytes and the entry list are taken before the move and compared at the end: relocation
    // copies, and the old folder must stay as it was. Hidden entries are listed as well, so a
    // leftover hidden file would show.
    const QByteArray sourceDb = readWholeFile(db);
    const QStringList sourceEntries = QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    // Applied before resolveAppPaths, so the location file already names the copied database when
    // the paths are worked out.
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    const AppPaths p = resolveAppPaths();
    QVERIFY2(p.startupError.isEmpty(), qPrintable(p.startupError));
    const QString movedDb = QDir(target).filePath(QStringLiteral("corvello.sqlite3"));
    QCOMPARE(p.dataDir, target);
    QCOMPARE(p.databasePath, movedDb);
    QCOMPARE(countCustomers(movedDb), 4);
    QCOMPARE(countOrders(movedDb), 2);
    QCOMPARE(readWholeFile(QDir(target).filePath(QStringLiteral("attachments/1/合同.pdf"))), QByteArray("contract"));
    // The file already at the target wins over the one from the source, so a repeated move
    // overwrites nothing.
    QCOMPARE(readWholeFile(QDir(target).filePath(QStringLiteral("logs/app.log"))), QByteArray("target log"));
    // The pending keys are gone, so the next start does not copy again.
    QCOMPARE(locationFile().keys(), QStringList{QStringLiteral("database")});

    QCOMPARE(readWholeFile(db), sourceDb);
    QCOMPARE(readWholeFile(QDir(dataDir()).filePath(QStringLiteral("logs/app.log"))), QByteArray("source log"));
    QCOMPARE(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), sourceEntries);
}

void DataFolderTest::locationFileReadLeniently_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("merged");
    // Unreadable JSON and a blank path both count as not configured, and neither is reported as an
    // error.
    QTest::newRow("not json") << QByteArray("database=x") << false << false;
    QTest::newRow("blank database") << QByteArray(R"({"database":"   "})") << false << false;
    // The spaces around the source path are trimmed, and the number 1 switches the merge on just
    // as the text "1" does.
    QTest::newRow("pending, merge") << QByteArray(R"({"database":"%T","pending_source":" %S ","merge_legacy_data":1})") << true << true;
    QTest::newRow("pending, no merge") << QByteArray(R"({"database":"%T","pending_source":"%S","merge_legacy_data":"0"})") << true << false;
    // Here database names a file that exists while the pending source does not. The location stays
    // configured and the request is kept for a later start.
    QTest::newRow("pending source gone") << QByteArray(R"({"database":"%S","pending_source":"%G"})") << true << false;
}

void DataFolderTest::locationFileReadLeniently()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, configured);
    QFETCH(bool, merged);
    const QString source = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    const QString target = path(QStringLiteral("new/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(source, 1));
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/QuenlorData/w.txt")), "older"));
    // The rows are static text, so %T, %S and %G stand for the target, the source and a missing
    // file until this test's own folders are known.
    content.replace("%T", target.toUtf8()).replace("%S", source.toUtf8()).replace("%G", path(QStringLiteral("gone.sqlite3")).toUtf8());
    QVERIFY(writeWholeFile(runtimeLocationFile(), content));

    // Starts as the opposite of the expected value, so a call that never sets it fails the test.
    bool isConfigured = !configured;
    QString error;
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    const QString db = readRuntimeLocation(&isConfigured, &error);
    QCOMPARE(isConfigured, configured);
    QCOMPARE(db.isEmpty(), !configured);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The older installation's loose file arrives under workorder beside the new database, but
    // only when the merge was asked for.
    QCOMPARE(QFileInfo::exists(path(QStringLiteral("new/workorder/w.txt"))), merged);
    if (content.contains("gone"))
        QVERIFY(locationFile().contains(QStringLiteral("pending_source"))); // waits, nothing copied
    else if (configured)
        QCOMPARE(locationFile().keys(), QStringList{QStringLiteral("database")});
}

void DataFolderTest::lockReplacesPendingRequest()
{
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 1));
    QVERIFY(requestRelocation(db, path(QStringLiteral("new"))));
    // Locking writes the location file anew instead of adding to it, which withdraws the request
    // made one line before.
    QVERIFY(lockDatabaseLocation(db));
    QCOMPARE(locationFile().keys(), QStringList{QStringLiteral("database")});
    QCOMPARE(resolveAppPaths().databasePath, db);
    // With the request withdrawn, no copy appears in the folder it named.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new/corvello.sqlite3"))));
    QString error;
    QVERIFY(!lockDatabaseLocation(path(QStringLiteral("none.sqlite3")), &error));
    QCOMPARE(error, QStringLiteral("数据库不存在，无法锁定位置"));
}

void DataFolderTest::emptyMainFilledFromOlderInstallation()
{
    const QString older = path(QStringLiteral("roaming/Corvello"));
    // Five customers against none in the current main book is what sets off the recovery.
    QVERIFY(makeBookDatabase(QDir(older).filePath(QStringLiteral("corvello.sqlite3")), 5, 1));
    QVERIFY(writeWholeFile(QDir(older).filePath(QStringLiteral("app_settings.json")), "{\"older\":1}"));
    QVERIFY(writeWholeFile(QDir(older).filePath(QStringLiteral("smtp_config.json")), "{\"older\":1}"));
    QVERIFY(writeWholeFile(QDir(older).filePath(QStringLiteral("attachments/a.png")), "png"));

    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 0));
    QVERIFY(writeWholeFile(db + QStringLiteral("-wal"), QByteArray(64, 'w'))); // stale, must not be replayed
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("app_settings.json")), QByteArray()));
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("smtp_config.json")), "{\"own\":1}"));

    const AppPaths p = resolveAppPaths();
    QVERIFY2(p.startupError.isEmpty(), qPrintable(p.startupError));
    QCOMPARE(p.databasePath, db);
    QCOMPARE(countCustomers(db), 5);
    // The filled book now has customers, so it is locked like any other main book with customers.
    QCOMPARE(locationFile().value(QStringLiteral("database")).toString(), QDir::toNativeSeparators(db));
    // The current settings file was there but had zero bytes, which counts as missing. The mail
    // settings below had content and are kept.
    QCOMPARE(readWholeFile(QDir(dataDir()).filePath(QStringLiteral("app_settings.json"))), QByteArray("{\"older\":1}"));
    QCOMPARE(readWholeFile(QDir(dataDir()).filePath(QStringLiteral("smtp_config.json"))), QByteArray("{\"own\":1}"));
    QCOMPARE(readWholeFile(QDir(dataDir()).filePath(QStringLiteral("attachments/a.png"))), QByteArray("png"));

    const QStringList backups = QDir(QDir(dataDir()).filePath(QStringLiteral("migration_backups")))
                                    .entryList({QStringLiteral("导入前备份-*")}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    const QDir backup(QDir(dataDir()).filePath(QStringLiteral("migration_backups/") + backups.first()));
    const QStringList kept = backup.entryList(QDir::Files, QDir::Name);
    // What is about to be replaced is saved first: the empty settings file and the database with
    // its -wal and -shm files. The mail settings are not replaced and so not saved.
    QCOMPARE(kept.size(), 4);
    QVERIFY(kept.at(0).startsWith(QLatin1String("app_settings.json.")));
    // Sorted by name, the -shm and -wal files come before the database itself, because a hyphen
    // sorts ahead of the dot that follows the database name.
    QVERIFY(kept.at(1).startsWith(QLatin1String("corvello.sqlite3-shm.")));
    QVERIFY(kept.at(2).startsWith(QLatin1String("corvello.sqlite3-wal.")));
    QVERIFY(kept.at(3).startsWith(QLatin1String("corvello.sqlite3.")));
    QVERIFY(readWholeFile(db + QStringLiteral("-wal")) != QByteArray(64, 'w'));

    // The note uses CRLF line ends and has a fixed order: reason, source, number of customers,
    // time.
    const QStringList lines = QString::fromUtf8(readWholeFile(QDir(dataDir()).filePath(QStringLiteral("历史数据导入来源.txt"))))
                                  .split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(0), QStringLiteral("升级/首启自动找回历史数据库（未覆盖已有客户数据）"));
    QCOMPARE(lines.at(1), QStringLiteral("来源：") + QDir::toNativeSeparators(QDir(older).filePath(QStringLiteral("corvello.sqlite3"))));
    QCOMPARE(lines.at(2), QStringLiteral("客户数：5"));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("时间：")));

    // A book with customers is never replaced again.
    QVERIFY(!autoRecoverLegacyDatabase(dataDir(), QStringLiteral("corvello.sqlite3")));
}

void DataFolderTest::recoveryNeedsItsBackup()
{
    QVERIFY(makeBookDatabase(QDir(path(QStringLiteral("roaming/Corvello"))).filePath(QStringLiteral("corvello.sqlite3")), 5, 1));
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeEmptyBookWithASetting(db));
    // The backup folder cannot be made: its parent is a file.
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("migration_backups")), "not a folder"));
    const QByteArray before = readWholeFile(db);

    // The older book would qualify, but without a backup of the current one the recovery gives up
    // before it touches the file.
    QVERIFY(!autoRecoverLegacyDatabase(dataDir(), QStringLiteral("corvello.sqlite3")));
    QCOMPARE(readWholeFile(db), before);
}

void DataFolderTest::failedRecoveryPutsTheOldBookBack()
{
    QVERIFY(makeBookDatabase(QDir(path(QStringLiteral("roaming/Corvello"))).filePath(QStringLiteral("corvello.sqlite3")), 5, 1));
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeEmptyBookWithASetting(db));
    // Counted before the attempt and includes the own_setting row, so equal counts afterwards
    // speak for the original book being back.
    const int settings = countRows(db, QStringLiteral("app_settings"));
    // The copy cannot be built beside the book: a folder stands where it would go.
    QVERIFY(QDir().mkpath(db + QStringLiteral(".copying")));

    QVERIFY(!autoRecoverLegacyDatabase(dataDir(), QStringLiteral("corvello.sqlite3")));
    QCOMPARE(countRows(db, QStringLiteral("app_settings")), settings);
    QCOMPARE(countCustomers(db), 0);
    // No file with this suffix may stay beside the book once the attempt has failed.
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".replaced")));
}

void DataFolderTest::emptyMainBesideFurtherBookStaysEmpty()
{
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 0));
    const std::optional<BookInfo> branch = createBook(dataDir(), QStringLiteral("分公司"), QString());
    QVERIFY(branch);
    // The main book is empty, but the branch holds seven customers. The folder is in use, so
    // nothing may be brought in from elsewhere.
    QVERIFY(makeBookDatabase(bookDatabasePath(dataDir(), *branch), 7, 3));

    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.dataDir, dataDir());
    QCOMPARE(p.databasePath, db);
    QCOMPARE(countCustomers(db), 0);
    QVERIFY(!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("历史数据导入来源.txt"))));
    QVERIFY(!QFileInfo::exists(runtimeLocationFile()));
    // -1 means no candidate was found: the branch's database belongs to this data folder and does
    // not pass for an older installation's.
    QCOMPARE(bestLegacyDatabase().customerCount, -1);
}

void DataFolderTest::olderDatabaseWithMoreOrdersUsedWhereItLies()
{
    const QString olderDb = path(QStringLiteral("roaming/Corvello/corvello.sqlite3"));
    // Orders outweigh customers: 1 customer with 3 orders beats 2 customers with 1 order. The
    // current book has customers and must not be replaced, so the older database is opened and
    // locked in its own folder.
    QVERIFY(makeBookDatabase(olderDb, 1, 3));
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 2, 1));
    const QByteArray own = readWholeFile(db);

    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.databasePath, olderDb);
    QCOMPARE(p.dataDir, path(QStringLiteral("roaming/Corvello")));
    QCOMPARE(locationFile().value(QStringLiteral("database")).toString(), QDir::toNativeSeparators(olderDb));
    QCOMPARE(readWholeFile(db), own);
}

void DataFolderTest::activeFurtherBookOpensItsDatabase()
{
    QVERIFY(makeBookDatabase(QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3")), 1));
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/QuenlorData/order.docx")), "docx"));
    const std::optional<BookInfo> branch = createBook(dataDir(), QStringLiteral("华南"), QStringLiteral("1234"));
    QVERIFY(branch);
    QVERIFY(setActiveBook(dataDir(), branch->id));

    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.activeBookId, branch->id);
    QCOMPARE(p.activeBookName, QStringLiteral("华南"));
    QCOMPARE(p.databasePath, QDir(dataDir()).filePath(QStringLiteral("books/%1/corvello.sqlite3").arg(branch->id)));
    QCOMPARE(p.attachmentsDir, QDir(dataDir()).filePath(QStringLiteral("books/%1/attachments").arg(branch->id)));
    // While a further book is active, the loose file from the older installation is not brought
    // into the data folder.
    QVERIFY(!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("workorder/order.docx"))));

    AppContext context;
    QString error;
    QVERIFY2(context.open(&error), qPrintable(error));
    QCOMPARE(context.db->handle().databaseName(), p.databasePath);
    QCOMPARE(context.paths.activeBookId, branch->id);
}

void DataFolderTest::mainBookFollowsConfiguredFile()
{
    const QString other = QDir(dataDir()).filePath(QStringLiteral("other.sqlite3"));
    QVERIFY(makeBookDatabase(other, 1));
    QVERIFY(lockDatabaseLocation(other));
    QVERIFY(loadBooks(dataDir()).findBook(QStringLiteral("main")));

    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.databasePath, other);
    // The books list stores the path relative to the data folder. The main entry has to name the
    // configured file, or list and location file would point at different databases.
    QCOMPARE(readBooksMeta(dataDir()).findBook(QStringLiteral("main"))->dbPath, QStringLiteral("other.sqlite3"));
}

void DataFolderTest::mergeNeverOverwritesAndSkipsDatabase()
{
    // Plain text will do here: the database and its -wal file are left out by name, not by
    // content.
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/Corvello/corvello.sqlite3")), "older db"));
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/Corvello/corvello.sqlite3-wal")), "older wal"));
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/Corvello/报价/a.txt")), "older a"));
    QVERIFY(writeWholeFile(path(QStringLiteral("local/QuenlorData/w.txt")), "work"));
    QVERIFY(writeWholeFile(path(QStringLiteral("data/运行数据/报价/a.txt")), "mine"));
    QVERIFY(writeWholeFile(path(QStringLiteral("data/运行数据/x.txt")), "inside"));

    // Only w.txt is counted. The database and its -wal are skipped, a.txt already exists at its
    // destination, and x.txt lies inside the data folder itself.
    QCOMPARE(mergeLegacyFiles(dataDir(), QStringLiteral("corvello.sqlite3")), 1);
    QCOMPARE(readWholeFile(path(QStringLiteral("data/workorder/w.txt"))), QByteArray("work"));
    QCOMPARE(readWholeFile(path(QStringLiteral("data/运行数据/报价/a.txt"))), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/运行数据/corvello.sqlite3"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/运行数据/corvello.sqlite3-wal"))));
    // A second run finds its work done, so the merge can be repeated at each start.
    QCOMPARE(mergeLegacyFiles(dataDir(), QStringLiteral("corvello.sqlite3")), 0);

    // The data folder itself, and folders inside or around it, are never merged.
    for (const LegacyDataRoot& root : legacyDataRoots(QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3")))) {
        QVERIFY(!root.folder.startsWith(dataDir()));
        // The added slash keeps a mere common prefix from counting: a folder named dat is not
        // around one named data.
        QVERIFY(!dataDir().startsWith(root.folder + QLatin1Char('/')));
    }
    // The variable now names a folder inside the data folder. Taking it as a source would copy the
    // data folder into itself.
    qputenv("CORVELLO_DATA_DIR", path(QStringLiteral("data/运行数据")).toUtf8());
    QCOMPARE(mergeLegacyFiles(dataDir(), QStringLiteral("corvello.sqlite3")), 0);
}

void DataFolderTest::scanListsEachDatabaseOnceRanked()
{
    // Reachable as the data folder itself and as a sub-folder of the user folder.
    qputenv("CORVELLO_DATA_DIR", path(QStringLiteral("local/Corvello/old")).toUtf8());
    QVERIFY(makeBookDatabase(path(QStringLiteral("local/Corvello/old/corvello.sqlite3")), 2, 1));
    QVERIFY(makeBookDatabase(path(QStringLiteral("roaming/Corvello/a/corvello.sqlite3")), 3, 1));
    QVERIFY(makeBookDatabase(path(QStringLiteral("roaming/Corvello/a/b/corvello.sqlite3")), 1, 2));
    // The scan reaches two levels below the user folder, a and a/b. This database on the third
    // level would otherwise rank first with its nine orders.
    QVERIFY(makeBookDatabase(path(QStringLiteral("roaming/Corvello/a/b/c/corvello.sqlite3")), 9, 9)); // too deep
    // A readable book without customers and orders is left out, as is the zero-byte file below.
    QVERIFY(makeBookDatabase(path(QStringLiteral("roaming/Corvello/empty/corvello.sqlite3")), 0, 0));
    QVERIFY(writeWholeFile(path(QStringLiteral("roaming/Corvello/zero/corvello.sqlite3")), QByteArray()));

    const QList<LegacyDbCandidate> found = scanLegacyDatabases();
    QStringList order;
    for (const LegacyDbCandidate& c : found)
        order << QDir(base_).relativeFilePath(c.folder);
    // More orders come first, so a/b with 2 leads although it has only one customer. The other two
    // tie at one order, and 3 customers rank before 2. The folder that can be reached in two ways
    // appears once.
    QCOMPARE(order, (QStringList{"roaming/Corvello/a/b", "roaming/Corvello/a", "local/Corvello/old"}));
    QCOMPARE(found.first().orderCount, 2);
    QVERIFY(found.first().sizeBytes > 0 && found.first().modifiedMs > 0);

    // The path passed in is excluded, so the answer is the next in rank.
    const LegacyDbCandidate second = bestLegacyDatabase(found.first().databasePath);
    QCOMPARE(second.databasePath, found.at(1).databasePath);
}

void DataFolderTest::defaultFolderWithoutDataVariable()
{
    qunsetenv("CORVELLO_DATA_DIR");
    QCOMPARE(defaultDataDir(), path(QStringLiteral("local/Corvello")));
    // A folder that does not exist yet passes the check, and the probe file used for it must not
    // stay behind.
    QVERIFY(isWritableDir(path(QStringLiteral("new/deeper"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new/deeper/.write_test"))));
    QVERIFY(writeWholeFile(path(QStringLiteral("plain")), "file"));
    QVERIFY(!isWritableDir(path(QStringLiteral("plain"))));
}

void DataFolderTest::cleanup()
{
    // An empty function takes the test's check away again. It is done here because cleanup also
    // runs after a failed test, and a check left in place would refuse folders in the next one.
    platform::setFolderWriteCheckForTesting({});
}

void DataFolderTest::makeDataFolderReadOnly()
{
    // Captured by value below, because the check is called long after this method has returned.
    const QString refused = QDir::cleanPath(dataDir());
    platform::setFolderWriteCheckForTesting([refused](const QString& folder) {
        const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
        // Refuses the data folder and what lies below it; the slash keeps a sibling such as data2
        // writable. Only the answer of the check changes. The files themselves can still be
        // written, so a stray write would show in the listing of the folder.
        return cleaned != refused && !cleaned.startsWith(refused + QLatin1Char('/'));
    });
}

QStringList DataFolderTest::filesBelow(const QString& folder) const
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before two listings are compared.
    files.sort();
    return files;
}

void DataFolderTest::unwritableFolderWithBooksIsNamedNotCopied_data()
{
    QTest::addColumn<int>("mainCustomers");
    QTest::newRow("empty main book") << 0;
    // Its main book must not pass for an older installation's database.
    QTest::newRow("main book with customers") << 3;
}

void DataFolderTest::unwritableFolderWithBooksIsNamedNotCopied()
{
    QFETCH(int, mainCustomers);
    // The user's data folder: a main book, the business in a protected book, and loose files
    // an older installation would have left.
    QVERIFY(makeBookDatabase(QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3")), mainCustomers));
    const std::optional<BookInfo> secret = createBook(dataDir(), QStringLiteral("机密"), QStringLiteral("s3cret"));
    QVERIFY(secret);
    // Nine customers and four orders would outrank the other databases here, so a scan that looked
    // into the books folder would be noticed.
    QVERIFY(makeBookDatabase(bookDatabasePath(dataDir(), *secret), 9, 4));
    QVERIFY(writeWholeFile(QDir(dataDir()).filePath(QStringLiteral("报价/a.txt")), "quote"));
    // Taken before the folder is declared unwritable; it lists names, not contents.
    const QStringList before = filesBelow(dataDir());
    makeDataFolderReadOnly();

    const AppPaths p = resolveAppPaths();
    const QString fallback = QDir::cleanPath(userConfigDir());
    QCOMPARE(p.dataDir, fallback);
    // Falling back is a notice, not an error, so the program still starts.
    QVERIFY(p.startupError.isEmpty());
    QCOMPARE(p.startupNotice, QStringLiteral("数据目录不可写：%1，已改用：%2")
                                  .arg(QDir::toNativeSeparators(dataDir()), QDir::toNativeSeparators(fallback)));
    // Loose files come along as before; the books list and the books' databases never.
    QCOMPARE(readWholeFile(QDir(fallback).filePath(QStringLiteral("运行数据/报价/a.txt"))), QByteArray("quote"));
    for (const QString& file : filesBelow(fallback)) {
        QVERIFY2(!file.startsWith(QLatin1String("运行数据/books")), qPrintable(file));
        // The fallback's own database at its top level is allowed. What must not exist is a copy
        // of a database among the merged files.
        QVERIFY2(!file.contains(QLatin1String("corvello.sqlite3")) || !file.startsWith(QLatin1String("运行数据")),
                 qPrintable(file));
    }
    QCOMPARE(filesBelow(dataDir()), before);
    // Neither opened where it lies nor copied: the fallback's book is empty, nothing points
    // a later start at the refused folder.
    QCOMPARE(p.databasePath, QDir(fallback).filePath(QStringLiteral("corvello.sqlite3")));
    // Either no database has been created yet, which counts as -1, or it is there without
    // customers.
    QVERIFY(countCustomers(p.databasePath) <= 0);
    QVERIFY(!QFileInfo::exists(QDir(fallback).filePath(QStringLiteral("历史数据导入来源.txt"))));
    QVERIFY(!QFileInfo::exists(runtimeLocationFile()));
    AppContext context;
    QString error;
    QVERIFY2(context.open(&error), qPrintable(error));
    QCOMPARE(context.paths.dataDir, fallback);
    context.close();
    // Still unlocked after the program has run on the fallback, so a later start goes by the
    // variable again and can return to the user's folder once it is writable.
    QVERIFY(!QFileInfo::exists(runtimeLocationFile()));
}

void DataFolderTest::writableFolderNeedsNoNotice()
{
    QVERIFY(makeBookDatabase(QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3")), 2));
    QCOMPARE(resolveAppPaths().startupNotice, QString());

    // Unwritable but empty: nothing of the user's is hidden, so nothing to say.
    qputenv("CORVELLO_DATA_DIR", path(QStringLiteral("empty")).toUtf8());
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    const QString refused = path(QStringLiteral("empty"));
    // Refuses this one folder. The notice depends on the folder having content, not on the refusal
    // alone.
    platform::setFolderWriteCheckForTesting([refused](const QString& folder) { return QDir::cleanPath(folder) != refused; });
    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.startupNotice, QString());
}

void DataFolderTest::mergeLeavesAnotherFoldersBooksAlone()
{
    // CORVELLO_DATA_DIR names another data folder, with a books list and a protected book.
    const QString other = path(QStringLiteral("other"));
    const std::optional<BookInfo> secret = createBook(other, QStringLiteral("机密"), QStringLiteral("s3cret"));
    QVERIFY(secret);
    QVERIFY(makeBookDatabase(bookDatabasePath(other, *secret), 3));
    QVERIFY(writeWholeFile(QDir(other).filePath(QStringLiteral("报价/a.txt")), "quote"));
    qputenv("CORVELLO_DATA_DIR", other.toUtf8());

    // The other folder's loose quote is merged, but its books list and its books folder are not,
    // as the checks below show. Copied along, they would put a protected book's database among
    // ordinary files.
    QVERIFY(mergeLegacyFiles(dataDir(), databaseFileName()) >= 1);
    QCOMPARE(readWholeFile(path(QStringLiteral("data/运行数据/报价/a.txt"))), QByteArray("quote"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/运行数据/books_meta.json"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/运行数据/books"))));
}

void DataFolderTest::recoveredBookKeepsItsPassword()
{
    // An older data folder whose main book asks for a password; the current main book is empty.
    const QString older = path(QStringLiteral("roaming/Corvello"));
    QVERIFY(makeBookDatabase(QDir(older).filePath(QStringLiteral("corvello.sqlite3")), 4, 1));
    QVERIFY(loadBooks(older).findBook(QStringLiteral("main")));
    // Set on the older folder's main book, so the hash is in that folder's books list and not in
    // the database that gets copied.
    QVERIFY(setBookPassword(older, QStringLiteral("main"), QStringLiteral("0ld-pass")));
    const QString db = QDir(dataDir()).filePath(QStringLiteral("corvello.sqlite3"));
    QVERIFY(makeBookDatabase(db, 0));

    const AppPaths p = resolveAppPaths();
    QCOMPARE(p.databasePath, db);
    QCOMPARE(countCustomers(db), 4);
    // findBook returns a pointer into this object, so the list is kept in a named variable as long
    // as main is used.
    const BooksConfig books = readBooksMeta(dataDir());
    const BookInfo* main = books.findBook(QStringLiteral("main"));
    QVERIFY(main);
    QVERIFY(!main->passwordHash.isEmpty());
    // The old password must travel with the customers. If only the database were copied, the
    // recovered book would open without one.
    QVERIFY(main->checkPassword(QStringLiteral("0ld-pass")));
    QVERIFY(!main->checkPassword(QString()));
}

TAVRIN_TEST_MAIN(DataFolderTest)
#include "tst_datafolder.moc"
