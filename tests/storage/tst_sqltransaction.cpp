#include "storage/SqlTransaction.h"
#include "support/TestMain.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace tavrin;

class SqlTransactionTest : public QObject
{
    Q_OBJECT
private slots:
    void refusedCommitSaysWhy();
};

// Another connection reading the file holds the commit back: the user is told so, not only that
// it failed, and nothing of the change is kept.
void SqlTransactionTest::refusedCommitSaysWhy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.sqlite3"));
    QString error;
    bool committed = true;
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(path);
        writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(writer.open());
        QVERIFY(QSqlQuery(writer).exec(QStringLiteral("CREATE TABLE t(x)")));
        QVERIFY(QSqlQuery(writer).exec(QStringLiteral("INSERT INTO t VALUES(1), (2)")));
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(path);
        QVERIFY(reader.open());
        {
            QSqlQuery reading(reader);
            committed = runInTransaction(writer, [&](QString* bodyError) {
                QSqlQuery q(writer);
                if (!q.exec(QStringLiteral("INSERT INTO t VALUES(3)"))) {
                    *bodyError = QStringLiteral("insert refused");
                    return false;
                }
                // A read left open in the middle of its rows keeps its lock on the file.
                return reading.exec(QStringLiteral("SELECT x FROM t")) && reading.next();
            }, &error);
        }
        QSqlQuery count(writer);
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && count.next());
        QCOMPARE(count.value(0).toInt(), 2);
        reader.close();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    QVERIFY(!committed);
    QVERIFY2(error.startsWith(QStringLiteral("提交失败：数据库文件正被占用，请稍后再试。\n（database is locked")),
             qPrintable(error));
}

TAVRIN_TEST_MAIN(SqlTransactionTest)
#include "tst_sqltransaction.moc"
