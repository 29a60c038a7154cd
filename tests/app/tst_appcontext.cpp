/*
 * Checks the life of the application context: opening creates the book and its services, closing
 * drops them, and reopening puts all of them on a new connection. An unusable path must stop the
 * opening before anything is created. The tests share one data folder, so a location file written
 * by one of them has to be gone before the next opens a book.
 */
#include "app/AppContext.h"
#include "storage/RuntimeLocation.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::TestEnvironment;

class AppContextTest : public QObject
{
    Q_OBJECT
private slots:
    void openCreatesTheBookInTheDataFolder();
    void pathErrorCreatesNothing();
    void reopenHandsOutTheNewConnectionOnly();
};

void AppContextTest::openCreatesTheBookInTheDataFolder()
{
    AppContext ctx;
    QString error;
    QVERIFY2(ctx.open(&error), qPrintable(error));
    const QDir data(TestEnvironment::instance().dataDir());
    QCOMPARE(ctx.paths.dataDir, data.absolutePath());
    QCOMPARE(ctx.paths.databasePath, data.filePath(QStringLiteral("corvello.sqlite3")));
    QCOMPARE(ctx.paths.activeBookId, QStringLiteral("main"));
    QCOMPARE(ctx.paths.activeBookName, QStringLiteral("公司帐套"));
    QVERIFY(QFile::exists(ctx.paths.databasePath));
    for (const QString& side : {QStringLiteral("attachments"), QStringLiteral("logs"), QStringLiteral("运行数据")})
        QVERIFY2(data.exists(side), qPrintable(side));
    // Each service must exist after a successful open. After close() they are null again, so
    // pointers to them must not be kept across it.
    QVERIFY(ctx.customers && ctx.orders && ctx.followups && ctx.settings && ctx.bookmarks && ctx.workOrders
            && ctx.equipment && ctx.deleteUndo && ctx.cloudSync);

    ctx.close();
    QVERIFY(!ctx.db && !ctx.settings && !ctx.cloudSync);
    QCOMPARE(ctx.paths.activeBookId, QStringLiteral("main")); // paths survive close
}

void AppContextTest::pathErrorCreatesNothing()
{
    // The location file names a database that is gone: the paths cannot be used.
    const QString missing = TestEnvironment::instance().path(QStringLiteral("gone/corvello.sqlite3"));
    QVERIFY(writeRuntimeLocation(QJsonObject{{QStringLiteral("database"), missing}}));

    AppContext ctx;
    QString error;
    QVERIFY(!ctx.open(&error));
    QVERIFY(!error.isEmpty());
    // The caller gets the very message that working out the paths had left in startupError.
    QCOMPARE(error, ctx.paths.startupError);
    QVERIFY(!ctx.db && !ctx.customers && !ctx.cloudSync);
    // A database missing at a configured location is reported, not replaced by a new empty one.
    QVERIFY(!QFile::exists(missing));
    QVERIFY(QFile::remove(runtimeLocationFile()));
}

void AppContextTest::reopenHandsOutTheNewConnectionOnly()
{
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    // Stored through the first connection and looked up again at the end, which shows that the
    // reopened context uses the same book.
    QVERIFY(ctx.settings->setString(QStringLiteral("probe_v1"), QStringLiteral("kept")));
    // Copied as text, because the database object it comes from is replaced by reopen().
    const QString oldName = ctx.db->connectionName();
    QVERIFY(ctx.reopen(nullptr));
    // Qt keeps connections in a registry by name. The old name must be gone from it, not merely
    // unused.
    QVERIFY(!QSqlDatabase::contains(oldName));
    const QString newName = ctx.db->connectionName();
    QVERIFY(newName != oldName);
    // A service still holding the old handle would work on a removed connection, so three of them
    // are asked for theirs.
    QCOMPARE(ctx.settings->handle().connectionName(), newName);
    QCOMPARE(ctx.customers->handle().connectionName(), newName);
    QCOMPARE(ctx.equipment->handle().connectionName(), newName);
    QVERIFY(ctx.settings->getString(QStringLiteral("probe_v1")).has_value());
}

TAVRIN_TEST_MAIN(AppContextTest)
#include "tst_appcontext.moc"
