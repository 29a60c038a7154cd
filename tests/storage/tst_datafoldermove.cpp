/*
 * Prepares an old data folder with two book databases and some files, registers a move to a new
 * folder, and checks that applying it either carries everything over or leaves both places as they
 * were. init() takes digest snapshots of both trees, and the tests compare against them through
 * two shared checks after injecting a fault, putting a real obstacle in the way or killing a child
 * process. The executable has two roles: with the die-at variable set it performs one start and
 * exits at the named point, otherwise it runs the tests. Parent and child meet only through the
 * environment and the files on disk.
 */
#include "platform/WritableFolder.h"
#include "storage/AppPaths.h"
#include "storage/DataFolderMove.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdlib>
#include <unistd.h>

using namespace tavrin;
using namespace tavrin::test;

// addColumn and QFETCH carry the step inside a QVariant, which needs this declaration. The macro
// specializes a template, so it stands at global scope and not in the anonymous namespace below.
Q_DECLARE_METATYPE(tavrin::MoveStep)

namespace {

// Set in the environment of a child process that runs one start and dies at "step:item".
constexpr char kDieAtVariable[] = "TAVRIN_MOVE_DIE_AT";

// There is no default case, so a compiler can warn when a step is added without a name. The names
// have to stay distinct: they are the first half of the point a child process is told to die at.
QString stepName(MoveStep step)
{
    switch (step) {
    case MoveStep::Prepare: return QStringLiteral("prepare");
    case MoveStep::Database: return QStringLiteral("database");
    case MoveStep::File: return QStringLiteral("file");
    case MoveStep::Merge: return QStringLiteral("merge");
    case MoveStep::Verify: return QStringLiteral("verify");
    case MoveStep::Switch: return QStringLiteral("switch");
    }
    return QString();
}

// File with "books_meta.json" gives "file:books_meta.json"; a step without an item keeps the
// colon, as in "switch:". The parent writes this string into the environment and the child's hook
// builds it again to compare, so both must use this function.
QString pointName(MoveStep step, const QString& item)
{
    return stepName(step) + QLatin1Char(':') + item;
}

// Every entry below `root` (files with their digest, folders as "/"), by relative path.
QMap<QString, QByteArray> treeOf(const QString& root)
{
    // A QMap sorts by path, so two snapshots compare equal whatever order the iterator returned
    // the entries in.
    QMap<QString, QByteArray> out;
    // QDir::Hidden is needed for names that start with a dot, such as the ".keep" in the target;
    // without it such a file could vanish unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A SHA-256 digest is 32 bytes long, so the one-byte "/" cannot equal one: a file that
        // took the place of a folder shows as a difference. Modification times are not part of the
        // snapshot.
        out.insert(relative, QFileInfo(path).isDir() ? QByteArray("/")
                                                     : QCryptographicHash::hash(readWholeFile(path), QCryptographicHash::Sha256));
    }
    return out;
}

struct Rows
{
    // No table has -1 rows, so a Rows that was never filled cannot pass for a real result.
    int customers = -1;
    int orders = -1;
    bool operator==(const Rows&) const = default;
};

Rows rowsOf(const QString& db)
{
    return {countCustomers(db), countOrders(db)};
}

// A missing or malformed file gives an empty object, whose empty key list then fails the
// comparison in checkDataAtTheNewPlace().
QJsonObject locationObject()
{
    return QJsonDocument::fromJson(readWholeFile(runtimeLocationFile())).object();
}

} // namespace

class DataFolderMoveTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void completeMoveCarriesEverything();
    void registeredMoveWaitsForTheStart();
    void failureAtAnyStepKeepsTheOldPlace_data();
    void failureAtAnyStepKeepsTheOldPlace();
    void realCausesKeepTheOldPlace_data();
    void realCausesKeepTheOldPlace();
    void killedAtAnyStepFindsTheDataInOnePlace_data();
    void killedAtAnyStepFindsTheDataInOnePlace();

private:
    void checkDataAtTheOldPlace();
    void checkDataAtTheNewPlace();

    QString root_;
    QString source_;
    QString target_;
    QString book_;
    // What the old folder must still hold, and what the new one must receive.
    // checkDataAtTheOldPlace() takes it again, because resolving the paths adds folders there.
    QMap<QString, QByteArray> sourceBefore_;
    // What the target held before the move. A test that puts an obstacle there has to take this
    // again afterwards.
    QMap<QString, QByteArray> targetBefore_;
};

