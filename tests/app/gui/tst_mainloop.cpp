/*
 * Runs the real main loop and the real application start and checks what the user would see:
 * windows, password prompts, message boxes and the exit code. Both entry points block until the
 * program ends, so a test first sets up a LoopDriver, whose timer answers dialogs and handles
 * windows from inside the event loop, and afterwards checks what the driver recorded. Each run has
 * a data folder of its own, handed over through CORVELLO_DATA_DIR. Where a start must leave a book
 * alone, the files are compared by digest before and after.
 */
#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "app/gui/StartupSequence.h"
#include "shell/gui/MainWindow.h"
#include "platform/WritableFolder.h"
#include "settings/gui/CloudSyncGroup.h"
#include "shell/AccessGuard.h"
#include "storage/BooksStore.h"
#include "storage/CloudDbSyncService.h"
#include "storage/CustomersService.h"
#include "storage/DailyKnowledge.h"
#include "storage/Database.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/PrivateMounts.h"
#include "support/BookFixture.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <functional>

using namespace tavrin;
using tavrin::test::readWholeFile;
using tavrin::test::TestEnvironment;

namespace {

// Drives the main loop from inside: calls onWindow for each new main window once it is
// shown, and answers message boxes, noting whether a main window was still on screen.
class LoopDriver : public QObject
{
public:
    // Receives the window and its index, counted from 0. It must be set before a main window can
    // appear, since calling an empty std::function throws.
    std::function<void(MainWindow*, int)> onWindow;
    // Filled together, one entry each per message box, so the same index in both lists belongs to
    // the same box.
    QStringList titles, texts;
    // Typed into password prompts in turn; a null text cancels the prompt.
    QStringList answers;
    // Also a pair: entry n of both lists describes the n-th prompt, whether it was accepted or
    // cancelled.
    QStringList promptTitles, promptLabels;
    // Stays true once a single box has met a visible main window, so false at the end speaks for
    // every box of the run.
    bool windowVisibleDuringMessage = false;
    // Windows handled so far, which is also the index the next one gets.
    int windows = 0;

    LoopDriver()
    {
        // A modal dialog runs an event loop of its own, in which this timer keeps firing. That is
        // how poll() can answer a dialog while the code that opened it is still blocked.
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }

private:
    // Handles at most one thing per tick. Dialogs come before windows, because an open modal
    // dialog holds up everything behind it and must be answered before the loop can go on.
    void poll()
    {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            promptTitles << input->windowTitle();
            promptLabels << input->labelText();
            // When the answers run out, the null string cancels the prompt, so an unexpected extra
            // prompt ends the run instead of hanging it.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isNull()) {
                input->reject();
            } else {
                input->setTextValue(answer);
                input->accept();
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles << box->windowTitle();
            texts << box->text();
            // Looked up before the click below, since the click lets the blocked code continue and
            // change which windows are visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(w) && w->isVisible())
                    windowVisibleDuringMessage = true;
            // Presses whichever button the box lists first. Tests that need a particular choice
            // among several buttons cannot get it from here.
            box->buttons().first()->click();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<MainWindow*>(w);
            if (window && window->isVisible() && !window->property("driverSeen").toBool()) {
                // Marked before the callback runs, so that a later tick does not report the same
                // window again. A window built after a book switch lacks the property and counts
                // as new.
                window->setProperty("driverSeen", true);
                onWindow(window, windows++);
                // The callback may have closed or replaced windows, so the rest of this list of
                // pointers is not looked at again. Further windows wait for the next tick.
                return;
            }
        }
    }
    QTimer timer_;
};

// Produces 22 bytes times 100, that is 2200 bytes, which do not begin with the SQLite header, so
// opening the file as a database has to fail. The folder is created if needed, and the file is
// closed when f goes out of scope, before a caller takes its digest.
QString writeGarbageBook(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("corvello.sqlite3"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("not a database at all\n").repeated(100));
    return path;
}

// "-wal" and "-shm" files anywhere below a folder: what an unclean close leaves behind.
QStringList sidecarsBelow(const QString& folder)
{
    QStringList found;
    // Subdirectories are searched because books other than the main one have files of their own
    // below the data folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // SQLite appends these endings to the complete database name, as in
        // "corvello.sqlite3-wal", so testing the end of the path is enough.
        if (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm")))
            found << path;
    }
    return found;
}

