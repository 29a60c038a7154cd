/*
 * Checks how database failures become the text a user sees, against real SQLite failures and
 * against hand-written codes and texts. One table of rows names a cause; the test builds a file
 * with that defect, provokes the error through Qt and again through SqliteStatement, and compares
 * the wording of both. The other table feeds codes and texts straight to databaseErrorText.
 * Connections opened on the way are registered by name in the test object, and cleanup drops them
 * after each row, so one row's locks do not reach the next.
 */
#include "common/DatabaseErrorText.h"
#include "storage/SqliteStatement.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

using namespace tavrin;

namespace {

// These sentences are compared character for character, so a change of wording in the translation
// has to be repeated here.
const QString kReadOnly = QStringLiteral("数据库文件是只读的，无法保存修改。");
const QString kFull = QStringLiteral("磁盘空间已满，无法保存修改。");
const QString kBusy = QStringLiteral("数据库文件正被占用，请稍后再试。");
const QString kDiskIo = QStringLiteral("读写数据库文件时出错，所在的磁盘或网络位置可能已断开。");
const QString kNotADatabase = QStringLiteral("该文件不是数据库文件，或已损坏。");
const QString kDamaged = QStringLiteral("数据库文件已损坏，无法读取。");
const QString kCannotOpen = QStringLiteral("无法打开数据库文件：文件或所在文件夹不存在、没有权限或是只读的。");

// A file with one table t of 200 rows, written without a log beside it.
bool makeBook(const QString& path)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        // The handle and the query live in this inner block so that both are gone before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        // Each row holds 100 characters, so 200 rows come to over 20000 bytes and spread over
        // several pages.
        ok = db.open() && q.exec(QStringLiteral("CREATE TABLE t(x)"))
            && q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                                     "INSERT INTO t SELECT printf('%.100c', 'a') FROM n"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Swaps every descriptor this process holds on the file for one that may only write, the way a
// disk or network share that went away leaves an open connection with a file it cannot read or
// lock. Returns how many descriptors it swapped.
int cutOffReading(const QString& path)
{
    // Entries in /proc/self/fd are links to the open files, so both sides are resolved to
    // canonical paths before they are compared.
    const QString target = QFileInfo(path).canonicalFilePath();
    int swapped = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(entry)).canonicalFilePath() != target)
            continue;
        // Reading through a write-only descriptor fails, and so does taking a shared lock. dup2
        // then puts this file under the old descriptor number, so SQLite goes on using its number
        // without noticing the change.
        const int writeOnly = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        if (writeOnly < 0)
            return -1;
        // No lock is held yet, so closing the spare descriptor releases none.
        const bool ok = ::dup2(writeOnly, entry.toInt()) >= 0;
        ::close(writeOnly);
        if (!ok)
            return -1;
        ++swapped;
    }
    return swapped;
}

} // namespace

// Qt Test runs each slot once per row of its _data partner and calls cleanup after every row, even
// when a check failed and returned early.
class DatabaseErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void sqliteFailures_data();
    void sqliteFailures();
    void codesAndTexts_data();
    void codesAndTexts();

private:
    // Hands back the connection even if opening failed; callers look at isOpen and lastError.
    // Inside this class the name hides QObject::connect.
    QSqlDatabase connect(const QString& path, const QString& options = QString());

    QTemporaryDir dir_;
    // Names are kept rather than handles, because a stored QSqlDatabase copy would still be in use
    // when cleanup removes the connection.
    QStringList names_;
};

QSqlDatabase DatabaseErrorTextTest::connect(const QString& path, const QString& options)
{
    names_ << QUuid::createUuid().toString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), names_.last());
    db.setDatabaseName(path);
    // A locked file answers at once instead of after Qt's five seconds of waiting.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0") + (options.isEmpty() ? QString() : QLatin1Char(';') + options));
    // The result is left unchecked since the missing folder row needs this to fail; the error
    // stays readable through lastError.
    db.open();
    return db;
}

