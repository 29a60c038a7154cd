/*
 * Drives BooksDialog by calling its handlers directly and checks what it leaves behind: the saved
 * book list, the row texts, the notices, the main window's labels and the upload. init() writes a
 * list with one book before each case and installs two prompt handlers, one that feeds queued
 * texts from answers_ and one that collects messages in notices_. A case therefore queues its
 * answers first, runs the handler, then compares stored state with what was shown. The context is
 * opened once and shared, so the cases that turn cloud sync on turn it off again through a scope
 * guard.
 */
#include "app/AppContext.h"
#include "common/PasswordDigest.h"
#include "settings/gui/BooksDialog.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BooksStore.h"
#include "storage/CloudDbSyncService.h"
#include "support/TestHttpServer.h"
#include "support/gui/NextMenuTexts.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QQueue>
#include <QScopeGuard>
#include <QTimer>

using namespace tavrin;

namespace {

// Answers the text prompts in order; a null answer cancels.
struct Answers
{
    // An empty string is an answer of its own, for instance no password, so cancelling needs a
    // separate value: QString() is handed to the dialog as text, std::nullopt makes the handler
    // report a cancel.
    QQueue<std::optional<QString>> queue;
    // Filled before the queue is looked at, so prompts that end in a cancel are recorded too and
    // an empty list proves that nothing was asked.
    QList<PromptRecord> asked;
};

} // namespace

// Qt Test runs init() and cleanup() around each case and around each data row of a case; a slot
// ending in _data supplies the rows for the slot of the same name.
class BooksDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void companyBookMarks();
    void newBookIsListedButNotSwitchedTo();
    void cancelledPasswordCreatesNothing();
    void duplicateNameRefused();
    void renameTrims();
    void setAndClearPassword();
    void switchNeedsPassword();
    void switchToOpenBookRejects();
    void returnIsSwitchAndTabFollowsRow();
    void renamedBookShowsItsNameEverywhere_data();
    void renamedBookShowsItsNameEverywhere();
    void switchWhileUploading_data();
    void switchWhileUploading();

private:
    QStringList texts(BooksDialog& dialog) const;
    void selectBook(BooksDialog& dialog, const QString& name) const;
    QString dataDir() const { return ctx_.paths.dataDir; }

    // Lives through all cases, so a change to its settings or paths stays until init() or the case
    // itself puts it back.
    AppContext ctx_;
    Answers answers_;
    // Message prompts in order of appearance, questions included; last() is the outcome of the
    // latest step.
    QList<PromptRecord> notices_;
};

// If this fails, Qt Test runs none of the cases, and the error text from open() is printed as the
// reason.
void BooksDialogTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void BooksDialogTest::init()
{
    // Each case starts from the company book alone.
    BooksConfig config;
    config.activeId = QStringLiteral("main");
    BookInfo main;
    main.id = QStringLiteral("main");
    main.name = QStringLiteral("公司帐套");
    main.dbPath = QStringLiteral("corvello.sqlite3");
    config.books << main;
    // Replacing the list drops the books that earlier cases added, which is why cases can count on
    // books[1] being the one they create themselves.
    QVERIFY(saveBooksMeta(dataDir(), config));
    // The context holds this name in memory, apart from the saved list, so writing the config
    // alone would not bring it back after a rename of the open book.
    ctx_.paths.activeBookName = QStringLiteral("公司帐套");
    answers_ = {};
    notices_.clear();
    // Returning false stands for a cancelled prompt, true for a confirmed one with *answer filled
    // in. An exhausted queue also cancels, so a prompt the case did not expect ends the action and
    // still shows up in answers_.asked.
    setTextPromptHandler([this](const PromptRecord& record, QString* answer) {
        answers_.asked << record;
        if (answers_.queue.isEmpty())
            return false;
        const std::optional<QString> next = answers_.queue.dequeue();
        if (!next)
            return false;
        *answer = *next;
        return true;
    });
    // Ok suits plain notices. A case that expects a question has to install its own handler, as
    // switchWhileUploading() does.
    setPromptHandler([this](const PromptRecord& record) {
        notices_ << record;
        return QMessageBox::Ok;
    });
}

// Both handlers capture this, so they are taken out after each case and cannot be called once the
// fixture is gone.
void BooksDialogTest::cleanup()
{
    setTextPromptHandler({});
    setPromptHandler({});
}

// Returns the rows as displayed, marks included, in list order. The list is found by its object
// name, which the dialog has to keep.
QStringList BooksDialogTest::texts(BooksDialog& dialog) const
{
    QStringList out;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sidebarPickList"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Matches by prefix because marks may follow the name: "甲" finds both "甲" and "甲" with a lock
// behind it. The first match wins, so the names used in one case must not begin with one another.
// QFAIL leaves only this helper; the calling case runs on, already marked as failed.
void BooksDialogTest::selectBook(BooksDialog& dialog, const QString& name) const
{
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sidebarPickList"));
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(name)) {
            list->setCurrentRow(i);
            return;
        }
    }
    QFAIL("book not listed");
}