void DataFolderMoveTest::init()
{
    // Function name and data tag keep the folders of different rows apart. A test without data
    // rows has a null tag, which becomes an empty string, so the name then ends in "_".
    root_ = TestEnvironment::instance().path(QStringLiteral("move_%1_%2").arg(QTest::currentTestFunction(),
                                                                              QString::fromLatin1(QTest::currentDataTag())));
    source_ = root_ + QStringLiteral("/old");
    target_ = root_ + QStringLiteral("/new");
    book_ = source_ + QStringLiteral("/corvello.sqlite3");
    // The two books differ in their counts, 6 and 3 here against 4 and 1 below, so one database
    // copied over the other would be noticed.
    QVERIFY(makeBookDatabase(book_, 6, 3));
    QVERIFY(makeBookDatabase(source_ + QStringLiteral("/books/b1/corvello.sqlite3"), 4, 1));
    // The db_path entries are relative to the data folder, so this file stays valid when it
    // arrives at the new place byte for byte.
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/books_meta.json"),
                           R"({"active_id":"main","books":[{"id":"main","name":"公司帐套","db_path":"corvello.sqlite3"},)"
                           R"({"id":"b1","name":"私人帐","db_path":"books/b1/corvello.sqlite3"}]})"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/attachments/1/合同.pdf"), "pdf bytes"));
    {
        QFile old(source_ + QStringLiteral("/attachments/1/合同.pdf"));
        QVERIFY(old.open(QIODevice::Append));
        // Set after the content, since writing would renew the time.
        // completeMoveCarriesEverything() expects this date on the copy.
        QVERIFY(old.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(9, 30)), QFileDevice::FileModificationTime));
    }
    // Bigger than one copy chunk, so it arrives in pieces.
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/attachments/1/现场.mp4"), QByteArray(3 * 1024 * 1024 + 17, 'v')));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/books/b1/attachments/2/报价.xlsx"), "xlsx bytes"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/workorder/单.docx"), "docx bytes"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/app_settings.json"), R"({"theme":"dark"})"));
    // The target is not empty: this file has to survive both a completed and a failed move.
    QVERIFY(writeWholeFile(target_ + QStringLiteral("/.keep"), "the user's own"));
    QString error;
    // This only registers the move. The snapshots that follow show both trees before any data is
    // carried over.
    QVERIFY2(requestRelocation(book_, target_, &error), qPrintable(error));
    sourceBefore_ = treeOf(source_);
    targetBefore_ = treeOf(target_);
}

void DataFolderMoveTest::cleanup()
{
    // The hook and the write check outlive the test that set them, and the hook may hold
    // references to that test's locals. Clearing them here also covers a test that returned early
    // from a failed QVERIFY.
    setMoveFaultHookForTesting({});
    platform::setFolderWriteCheckForTesting({});
    // Drops a request still pending after a failed test, so that it cannot reach the next one.
    QFile::remove(runtimeLocationFile());
}

// After a failed move: the location file still leads to the old place, which holds all, and
// the target holds exactly what it held before.
void DataFolderMoveTest::checkDataAtTheOldPlace()
{
    // Both trees are compared before resolveAppPaths() runs below, because that call creates
    // folders at the old place and would upset the comparison.
    QCOMPARE(treeOf(source_), sourceBefore_);
    QCOMPARE(treeOf(target_), targetBefore_);
    bool configured = false;
    QCOMPARE(readRuntimeLocation(&configured), book_);
    const AppPaths paths = resolveAppPaths();
    QVERIFY2(paths.startupError.isEmpty(), qPrintable(paths.startupError));
    QCOMPARE(paths.databasePath, book_);
    QCOMPARE(rowsOf(book_), (Rows{6, 3}));
    // That start made its own folders (logs, ...) at the old place: they travel too.
    sourceBefore_ = treeOf(source_);
}

