/*
 * Exercises the functions that count rows in, copy and back up database files and folders, on real
 * files under one temporary folder. That folder lasts for the whole run, so tests that need files
 * use names of their own in it. Fixture builds the source books, and its scope decides what the
 * tested functions meet: once it has ended the book is closed, while it lasts a WAL book still has
 * rows in its "-wal" file. Results are read back with countRows and its relatives, or with
 * scalar() where an ordinary connection is wanted.
 */
#include "storage/SqliteHandle.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using namespace tavrin;
using tavrin::test::readWholeFile;
using tavrin::test::writeWholeFile;

namespace {



// A writable connection kept open by the caller (so a WAL source keeps its "-wal").
class Fixture
{
public:
    // Opens the file, creating it if missing, under a random connection name, so that several
    // fixtures can exist at once. The folder has to be there already: SQLite creates a file but no
    // folder, which is why tests call mkpath first.
    explicit Fixture(const QString& path, bool wal = false)
        : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
        if (wal) {
            exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // Without automatic checkpoints, committed rows stay in the "-wal" file until the
            // connection closes, however many there are.
            exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        }
    }
    // Closing the last connection to a WAL book moves its rows into the main file and deletes the
    // "-wal". The false argument keeps database() from reopening a closed connection, and the
    // temporary handle is gone by the end of its statement, as removeDatabase needs.
    ~Fixture()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        return q.exec(sql);
    }
    // Makes a small book with the given numbers of rows. The orders all refer to customer 1, so
    // ask for at least one customer when asking for orders.
    void fill(int customers, int orders)
    {
        // AUTOINCREMENT makes SQLite keep its own sqlite_sequence table in the file, so a copy of
        // this book meets an internal table as well.
        exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT '')"));
        exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id))"));
        // Inside a quoted identifier a doubled quote stands for one, so the table is called: odd
        // "name. Code that puts table names into SQL without quoting them fails on it.
        exec(QStringLiteral("CREATE TABLE \"odd \"\"name\" (v TEXT)"));
        exec(QStringLiteral("INSERT INTO \"odd \"\"name\" VALUES ('kept')"));
        for (int i = 0; i < customers; ++i)
            exec(QStringLiteral("INSERT INTO customers(name) VALUES ('客户%1')").arg(i));
        for (int i = 0; i < orders; ++i)
            exec(QStringLiteral("INSERT INTO orders(customer_id) VALUES (1)"));
    }

private:
    QString name_;
};