// Fixes the order of the marks after the name: current, then lock, then company. The password is
// set between two dialogs, so the second one builds its list from the changed data.
void BooksDialogTest::companyBookMarks()
{
    {
        BooksDialog dialog(ctx_);
        QCOMPARE(texts(dialog), QStringList{QStringLiteral("公司帐套  （当前）  · 公司")});
    }
    QVERIFY(setBookPassword(dataDir(), QStringLiteral("main"), QStringLiteral("pw")));
    BooksDialog dialog(ctx_);
    QCOMPARE(texts(dialog), QStringList{QStringLiteral("公司帐套  （当前）  ") + QString::fromUtf8("\U0001F512")
                                        + QStringLiteral("  · 公司")});
}

void BooksDialogTest::newBookIsListedButNotSwitchedTo()
{
    BooksDialog dialog(ctx_);
    // The name carries blanks that must be trimmed, and the empty second answer creates the book
    // without a password, so its row shows no lock.
    answers_.queue << QStringLiteral("  私人帐 ") << QString();
    dialog.onNewBook();
    QCOMPARE(answers_.asked.size(), 2);
    QVERIFY(answers_.asked[1].passwordEcho);
    QCOMPARE(texts(dialog), (QStringList{QStringLiteral("公司帐套  （当前）  · 公司"), QStringLiteral("私人帐")}));
    QCOMPARE(notices_.last().title, QStringLiteral("已创建"));
    QCOMPARE(notices_.last().text, QStringLiteral("帐套「私人帐」已创建（空数据）。选中后点「切换到此帐套」进入。"));
    // Creating must not switch: the active id is still the company book's, although the new book's
    // database file is already on disk.
    const BooksConfig config = loadBooks(dataDir());
    QCOMPARE(config.activeId, QStringLiteral("main"));
    QVERIFY(QFileInfo::exists(bookDatabasePath(dataDir(), config.books[1])));
}

void BooksDialogTest::cancelledPasswordCreatesNothing()
{
    BooksDialog dialog(ctx_);
    // The name is confirmed and the password prompt cancelled. Nothing may be written until both
    // prompts are through, so the list stays at one book and no notice appears.
    answers_.queue << QStringLiteral("私人帐") << std::nullopt;
    dialog.onNewBook();
    QCOMPARE(loadBooks(dataDir()).books.size(), 1);
    QVERIFY(notices_.isEmpty());
}

void BooksDialogTest::duplicateNameRefused()
{
    QVERIFY(createBook(dataDir(), QStringLiteral("Private"), QString()));
    BooksDialog dialog(ctx_);
    // Differs from the stored "Private" only in case, which still counts as the same name. The
    // count of 2 afterwards is the company book plus "Private".
    answers_.queue << QStringLiteral("private") << QString();
    dialog.onNewBook();
    QCOMPARE(notices_.last().title, QStringLiteral("创建失败"));
    QCOMPARE(notices_.last().text, QStringLiteral("已存在同名帐套"));
    QCOMPARE(loadBooks(dataDir()).books.size(), 2);
}

void BooksDialogTest::renameTrims()
{
    QVERIFY(createBook(dataDir(), QStringLiteral("甲"), QString()));
    BooksDialog dialog(ctx_);
    selectBook(dialog, QStringLiteral("甲"));
    answers_.queue << QStringLiteral("  乙  ");
    dialog.onRename();
    // The prompt opens with the present name. The typed "  乙  " is stored as "乙", and the book
    // keeps its place at index 1.
    QCOMPARE(answers_.asked[0].initial, QStringLiteral("甲"));
    QCOMPARE(loadBooks(dataDir()).books[1].name, QStringLiteral("乙"));
    QCOMPARE(texts(dialog)[1], QStringLiteral("乙"));
}

