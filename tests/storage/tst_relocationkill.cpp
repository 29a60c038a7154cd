#include "storage/AppPaths.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::makeBookDatabase;
using tavrin::test::writeWholeFile;

namespace {

// Set in the environment of the child process that runs one start of the program.
constexpr char kChildVariable[] = "TAVRIN_RELOCATION_CHILD";

constexpr int kRounds = 40;
constexpr qint64 kTimeLimitMs = 90'000;

bool execOn(const QString& databasePath, const QStringList& statements)
{
    const QString name = QStringLiteral("fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        ok = db.open();
        for (const QString& sql : statements)
            ok = ok && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

struct Rows
{
    int customers = -1;
    int followups = -1;
    int orders = -1;
    bool operator==(const Rows&) const = default;
};

Rows rowsOf(const QString& databasePath)
{
    return {countRows(databasePath, QStringLiteral("customers")), countRows(databasePath, QStringLiteral("followups")),
            countRows(databasePath, QStringLiteral("orders"))};
}

QString describe(const Rows& r)
{
    return QStringLiteral("%1 customers, %2 follow-ups, %3 orders").arg(r.customers).arg(r.followups).arg(r.orders);
}

} // namespace

// A data-folder move killed at random moments: whatever the moment, the next start works on
// a book that holds every row, at the old place or at the new one.
class RelocationKillTest : public QObject
{
    Q_OBJECT
private slots:
    void killedMoveLosesNoRow();

private:
    qint64 runStart(int killAfterMs);
};

// One start of the program in a child process, killed (SIGKILL) after the given time, or
// left to finish when it is negative. Returns how long it ran.
qint64 RelocationKillTest::runStart(int killAfterMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted())
        return -1;
    if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
        child.kill();
        child.waitForFinished();
    } else {
        child.waitForFinished(60'000);
    }
    return timer.elapsed();
}

void RelocationKillTest::killedMoveLosesNoRow()
{
    const QString base = tavrin::test::TestEnvironment::instance().path(QStringLiteral("kill"));
    const QString old = QDir(base).filePath(QStringLiteral("old/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(old, 0));
    QVERIFY(execOn(old, {
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
                       "INSERT INTO customers(company_name, notes) SELECT '客户' || i, hex(randomblob(64)) FROM n"),
        QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) "
                       "SELECT id, hex(randomblob(48)), '2024-06-01 09:00:00' FROM customers"),
        QStringLiteral("INSERT INTO orders(customer_id, contract_no) SELECT id, 'HT-' || id FROM customers WHERE id % 20 = 0"),
    }));
    QVERIFY(writeWholeFile(QDir(base).filePath(QStringLiteral("old/attachments/1/合同.pdf")), QByteArray(64 * 1024, 'p')));
    const Rows all = rowsOf(old);
    QCOMPARE(all, (Rows{5000, 5000, 250}));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u", seed);
    QRandomGenerator random(seed);
    QElapsedTimer budget;
    budget.start();
    qint64 fullMove = 0;
    int rounds = 0;
    for (int round = 0; round < kRounds && budget.elapsed() < kTimeLimitMs; ++round, ++rounds) {
        const QString target = QDir(base).filePath(QStringLiteral("new-%1").arg(round));
        QString error;
        QVERIFY2(requestRelocation(old, target, &error), qPrintable(error));

        // The first round runs to the end and measures the move; the others are cut short
        // somewhere in it (a few past its end too).
        const int killAfter = round == 0 ? -1 : int(random.bounded(quint32(fullMove * 6 / 5 + 2)));
        const qint64 ran = runStart(killAfter);
        QVERIFY(ran >= 0);
        if (round == 0)
            fullMove = ran;

        // Whatever the kill left, the location file names a place that holds every row.
        const Rows between = rowsOf(readRuntimeLocation(nullptr));
        QVERIFY2(between == all, qPrintable(QStringLiteral("round %1, killed after %2 ms, before the next start: %3")
                                                .arg(round).arg(killAfter).arg(describe(between))));
        QVERIFY(applyPendingRelocation());
        const AppPaths next = resolveAppPaths();
        QVERIFY2(next.startupError.isEmpty(), qPrintable(next.startupError));
        const Rows found = rowsOf(next.databasePath);
        QVERIFY2(found == all, qPrintable(QStringLiteral("round %1, killed after %2 ms: %3 in %4")
                                              .arg(round).arg(killAfter).arg(describe(found), next.databasePath)));
        QVERIFY(QDir(target).exists(QStringLiteral("attachments/1/合同.pdf")));
        QCOMPARE(rowsOf(old), all); // the old place is only read
        QVERIFY(lockDatabaseLocation(old));
    }
    qInfo("%d rounds, a whole move took %lld ms", rounds, fullMove);
    QVERIFY(rounds >= 2);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        // One start in the environment the test prepared: it applies the pending move.
        QCoreApplication app(argc, argv);
        applyPendingRelocation();
        resolveAppPaths();
        return 0;
    }
    tavrin::test::TestEnvironment environment;
    QGuiApplication app(argc, argv);
    RelocationKillTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_relocationkill.moc"
