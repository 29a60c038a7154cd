/*
 * Runs the backup page in a real main window: backing up, restoring, moving the database, and
 * restoring while the cloud upload is busy. Prompts, file dialogs and process starts go to
 * handlers that record the call and answer from the fixture's fields, so no test waits for a
 * person and no restart really happens. A restore closes and reopens the book under a living
 * window, so many checks ask whether the context, the window and the cloud service work on the
 * reopened book. The tests share one book file.
 */
#include "app/AppContext.h"
#include "platform/ApplicationRestart.h"
#include "settings/DatabaseFileOps.h"
#include "settings/gui/BackupPage.h"
#include "settings/gui/CloudSyncGroup.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CloudDbSyncService.h"
#include "storage/RuntimeLocation.h"
#include "support/BookFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

// The slots run in the order declared and leave their customers in the shared book, so tests that
// add some compare with a count taken at their own start.
class BackupPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsThePath();
    void backupFromThePage();
    void refusedRestoreLeavesTheBookWorking_data();
    void refusedRestoreLeavesTheBookWorking();
    void failedSafetyCopyReopensTheBook();
    void goodRestoreRestartsOnTheRestoredFile();
    void otherBookCannotMoveOrSwitch();
    void moveIsRegisteredWhenAnsweredNo();
    void restoreWhileUploading_data();
    void restoreWhileUploading();
    void reopenedBookBindsTheWindow_data();
    void reopenedBookBindsTheWindow();

private:
    void click(const QString& text);
    // A window that watches the book, as at a start with cloud keeping on.
    void openWindowWithCloudKeeping();
    // A backup of the book as it is now, to restore from.
    QString backupOfTheBook(const QString& name);
    QString cloudStatusLine() const;
    QStringList promptTitles() const;
    int customerCount();
    QByteArray bookHash() const;

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    BackupPage* page_ = nullptr;
    QList<PromptRecord> prompts_;
    // The reply to questions; other kinds of prompt are answered with OK whatever this holds.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    // The path returned for whatever file dialog the page opens, so it must be set before the
    // click: a restore source, a backup target or a folder to move to.
    QString chosenFile_;
    // The programs handed to the process starter, one entry per restart asked for.
    QStringList restarts_;
};

void BackupPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    // Returning true reports a started process, so the page takes the restart as done while the
    // test process carries on and can inspect the result.
    platform::setProcessStarter([this](const QString& program, const QStringList&) {
        restarts_ << program;
        return true;
    });
}

void BackupPageTest::init()
{
    prompts_.clear();
    restarts_.clear();
    answer_ = QMessageBox::Yes;
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    setFileDialogHandler([this](const FileDialogRequest&) { return chosenFile_; });
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(QStringLiteral("backup"));
    page_ = window_->findChild<BackupPage*>();
    QVERIFY(page_);
}

void BackupPageTest::cleanup()
{
    // The window goes before the handlers, so a prompt or file dialog it might still raise meets a
    // handler and not a real dialog.
    window_.reset();
    setPromptHandler({});
    setFileDialogHandler({});
}

// Clicks the first button with this text and returns once the page has dealt with it, dialogs
// included. When there is none, QFAIL marks the test as failed but leaves this helper only, so the
// caller runs on.
void BackupPageTest::click(const QString& text)
{
    for (QPushButton* b : page_->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

int BackupPageTest::customerCount()
{
    // The query is made anew on the current ctx_.db, because a restore replaces the connection. A
    // failed query gives -1, which no real count can equal.
    QSqlQuery q(ctx_.db->handle());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next() ? q.value(0).toInt() : -1;
}

QByteArray BackupPageTest::bookHash() const
{
    // Covers the bytes of the database file itself, so any rewrite of it shows, even one that
    // leaves the rows alike.
    return QCryptographicHash::hash(readWholeFile(ctx_.paths.databasePath), QCryptographicHash::Sha256);
}

void BackupPageTest::showsThePath()
{
    bool found = false;
    for (QLabel* l : page_->findChildren<QLabel*>())
        found = found || l->text() == QDir::toNativeSeparators(ctx_.paths.databasePath);
    QVERIFY(found);
}

void BackupPageTest::backupFromThePage()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('备份里的客户')")));
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("backup_from_page.sqlite3"));
    click(QStringLiteral("备份数据库…"));
    QCOMPARE(prompts_.last().title, QStringLiteral("备份成功"));
    QCOMPARE(prompts_.last().text, QStringLiteral("已备份到：\n") + QDir::toNativeSeparators(chosenFile_));
    // Puts the backup through the check for restore sources; an empty result means that it found
    // nothing to object to.
    QVERIFY(inspectRestoreSource(chosenFile_).isEmpty());
}

