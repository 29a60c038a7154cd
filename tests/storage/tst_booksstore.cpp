/*
 * Checks the list of books that a data folder keeps in one JSON file, and the paths derived from
 * it. The tests change the list through the store's functions, then read it back either with
 * readBooksMeta(), which reports what is on disk, or with loadBooks(), which also repairs the list
 * and writes it back. Refusals are checked by their return value and message, and several tests
 * look at the raw file bytes to see what was really saved. Each test works in a numbered folder of
 * its own below one shared temporary directory.
 */
#include "common/PasswordDigest.h"
#include "storage/BooksStore.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;
using tavrin::test::readWholeFile;
using tavrin::test::writeWholeFile;

class BooksStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void firstUseCreatesMainBook();
    void createRenameAndActivate();
    void sameNameIsRefused_data();
    void sameNameIsRefused();
    void passwordSetCheckAndClear();
    void repairsActiveIdAndDefaults();
    void damagedFileIsKeptBeside();
    void failedWriteKeepsOldFile();
    void bookPaths();

private:
    QString freshDir();
    QTemporaryDir dir_;
    int n_ = 0;
};

// The counter outlives a single test, because Qt Test runs all of them on one object: the first
// call gives data1, the next data2. Rows of a data-driven test therefore do not see each other's
// books either.
QString BooksStoreTest::freshDir()
{
    const QString d = dir_.filePath(QStringLiteral("data%1").arg(++n_));
    QDir().mkpath(d);
    return d;
}

void BooksStoreTest::firstUseCreatesMainBook()
{
    const QString data = freshDir();
    // Loading from an empty folder must also write the default list; the raw file is read below to
    // prove it.
    const BooksConfig config = loadBooks(data);
    QCOMPARE(config.activeId, QStringLiteral("main"));
    QCOMPARE(config.books.size(), 1);
    QCOMPARE(config.books.first().name, QStringLiteral("公司帐套"));
    QCOMPARE(config.books.first().dbPath, QStringLiteral("corvello.sqlite3"));

    const QByteArray text = readWholeFile(booksMetaPath(data));
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    QCOMPARE(root.value(QStringLiteral("active_id")).toString(), QStringLiteral("main"));
    const QJsonObject main = root.value(QStringLiteral("books")).toArray().first().toObject();
    // QJsonObject::keys() comes back sorted, so this list is alphabetical and says nothing about
    // the order in the file.
    QCOMPARE(main.keys(), (QStringList{"created_at", "db_path", "id", "name", "password_hash"}));
    // These two checks work on the text because parsing loses layout: they fix the four-space
    // indent and active_id standing before books.
    QVERIFY(text.contains("\n    \"active_id\": \"main\""));
    QVERIFY(text.indexOf("\"active_id\"") < text.indexOf("\"books\""));
}

void BooksStoreTest::createRenameAndActivate()
{
    const QString data = freshDir();
    QString error;
    const std::optional<BookInfo> book = createBook(data, QStringLiteral("  分公司 "), QString(), &error);
    QVERIFY2(book, qPrintable(error));
    // Blanks around the name are cut off before it is stored.
    QCOMPARE(book->name, QStringLiteral("分公司"));
    QCOMPARE(book->dbPath, QStringLiteral("books/%1/corvello.sqlite3").arg(book->id));
    // The id names the book's folder, so it has to come without the braces that QUuid::toString()
    // adds by default.
    QVERIFY(!book->id.contains(QLatin1Char('{')));
    QVERIFY(QFileInfo(bookDatabasePath(data, *book)).isFile());
    QVERIFY(QFileInfo(bookAttachmentsDir(data, *book)).isDir());

    // The duplicate check has to leave out the book being renamed, or keeping a name would be
    // refused.
    QVERIFY(renameBook(data, book->id, QStringLiteral("分公司"), &error)); // its own name
    QVERIFY(renameBook(data, book->id, QStringLiteral("华东分公司"), &error));
    QVERIFY(!renameBook(data, QStringLiteral("nope"), QStringLiteral("x"), &error));
    QCOMPARE(error, QStringLiteral("帐套不存在"));
    QVERIFY(!renameBook(data, book->id, QStringLiteral("  "), &error));
    QCOMPARE(error, QStringLiteral("帐套名称不能为空"));

    QVERIFY(setActiveBook(data, book->id, &error));
    // Read without repair, so these values are what the calls above left on disk: the main book
    // plus the new one.
    const BooksConfig stored = readBooksMeta(data);
    QCOMPARE(stored.activeId, book->id);
    QCOMPARE(stored.books.size(), 2);
    QCOMPARE(stored.findBook(book->id)->name, QStringLiteral("华东分公司"));
    QVERIFY(!setActiveBook(data, QStringLiteral("MAIN"), &error)); // ids are case-sensitive
    QCOMPARE(error, QStringLiteral("帐套不存在"));
}