// Writes one customer into a book's database, and closes the connection cleanly.
bool addCustomerTo(const QString& databasePath, const QString& name)
{
    // Only the database path is filled in, so the book is reached directly, without the choice of
    // the active book or its password. The service is declared after the connection it uses and
    // therefore goes first when the function returns.
    AppPaths paths;
    paths.databasePath = databasePath;
    Database db(paths);
    if (!db.open(nullptr))
        return false;
    CustomersService customers(db.handle());
    Customer c;
    c.companyName = name;
    return customers.create(c) > 0;
}

// Covers the whole content, so two equal digests mean that no byte changed, whatever happened to
// the file's timestamps.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and for functions with a
// _data partner around every row. So each row starts on a new data folder.
class MainLoopTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void twoBookSwitchesBuildFreshWindows();
    void failedReopenReportsWithTheOldWindowHidden();
    void switchesReopenTheChosenBook();
    void protectedBookAsksAtStart_data();
    void protectedBookAsksAtStart();
    void startFailures_data();
    void startFailures();
    void unwritableDataFolderIsToldBeforeAnything();
    void readOnlyMountHoldingBooks();
    void closingEndsAnUpload_data();
    void closingEndsAnUpload();
    void cleanup();

private:
    // Kept as UTF-8 bytes because qputenv() takes bytes; the tests turn it back into a QString
    // where they need a path.
    QByteArray dataDir_;
};

void MainLoopTest::init()
{
    // One test object serves all runs, so the counter is what separates them: the first run gets
    // "data-1", the next "data-2", and so on, data rows included.
    static int run = 0;
    dataDir_ = TestEnvironment::instance().path(QStringLiteral("data-%1").arg(++run)).toUtf8();
    qputenv("CORVELLO_DATA_DIR", dataDir_);
}

// Windows 0 and 1 ask for a switch and window 2 closes, which makes three windows in one call of
// runMainLoop(). No other book is chosen in between, so the same book is simply opened afresh each
// time.
void MainLoopTest::twoBookSwitchesBuildFreshWindows()
{
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    QStringList connections;
    LoopDriver driver;
    driver.onWindow = [&](MainWindow* window, int index) {
        QCOMPARE(window->windowTitle(), appTitle());
        // Noted while the window is up, because the context replaces its connection at the next
        // switch.
        connections << ctx.db->connectionName();
        if (index < 2)
            emit window->bookSwitchRequested();
        else
            window->close();
    };
    const int code = runMainLoop(ctx, QIcon());
    QCOMPARE(code, 0);
    QCOMPARE(driver.windows, 3);
    QCOMPARE(connections.size(), 3);
    // As a set, equal names would collapse into one. Three left over means that each window worked
    // on a connection of its own.
    QCOMPARE(QSet<QString>(connections.begin(), connections.end()).size(), 3);
    QVERIFY(driver.titles.isEmpty());
}

// The first book opens normally and only the switch fails. The loop must then report the failure,
// end with code 1 and leave the unusable target file as it was.
void MainLoopTest::failedReopenReportsWithTheOldWindowHidden()
{
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    const QString broken = TestEnvironment::instance().path(QStringLiteral("broken-target"));
    const QString garbage = writeGarbageBook(broken);
    const QByteArray before = digestOf(garbage);
    LoopDriver driver;
    driver.onWindow = [&](MainWindow* window, int) {
        // The data folder is looked up anew on a switch. Changing the variable only now gives the
        // first open a good folder and the reopen the broken one.
        qputenv("CORVELLO_DATA_DIR", broken.toUtf8());
        emit window->bookSwitchRequested();
    };
    QCOMPARE(runMainLoop(ctx, QIcon()), 1);
    QCOMPARE(driver.titles, QStringList{QStringLiteral("切换帐套失败")});
    QVERIFY(driver.texts.first().startsWith(QStringLiteral("无法打开目标帐套数据库：\n")));
    // Start and end of the text are checked separately because the database's own error message
    // stands between them and its wording is not fixed here.
    QVERIFY2(driver.texts.first().endsWith(QStringLiteral("数据库文件：") + QDir::toNativeSeparators(garbage)),
             qPrintable(driver.texts.first()));
    QVERIFY(!driver.windowVisibleDuringMessage);
    QCOMPARE(digestOf(garbage), before);
}