void BackupPageTest::refusedRestoreLeavesTheBookWorking_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("不是数据库\n");
    // The length is given because the text contains a zero byte at which a plain conversion would
    // stop. It adds up to 40: 16 bytes of header, 23 of garbage and the closing zero of the
    // literal. The file begins like a database, so looking at the header alone would not refuse
    // it.
    QTest::newRow("header only") << QByteArray("SQLite format 3\0garbage-garbage-garbage", 40);
}

void BackupPageTest::refusedRestoreLeavesTheBookWorking()
{
    QFETCH(QByteArray, content);
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("refused.sqlite3"));
    QVERIFY(writeWholeFile(chosenFile_, content));
    const QByteArray before = bookHash();
    const int customers = customerCount();
    click(QStringLiteral("恢复数据库…"));
    // One prompt in all: the source is refused before the user is asked to confirm anything.
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, QStringLiteral("无法恢复"));
    QVERIFY(prompts_[0].text.endsWith(QStringLiteral("当前数据库未做任何更改。")));
    QCOMPARE(bookHash(), before);
    QVERIFY(restarts_.isEmpty());
    QSqlQuery q(ctx_.db->handle());
    // Writing shows more than the equal hash does: the connection is still open and usable after
    // the refusal.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('仍可写入')")));
    QCOMPARE(customerCount(), customers + 1);
}

void BackupPageTest::failedSafetyCopyReopensTheBook()
{
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("good_for_blocked.sqlite3"));
    QVERIFY(makeBookDatabase(chosenFile_, 2));
    const QString safety = beforeRestorePath(ctx_.paths.databasePath);
    // Writing a file below the safety path turns that path into a folder that is not empty, so the
    // safety copy cannot be put there.
    QVERIFY(writeWholeFile(safety + QStringLiteral("/in_the_way"), "x"));
    const int customers = customerCount();
    click(QStringLiteral("恢复数据库…"));
    QCOMPARE(prompts_.last().title, QStringLiteral("恢复失败"));
    QCOMPARE(prompts_.last().text, QStringLiteral("无法备份当前库，已取消恢复。"));
    QVERIFY(restarts_.isEmpty());
    QVERIFY(ctx_.db && ctx_.customers);
    QCOMPARE(customerCount(), customers);
    // The window goes on working on the reopened book.
    window_->navigateTo(QStringLiteral("customers"));
    window_->navigateTo(QStringLiteral("backup"));
    // Clears the path again, since the next test needs it for a real safety copy.
    QVERIFY(QDir(safety).removeRecursively());
}

void BackupPageTest::goodRestoreRestartsOnTheRestoredFile()
{
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("good.sqlite3"));
    QVERIFY(makeBookDatabase(chosenFile_, 7));
    click(QStringLiteral("恢复数据库…"));
    QCOMPARE(prompts_[0].title, QStringLiteral("确认恢复"));
    QCOMPARE(prompts_.last().title, QStringLiteral("恢复完成"));
    QVERIFY(prompts_.last().text.contains(QDir::toNativeSeparators(beforeRestorePath(ctx_.paths.databasePath))));
    QCOMPARE(restarts_.size(), 1);
    // Seven is the number of customers in the source file, so the context now reads the restored
    // book.
    QCOMPARE(customerCount(), 7);
}