void DataFolderMoveTest::checkDataAtTheNewPlace()
{
    const QString moved = target_ + QStringLiteral("/corvello.sqlite3");
    // "database" as the sole key means that the pending request has left the file along with the
    // switch.
    QCOMPARE(locationObject().keys(), QStringList{QStringLiteral("database")});
    bool configured = false;
    QCOMPARE(readRuntimeLocation(&configured), moved);
    QCOMPARE(rowsOf(moved), (Rows{6, 3}));
    QCOMPARE(rowsOf(target_ + QStringLiteral("/books/b1/corvello.sqlite3")), (Rows{4, 1}));
    const QMap<QString, QByteArray> after = treeOf(target_);
    // This direction shows that nothing from the source is missing or altered; the set comparison
    // further down shows that nothing was added.
    for (auto it = sourceBefore_.cbegin(); it != sourceBefore_.cend(); ++it) {
        if (it.key() != QLatin1String("corvello.sqlite3")) // copied row by row, not byte for byte
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(after.value(QStringLiteral(".keep")), targetBefore_.value(QStringLiteral(".keep")));
    // Nothing else: no copy under construction, no file an earlier cut-short start left.
    // (Older installations' files are merged into "运行数据" on both sides.)
    const auto ownFiles = [](QStringList keys) {
        keys.removeIf([](const QString& p) { return p.startsWith(QStringLiteral("运行数据")); });
        return QSet<QString>(keys.cbegin(), keys.cend());
    };
    const QSet<QString> expected = ownFiles(targetBefore_.keys()) + ownFiles(sourceBefore_.keys());
    const QSet<QString> present = ownFiles(after.keys());
    QCOMPARE(present, expected);
    QVERIFY(!QFile::exists(target_ + QLatin1Char('/') + DataFolderMove::journalName()));
    // The move copies: the old folder keeps its whole tree even after success.
    QCOMPARE(treeOf(source_), sourceBefore_);
}

void DataFolderMoveTest::completeMoveCarriesEverything()
{
    QList<MoveProgress> seen;
    QString error;
    QVERIFY2(applyPendingRelocation([&seen](const MoveProgress& p) { seen.append(p); }, &error), qPrintable(error));
    checkDataAtTheNewPlace();
    QCOMPARE(QFileInfo(target_ + QStringLiteral("/attachments/1/合同.pdf")).lastModified(),
             QDateTime(QDate(2021, 3, 4), QTime(9, 30)));

    // Reported bytes may stand still between two reports but not fall, and the last report has to
    // reach the total. The big attachment alone is 3 MiB + 17 bytes, so the total must exceed 3
    // MiB.
    QVERIFY(seen.size() > 3);
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY(seen[i].doneBytes >= seen[i - 1].doneBytes);
    QVERIFY(seen.first().totalBytes > 3 * 1024 * 1024);
    QCOMPARE(seen.last().doneBytes, seen.last().totalBytes);
    // The big file shows progress while it is copied, not only once it is there.
    QVERIFY(std::count_if(seen.cbegin(), seen.cend(), [](const MoveProgress& p) {
                return p.item == QStringLiteral("attachments/1/现场.mp4");
            }) > 2);
}

// Resolving the paths (as a book switch does in the running program) never moves the data.
void DataFolderMoveTest::registeredMoveWaitsForTheStart()
{
    const QMap<QString, QByteArray> targetBefore = targetBefore_;
    // This check already resolves the paths once with the request pending; the next line does it a
    // second time and must get the old database again.
    checkDataAtTheOldPlace();
    QCOMPARE(resolveAppPaths().databasePath, book_);
    QCOMPARE(treeOf(target_), targetBefore);
    // The request names the database file inside the target folder, although init() passed only
    // the folder.
    QCOMPARE(pendingRelocation().targetDatabase, target_ + QStringLiteral("/corvello.sqlite3"));
}

// Items are paths relative to the data folder, and a folder counts as an item of its own, as
// "attachments" does. Steps that are not about a single entry have an empty item.
void DataFolderMoveTest::failureAtAnyStepKeepsTheOldPlace_data()
{
    QTest::addColumn<MoveStep>("step");
    QTest::addColumn<QString>("item");
    QTest::newRow("prepare") << MoveStep::Prepare << "";
    QTest::newRow("database") << MoveStep::Database << "";
    QTest::newRow("folder attachments") << MoveStep::File << "attachments";
    QTest::newRow("attachment") << MoveStep::File << "attachments/1/合同.pdf";
    QTest::newRow("big attachment") << MoveStep::File << "attachments/1/现场.mp4";
    QTest::newRow("other book") << MoveStep::File << "books/b1/corvello.sqlite3";
    QTest::newRow("other book's attachment") << MoveStep::File << "books/b1/attachments/2/报价.xlsx";
    QTest::newRow("books list") << MoveStep::File << "books_meta.json";
    QTest::newRow("work order") << MoveStep::File << "workorder/单.docx";
    QTest::newRow("settings file") << MoveStep::File << "app_settings.json";
    QTest::newRow("merge") << MoveStep::Merge << "";
    QTest::newRow("verify") << MoveStep::Verify << "";
    QTest::newRow("switch") << MoveStep::Switch << "";
}

void DataFolderMoveTest::failureAtAnyStepKeepsTheOldPlace()
{
    QFETCH(MoveStep, step);
    QFETCH(QString, item);
    // Tells the injected fault from a failure with some other cause, which would make
    // applyPendingRelocation() return false just the same.
    bool reached = false;
    setMoveFaultHookForTesting([&](MoveStep s, const QString& i) {
        if (s == step && i == item)
            reached = true;
        // Returning false makes the step fail; true lets the move carry on.
        return !(s == step && i == item);
    });
    QString error;
    QVERIFY(!applyPendingRelocation(nullptr, &error));
    QVERIFY(reached);
    QVERIFY(!error.isEmpty());
    checkDataAtTheOldPlace();
    // A failed attempt keeps the request, otherwise the retry below would have nothing to do.
    QVERIFY(!pendingRelocation().isEmpty());

    // The next start tries again and, with the fault gone, completes the move.
    setMoveFaultHookForTesting({});
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    checkDataAtTheNewPlace();
}

void DataFolderMoveTest::realCausesKeepTheOldPlace_data()
{
    QTest::addColumn<QString>("cause");
    // A fragment the error has to contain, so that each obstacle is reported for what it is: the
    // entry in the way or the reason.
    QTest::addColumn<QString>("message");
    QTest::newRow("a file named attachments in the way") << "file in the way" << "attachments";
    QTest::newRow("a folder where a file goes") << "folder in the way" << "app_settings.json";
    QTest::newRow("read-only target") << "read-only" << "新位置不可写";
    QTest::newRow("unreadable file") << "unreadable" << "无法读取文件";
    QTest::newRow("target database differs") << "other database" << "不一致";
}

void DataFolderMoveTest::realCausesKeepTheOldPlace()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    if (cause == QLatin1String("file in the way")) {
        QVERIFY(writeWholeFile(target_ + QStringLiteral("/attachments"), "not a folder"));
    } else if (cause == QLatin1String("folder in the way")) {
        QVERIFY(QDir().mkpath(target_ + QStringLiteral("/app_settings.json")));
    } else if (cause == QLatin1String("read-only")) {
        // Permissions do not stop root: the write check stands in for a read-only mount.
        const QString target = target_;
        // Refuses the target folder alone; cleanPath() makes the comparison independent of a
        // trailing slash or doubled separators.
        platform::setFolderWriteCheckForTesting([target](const QString& folder) { return QDir::cleanPath(folder) != target; });
    } else if (cause == QLatin1String("unreadable")) {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(QFile::setPermissions(source_ + QStringLiteral("/workorder/单.docx"), QFileDevice::Permissions()));
    } else if (cause == QLatin1String("other database")) {
        // A database with 2 customers now sits where the one with 6 has to go.
        QVERIFY(makeBookDatabase(target_ + QStringLiteral("/corvello.sqlite3"), 2));
    }
    // The obstacle is now part of what the target must still hold after the failure.
    targetBefore_ = treeOf(target_);

    QString error;
    QVERIFY(!applyPendingRelocation(nullptr, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    if (cause == QLatin1String("unreadable")) {
        // Permissions come back before the check, because treeOf() has to read the file to compute
        // its digest.
        QVERIFY(QFile::setPermissions(source_ + QStringLiteral("/workorder/单.docx"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    checkDataAtTheOldPlace();
    if (cause == QLatin1String("file in the way"))
        QCOMPARE(readWholeFile(target_ + QStringLiteral("/attachments")), QByteArray("not a folder"));
}

void DataFolderMoveTest::killedAtAnyStepFindsTheDataInOnePlace_data()
{
    // Each point that can fail is also a point to die at, so both tests share one table.
    failureAtAnyStepKeepsTheOldPlace_data();
}

// A start that dies at a step (as if killed there); the next start completes the move.
void DataFolderMoveTest::killedAtAnyStepFindsTheDataInOnePlace()
{
    QFETCH(MoveStep, step);
    QFETCH(QString, item);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDieAtVariable), pointName(step, item));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same executable without arguments; the variable alone makes main() take the other
    // role.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60'000));
    // 9 comes from the hook in main(). A child that never met the named point would return 0
    // instead.
    QCOMPARE(child.exitCode(), 9);

    // What the location file names holds every row and attachment.
    bool configured = false;
    // Depending on the step this may be the old or the new place; either one has to be complete.
    const QString named = readRuntimeLocation(&configured);
    QCOMPARE(rowsOf(named), (Rows{6, 3}));
    QCOMPARE(readWholeFile(QFileInfo(named).absolutePath() + QStringLiteral("/attachments/1/合同.pdf")), QByteArray("pdf bytes"));
    QCOMPARE(treeOf(source_), sourceBefore_);

    QString error;
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    checkDataAtTheNewPlace();
}

int main(int argc, char** argv)
{
    // Decided before a TestEnvironment is constructed, so the child works on the folders its
    // parent prepared.
    if (qEnvironmentVariableIsSet(kDieAtVariable)) {
        // One start in the environment the test prepared, dying at the point it names.
        QCoreApplication app(argc, argv);
        const QString dieAt = qEnvironmentVariable(kDieAtVariable);
        // std::_Exit() runs no destructors and no exit handlers and flushes no buffers, so the
        // move gets no chance to tidy up, much as if the process had been killed.
        setMoveFaultHookForTesting([dieAt](MoveStep step, const QString& item) {
            if (pointName(step, item) == dieAt)
                std::_Exit(9);
            return true;
        });
        applyPendingRelocation();
        return 0;
    }
    tavrin::test::TestEnvironment environment;
    QGuiApplication app(argc, argv);
    DataFolderMoveTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_datafoldermove.moc"