// An empty "existing" means that no book is created first; the candidate then collides with the
// main book that every new folder gets.
void BooksStoreTest::sameNameIsRefused_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("candidate");
    QTest::newRow("main book") << QString() << "公司帐套";
    QTest::newRow("letter case") << "Shanghai" << "sHANGHAI";
    QTest::newRow("blanks around") << "Beijing" << "  Beijing ";
}

void BooksStoreTest::sameNameIsRefused()
{
    QFETCH(QString, existing);
    QFETCH(QString, candidate);
    const QString data = freshDir();
    QString error;
    std::optional<BookInfo> first;
    if (!existing.isEmpty())
        QVERIFY((first = createBook(data, existing, QString(), &error)));
    QVERIFY(!createBook(data, candidate, QString(), &error));
    QCOMPARE(error, QStringLiteral("已存在同名帐套"));

    // A third name that collides with nothing, to have a book on which the rename can be refused.
    const std::optional<BookInfo> other = createBook(data, QStringLiteral("其他"), QString(), &error);
    QVERIFY(other);
    // Emptied so that the message checked next must come from renameBook() and not from the
    // earlier refusal.
    error.clear();
    QVERIFY(!renameBook(data, other->id, candidate, &error));
    QCOMPARE(error, QStringLiteral("已存在同名帐套"));
    // Neither refusal may leave a trace: the main book and "other" make 2, and the existing book,
    // where there is one, makes 3.
    QCOMPARE(loadBooks(data).books.size(), existing.isEmpty() ? 2 : 3);
}

void BooksStoreTest::passwordSetCheckAndClear()
{
    const QString data = freshDir();
    QString error;
    // Unlike a name, a password keeps its blanks: " pw1 " opens the book and "pw1" does not.
    const std::optional<BookInfo> book = createBook(data, QStringLiteral("保密"), QStringLiteral(" pw1 "), &error);
    QVERIFY(book);
    QCOMPARE(book->passwordHash, hashAccessPassword(QStringLiteral(" pw1 ")));
    QVERIFY(book->checkPassword(QStringLiteral(" pw1 ")));
    QVERIFY(!book->checkPassword(QStringLiteral("pw1")));
    QVERIFY(!readWholeFile(booksMetaPath(data)).contains("pw1"));

    QVERIFY(setBookPassword(data, book->id, QStringLiteral("新密码"), &error));
    // Copied within the statement, while the temporary list returned by loadBooks() is still
    // alive.
    const BookInfo changed = *loadBooks(data).findBook(book->id);
    QVERIFY(changed.checkPassword(QStringLiteral("新密码")));
    QVERIFY(!changed.checkPassword(QStringLiteral(" pw1 ")));

    QVERIFY(setBookPassword(data, book->id, QString(), &error));
    const BookInfo cleared = *loadBooks(data).findBook(book->id);
    // An empty hash stands for "no password", and checkPassword() then accepts whatever it is
    // given.
    QVERIFY(cleared.passwordHash.isEmpty());
    QVERIFY(cleared.checkPassword(QStringLiteral("anything")));
    QVERIFY(!setBookPassword(data, QStringLiteral("gone"), QStringLiteral("x"), &error));
    QCOMPARE(error, QStringLiteral("帐套不存在"));
}

void BooksStoreTest::repairsActiveIdAndDefaults()
{
    const QString data = freshDir();
    // Four entries, two of which survive: one with just an id, and the main book with an empty
    // path and a number for a hash. The blank id and the plain string are dropped.
    QVERIFY(writeWholeFile(booksMetaPath(data), R"({"active_id":"lost","books":[
        {"id":"b1"},
        {"id":"  ","name":"dropped"},
        {"id":"main","name":"总部","db_path":"","password_hash":7},
        "not an object"]})"));
    const BooksConfig read = readBooksMeta(data);
    QCOMPARE(read.activeId, QStringLiteral("lost"));
    QCOMPARE(read.books.size(), 2);
    // A missing name falls back to the id. A missing path falls back to a folder named after the
    // id, except for "main", whose database lies directly in the data folder.
    QCOMPARE(read.books.at(0).name, QStringLiteral("b1"));
    QCOMPARE(read.books.at(0).dbPath, QStringLiteral("books/b1/corvello.sqlite3"));
    QCOMPARE(read.books.at(1).dbPath, QStringLiteral("corvello.sqlite3"));
    QVERIFY(read.books.at(1).passwordHash.isEmpty());

    // The active id "lost" matches no book, so loading picks the first one, b1, and saves the
    // repaired list; the reads below see it on disk.
    const BooksConfig loaded = loadBooks(data);
    QCOMPARE(loaded.activeId, QStringLiteral("b1"));
    QCOMPARE(readBooksMeta(data).activeId, QStringLiteral("b1"));
    QVERIFY(!readWholeFile(booksMetaPath(data)).contains("dropped"));
}