void BackupPageTest::otherBookCannotMoveOrSwitch()
{
    const QString saved = ctx_.paths.activeBookId;
    ctx_.paths.activeBookId = QStringLiteral("5f0c2a4e-0000-4000-8000-000000000002");
    click(QStringLiteral("更改数据库位置…"));
    click(QStringLiteral("切换已有数据库…"));
    // The id is put back before the checks, because a failing check returns at once and would
    // leave the wrong id to later tests.
    ctx_.paths.activeBookId = saved;
    QCOMPARE(prompts_.size(), 2);
    for (const PromptRecord& r : prompts_)
        QCOMPARE(r.text, QStringLiteral("请先切换到「公司帐套」再切换数据库/更改位置"));
    QVERIFY(!QFile::exists(runtimeLocationFile()));
}

void BackupPageTest::moveIsRegisteredWhenAnsweredNo()
{
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("moved_here"));
    // No declines the restart, not the move: the new location is registered and no process is
    // started.
    answer_ = QMessageBox::No;
    click(QStringLiteral("更改数据库位置…"));
    QCOMPARE(prompts_[0].title, QStringLiteral("确认更改数据库位置并重启"));
    QCOMPARE(prompts_.last().title, QStringLiteral("位置变更已保存"));
    QVERIFY(restarts_.isEmpty());
    QFile file(runtimeLocationFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // Both sides are brought to the same separators and cleaned, so the comparison is about the
    // path and not its spelling.
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(o.value(QStringLiteral("pending_source")).toString())),
             QDir::cleanPath(ctx_.paths.databasePath));
    // Closed first because an open file cannot be removed on Windows. The removal keeps the
    // pending move from reaching later tests.
    file.close();
    QVERIFY(QFile::remove(runtimeLocationFile()));
}

void BackupPageTest::openWindowWithCloudKeeping()
{
    // The setting is written before the window is built, so that the window finds cloud keeping on
    // when it starts. The new window replaces the one from init(), and page_ has to be looked up
    // again because the old page dies with its window.
    setCloudDbSyncEnabled(*ctx_.settings, true);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(QStringLiteral("backup"));
    page_ = window_->findChild<BackupPage*>();
    QVERIFY(ctx_.cloudSync->isActive());
}

QString BackupPageTest::backupOfTheBook(const QString& name)
{
    const QString file = TestEnvironment::instance().path(name);
    // A file left by an earlier data row is removed first. A failed backup gives an empty name,
    // which callers check before they use it.
    QFile::remove(file);
    return backupDatabase(ctx_.db->handle(), file) ? file : QString();
}

QString BackupPageTest::cloudStatusLine() const
{
    // Returns the first label of the group that starts with the prefix, or an empty string, which
    // cannot equal a full status line.
    for (QLabel* l : window_->findChild<CloudSyncGroup*>()->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("状态：")))
            return l->text();
    return QString();
}

QStringList BackupPageTest::promptTitles() const
{
    QStringList titles;
    for (const PromptRecord& r : prompts_)
        titles << r.title;
    return titles;
}

void BackupPageTest::restoreWhileUploading_data()
{
    QTest::addColumn<bool>("fromButton"); // 立即同步上传 waits for the upload, else the timers started it
    QTest::addColumn<bool>("cancel"); // the answer to the question about the upload
    QTest::newRow("立即同步上传 waits, upload cancelled") << true << true;
    QTest::newRow("立即同步上传 waits, upload kept") << true << false;
    QTest::newRow("background upload cancelled") << false << true;
    QTest::newRow("background upload kept") << false << false;
}