// Goes from the main book to the branch and back, and checks that the context, the open database
// file and the tooltip in the window agree on the book each time.
void MainLoopTest::switchesReopenTheChosenBook()
{
    const QString dataDir = QString::fromUtf8(dataDir_);
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    const std::optional<BookInfo> branch = createBook(dataDir, QStringLiteral("分公司"), QString());
    QVERIFY(branch);
    QStringList books, databases, tooltips;
    LoopDriver driver;
    driver.onWindow = [&](MainWindow* window, int index) {
        books << ctx.paths.activeBookId;
        databases << ctx.db->handle().databaseName();
        // One button per window is expected to name the current book. With three windows that
        // gives three tooltips, in the same order as books and databases, so index 1 is the
        // branch.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->toolTip().contains(QStringLiteral("当前账本")))
                tooltips << b->toolTip();
        if (index == 2) {
            window->close();
            return;
        }
        // What the books dialog leaves behind after a switch: another active book on disk.
        QVERIFY(setActiveBook(dataDir, index == 0 ? branch->id : QStringLiteral("main")));
        emit window->bookSwitchRequested();
    };
    QCOMPARE(runMainLoop(ctx, QIcon()), 0);
    QCOMPARE(driver.windows, 3);
    QCOMPARE(books, (QStringList{QStringLiteral("main"), branch->id, QStringLiteral("main")}));
    // Canonical paths are compared so that two spellings of the same file still count as equal.
    QCOMPARE(QFileInfo(databases.at(1)).canonicalFilePath(),
             QFileInfo(bookDatabasePath(dataDir, *branch)).canonicalFilePath());
    QVERIFY(databases.at(0) != databases.at(1));
    QCOMPARE(databases.at(2), databases.at(0));
    QCOMPARE(tooltips.size(), 3);
    QVERIFY(tooltips.at(1).endsWith(QStringLiteral("当前账本：分公司")));
}

// Each answer serves one prompt. In "wrong, then right" two prompts appear, one warning stands
// between them and one window opens; in "wrong, then cancel" there are again two prompts and one
// warning, but no window.
void MainLoopTest::protectedBookAsksAtStart_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("windows");
    QTest::addColumn<QStringList>("warnings");
    // A default-constructed QString is null, which the driver takes as pressing cancel.
    const QString cancel;
    QTest::newRow("right password") << QStringList{QStringLiteral("s3cret")} << 1 << QStringList{};
    QTest::newRow("wrong, then right") << QStringList{QStringLiteral("guess"), QStringLiteral("s3cret")} << 1
                                       << QStringList{QStringLiteral("密码错误")};
    QTest::newRow("cancel") << QStringList{cancel} << 0 << QStringList{};
    QTest::newRow("wrong, then cancel") << QStringList{QStringLiteral(""), cancel} << 0
                                        << QStringList{QStringLiteral("密码错误")};
}

// Prepares a main book and an active protected book, then starts the application and lets the
// driver answer the password prompts. Cancelling is an ordinary end, so the exit code is 0 in
// every row.
void MainLoopTest::protectedBookAsksAtStart()
{
    QFETCH(QStringList, answers);
    QFETCH(int, windows);
    QFETCH(QStringList, warnings);
    const QString dataDir = QString::fromUtf8(dataDir_);
    {
        AppContext first; // a main book in use before, in WAL mode
        QVERIFY(first.open(nullptr));
    }
    QVERIFY(addCustomerTo(QDir(dataDir).filePath(QStringLiteral("corvello.sqlite3")), QStringLiteral("主帐套客户")));
    const std::optional<BookInfo> book = createBook(dataDir, QStringLiteral("机密帐套"), QStringLiteral("s3cret"));
    QVERIFY(book);
    QVERIFY(setActiveBook(dataDir, book->id));

    const QString bookFile = bookDatabasePath(dataDir, *book);
    QVERIFY(addCustomerTo(bookFile, QStringLiteral("机密客户")));
    // Shows that the preparation closed all its connections cleanly. Any such file found at the
    // end must then come from the started application, and the digest taken next covers a settled
    // file.
    QCOMPARE(sidecarsBelow(dataDir), QStringList());
    const QByteArray before = digestOf(bookFile);

    LoopDriver driver;
    driver.answers = answers;
    driver.onWindow = [](MainWindow* window, int) { window->close(); };
    QCOMPARE(runStartedApplication(*qApp, QString(), QString()), 0);
    QCOMPARE(driver.windows, windows);
    QCOMPARE(driver.titles, warnings);
    // One prompt per answer: a wrong password leads to another prompt, and a right or cancelled
    // one ends the asking.
    QCOMPARE(driver.promptTitles.size(), answers.size());
    for (const QString& title : std::as_const(driver.promptTitles))
        QCOMPARE(title, QStringLiteral("验证帐套密码"));
    QCOMPARE(driver.promptLabels.first(), QStringLiteral("打开「机密帐套」需要密码："));
    if (!warnings.isEmpty())
        QCOMPARE(driver.texts.first(), QStringLiteral("帐套密码不正确。"));
    if (windows == 0) // cancelled: the book was never opened, so not a byte of it changed
        QCOMPARE(digestOf(bookFile), before);
    // Holds for all rows: where a window was opened the book was closed properly, and where the
    // prompt was cancelled nothing was opened.
    QVERIFY2(sidecarsBelow(dataDir).isEmpty(), qPrintable(sidecarsBelow(dataDir).join(QLatin1Char(' '))));
}