// Takes one book through three rounds. Without a password only the new one is asked for; once
// there is one, the old password comes first and the new one second, and an empty new password
// removes it. The row is selected again before each round, so no round depends on the selection
// the previous one left.
void BooksDialogTest::setAndClearPassword()
{
    QVERIFY(createBook(dataDir(), QStringLiteral("甲"), QString()));
    BooksDialog dialog(ctx_);
    selectBook(dialog, QStringLiteral("甲"));
    answers_.queue << QStringLiteral(" s ");
    dialog.onSetPassword();
    // Passwords are not trimmed, unlike book names: the hash is that of the text with its blanks,
    // so "s" in the next round is a wrong password.
    QCOMPARE(loadBooks(dataDir()).books[1].passwordHash, hashAccessPassword(QStringLiteral(" s ")));
    QCOMPARE(notices_.last().text, QStringLiteral("帐套密码已更新。"));
    QVERIFY(texts(dialog)[1].endsWith(QString::fromUtf8("\U0001F512")));

    // A wrong old password changes nothing.
    selectBook(dialog, QStringLiteral("甲"));
    answers_.queue << QStringLiteral("s");
    dialog.onSetPassword();
    QCOMPARE(notices_.last().title, QStringLiteral("密码错误"));
    QCOMPARE(notices_.last().text, QStringLiteral("原密码不正确。"));
    QVERIFY(!loadBooks(dataDir()).books[1].passwordHash.isEmpty());

    selectBook(dialog, QStringLiteral("甲"));
    // First the old password, then an empty new one, which clears the hash and takes the lock off
    // the row.
    answers_.queue << QStringLiteral(" s ") << QString();
    dialog.onSetPassword();
    QCOMPARE(notices_.last().text, QStringLiteral("已清除该帐套密码。"));
    QVERIFY(loadBooks(dataDir()).books[1].passwordHash.isEmpty());
    QCOMPARE(texts(dialog)[1], QStringLiteral("甲"));
}

void BooksDialogTest::switchNeedsPassword()
{
    const std::optional<BookInfo> book = createBook(dataDir(), QStringLiteral("甲"), QStringLiteral("pw"));
    QVERIFY(book);
    BooksDialog dialog(ctx_);
    selectBook(dialog, QStringLiteral("甲"));
    answers_.queue << QStringLiteral("bad");
    dialog.onSwitch();
    // A refusal leaves no trace: no switch is requested and the saved active id is unchanged.
    QCOMPARE(notices_.last().text, QStringLiteral("帐套密码不正确。"));
    QVERIFY(!dialog.switchRequested());
    QCOMPARE(loadBooks(dataDir()).activeId, QStringLiteral("main"));

    // The same dialog and row are used again, so a wrong password must neither close the dialog
    // nor lose the selection.
    answers_.queue << QStringLiteral("pw");
    dialog.onSwitch();
    // A successful switch shows in three places that have to agree: the request flag, the Accepted
    // result and the active id in the saved list.
    QVERIFY(dialog.switchRequested());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(loadBooks(dataDir()).activeId, book->id);
}

void BooksDialogTest::switchToOpenBookRejects()
{
    // The open book has a password here, yet choosing it again must not ask for it, since there is
    // nothing to switch to; the dialog just closes as rejected.
    QVERIFY(setBookPassword(dataDir(), QStringLiteral("main"), QStringLiteral("pw")));
    BooksDialog dialog(ctx_);
    dialog.show();
    dialog.onSwitch();
    QVERIFY(answers_.asked.isEmpty());
    QVERIFY(!dialog.switchRequested());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void BooksDialogTest::returnIsSwitchAndTabFollowsRow()
{
    BooksDialog dialog(ctx_);
    // Being the default button is what makes Return in the dialog trigger the switch. The button
    // is found by its label.
    QPushButton* switchButton = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("切换到此帐套"))
            switchButton = b;
    QVERIFY(switchButton && switchButton->isDefault());
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sidebarPickList"));
    QStringList order;
    // The focus chain is a ring, so the walk starts behind the list and stops on coming back to
    // it. Other widgets on the way are passed over; only the order of the push buttons counts.
    for (QWidget* w = list->nextInFocusChain(); w != list; w = w->nextInFocusChain())
        if (auto* b = qobject_cast<QPushButton*>(w))
            order << b->text();
    QCOMPARE(order, (QStringList{QStringLiteral("切换到此帐套"), QStringLiteral("新建帐套…"), QStringLiteral("重命名"),
                                 QStringLiteral("设置密码…"), QStringLiteral("关闭")}));
}

void BooksDialogTest::renamedBookShowsItsNameEverywhere_data()
{
    QTest::addColumn<QString>("renamed"); // the book renamed
    QTest::addColumn<QString>("shown"); // the open book's name afterwards
    // Both rows rename to "华东总部". Renaming the open book must show that name, renaming another
    // must leave "公司帐套" in place.
    QTest::newRow("the open book") << QStringLiteral("公司帐套") << QStringLiteral("华东总部");
    QTest::newRow("another book") << QStringLiteral("甲") << QStringLiteral("公司帐套");
}

