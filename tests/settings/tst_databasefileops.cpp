/*
 * Runs database backup and restore against real SQLite files and checks both what they produce and
 * what they leave untouched. A test typically builds a small book with the fixture, opens it
 * through Database, acts on it, then reads the result back over a separate connection or by
 * digest. Much of the setup revolves around the "-wal" file, where SQLite keeps committed rows
 * until a checkpoint moves them into the main file. The failure tests put obstacles in the file
 * system and tell the failing steps apart by the message returned. All files live in one temporary
 * folder, with subfolders keeping the tests apart.
 */
#include "settings/DatabaseFileOps.h"
#include "storage/Database.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Equal digests before and after a call show that the file kept its exact bytes, which a row count
// could not.
QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readWholeFile(path), QCryptographicHash::Sha256);
}

// Opens `path` on a connection of its own and runs `sql`; the first value, or invalid.
QVariant scalarIn(const QString& path, const QString& sql)
{
    // A fresh name keeps this connection apart from the one an open Database holds and from
    // earlier calls; reusing a name in addDatabase would replace the existing connection.
    const QString name = QUuid::createUuid().toString();
    QVariant out;
    {
        // The inner scope destroys the query and the QSqlDatabase before removeDatabase runs. Qt
        // warns that the connection is still in use if a copy of it is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0);
            // Resets the statement, so that no half-read SELECT holds the file when the connection
            // closes.
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Null means that the book could not be opened, so callers check the pointer before using
// handle(). The caller owns the Database, and a test decides by scope how long the book stays
// open.
std::unique_ptr<Database> openBook(const QString& path)
{
    AppPaths paths;
    paths.databasePath = path;
    auto db = std::make_unique<Database>(paths);
    if (!db->open(nullptr))
        return nullptr;
    return db;
}

// The QSqlDatabase passed by value still refers to the same connection. With no transaction begun
// here, the insert commits on its own, and in WAL mode the row lands in the "-wal" first.
bool addCustomer(QSqlDatabase db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO customers(company_name) VALUES (?)"));
    q.addBindValue(name);
    return q.exec();
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in "_data" first to supply the
// rows for the test it is named after.
class DatabaseFileOpsTest : public QObject
{
    Q_OBJECT
private slots:
    void proposedNameHasTheDate();
    void backupHoldsRowsStillInTheWal();
    void backupReplacesAnExistingFile();
    void backupFailureLeavesTheTargetAlone();
    void refusedSources_data();
    void refusedSources();
    void restorePutsTheBackupInPlaceWithoutTheOldWal();
    void restoreFailureLeavesTheBook_data();
    void restoreFailureLeavesTheBook();

private:
    // Shared by the tests and deleted with its contents when the test object goes. A new test
    // should pick a subfolder name not used yet, or it will meet files left by another one.
    QTemporaryDir dir_;
};

void DatabaseFileOpsTest::proposedNameHasTheDate()
{
    // A month and a day of one digit show the zero padding: 2026, 3, 5 becomes 20260305.
    QCOMPARE(proposedBackupFileName(QDate(2026, 3, 5)), QStringLiteral("数据库备份_20260305.sqlite3"));
}

// The book starts with 2 customers, and a third is added over a connection that stays open, so
// that row is still in the log when the backup is taken.
void DatabaseFileOpsTest::backupHoldsRowsStillInTheWal()
{
    const QString path = dir_.filePath(QStringLiteral("wal/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(path, 2));
    auto book = openBook(path);
    QVERIFY(book);
    QVERIFY(addCustomer(book->handle(), QStringLiteral("仅在日志中")));
    // Guards the premise: if the log were empty, the row would already be in the main file and the
    // test would prove nothing about the WAL.
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    // A plain copy of the main file would not hold it.
    QVERIFY(QFile::copy(path, dir_.filePath(QStringLiteral("wal/plain.sqlite3"))));
    QCOMPARE(scalarIn(dir_.filePath(QStringLiteral("wal/plain.sqlite3")),
                      QStringLiteral("SELECT COUNT(*) FROM customers WHERE company_name='仅在日志中'")).toInt(), 0);

    const QString target = dir_.filePath(QStringLiteral("wal/backup.sqlite3"));
    QString error;
    QVERIFY2(backupDatabase(book->handle(), target, &error), qPrintable(error));
    // Looked at before scalarIn opens the target, because a connection to it could itself create
    // or remove a "-wal". The backup has to be complete as a single file.
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));
    QCOMPARE(scalarIn(target, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(scalarIn(target, QStringLiteral("SELECT COUNT(*) FROM customers WHERE company_name='仅在日志中'")).toInt(), 1);
    // The 2 rows of the fixture plus the one from the log.
    QCOMPARE(scalarIn(target, QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 3);
    // An empty text means no objection, so a backup made here is also accepted as a source for a
    // restore.
    QVERIFY(inspectRestoreSource(target).isEmpty());
}

// The file already at the target is plain text, not a database, so the 4 customers read afterwards
// can only come from the new backup. No ".partial" sibling may remain after success.
void DatabaseFileOpsTest::backupReplacesAnExistingFile()
{
    const QString path = dir_.filePath(QStringLiteral("again/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(path, 4));
    auto book = openBook(path);
    QVERIFY(book);
    const QString target = dir_.filePath(QStringLiteral("again/backup.sqlite3"));
    QVERIFY(writeWholeFile(target, "old backup"));
    QVERIFY(backupDatabase(book->handle(), target));
    QCOMPARE(scalarIn(target, QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 4);
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".partial")));
}

// Covers two obstacles with different messages: a target whose parent is a regular file, and a
// target name taken by a folder.
void DatabaseFileOpsTest::backupFailureLeavesTheTargetAlone()
{
    const QString path = dir_.filePath(QStringLiteral("fail/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(path, 1));
    auto book = openBook(path);
    QVERIFY(book);
    // Under a regular file nothing can be written, even as root.
    QVERIFY(writeWholeFile(dir_.filePath(QStringLiteral("fail/plainfile")), "x"));
    QString error;
    QVERIFY(!backupDatabase(book->handle(), dir_.filePath(QStringLiteral("fail/plainfile/backup.sqlite3")), &error));
    QCOMPARE(error, QStringLiteral("无法复制数据库文件。"));

    // A folder in the way is not replaced.
    const QString busy = dir_.filePath(QStringLiteral("fail/busy.sqlite3"));
    // Writing inside.txt turns busy.sqlite3 into a folder that is not empty, so it cannot be
    // removed or replaced like a file. Its content is read again below to show that the failed
    // backup did not clear it.
    QVERIFY(writeWholeFile(busy + QStringLiteral("/inside.txt"), "keep"));
    QVERIFY(!backupDatabase(book->handle(), busy, &error));
    QCOMPARE(error, QStringLiteral("无法覆盖已有文件。"));
    QCOMPARE(readWholeFile(busy + QStringLiteral("/inside.txt")), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(busy + QStringLiteral(".partial")));
}

// An empty message stands for "any refusal will do": the truncated database must be rejected, but
// its wording is not pinned down.
void DatabaseFileOpsTest::refusedSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text" << "所选文件不是 SQLite 数据库。";
    QTest::newRow("truncated database") << "truncated" << "";
    QTest::newRow("no customers table") << "nocustomers" << "所选文件不是客户数据库（没有客户表）。";
    QTest::newRow("missing file") << "missing" << "无法读取所选文件。";
}

// Each row makes one unsuitable source and expects inspectRestoreSource and restoreDatabaseFile to
// refuse it with the same text, leaving the book's bytes as they were and no safety copy beside
// it.
void DatabaseFileOpsTest::refusedSources()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString folder = dir_.filePath(QStringLiteral("refused_") + kind);
    const QString book = folder + QStringLiteral("/corvello.sqlite3");
    QVERIFY(makeBookDatabase(book, 3, 2));
    const QString source = folder + QStringLiteral("/source.sqlite3");
    // The kind "missing" matches no branch, so source.sqlite3 is simply never created.
    if (kind == QLatin1String("text")) {
        QVERIFY(writeWholeFile(source, "客户名单\n甲公司\n"));
    } else if (kind == QLatin1String("truncated")) {
        const QString full = folder + QStringLiteral("/full.sqlite3");
        QVERIFY(makeBookDatabase(full, 200, 50));
        QByteArray bytes = readWholeFile(full);
        // With more than 8192 bytes, a third is at least 2731, well past SQLite's 100-byte header.
        // The cut file therefore still begins like a database, unlike the text file of the first
        // row.
        QVERIFY(bytes.size() > 8192);
        QVERIFY(writeWholeFile(source, bytes.left(bytes.size() / 3)));
    } else if (kind == QLatin1String("nocustomers")) {
        const QString name = QUuid::createUuid().toString();
        {
            // A sound SQLite file with one unrelated table, so the refusal has to come from the
            // absent customers table and not from the file format.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(source);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes(text TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QByteArray before = sha256(book);
    const QString problem = inspectRestoreSource(source);
    QVERIFY(!problem.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(problem, message);
    QString error;
    QVERIFY(!restoreDatabaseFile(source, book, &error));
    QCOMPARE(error, problem);
    QCOMPARE(sha256(book), before);
    QVERIFY(!QFileInfo::exists(beforeRestorePath(book)));
}

// The backup has 3 customers and 1 order, the book 5 customers, so the counts at the end tell
// which file is in place.
void DatabaseFileOpsTest::restorePutsTheBackupInPlaceWithoutTheOldWal()
{
    const QString folder = dir_.filePath(QStringLiteral("restore"));
    const QString backup = folder + QStringLiteral("/backup.sqlite3");
    QVERIFY(makeBookDatabase(backup, 3, 1));
    const QString book = folder + QStringLiteral("/corvello.sqlite3");
    QVERIFY(makeBookDatabase(book, 5));
    QByteArray staleWal;
    {
        auto open = openBook(book);
        QVERIFY(open);
        QVERIFY(addCustomer(open->handle(), QStringLiteral("旧日志里的客户")));
        // Read while the book is open, since SQLite normally checkpoints and deletes the "-wal"
        // when the last connection closes.
        staleWal = readWholeFile(book + QStringLiteral("-wal"));
    }
    // A "-wal" left over beside the book, as after a crash: replayed into the restored file
    // it would bring the old pages back.
    QVERIFY(staleWal.size() > 0);
    QVERIFY(writeWholeFile(book + QStringLiteral("-wal"), staleWal));
    // Taken after the book is closed, so that it includes whatever closing wrote into the main
    // file.
    const QByteArray oldBook = sha256(book);

    QString error;
    QVERIFY2(restoreDatabaseFile(backup, book, &error), qPrintable(error));
    // These checks come before the book is reopened, because opening it may create a new "-wal"
    // that has nothing to do with the old one.
    QVERIFY(!QFileInfo::exists(book + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(book + QStringLiteral("-wal.replaced")));
    QVERIFY(!QFileInfo::exists(book + QStringLiteral(".restoring")));
    QCOMPARE(sha256(beforeRestorePath(book)), oldBook);
    // The old log is kept next to the safety copy under the matching name, which is where SQLite
    // looks for it when that copy is opened.
    QCOMPARE(readWholeFile(beforeRestorePath(book) + QStringLiteral("-wal")), staleWal);

    auto reopened = openBook(book);
    QVERIFY(reopened);
    QSqlQuery q(reopened->handle());
    // The comparison yields 1 or 0 per row, so SUM counts the customers of that name: 3 rows in
    // total and 0 from the old log.
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(company_name='旧日志里的客户') FROM customers")) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toInt(), 0);
    QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM orders")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// "blocked" is a suffix added to the book's path, naming the sibling file whose place is taken.
// The message shows at which step the restore gave up.
void DatabaseFileOpsTest::restoreFailureLeavesTheBook_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("message");
    QTest::newRow("staging copy") << ".restoring" << "无法写入数据库，已取消恢复。";
    QTest::newRow("safety copy") << ".before_restore" << "无法备份当前库，已取消恢复。";
    QTest::newRow("old wal aside") << "-wal.replaced" << "无法替换当前数据库（文件可能仍被占用）。";
}

// Whichever step fails, the book and its "-wal" must end up as they were, and the book must still
// open.
void DatabaseFileOpsTest::restoreFailureLeavesTheBook()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    const QString folder = dir_.filePath(QStringLiteral("blocked") + blocked);
    const QString backup = folder + QStringLiteral("/backup.sqlite3");
    QVERIFY(makeBookDatabase(backup, 3));
    const QString book = folder + QStringLiteral("/corvello.sqlite3");
    QVERIFY(makeBookDatabase(book, 5));
    // A "-wal" beside the book, so each sibling step has something to do.
    QByteArray wal;
    {
        auto open = openBook(book);
        QVERIFY(addCustomer(open->handle(), QStringLiteral("日志")));
        wal = readWholeFile(book + QStringLiteral("-wal"));
    }
    QVERIFY(writeWholeFile(book + QStringLiteral("-wal"), wal));
    // A folder that is not empty stands where the step has to write.
    QVERIFY(writeWholeFile(book + blocked + QStringLiteral("/in_the_way"), "x"));
    const QByteArray before = sha256(book);

    QString error;
    QVERIFY(!restoreDatabaseFile(backup, book, &error));
    QCOMPARE(error, message);
    QCOMPARE(sha256(book), before);
    // In the "-wal.replaced" row it is the setting aside of this very file that fails, so the log
    // must still be found under its own name.
    QCOMPARE(readWholeFile(book + QStringLiteral("-wal")), wal);
    // Asks for a regular file rather than for existence: in the ".restoring" row the test's own
    // folder still stands under that name.
    QVERIFY(!QFileInfo(book + QStringLiteral(".restoring")).isFile());
    auto reopened = openBook(book);
    QVERIFY(reopened);
    QSqlQuery q(reopened->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next());
    // The 5 customers of the fixture and the one added before the restore; the backup would give
    // 3.
    QCOMPARE(q.value(0).toInt(), 6);
}

// The .moc include below is needed because a class with Q_OBJECT is declared in this .cpp, so its
// generated code has to be compiled here too.
TAVRIN_TEST_MAIN(DatabaseFileOpsTest)
#include "tst_databasefileops.moc"