void BackupPageTest::restoreWhileUploading()
{
    QFETCH(bool, fromButton);
    QFETCH(bool, cancel);
    TestHttpServer server;
    const ScopedServiceUrl address(server.baseUrl());
    // The service holds its answer while the user goes on working.
    server.setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", true}}).late(3000));
    // Runs on an early return from a failed check as well, and before the server declared above is
    // destroyed. It goes through ctx_, so it stops the service that is current at the end, which
    // after a restore is not the one the test began with.
    const auto stop = qScopeGuard([this] {
        ctx_.cloudSync->setActive(false);
        ctx_.cloudSync->cancelUpload();
        setCloudDbSyncEnabled(*ctx_.settings, false);
    });

    openWindowWithCloudKeeping();
    QSqlQuery q(ctx_.db->handle());
    // This customer goes into the backup and the next one does not. With n customers in the
    // backup, the book holds n + 1 before the restore, so the final count tells which of the two
    // files is in use.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('备份里的客户')")));
    chosenFile_ = backupOfTheBook(QStringLiteral("while_uploading.sqlite3"));
    QVERIFY(!chosenFile_.isEmpty());
    const int inBackup = customerCount();
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('备份之后')")));
    // The large values keep the timers out of the way when the button is to start the upload; the
    // small ones let the timers start it soon.
    ctx_.cloudSync->setTimings(fromButton ? 600000 : 50, fromButton ? 600000 : 50, 30000);

    // Replaces the handler from init(), because here two questions need separate answers: the
    // restore is confirmed in all rows, while the one about the upload follows cancel.
    setPromptHandler([this, cancel](const PromptRecord& r) {
        prompts_ << r;
        if (r.kind != PromptKind::Question)
            return QMessageBox::Ok;
        if (r.title == QStringLiteral("云同步正在上传"))
            return cancel ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Yes;
    });
    // The user asks for the restore while the upload waits for its answer.
    bool restoreAsked = false;
    // Context object for the connection and the timers below. It is destroyed before the locals
    // that the lambdas refer to, which ends both, so none of them can run after the test has
    // returned.
    QObject scope;
    connect(&server, &TestHttpServer::requestReceived, &scope, [&] {
        QTimer::singleShot(300, &scope, [&] {
            if (restoreAsked)
                return;
            // Set before the click, because the restore runs events of its own and a further
            // request could otherwise start a second one.
            restoreAsked = true;
            click(QStringLiteral("恢复数据库…"));
        });
    });
    if (fromButton) {
        window_->navigateTo(QStringLiteral("settings"));
        QPushButton* now = nullptr;
        for (QPushButton* b : window_->findChild<CloudSyncGroup*>()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("立即同步上传"))
                now = b;
        QVERIFY(now);
        now->click(); // returns once the upload has ended
    }
    // In the button rows the restore was asked for inside the click above, so this holds at once;
    // in the background rows the wait lets the events run.
    QTRY_VERIFY_WITH_TIMEOUT(restoreAsked, 10000);

    QStringList expected{QStringLiteral("确认恢复"), QStringLiteral("云同步正在上传")};
    if (cancel) {
        // The upload ends first, with its message; then the restore goes on.
        expected << QStringLiteral("恢复完成");
        // This message comes last because the button's handler is still waiting further up the
        // call stack, and it can report the cancelled upload only after the restore has returned
        // to it.
        if (fromButton)
            expected << QStringLiteral("同步失败");
        QCOMPARE(promptTitles(), expected);
        if (fromButton)
            QCOMPARE(prompts_.last().text, CloudDbSyncService::cancelledText());
        QCOMPARE(customerCount(), inBackup);
        QCOMPARE(restarts_.size(), 1);
        // The restored book keeps cloud keeping on, and the window goes on watching it.
        QVERIFY(ctx_.cloudSync->isActive());
    } else {
        // The book stays as it was and the upload ends as it would have.
        if (fromButton)
            expected << QStringLiteral("同步完成");
        else
            QTRY_COMPARE_WITH_TIMEOUT(ctx_.settings->getString(QStringLiteral("cloud_db_sync_last_msg_v1")),
                                      std::optional<QString>(QStringLiteral("上传成功")), 10000);
        // The background row has no closing prompt, which is why it waits for the stored message
        // first. Here the titles are the two questions, plus 同步完成 when the button started the
        // upload.
        QCOMPARE(promptTitles(), expected);
        QCOMPARE(customerCount(), inBackup + 1);
        QVERIFY(restarts_.isEmpty());
        QCOMPARE(ctx_.settings->getString(QStringLiteral("cloud_db_sync_last_msg_v1")),
                 std::optional<QString>(QStringLiteral("上传成功")));
    }
    QVERIFY(prompts_[1].text.contains(QStringLiteral("恢复数据库前需先取消这次上传")));
}