// Follows the open book's name through the places that show or send it: footer, account tooltip,
// account menu and upload.
void BooksDialogTest::renamedBookShowsItsNameEverywhere()
{
    QFETCH(QString, renamed);
    QFETCH(QString, shown);
    QVERIFY(createBook(dataDir(), QStringLiteral("甲"), QString()));
    tavrin::test::TestHttpServer server;
    const tavrin::test::ScopedServiceUrl address(server.baseUrl());
    // Locals are destroyed in reverse order, so sync is turned off while the server and its
    // address are still in place, also when a check returns early.
    const auto off = qScopeGuard([this] { setCloudDbSyncEnabled(*ctx_.settings, false); });

    MainWindow window(ctx_); // not shown: no first-show dialog comes in between
    auto* footer = window.findChild<QLabel*>(QStringLiteral("navFootBook"));
    QVERIFY(footer);
    QCOMPARE(footer->text(), QStringLiteral("公司帐套"));
    BooksDialog dialog(ctx_, &window);
    selectBook(dialog, renamed);
    answers_.queue << QStringLiteral("华东总部");
    dialog.onRename();

    // At once, while the dialog is still open.
    QCOMPARE(footer->text(), shown);
    // The button is recognised by the label in its tooltip; the check after it then requires the
    // name to stand at the very end.
    QPushButton* account = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->toolTip().contains(QStringLiteral("当前账本：")))
            account = b;
    QVERIFY(account);
    QVERIFY2(account->toolTip().endsWith(QStringLiteral("当前账本：") + shown), qPrintable(account->toolTip()));
    dialog.reject();
    QVERIFY(test::nextMenuTexts([&window] { window.showAccountMenu(); }).contains(QStringLiteral("账本管理 · ") + shown));

    // The upload names the book by its name of now.
    setCloudDbSyncEnabled(*ctx_.settings, true);
    QString message;
    QVERIFY2(ctx_.cloudSync->syncNow(&message), qPrintable(message));
    QCOMPARE(server.lastRequest().fields.value(QStringLiteral("bookName")), shown);
}

void BooksDialogTest::switchWhileUploading_data()
{
    QTest::addColumn<bool>("cancel"); // the answer to the question about the upload
    QTest::newRow("upload cancelled, book switched") << true;
    QTest::newRow("upload kept, no switch") << false;
}

// An upload that never gets its reply stays in flight for the whole case, so the dialog has to ask
// before it switches. Yes cancels the upload and switches; No keeps both the upload and the open
// book.
void BooksDialogTest::switchWhileUploading()
{
    QFETCH(bool, cancel);
    const std::optional<BookInfo> book = createBook(dataDir(), QStringLiteral("甲"), QString());
    QVERIFY(book);
    tavrin::test::TestHttpServer server;
    const tavrin::test::ScopedServiceUrl address(server.baseUrl());
    server.setReply(QStringLiteral("/db-sync/upload"), tavrin::test::TestHttpReply::never());
    CloudDbSyncService& sync = *ctx_.cloudSync;
    // Deactivates before cancelling; the other way round the service would still be active after
    // the cancel. The active book is put back because the Yes row saves another one.
    const auto off = qScopeGuard([this, &sync] {
        sync.setActive(false);
        sync.cancelUpload();
        setCloudDbSyncEnabled(*ctx_.settings, false);
        QVERIFY(setActiveBook(dataDir(), QStringLiteral("main")));
    });
    setCloudDbSyncEnabled(*ctx_.settings, true);
    // Low timings set before activation make the service start the upload by itself; nothing here
    // calls syncNow().
    sync.setTimings(50, 50, 60000);
    sync.setActive(true);
    QVERIFY(server.waitForRequests(1, 5000));
    QVERIFY(sync.isSyncing());

    // Replaces the handler from init(), whose Ok would not answer a Yes or No question.
    setPromptHandler([this, cancel](const PromptRecord& record) {
        notices_ << record;
        return record.kind == PromptKind::Question ? (cancel ? QMessageBox::Yes : QMessageBox::No) : QMessageBox::Ok;
    });
    BooksDialog dialog(ctx_);
    selectBook(dialog, QStringLiteral("甲"));
    dialog.onSwitch();
    // The question is the only prompt: neither answer is followed by a further notice.
    QCOMPARE(notices_.size(), 1);
    QCOMPARE(notices_[0].title, QStringLiteral("云同步正在上传"));
    QVERIFY(notices_[0].text.contains(QStringLiteral("切换帐套前需先取消这次上传")));
    QCOMPARE(dialog.switchRequested(), cancel);
    QCOMPARE(loadBooks(dataDir()).activeId, cancel ? book->id : QStringLiteral("main"));
    // A finished switch and a running upload exclude each other: with Yes the upload is gone, with
    // No it is still running.
    QCOMPARE(sync.isSyncing(), !cancel);
    if (cancel)
        QCOMPARE(ctx_.settings->getString(QStringLiteral("cloud_db_sync_last_msg_v1")), CloudDbSyncService::cancelledText());
}

TAVRIN_WIDGET_TEST_MAIN(BooksDialogTest)
#include "tst_booksdialog.moc"