// The expected text is only a prefix. For the broken book it stops after the heading, because the
// database's error message follows.
void MainLoopTest::startFailures_data()
{
    QTest::addColumn<QString>("missingFiles");
    QTest::addColumn<bool>("garbageBook");
    QTest::addColumn<QString>("expectedStart");
    QTest::newRow("installation incomplete") << QStringLiteral("无法定位程序目录") << false << QStringLiteral("数据库组件不完整：\n无法定位程序目录");
    QTest::newRow("book is not a database") << QString() << true << QStringLiteral("无法打开数据库：\n");
}

// Neither failure may get as far as a main window: one message box, exit code 1, and a broken file
// that keeps its content.
void MainLoopTest::startFailures()
{
    QFETCH(QString, missingFiles);
    QFETCH(bool, garbageBook);
    QFETCH(QString, expectedStart);
    QString garbage;
    QByteArray before;
    if (garbageBook) {
        // Written under the main book's file name in this run's data folder, so the start finds it
        // where it expects its database.
        garbage = writeGarbageBook(QString::fromUtf8(dataDir_));
        before = digestOf(garbage);
    }
    LoopDriver driver;
    driver.onWindow = [](MainWindow* window, int) { window->close(); };
    const int code = runStartedApplication(*qApp, QString(), missingFiles);
    QCOMPARE(code, 1);
    QCOMPARE(driver.windows, 0);
    QCOMPARE(driver.titles, QStringList{QStringLiteral("启动失败")});
    QVERIFY2(driver.texts.first().startsWith(expectedStart), qPrintable(driver.texts.first()));
    if (garbageBook) {
        QCOMPARE(digestOf(garbage), before);
        // The file that failed is named, not only the program folder.
        QVERIFY2(driver.texts.first().contains(QStringLiteral("数据库文件：") + QDir::toNativeSeparators(garbage)),
                 qPrintable(driver.texts.first()));
        // Even a failed attempt to open must not leave SQLite's extra files beside the user's
        // file.
        QCOMPARE(sidecarsBelow(QString::fromUtf8(dataDir_)), QStringList());
    }
}

void MainLoopTest::cleanup()
{
    // The check is global to the process, so it would refuse folders in later tests too. It is
    // reset here rather than in the test, because a failed QVERIFY leaves a test early while
    // cleanup() still runs.
    platform::setFolderWriteCheckForTesting({});
    // A book with customers locks its location; the next test starts on a folder of its own.
    QFile::remove(runtimeLocationFile());
}

