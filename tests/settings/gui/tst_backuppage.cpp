#include "app/AppContext.h"
#include "platform/ApplicationRestart.h"
#include "settings/DatabaseFileOps.h"
#include "settings/gui/BackupPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/RuntimeLocation.h"
#include "support/BookFixture.h"
#include "support/TestEnvironment.h"
#include "support/gui/WidgetTestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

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

private:
    void click(const QString& text);
    int customerCount();
    QByteArray bookHash() const;

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    BackupPage* page_ = nullptr;
    QList<PromptRecord> prompts_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    QString chosenFile_;
    QStringList restarts_;
};

void BackupPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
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
    window_.reset();
    setPromptHandler({});
    setFileDialogHandler({});
}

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
    QSqlQuery q(ctx_.db->handle());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next() ? q.value(0).toInt() : -1;
}

QByteArray BackupPageTest::bookHash() const
{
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
    QVERIFY(inspectRestoreSource(chosenFile_).isEmpty());
}

void BackupPageTest::refusedRestoreLeavesTheBookWorking_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("不是数据库\n");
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
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, QStringLiteral("无法恢复"));
    QVERIFY(prompts_[0].text.endsWith(QStringLiteral("当前数据库未做任何更改。")));
    QCOMPARE(bookHash(), before);
    QVERIFY(restarts_.isEmpty());
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('仍可写入')")));
    QCOMPARE(customerCount(), customers + 1);
}

void BackupPageTest::failedSafetyCopyReopensTheBook()
{
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("good_for_blocked.sqlite3"));
    QVERIFY(makeBookDatabase(chosenFile_, 2));
    const QString safety = beforeRestorePath(ctx_.paths.databasePath);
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
    QCOMPARE(customerCount(), 7);
}

void BackupPageTest::otherBookCannotMoveOrSwitch()
{
    const QString saved = ctx_.paths.activeBookId;
    ctx_.paths.activeBookId = QStringLiteral("5f0c2a4e-0000-4000-8000-000000000002");
    click(QStringLiteral("更改数据库位置…"));
    click(QStringLiteral("切换已有数据库…"));
    ctx_.paths.activeBookId = saved;
    QCOMPARE(prompts_.size(), 2);
    for (const PromptRecord& r : prompts_)
        QCOMPARE(r.text, QStringLiteral("请先切换到「公司帐套」再切换数据库/更改位置"));
    QVERIFY(!QFile::exists(runtimeLocationFile()));
}

void BackupPageTest::moveIsRegisteredWhenAnsweredNo()
{
    chosenFile_ = TestEnvironment::instance().path(QStringLiteral("moved_here"));
    answer_ = QMessageBox::No;
    click(QStringLiteral("更改数据库位置…"));
    QCOMPARE(prompts_[0].title, QStringLiteral("确认更改数据库位置并重启"));
    QCOMPARE(prompts_.last().title, QStringLiteral("位置变更已保存"));
    QVERIFY(restarts_.isEmpty());
    QFile file(runtimeLocationFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(o.value(QStringLiteral("pending_source")).toString())),
             QDir::cleanPath(ctx_.paths.databasePath));
    file.close();
    QVERIFY(QFile::remove(runtimeLocationFile()));
}

TAVRIN_WIDGET_TEST_MAIN(BackupPageTest)
#include "tst_backuppage.moc"