void BooksStoreTest::damagedFileIsKeptBeside()
{
    const QString data = freshDir();
    // Cut off inside the first book, so the text is not valid JSON.
    const QByteArray broken = R"({"active_id":"x","books":[{"id":"x","name":"分公司")";
    QVERIFY(writeWholeFile(booksMetaPath(data), broken));
    // Loading starts over with the default book, but the unreadable bytes must survive unchanged
    // under another name.
    const BooksConfig config = loadBooks(data);
    QCOMPARE(config.books.size(), 1);
    QCOMPARE(config.activeId, QStringLiteral("main"));
    QCOMPARE(readBooksMeta(data).books.size(), 1);

    const QStringList kept = QDir(data).entryList({QStringLiteral("books_meta.json.broken-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^books_meta\\.json\\.broken-\\d{8}-\\d{6}$")).match(kept.first()).hasMatch());
    QCOMPARE(readWholeFile(QDir(data).filePath(kept.first())), broken);
}

void BooksStoreTest::failedWriteKeepsOldFile()
{
    const QString data = freshDir();
    QVERIFY(createBook(data, QStringLiteral("分公司"), QString()));
    const QByteArray before = readWholeFile(booksMetaPath(data));
    BooksConfig config = loadBooks(data);
    // The list to save has to differ from the one on disk, otherwise the comparison of bytes at
    // the end could not tell a refused write from one that went through.
    config.books.removeLast();

    // The folder becomes read-only. Root ignores modes, so the write then runs in a child
    // process that has given up root.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // Others keep read and execute rights here, and execute on the parent, so that the child can
    // still reach the folder under its new user id; what it lacks is the right to write.
    QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid() the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        QString error;
        const bool saved = saveBooksMeta(data, config, &error);
        // 0 is the expected refusal, 1 a save that went through, 2 a different message, and 3
        // above a failure to give up root. _exit() skips destructors and exit handlers, so the
        // child cannot remove the temporary folder it shares with the parent.
        _exit(saved ? 1 : (error == QStringLiteral("无法写入帐套配置") ? 0 : 2));
    }
    // If fork() fails, waitpid() finds no child and this value stays, which WIFEXITED does not
    // take for a normal exit.
    int status = -1;
    waitpid(child, &status, 0);
    // Restored before the checks, since a failing check leaves the function at once and the
    // temporary directory must still be removable.
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readWholeFile(booksMetaPath(data)), before);
    // Just the books file lies directly in the folder. Hidden files are listed too, so a leftover
    // temporary file would be counted.
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void BooksStoreTest::bookPaths()
{
    const QString data = freshDir();
    BookInfo main;
    main.id = QStringLiteral("main");
    // The relative path is joined to the data folder and then cleaned: "./sub/.." cancels out and
    // leaves corvello.sqlite3.
    main.dbPath = QStringLiteral("./sub/../corvello.sqlite3");
    QCOMPARE(bookDatabasePath(data, main), QDir::cleanPath(data + QStringLiteral("/corvello.sqlite3")));
    QCOMPARE(bookAttachmentsDir(data, main), QDir(data).filePath(QStringLiteral("attachments")));

    BookInfo far;
    far.id = QStringLiteral("far");
    // An absolute path is not joined to the data folder, and the attachments folder follows the
    // database to wherever that lies.
    far.dbPath = dir_.filePath(QStringLiteral("elsewhere//x/../book.sqlite3"));
    QCOMPARE(bookDatabasePath(data, far), dir_.filePath(QStringLiteral("elsewhere/book.sqlite3")));
    QCOMPARE(bookAttachmentsDir(data, far), dir_.filePath(QStringLiteral("elsewhere/attachments")));

    BookInfo branch;
    branch.id = QStringLiteral("b2");
    branch.dbPath = QStringLiteral("books/b2/corvello.sqlite3");
    QCOMPARE(bookAttachmentsDir(data, branch), QDir(data).filePath(QStringLiteral("books/b2/attachments")));
}

TAVRIN_TEST_MAIN(BooksStoreTest)
#include "tst_booksstore.moc"