void MainLoopTest::unwritableDataFolderIsToldBeforeAnything()
{
    // The folder asked for holds the user's books, but cannot be written (a read-only mount).
    const QString dataDir = QString::fromUtf8(dataDir_);
    {
        AppContext first;
        QVERIFY(first.open(nullptr));
    }
    const std::optional<BookInfo> book = createBook(dataDir, QStringLiteral("机密帐套"), QStringLiteral("s3cret"));
    QVERIFY(book);
    QVERIFY(addCustomerTo(bookDatabasePath(dataDir, *book), QStringLiteral("老客户")));
    QVERIFY(setActiveBook(dataDir, book->id));
    // Both sides of the comparison below go through cleanPath(), so a trailing slash or a "." in
    // the path does not let the folder slip past the refusal.
    const QString refused = QDir::cleanPath(dataDir);
    // Only the data folder itself is refused; the check answers true for any other folder, the
    // fallback included.
    platform::setFolderWriteCheckForTesting([refused](const QString& folder) {
        return QDir::cleanPath(QDir(folder).absolutePath()) != refused;
    });

    LoopDriver driver;
    driver.onWindow = [](MainWindow* window, int) { window->close(); };
    QCOMPARE(runStartedApplication(*qApp, QString(), QString()), 0);
    // value(0) gives an empty string when no box appeared, so a missing notice fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(driver.titles.value(0), QStringLiteral("数据目录不可写"));
    const QString fallback = QDir::cleanPath(userConfigDir());
    QVERIFY2(driver.texts.value(0).startsWith(QStringLiteral("数据目录不可写：%1，已改用：%2")
                                                  .arg(QDir::toNativeSeparators(refused), QDir::toNativeSeparators(fallback))),
             qPrintable(driver.texts.value(0)));
    QVERIFY(!driver.windowVisibleDuringMessage);
    // The driver has no answers, so a password prompt would have been cancelled and no window
    // shown. The one window therefore also shows that the start did not ask for the protected
    // book.
    QCOMPARE(driver.windows, 1);
    // Nothing of the protected book reached the fallback folder.
    QDirIterator it(fallback, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!path.contains(QStringLiteral("/books/")) && !path.contains(QStringLiteral("运行数据/books_meta.json")),
                 qPrintable(path));
    }
}