// First column of the first result row as a number, or -1 if the file does not open, the query
// fails or there is no row. The connection is an ordinary one, without distrustDatabaseFile. Use
// it on existing files: opening a missing one for writing would create it.
int scalar(const QString& path, const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    int result = -1;
    {
        // The block ends the life of db and q before removeDatabase; Qt warns about a connection
        // that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                result = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

class StorageFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void userConfigDirFollowsVariables();
    void countRowsFoldsProblems();
    void countingAClosedWalBookLeavesNothingBeside_data();
    void countingAClosedWalBookLeavesNothingBeside();
    void countingALiveWalBookSeesItsWal();
    void copyTreeNeverOverwrites();
    void skipSetOnlyInsideExistingFolders();
    void backupCarriesTimeStamp();
    void failedCopyLeavesTheTargetAsItWas();
    void copyDatabaseThroughQuotedPath();
    void copyDatabaseReadsUnflushedWal();
    void copyDatabaseReplacesTargetAndItsWal();
    void wholeFileFallbackKeepsWalRows();
    void copyDatabaseReportsUnopenableSource();
    void foreignSchemaIsNotTrusted();
    void distrustedConnectionIsDefensive();

private:
    QTemporaryDir dir_;
};

// Takes the variables away one after the other to walk down the order of preference: LOCALAPPDATA,
// then APPDATA, then XDG_DATA_HOME. They must be set when the test starts.
void StorageFilesTest::userConfigDirFollowsVariables()
{
    const QByteArray local = qgetenv("LOCALAPPDATA");
    const QByteArray roaming = qgetenv("APPDATA");
    QCOMPARE(userConfigDir(), QDir(QString::fromLocal8Bit(local)).filePath(QStringLiteral("Corvello")));
    qunsetenv("LOCALAPPDATA");
    QCOMPARE(userConfigDir(), QDir(QString::fromLocal8Bit(roaming)).filePath(QStringLiteral("Corvello")));
    qunsetenv("APPDATA");
    // Neither variable: the XDG data home stands in for the local folder.
    QCOMPARE(userConfigDir(), QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Corvello")));
    // The environment belongs to the whole process, so the tests that run after this one need both
    // values back.
    qputenv("LOCALAPPDATA", local);
    qputenv("APPDATA", roaming);
}

// Pins down the two kinds of "nothing": -1 when there is no database to read (empty file, missing
// file, empty path, folder), 0 when the book can be read but has no such table.
void StorageFilesTest::countRowsFoldsProblems()
{
    const QString empty = dir_.filePath(QStringLiteral("count/empty.sqlite3"));
    QVERIFY(writeWholeFile(empty, QByteArray()));
    QCOMPARE(countRows(empty, QStringLiteral("customers")), -1);
    QCOMPARE(countRows(dir_.filePath(QStringLiteral("count/missing.sqlite3")), QStringLiteral("customers")), -1);
    QCOMPARE(countRows(QString(), QStringLiteral("customers")), -1);
    QCOMPARE(countRows(dir_.filePath(QStringLiteral("count")), QStringLiteral("customers")), -1);

    const QString db = dir_.filePath(QStringLiteral("count/book.sqlite3"));
    {
        Fixture f(db);
        f.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)"));
        f.exec(QStringLiteral("INSERT INTO customers DEFAULT VALUES"));
        f.exec(QStringLiteral("INSERT INTO customers DEFAULT VALUES"));
    }
    QCOMPARE(countCustomers(db), 2);
    // The book has no orders table, which counts as 0 and not as -1.
    QCOMPARE(countOrders(db), 0);

    const QString garbage = dir_.filePath(QStringLiteral("count/garbage.sqlite3"));
    QVERIFY(writeWholeFile(garbage, QByteArray(4096, 'x')));
    // 4096 bytes of 'x' are no SQLite file. Either answer will do, 0 or -1, as long as no rows are
    // reported.
    QVERIFY(countCustomers(garbage) <= 0);

    // Fixture f has ended by now, so a name left here would be a connection that one of the counts
    // did not remove.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

void StorageFilesTest::countingAClosedWalBookLeavesNothingBeside_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("book.sqlite3");
    // In a file: URI '#' starts the fragment, '?' the parameters, '&' separates them and %41 means
    // 'A'. If the name were put into a URI unescaped, another file would be opened.
    QTest::newRow("characters a URI reserves") << QStringLiteral("帐套 #1 %41?a=b&c.sqlite3");
}

void StorageFilesTest::countingAClosedWalBookLeavesNothingBeside()
{
    QFETCH(QString, fileName);
    const QString folder = dir_.filePath(QStringLiteral("closed-wal-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString db = QDir(folder).filePath(fileName);
    {
        Fixture f(db, true);
        f.fill(3, 2);
    }
    // The last writer closed cleanly: everything is in the file.
    QVERIFY(!QFileInfo::exists(db + QStringLiteral("-wal")));
    QCOMPARE(countCustomers(db), 3);
    QCOMPARE(countOrders(db), 2);
    // The file is still marked as a WAL book, so an ordinary read could put "-wal" and "-shm"
    // files beside it. The listing includes hidden files and must show the book alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

void StorageFilesTest::countingALiveWalBookSeesItsWal()
{
    const QString db = dir_.filePath(QStringLiteral("live-wal/book.sqlite3"));
    QDir().mkpath(QFileInfo(db).absolutePath());
    // Stays open to the end of the test, so the four customers are still in the "-wal" while they
    // are counted. A count that looked at the main file alone would miss them.
    Fixture f(db, true);
    f.fill(4, 1);
    // Checks the setup: with an empty "-wal" the count below would prove nothing.
    QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
    QCOMPARE(countCustomers(db), 4);
    QVERIFY(QFileInfo::exists(db + QStringLiteral("-wal"))); // the writer's files stay its own
}

void StorageFilesTest::copyTreeNeverOverwrites()
{
    const QString src = dir_.filePath(QStringLiteral("tree/src"));
    const QString dst = dir_.filePath(QStringLiteral("tree/dst"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/a.txt"), "new a"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/sub/b.txt"), "new b"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/sub/deep/c.txt"), "new c"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/.hidden"), "hidden"));
    QVERIFY(writeWholeFile(dst + QStringLiteral("/a.txt"), "old a"));
    QVERIFY(writeWholeFile(dst + QStringLiteral("/sub"), "a file where the source has a folder"));

    // The result is the number of files copied. Here it is 0: a.txt exists already, the file named
    // sub blocks the whole folder of that name, and .hidden is left out.
    QCOMPARE(copyTreeNoOverwrite(src, dst), 0);
    QCOMPARE(readWholeFile(dst + QStringLiteral("/a.txt")), QByteArray("old a"));
    QVERIFY(QFileInfo(dst + QStringLiteral("/sub")).isFile());
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/.hidden")));

    QFile::remove(dst + QStringLiteral("/sub"));
    // With the blocking file gone, sub/b.txt and sub/deep/c.txt arrive, which makes 2; a.txt still
    // keeps its old text.
    QCOMPARE(copyTreeNoOverwrite(src, dst), 2);
    QCOMPARE(readWholeFile(dst + QStringLiteral("/sub/deep/c.txt")), QByteArray("new c"));
    QCOMPARE(copyTreeNoOverwrite(src, dst), 0);
    // A source folder that does not exist counts as nothing to copy.
    QCOMPARE(copyTreeNoOverwrite(dir_.filePath(QStringLiteral("tree/none")), dst), 0);
}

// Names in the skip set are left out in folders the target already has. A folder new to the target
// is copied whole, including files with a skipped name.
void StorageFilesTest::skipSetOnlyInsideExistingFolders()
{
    const QString src = dir_.filePath(QStringLiteral("skip/src"));
    const QString dst = dir_.filePath(QStringLiteral("skip/dst"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/corvello.sqlite3"), "db"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/keep.txt"), "k"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/old/corvello.sqlite3"), "inner db"));
    QVERIFY(writeWholeFile(src + QStringLiteral("/both/corvello.sqlite3"), "inner db"));
    // This creates dst itself as well, so the top level also counts as an existing folder and its
    // corvello.sqlite3 is skipped.
    QDir().mkpath(dst + QStringLiteral("/both"));
    const QSet<QString> skip{QStringLiteral("corvello.sqlite3")};

    // The 2 are keep.txt and old/corvello.sqlite3; old is new to the target, both is not.
    QCOMPARE(copyTreeNoOverwrite(src, dst, &skip), 2);
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/corvello.sqlite3")));
    QVERIFY(QFileInfo::exists(dst + QStringLiteral("/keep.txt")));
    QVERIFY(QFileInfo::exists(dst + QStringLiteral("/old/corvello.sqlite3")));
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/both/corvello.sqlite3")));
}

void StorageFilesTest::backupCarriesTimeStamp()
{
    const QString file = dir_.filePath(QStringLiteral("backup/app_settings.json"));
    QVERIFY(writeWholeFile(file, "{}"));
    const QString backups = dir_.filePath(QStringLiteral("backup/kept"));
    QVERIFY(backupFileStamped(file, backups));
    // A missing source is a success without a file, so the listing below still has one name.
    QVERIFY(backupFileStamped(dir_.filePath(QStringLiteral("backup/none.json")), backups)); // nothing to keep
    const QStringList names = QDir(backups).entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    // The stamp follows the full file name, as in app_settings.json.20240601-090000.bak.
    QVERIFY2(QRegularExpression(QStringLiteral("^app_settings\\.json\\.\\d{8}-\\d{6}\\.bak$")).match(names.first()).hasMatch(),
             qPrintable(names.first()));
    QCOMPARE(readWholeFile(QDir(backups).filePath(names.first())), QByteArray("{}"));

    // A second backup (maybe within the same second) is a file of its own.
    QVERIFY(writeWholeFile(file, "{\"second\":1}"));
    QVERIFY(backupFileStamped(file, backups));
    QCOMPARE(QDir(backups).entryList(QDir::Files).size(), 2);

    // A backup folder that cannot exist (its parent is a file): reported, not passed over.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup folder cannot be created")));
    // One ignoreMessage covers one message, and the two calls below each warn once. An expected
    // message that does not come fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup folder cannot be created")));
    QVERIFY(!backupFileStamped(file, file + QStringLiteral("/kept")));
    QVERIFY(!backupDatabaseFiles(file, file + QStringLiteral("/kept")));
}

void StorageFilesTest::failedCopyLeavesTheTargetAsItWas()
{
    const QString dst = dir_.filePath(QStringLiteral("keep/dst.sqlite3"));
    QDir().mkpath(QFileInfo(dst).absolutePath());
    {
        Fixture f(dst);
        f.fill(3, 0);
    }
    // The bytes are compared, not the rows, so even a rewrite with the same content would show if
    // it changed the file.
    const QByteArray before = readWholeFile(dst);
    QString error;
    QVERIFY(!copyDatabase(dir_.filePath(QStringLiteral("keep/none.sqlite3")), dst, &error));
    QCOMPARE(readWholeFile(dst), before);

    // A copy cut short earlier left its unfinished file beside the target: a new copy starts over.
    const QString src = dir_.filePath(QStringLiteral("keep/src.sqlite3"));
    {
        Fixture f(src);
        f.fill(5, 2);
    }
    // Garbage under the name the copy uses for its unfinished file: it must be neither continued
    // nor taken for a result.
    QVERIFY(writeWholeFile(dst + QStringLiteral(".copying"), QByteArray(4096, 'x')));
    QVERIFY2(copyDatabase(src, dst, &error), qPrintable(error));
    // 5 is the count of the new source; the target held 3 customers before.
    QCOMPARE(countCustomers(dst), 5);
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral(".copying")));

    // The unfinished copy cannot be built: the target stays.
    QVERIFY(QDir().mkpath(dst + QStringLiteral(".copying")));
    // A folder now has the unfinished file's name, so no database can be written there. The target
    // is the same dst as above and keeps the 5 customers of the last good copy.
    QVERIFY(!copyDatabase(src, dir_.filePath(QStringLiteral("keep/dst.sqlite3")), &error));
    QCOMPARE(countCustomers(dst), 5);
}

void StorageFilesTest::copyDatabaseThroughQuotedPath()
{
    // The apostrophe would end an SQL string early if the path were put into a statement such as
    // ATTACH without doubling it; the space and the Chinese characters have to survive too.
    const QString src = dir_.filePath(QStringLiteral("it's a folder/源 库.sqlite3"));
    QDir().mkpath(QFileInfo(src).absolutePath());
    {
        Fixture f(src);
        f.fill(3, 2);
    }
    // Neither folder of this path exists yet, so the copy has to create them.
    const QString dst = dir_.filePath(QStringLiteral("copy one/it's/corvello.sqlite3"));
    QString error;
    QVERIFY2(copyDatabase(src, dst, &error), qPrintable(error));
    QCOMPARE(countCustomers(dst), 3);
    QCOMPARE(countOrders(dst), 2);
    // countRows gets the plain table name, with its single quote character, and has to do the
    // quoting itself.
    QCOMPARE(countRows(dst, QStringLiteral("odd \"name")), 1);
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

void StorageFilesTest::copyDatabaseReadsUnflushedWal()
{
    const QString src = dir_.filePath(QStringLiteral("wal/src.sqlite3"));
    QDir().mkpath(QFileInfo(src).absolutePath());
    // Kept open during the copy, so the source's rows are in its "-wal" and the main file alone
    // would give too few.
    Fixture f(src, true);
    f.fill(5, 4);
    QVERIFY(QFileInfo(src + QStringLiteral("-wal")).size() > 0);

    const QString dst = dir_.filePath(QStringLiteral("wal/dst.sqlite3"));
    QVERIFY(copyDatabase(src, dst));
    QCOMPARE(countCustomers(dst), 5);
    QCOMPARE(countOrders(dst), 4);
}

void StorageFilesTest::copyDatabaseReplacesTargetAndItsWal()
{
    const QString src = dir_.filePath(QStringLiteral("replace/src.sqlite3"));
    const QString dst = dir_.filePath(QStringLiteral("replace/dst.sqlite3"));
    QDir().mkpath(QFileInfo(src).absolutePath());
    {
        Fixture f(src);
        f.fill(1, 0);
    }
    {
        Fixture old(dst);
        old.exec(QStringLiteral("CREATE TABLE stale (x)"));
    }
    // Stands for the "-wal" of the book being replaced. Left beside the new file, a log from
    // another database could be taken as belonging to it.
    QVERIFY(writeWholeFile(dst + QStringLiteral("-wal"), QByteArray(100, 'w')));
    QVERIFY(copyDatabase(src, dst));
    QCOMPARE(countCustomers(dst), 1);
    // The old table is gone, so the target was replaced and not merged with the source.
    QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='stale'")), 0);
    // Rules out the old bytes only; it does not say whether a "-wal" exists at this point.
    QVERIFY(readWholeFile(dst + QStringLiteral("-wal")) != QByteArray(100, 'w'));
}

void StorageFilesTest::wholeFileFallbackKeepsWalRows()
{
    // A virtual table cannot travel table by table; the whole database then has to,
    // including the rows that are still only in the "-wal" file.
    const QString src = dir_.filePath(QStringLiteral("fallback/src.sqlite3"));
    QDir().mkpath(QFileInfo(src).absolutePath());
    Fixture f(src, true);
    f.fill(6, 1);
    // An FTS5 table keeps its content in several tables of its own, which have to arrive together
    // with it. The check on exec also stops the test early where SQLite was built without FTS5.
    QVERIFY(f.exec(QStringLiteral("CREATE VIRTUAL TABLE notes USING fts5(body)")));
    QVERIFY(f.exec(QStringLiteral("INSERT INTO notes(body) VALUES ('注塑机')")));
    QVERIFY(QFileInfo(src + QStringLiteral("-wal")).size() > 0);

    const QString dst = dir_.filePath(QStringLiteral("fallback/dst.sqlite3"));
    QString error;
    QVERIFY2(copyDatabase(src, dst, &error), qPrintable(error));
    QCOMPARE(countCustomers(dst), 6);
    // The row was still in the source's "-wal" when it was copied, as f is open and does no
    // checkpoints.
    QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM notes")), 1);
    // The source is only read.
    QCOMPARE(scalar(src, QStringLiteral("SELECT COUNT(*) FROM notes")), 1);
    QCOMPARE(scalar(src, QStringLiteral("SELECT COUNT(*) FROM customers")), 6);
}

void StorageFilesTest::copyDatabaseReportsUnopenableSource()
{
    QString error;
    QVERIFY(!copyDatabase(dir_.filePath(QStringLiteral("nothing/here.sqlite3")), dir_.filePath(QStringLiteral("nothing/out.sqlite3")), &error));
    QVERIFY(!error.isEmpty());
    // A failed copy has to remove its connections too, not just a successful one.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

void StorageFilesTest::foreignSchemaIsNotTrusted()
{
    // A file found by the scan whose schema calls a function that is not innocuous.
    const QString db = dir_.filePath(QStringLiteral("foreign.sqlite3"));
    {
        Fixture f(db);
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO customers DEFAULT VALUES")));
        // The call sits in a generated column, so it is part of the schema itself and is met as
        // soon as SQLite parses that schema.
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE tags (a TEXT, b TEXT AS (json_array(a)))")));
    }
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM customers")), 1); // a trusting connection reads it
    // 0 although one row is there: the count asks for customers, but the whole schema is parsed
    // first, and the column in tags stops it.
    QCOMPARE(countRows(db, QStringLiteral("customers")), 0);
}

// Looks at the connection settings directly, where the test before sees their effect on a count.
void StorageFilesTest::distrustedConnectionIsDefensive()
{
    const QString path = dir_.filePath(QStringLiteral("defensive.sqlite3"));
    Fixture f(path);
    QVERIFY(f.exec(QStringLiteral("CREATE TABLE t (a)")));
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(distrustDatabaseFile(db));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA trusted_schema")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // Defensive mode: the schema cannot be edited by hand even with writable_schema on.
        QVERIFY(q.exec(QStringLiteral("PRAGMA writable_schema=ON")));
        // Switching writable_schema on reports no error even in defensive mode, so the refused
        // UPDATE is what proves that the mode is on.
        QVERIFY(!q.exec(QStringLiteral("UPDATE sqlite_master SET sql='CREATE TABLE t (b)' WHERE name='t'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // A default-constructed QSqlDatabase has no connection behind it, and that is reported as
    // false.
    QVERIFY(!distrustDatabaseFile(QSqlDatabase()));
}

TAVRIN_TEST_MAIN(StorageFilesTest)
#include "tst_storagefiles.moc"