void BackupPageTest::reopenedBookBindsTheWindow_data()
{
    QTest::addColumn<bool>("restartFails"); // the restore succeeds and the restart does not start
    QTest::newRow("restore failed") << false;
    QTest::newRow("restart failed") << true;
}

void BackupPageTest::reopenedBookBindsTheWindow()
{
    QFETCH(bool, restartFails);
    TestHttpServer server;
    const ScopedServiceUrl address(server.baseUrl());
    // The safety path may still hold a copy from an earlier restore. It must be removed before a
    // folder can take its place in the row where the restore has to fail.
    const QString safety = beforeRestorePath(ctx_.paths.databasePath);
    platform::ProcessStarter recording;
    if (restartFails) {
        // setProcessStarter() hands back the starter it replaces, here the recording one from
        // initTestCase(), so that the guard below can put it back.
        recording = platform::setProcessStarter([](const QString&, const QStringList&) { return false; });
    } else {
        // A folder stands where the safety copy goes, so the restore fails.
        QVERIFY(!QFileInfo::exists(safety) || QFile::remove(safety));
        QVERIFY(writeWholeFile(safety + QStringLiteral("/in_the_way"), "x"));
    }
    const auto stop = qScopeGuard([&] {
        if (restartFails)
            platform::setProcessStarter(recording);
        else
            QDir(safety).removeRecursively();
        ctx_.cloudSync->setActive(false);
        setCloudDbSyncEnabled(*ctx_.settings, false);
    });
    openWindowWithCloudKeeping();
    chosenFile_ = backupOfTheBook(QStringLiteral("rebind.sqlite3"));
    QVERIFY(!chosenFile_.isEmpty());

    click(QStringLiteral("恢复数据库…"));
    QCOMPARE(prompts_.last().title, restartFails ? QStringLiteral("请手动重启") : QStringLiteral("恢复失败"));
    // In both rows the book was closed and opened again, so these are new objects, and the window
    // has to have let go of the old ones.
    QVERIFY(ctx_.db && ctx_.settings && ctx_.cloudSync);

    // Cloud keeping runs for the reopened book, and its status line follows that book's service.
    QVERIFY(ctx_.cloudSync->isActive());
    QString message;
    // Uploads through the new service, so that its status text changes. A status line still bound
    // to the former service would not show that text and would fail the comparison below.
    QVERIFY2(ctx_.cloudSync->syncNow(&message), qPrintable(message));
    QVERIFY(ctx_.cloudSync->statusText().endsWith(QStringLiteral("上传成功")));
    QCOMPARE(cloudStatusLine(), QStringLiteral("状态：已开启 · ") + ctx_.cloudSync->statusText());

    // The sidebar reads its entries from the reopened book.
    QList<SidebarNavItem> layout = loadSidebarLayout(ctx_.settings.get());
    // Renames one entry through the reopened settings. A sidebar that still read from the old ones
    // could not show 客户名录 after rebuildItems().
    for (SidebarNavItem& item : layout)
        if (item.id == QLatin1String("customers"))
            item.label = QStringLiteral("客户名录");
    saveSidebarLayout(ctx_.settings.get(), layout);
    auto* sidebar = window_->findChild<Sidebar*>();
    sidebar->rebuildItems();
    QStringList rows;
    auto* list = sidebar->findChild<QListWidget*>(QStringLiteral("navList"));
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    QVERIFY2(rows.contains(QStringLiteral("客户名录")), qPrintable(rows.join(QLatin1Char(','))));
}

TAVRIN_WIDGET_TEST_MAIN(BackupPageTest)
#include "tst_backuppage.moc"