// Repeats the case of the refused folder with the file system itself doing the refusing, and
// checks afterwards that every file in the folder is unchanged.
void MainLoopTest::readOnlyMountHoldingBooks()
{
    // A real read-only mount needs a mount namespace of its own: this test runs again there.
    TAVRIN_IN_PRIVATE_MOUNTS();

    // The user's data folder, in use before: a main book with customers and a protected book.
    const QString dataDir = QDir::cleanPath(QString::fromUtf8(dataDir_));
    {
        AppContext first;
        QVERIFY(first.open(nullptr));
    }
    QVERIFY(addCustomerTo(QDir(dataDir).filePath(QStringLiteral("corvello.sqlite3")), QStringLiteral("老客户")));
    const std::optional<BookInfo> book = createBook(dataDir, QStringLiteral("机密帐套"), QStringLiteral("s3cret"));
    QVERIFY(book);
    QVERIFY(addCustomerTo(bookDatabasePath(dataDir, *book), QStringLiteral("机密客户")));
    // Filling the books may have fixed their location. Without this the start below could follow
    // that note instead of the folder asked for.
    QFile::remove(runtimeLocationFile());
    // Digest of each file by its path, taken before the mount and compared again at the very end.
    QMap<QString, QByteArray> before;
    QDirIterator files(dataDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        before.insert(path, digestOf(path));
    }

    // Binding the folder to itself makes it a mount point, which the remount below can then turn
    // read-only without touching the rest of the file system.
    if (!test::runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), dataDir, dataDir}))
        QSKIP("mounting is not permitted here");
    // Set up as soon as the first mount exists, so the folder is released on every way out,
    // including a check that fails further down.
    const auto unmount = qScopeGuard([&dataDir] { test::runCommand(QStringLiteral("umount"), {dataDir}); });
    QVERIFY(test::runCommand(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), dataDir}));
    // Proves that the folder really refuses writes. On a writable one the rest would test nothing.
    QFile probe(QDir(dataDir).filePath(QStringLiteral("probe")));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the mount is writable");

    LoopDriver driver;
    driver.onWindow = [](MainWindow* window, int) { window->close(); };
    QCOMPARE(runStartedApplication(*qApp, QString(), QString()), 0);
    // The notice first, then the program on the fallback folder.
    const QString fallback = QDir::cleanPath(userConfigDir());
    QCOMPARE(driver.titles, QStringList{QStringLiteral("数据目录不可写")});
    QVERIFY2(driver.texts.value(0).startsWith(QStringLiteral("数据目录不可写：%1，已改用：%2")
                                                  .arg(QDir::toNativeSeparators(dataDir), QDir::toNativeSeparators(fallback))),
             qPrintable(driver.texts.value(0)));
    QVERIFY(!driver.windowVisibleDuringMessage);
    QCOMPARE(driver.windows, 1);
    // No later start is pointed at the refused folder, and no book of it was copied.
    if (QFileInfo::exists(runtimeLocationFile())) {
        const QString located = QDir::fromNativeSeparators(
            QJsonDocument::fromJson(readWholeFile(runtimeLocationFile())).object().value(QStringLiteral("database")).toString());
        // The added slash limits the match to files inside the folder: with ".../data-1" a path
        // below ".../data-10" does not count.
        QVERIFY2(!QDir::cleanPath(located).startsWith(dataDir + QLatin1Char('/')), qPrintable(located));
    }
    // Zero and negative results both pass, so the check fails only if customers were actually
    // found in the fallback book.
    QVERIFY(countCustomers(QDir(fallback).filePath(QStringLiteral("corvello.sqlite3"))) <= 0);
    QDirIterator copied(fallback, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (copied.hasNext()) {
        const QString path = copied.next();
        QVERIFY2(!path.contains(QStringLiteral("/books/")) && !path.contains(QStringLiteral("历史数据导入来源")), qPrintable(path));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(digestOf(it.key()), it.value());
}

void MainLoopTest::closingEndsAnUpload_data()
{
    QTest::addColumn<bool>("fromButton"); // 立即同步上传 waits for the upload, else the timers started it
    QTest::newRow("background upload") << false;
    QTest::newRow("立即同步上传 waits") << true;
}

// Closes the window while an upload hangs on a server that never replies. The loop and the closing
// of the book must both end soon, and the upload must be recorded as cancelled.
void MainLoopTest::closingEndsAnUpload()
{
    QFETCH(bool, fromButton);
    tavrin::test::TestHttpServer server;
    // Destroyed before the server, being declared after it, so the address does not outlive the
    // server it leads to.
    const tavrin::test::ScopedServiceUrl address(server.baseUrl());
    // The service never answers; the upload would wait a minute for it.
    server.setReply(QStringLiteral("/db-sync/upload"), tavrin::test::TestHttpReply::never());
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    // No first-use setup or tip comes between the upload and the close.
    QVERIFY(storeReportUserName(*ctx.settings, QStringLiteral("测试员")));
    setDailyKnowledgeEnabled(*ctx.settings, false);
    setCloudDbSyncEnabled(*ctx.settings, true);
    // In milliseconds. The background row lets the timers start the upload after 50; the button
    // row sets them to ten minutes, far beyond the limit of this test, so only the click can start
    // it. The last value is the minute the upload would wait for a reply.
    ctx.cloudSync->setTimings(fromButton ? 600000 : 50, fromButton ? 600000 : 50, 60000);

    // Receiver of the connection and of the delayed close. It is destroyed before the context and
    // the server, which ends both, so no callback reaches a finished test.
    QObject scope;
    // Closed once the upload is under way; the start-up's advert and update requests, which
    // come first on a loaded machine, do not count.
    connect(&server, &tavrin::test::TestHttpServer::requestReceived, &scope,
            [&scope](const tavrin::test::RecordedRequest& request) {
        if (request.route != QLatin1String("/db-sync/upload"))
            return;
        // The close comes from the event loop, not from within the server's signal. In the button
        // row that is the loop in which the click is still waiting.
        QTimer::singleShot(200, &scope, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(w) && w->isVisible())
                    w->close();
        });
    });
    LoopDriver driver;
    driver.onWindow = [fromButton](MainWindow* window, int) {
        if (!fromButton)
            return;
        window->navigateTo(QStringLiteral("settings"));
        for (QPushButton* b : window->findChild<CloudSyncGroup*>()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("立即同步上传"))
                b->click(); // waits until the window closes
    };
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runMainLoop(ctx, QIcon()), 0);
    ctx.close(); // as main ends: the book goes, and its upload with it
    // Half of the upload's one-minute wait: sitting the request out would fail here. The measured
    // time covers the loop and ctx.close() together.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    // Exactly one request also means that closing did not start the upload a second time.
    QCOMPARE(server.requestsFor(QStringLiteral("/db-sync/upload")).size(), 1);

    // The book notes the upload as cancelled.
    QVERIFY(ctx.open(nullptr));
    // Read after reopening the book, so the message must have been stored in the database and not
    // just held in memory.
    QCOMPARE(ctx.settings->getString(QStringLiteral("cloud_db_sync_last_msg_v1")),
             std::optional<QString>(CloudDbSyncService::cancelledText()));
    setCloudDbSyncEnabled(*ctx.settings, false);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below for its meta-object code to be built.
TAVRIN_WIDGET_TEST_MAIN(MainLoopTest)
#include "tst_mainloop.moc"
