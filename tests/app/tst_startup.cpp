/*
 * Checks the comparison between the SQLite library linked into the program and the one used by the
 * database driver. An empty result means that they agree; otherwise the text names both versions.
 */
#include "app/Startup.h"
#include "support/TestMain.h"

#include <sqlite3.h>

using namespace tavrin;

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void sqliteLibraryOfDriverAndProgramAgree();
    void sqliteLibraryMismatch_data();
    void sqliteLibraryMismatch();
};

void StartupTest::sqliteLibraryOfDriverAndProgramAgree()
{
    QCOMPARE(checkSqliteLibraryMatch(), QString());
}

void StartupTest::sqliteLibraryMismatch_data()
{
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("expected");
    QTest::newRow("same") << "3.40.1" << "3.40.1" << "";
    QTest::newRow("other library") << "3.40.1" << "3.46.0" << "SQLite 库版本不一致：程序使用 3.40.1，数据库驱动使用 3.46.0";
    // A driver version that could not be read counts as a mismatch and appears as 未知.
    QTest::newRow("driver unreadable") << "3.40.1" << "" << "SQLite 库版本不一致：程序使用 3.40.1，数据库驱动使用 未知";
}

void StartupTest::sqliteLibraryMismatch()
{
    QFETCH(QString, linked);
    QFETCH(QString, driver);
    QFETCH(QString, expected);
    // The namespace is needed because the test function of the same name would otherwise hide the
    // function under test.
    QCOMPARE(tavrin::sqliteLibraryMismatch(linked, driver), expected);
}

TAVRIN_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
