/*
 * Moves a whole data folder to a new place and checks that nothing is lost on the way, even if the
 * move fails or is cut short. A move has two stages: requestRelocation registers it, and
 * applyPendingRelocation carries it out, standing in for the next program start.
 * readRuntimeLocation then tells which database the program would use. The tests compare folder
 * trees by digest and share the registered location, which is removed after each test.
 */
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Every file below `root` with its content digest, by relative path.
QMap<QString, QByteArray> treeOf(const QString& root)
{
    // Two such maps are equal only if the same files exist with the same content, so an added,
    // lost or altered file shows up. Empty folders do not appear.
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys make trees under different roots comparable.
        out.insert(QDir(root).relativeFilePath(path), QCryptographicHash::hash(readWholeFile(path), QCryptographicHash::Sha256));
    }
    return out;
}

} // namespace

class DataMoveTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moveCarriesEveryBookAndAttachment();
    void failedDatabaseCopyLeavesTheDataWhereItWas();
    void moveCutShortCompletesAtTheNextStart();

private:
    // Set anew by init() before each test: the old folder, the new folder, and the main database
    // in the old one.
    QString source_;
    QString target_;
    QString book_;
};

// Builds a folder with two books, their registry, attachments of both and a work order file, so
// that the move has something of each kind to carry.
void DataMoveTest::init()
{
    // The name of the running test is part of the path, so no test finds files of another one.
    const QString root = TestEnvironment::instance().path(QStringLiteral("move_%1").arg(QTest::currentTestFunction()));
    source_ = root + QStringLiteral("/old");
    target_ = root + QStringLiteral("/new");
    book_ = source_ + QStringLiteral("/corvello.sqlite3");
    QVERIFY(makeBookDatabase(book_, 3, 2));
    QVERIFY(makeBookDatabase(source_ + QStringLiteral("/books/b1/corvello.sqlite3"), 4, 1));
    // The database paths are relative, so the registry stays valid in the new folder without being
    // rewritten, and can be compared byte for byte.
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/books_meta.json"),
                           R"({"active_id":"main","books":[{"id":"main","name":"公司帐套","db_path":"corvello.sqlite3"},)"
                           R"({"id":"b1","name":"私人帐","db_path":"books/b1/corvello.sqlite3"}]})"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/attachments/1/合同.pdf"), "pdf bytes"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/books/b1/attachments/2/报价.xlsx"), "xlsx bytes"));
    QVERIFY(writeWholeFile(source_ + QStringLiteral("/workorder/单.docx"), "docx bytes"));
    QVERIFY(QDir().mkpath(target_));
}

// The location file does not depend on the test's own folder. Left behind, it would make the next
// test start with this test's location or pending move.
void DataMoveTest::cleanup()
{
    QFile::remove(runtimeLocationFile());
}

void DataMoveTest::moveCarriesEveryBookAndAttachment()
{
    const QMap<QString, QByteArray> before = treeOf(source_);
    QString error;
    QVERIFY2(requestRelocation(book_, target_, &error), qPrintable(error));
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    bool configured = false;
    QCOMPARE(readRuntimeLocation(&configured, &error), target_ + QStringLiteral("/corvello.sqlite3"));
    // The move copies: the old folder keeps every file unchanged.
    QCOMPARE(treeOf(source_), before);
    const QMap<QString, QByteArray> after = treeOf(target_);
    // Goes through the old files only, so extra files in the target do not matter. A missing one
    // gives an empty value, which differs from any digest, and the failure prints its path.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == QLatin1String("corvello.sqlite3"))
            continue; // copied table by table, not byte for byte
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(countCustomers(target_ + QStringLiteral("/corvello.sqlite3")), 3);
}

// The database copy fails first, then succeeds once the obstacle is gone, without a second
// requestRelocation: the registration must survive the failure.
void DataMoveTest::failedDatabaseCopyLeavesTheDataWhereItWas()
{
    const QMap<QString, QByteArray> before = treeOf(source_);
    QVERIFY(requestRelocation(book_, target_));
    // The copy is built here before it takes its place: a folder in the way makes it fail.
    QVERIFY(writeWholeFile(target_ + QStringLiteral("/corvello.sqlite3.copying/in_the_way"), "x"));
    bool configured = false;
    QString error;
    QVERIFY(!applyPendingRelocation(nullptr, &error));
    QVERIFY(!error.isEmpty());
    // The program keeps starting from the old place, and the move stays registered.
    QCOMPARE(readRuntimeLocation(&configured, &error), book_);
    QVERIFY(!pendingRelocation().isEmpty());
    QCOMPARE(treeOf(source_), before);
    // No database may appear under the final name while the copy is incomplete, or it could pass
    // for a finished one.
    QVERIFY(!QFile::exists(target_ + QStringLiteral("/corvello.sqlite3")));

    // Once the way is clear, the next start carries the move out.
    QVERIFY(QDir(target_ + QStringLiteral("/corvello.sqlite3.copying")).removeRecursively());
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    QCOMPARE(readRuntimeLocation(&configured, &error), target_ + QStringLiteral("/corvello.sqlite3"));
    QVERIFY(QFile::exists(target_ + QStringLiteral("/books/b1/attachments/2/报价.xlsx")));
}

// The plain copy stands for a finished database copy. The move must accept the database already in
// the target and still bring over the rest.
void DataMoveTest::moveCutShortCompletesAtTheNextStart()
{
    QVERIFY(requestRelocation(book_, target_));
    // As if the process died right after the database copy: the registration is still there.
    QVERIFY(QFile::copy(book_, target_ + QStringLiteral("/corvello.sqlite3")));
    bool configured = false;
    QString error;
    QVERIFY2(applyPendingRelocation(nullptr, &error), qPrintable(error));
    QCOMPARE(readRuntimeLocation(&configured, &error), target_ + QStringLiteral("/corvello.sqlite3"));
    // Only the main database was placed by hand, so these files must come from the resumed move.
    QVERIFY(QFile::exists(target_ + QStringLiteral("/books/b1/corvello.sqlite3")));
    QVERIFY(QFile::exists(target_ + QStringLiteral("/attachments/1/合同.pdf")));
    QVERIFY(QFile::exists(target_ + QStringLiteral("/workorder/单.docx")));
}

TAVRIN_TEST_MAIN(DataMoveTest)
#include "tst_datamove.moc"