void DatabaseErrorTextTest::cleanup()
{
    for (const QString& name : std::as_const(names_)) {
        // The false stops Qt from reopening a closed connection just to look it up. The temporary
        // handle ends with this statement, so none from here is left when the name is removed.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    names_.clear();
}

void DatabaseErrorTextTest::sqliteFailures_data()
{
    // The cause selects a branch in sqliteFailures, and sqliteText must occur in the message from
    // both routes, which proves that the intended failure happened.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("sentence"); // empty: the driver's text stays as it is
    QTest::addColumn<QString>("sqliteText");
    QTest::newRow("read-only file") << QStringLiteral("readonly") << kReadOnly
                                    << QStringLiteral("attempt to write a readonly database");
    QTest::newRow("read-only by URI") << QStringLiteral("readonly uri") << kReadOnly
                                      << QStringLiteral("attempt to write a readonly database");
    QTest::newRow("locked by another connection") << QStringLiteral("locked") << kBusy
                                                  << QStringLiteral("database is locked");
    QTest::newRow("not a database") << QStringLiteral("garbage") << kNotADatabase
                                    << QStringLiteral("file is not a database");
    QTest::newRow("damaged") << QStringLiteral("damaged") << kDamaged
                             << QStringLiteral("database disk image is malformed");
    QTest::newRow("disk full") << QStringLiteral("full") << kFull << QStringLiteral("database or disk is full");
    QTest::newRow("cannot open") << QStringLiteral("missing folder") << kCannotOpen
                                 << QStringLiteral("unable to open database file");
    QTest::newRow("file cut off under the connection") << QStringLiteral("cut off") << kDiskIo
                                                       << QStringLiteral("disk I/O error");
    QTest::newRow("other failure") << QStringLiteral("unique") << QString()
                                   << QStringLiteral("UNIQUE constraint failed");
}

// Each failure made for real, read from Qt's error and from a statement on SQLite itself.
void DatabaseErrorTextTest::sqliteFailures()
{
    QFETCH(QString, cause);
    QFETCH(QString, sentence);
    QFETCH(QString, sqliteText);
    QVERIFY(dir_.isValid());
    // A fresh file name per row keeps a damaged or locked file from being picked up by another
    // row.
    const QString path = dir_.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite3"));
    QString statement = QStringLiteral("INSERT INTO t VALUES('b')");
    QSqlDatabase db;
    if (cause == QLatin1String("readonly")) {
        QVERIFY(makeBook(path));
        db = connect(path, QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else if (cause == QLatin1String("readonly uri")) {
        QVERIFY(makeBook(path));
        // Without QSQLITE_OPEN_URI the whole string would be taken as a plain file name and
        // mode=ro would have no effect.
        db = connect(QStringLiteral("file:%1?mode=ro").arg(path), QStringLiteral("QSQLITE_OPEN_URI"));
    } else if (cause == QLatin1String("locked")) {
        QVERIFY(makeBook(path));
        // The handle goes out of scope with this branch, but the registered connection stays open
        // under its name and keeps the exclusive lock until cleanup. That lock blocks readers
        // because the file does not use a write-ahead log.
        QSqlDatabase holder = connect(path);
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        db = connect(path);
        statement = QStringLiteral("SELECT COUNT(*) FROM t");
    } else if (cause == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // SQLite does not read the header on opening, so the connection opens and the first
        // statement reports the bad content.
        file.write(QByteArray(8192, 'x'));
        file.close();
        db = connect(path);
        statement = QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
    } else if (cause == QLatin1String("damaged")) {
        QVERIFY(makeBook(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(4096)); // the table's first page
        // Page 1 with the schema stays intact, so the statement can still be prepared; the
        // overwritten header of page 2 fails when the table is scanned.
        file.write(QByteArray(16, '\xff'));
        file.close();
        db = connect(path);
        statement = QStringLiteral("SELECT COUNT(*), MAX(x) FROM t");
    } else if (cause == QLatin1String("full")) {
        QVERIFY(makeBook(path));
        db = connect(path);
        // The blob of 100000 bytes needs about 25 pages of 4096 bytes, far beyond this limit, so
        // the insert fails without filling a real disk.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA max_page_count = 8")));
        statement = QStringLiteral("INSERT INTO t VALUES(randomblob(100000))");
    } else if (cause == QLatin1String("cut off")) {
        QVERIFY(makeBook(path));
        db = connect(path);
        // The swap has to follow connect, as there must be an open descriptor to replace. Exactly
        // one is expected; 0 or -1 ends the row here.
        QCOMPARE(cutOffReading(path), 1);
        statement = QStringLiteral("SELECT COUNT(*) FROM t");
    } else if (cause == QLatin1String("missing folder")) {
        // SQLite creates a missing file but not a missing folder, so here open itself fails and no
        // statement is run.
        db = connect(dir_.filePath(QStringLiteral("no such folder/book.sqlite3")));
    } else {
        QVERIFY(makeBook(path));
        db = connect(path);
        // The rows made by makeBook have rowids 1 to 200, so rowid 1 is a duplicate.
        statement = QStringLiteral("INSERT INTO t(rowid, x) VALUES(1, 'b')");
    }

    // Holds the error from opening, and is replaced by the statement's error when the connection
    // did open.
    QSqlError error = db.lastError();
    if (db.isOpen()) {
        QSqlQuery q(db);
        QVERIFY(!q.exec(statement));
        error = q.lastError();
    }
    QVERIFY2(error.text().contains(sqliteText), qPrintable(error.text()));
    const QString shown = databaseErrorText(error);
    QString copy;
    setDatabaseError(&copy, error);
    QCOMPARE(copy, shown);
    if (sentence.isEmpty()) {
        QCOMPARE(shown, error.text());
    } else {
        // The expected form is the sentence, a line break, then the driver's text in full-width
        // brackets.
        QCOMPARE(shown, sentence + QStringLiteral("\n（") + error.text() + QStringLiteral("）"));
        // Said once: a text that went through already stays as it is.
        QCOMPARE(databaseErrorText(shown), shown);
    }
    if (!db.isOpen())
        return;
    // Runs the same statement a second time, which works because the failed first attempt left the
    // cause in place.
    SqliteStatement direct(db, statement);
    QVERIFY(!direct.exec());
    const QString directText = direct.errorText();
    QVERIFY2(directText.contains(sqliteText), qPrintable(directText));
    // The line break comes with an added sentence, so its absence shows that none was put in
    // front.
    if (sentence.isEmpty())
        QVERIFY(!directText.contains(QLatin1Char('\n')));
    else
        QVERIFY2(directText.startsWith(sentence + QStringLiteral("\n（")), qPrintable(directText));
}

void DatabaseErrorTextTest::codesAndTexts_data()
{
    QTest::addColumn<int>("code"); // -1: the driver's text alone
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString readonly = QStringLiteral("attempt to write a readonly database");
    QTest::newRow("text alone") << -1 << readonly << kReadOnly + QStringLiteral("\n（") + readonly + QStringLiteral("）");
    QTest::newRow("text alone, Qt's words after it")
        << -1 << QStringLiteral("database is locked Unable to fetch row")
        << kBusy + QStringLiteral("\n（database is locked Unable to fetch row）");
    QTest::newRow("table locked") << 6 << QStringLiteral("database table is locked")
                                  << kBusy + QStringLiteral("\n（database table is locked）");
    // An extended SQLite code carries the primary code in its low byte: 1032 is 4 * 256 + 8, so it
    // must read like code 8. Likewise 261 gives 5, and 266 and 778 both give 10.
    QTest::newRow("extended code: file moved") << 1032 << readonly
                                               << kReadOnly + QStringLiteral("\n（") + readonly + QStringLiteral("）");
    QTest::newRow("extended code: busy recovery") << 261 << QStringLiteral("database is locked")
                                                  << kBusy + QStringLiteral("\n（database is locked）");
    const QString diskIo = QStringLiteral("disk I/O error");
    const QString diskIoShown = kDiskIo + QStringLiteral("\n（") + diskIo + QStringLiteral("）");
    QTest::newRow("disk I/O error") << 10 << diskIo << diskIoShown;
    QTest::newRow("extended code: read") << 266 << diskIo << diskIoShown;
    QTest::newRow("extended code: write") << 778 << diskIo << diskIoShown;
    QTest::newRow("disk I/O error, text alone, Qt's words after it")
        << -1 << QStringLiteral("disk I/O error Unable to commit transaction")
        << kDiskIo + QStringLiteral("\n（disk I/O error Unable to commit transaction）");
    // Code and words disagree on purpose: 13 selects the disk full sentence although the text
    // speaks of an I/O error.
    QTest::newRow("the code wins over the words") << 13 << QStringLiteral("disk I/O error")
                                                  << kFull + QStringLiteral("\n（disk I/O error）");
    QTest::newRow("other code keeps its text") << 1 << QStringLiteral("no such table: orders")
                                               << QStringLiteral("no such table: orders");
    QTest::newRow("other text is kept") << -1 << QStringLiteral("仅可修改手录记录") << QStringLiteral("仅可修改手录记录");
    // With nothing to quote, the sentence stands alone, without line break or brackets.
    QTest::newRow("no text") << 14 << QString() << kCannotOpen;
}

void DatabaseErrorTextTest::codesAndTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // A negative code selects the overload that has to recognise the failure from its words.
    QCOMPARE(code < 0 ? databaseErrorText(text) : databaseErrorText(code, text), expected);
    // QSqlError carries the native code as a string, so this checks that the number is read back
    // from it and leads to the same result as the direct call.
    if (code >= 0)
        QCOMPARE(databaseErrorText(QSqlError(QString(), text, QSqlError::StatementError, QString::number(code))),
                 expected);
}

TAVRIN_TEST_MAIN(DatabaseErrorTextTest)
#include "tst_databaseerrortext.moc"
