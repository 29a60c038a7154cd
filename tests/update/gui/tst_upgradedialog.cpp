/*
 * Runs the upgrade check, the upgrade dialog and the cleanup of old versions against a local HTTP
 * server and an install tree in a temporary folder. A test prepares a server reply or an
 * UpgradeInfo, sets the environment where an install matters, acts, and then reads the recorded
 * prompts, the quit counter and the files. Prompts are answered by a function each test can
 * replace, and quitting just raises a counter, so the test process outlives an upgrade.
 */
#include "platform/ExternalOpener.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"
#include "update/InstallLayout.h"
#include "update/OldVersions.h"
#include "update/UpgradeEnvironment.h"
#include "update/gui/UpgradeCheck.h"
#include "update/gui/UpgradeDialog.h"
#include "../UpgradePackageBuilder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Finds a button by its visible label and returns null if there is none, so a test can also use it
// to check that a label is present.
QPushButton* button(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString statusText(QWidget* w)
{
    const QList<QLabel*> labels = w->findChildren<QLabel*>(QStringLiteral("pageSub"));
    return labels.isEmpty() ? QString() : labels.first()->text();
}

} // namespace

class UpgradeDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failedInteractiveCheckSaysSo();
    void silentCheckStaysQuietOnFailure();
    void upToDateCheck();
    void silentCheckPromptsOnce();
    void forcedUpdateAsksBeforeQuitting();
    void dialogCases_data();
    void dialogCases();
    void downloadsVerifiesInstallsAndRestarts();
    void refusesPackageWithWrongHash();
    void unverifiedPackageNeedsConsent();
    void escapeDuringDownloadIsRefused();
    void withoutInstallRootOffersTheLink();
    void oldVersionsCleanup();

private:
    void announce(const QJsonObject& announcement);
    void useInstall(const QString& root);

    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<ScopedServiceUrl> address_;
    std::unique_ptr<QTemporaryDir> dir_;
    QList<PromptRecord> prompts_;
    // Asked for the answer to each prompt. A test may replace it midway, since the handler set in
    // init() looks it up at every call.
    std::function<QMessageBox::StandardButton(const PromptRecord&)> answer_;
    int quits_ = 0;
    qint64 deadPid_ = 0;
};

void UpgradeDialogTest::init()
{
    // The server must exist first, because the service address is taken from its base URL.
    server_ = std::make_unique<TestHttpServer>();
    address_ = std::make_unique<ScopedServiceUrl>(server_->baseUrl());
    dir_ = std::make_unique<QTemporaryDir>();
    prompts_.clear();
    quits_ = 0;
    // Unless a test says otherwise, each prompt gets its own default button. The defaults
    // therefore decide how far an upgrade goes, and the tests rely on that.
    answer_ = [](const PromptRecord& r) { return r.defaultButton; };
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return answer_(r);
    });
    // A process that has already ended stands for the old program.
    QProcess done;
    done.start(QStringLiteral("true"));
    done.waitForFinished();
    deadPid_ = done.processId() > 0 ? done.processId() : 999999;
}

void UpgradeDialogTest::cleanup()
{
    // The handlers and the quit action capture this object, and one test's open handler captures a
    // local list, so none of them may stay set after the test.
    setPromptHandler({});
    setExternalOpenHandler({});
    setUpgradeEnvironment({});
    // Released before the server whose address it was given, the reverse of the order in init().
    address_.reset();
    server_.reset();
    dir_.reset();
}

// Serves the same announcement at both addresses, so a test doesn't depend on which one the check
// uses.
void UpgradeDialogTest::announce(const QJsonObject& announcement)
{
    server_->setReply(QStringLiteral("/?action=query_update"), TestHttpReply::json(announcement));
    server_->setReply(QStringLiteral("/update"), TestHttpReply::json(announcement));
}

// Creates a portable install with v1.0.0 as the running version. The install root is worked out
// from the program path, which is why the versions/v1.0.0 folders matter. The file's content does
// not, as the old program is not started here.
void UpgradeDialogTest::useInstall(const QString& root)
{
    writeFile(root + "/versions/v1.0.0/tavrin", "old program");
    setUpgradeEnvironment({root + "/versions/v1.0.0/tavrin", deadPid_, [this] { ++quits_; }});
}

void UpgradeDialogTest::failedInteractiveCheckSaysSo()
{
    // The default reply and the one for /update both fail, so no address can give the check a
    // usable answer.
    server_->setDefaultReply(TestHttpReply::html("<h1>error</h1>", 500));
    server_->setReply(QStringLiteral("/update"), TestHttpReply::html("<h1>error</h1>", 500));
    checkForUpgrade(nullptr, false);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("软件升级"));
    QVERIFY2(prompts_.first().text.startsWith(QStringLiteral("检查升级失败：")), qPrintable(prompts_.first().text));
    // A failed check must not be reported as "no newer version".
    QVERIFY(!prompts_.first().text.contains(QStringLiteral("当前版本为最新的")));
}

void UpgradeDialogTest::silentCheckStaysQuietOnFailure()
{
    server_->setDefaultReply(TestHttpReply::html("<h1>error</h1>", 500));
    server_->setReply(QStringLiteral("/update"), TestHttpReply::html("<h1>error</h1>", 500));
    // The second argument makes the check silent: the same failure that gives one prompt in the
    // interactive case gives none here.
    checkForUpgrade(nullptr, true);
    QCOMPARE(prompts_.size(), 0);
}

void UpgradeDialogTest::upToDateCheck()
{
    // Announces the version that is already running, so there is an answer but nothing to install.
    announce({{"latest_version", "1.0.0"}, {"download_url", server_->url("/p.zip")}});
    checkForUpgrade(nullptr, false);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("已是最新"));
    QCOMPARE(prompts_.first().text, QStringLiteral("当前版本 1.0.0，未发现可用更新。"));
}

void UpgradeDialogTest::silentCheckPromptsOnce()
{
    announce({{"latest_version", "1.2.0"}, {"download_url", server_->url("/p.zip")}});
    answer_ = [](const PromptRecord&) { return QMessageBox::No; };
    checkForUpgrade(nullptr, true);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().defaultButton, QMessageBox::Yes);
    QVERIFY(prompts_.first().text.contains(QStringLiteral("最新版本：1.2.0")));
    // The same version was declined a moment ago, so a second silent check must not ask again and
    // the count stays at 1.
    checkForUpgrade(nullptr, true);
    QCOMPARE(prompts_.size(), 1);
}

void UpgradeDialogTest::forcedUpdateAsksBeforeQuitting()
{
    // Only the path is needed here. No program file is written, because the test ends before
    // anything is downloaded.
    setUpgradeEnvironment({dir_->filePath(QStringLiteral("install/versions/v1.0.0/tavrin")), deadPid_, [this] { ++quits_; }});
    UpgradeInfo info;
    info.version = QStringLiteral("1.2.0");
    info.force = true;
    info.downloadUrl = QStringLiteral("https://dl.example.com/p.zip");
    UpgradeDialog dialog(nullptr, info, false);
    dialog.show();
    // With a forced update, closing the dialog means leaving the program, so it has to ask first.
    QVERIFY(dialog.isExitMode());
    QTest::keyClick(&dialog, Qt::Key_Escape); // default No keeps the dialog
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompts_.last().title, QStringLiteral("温馨提醒"));
    QCOMPARE(prompts_.last().defaultButton, QMessageBox::No);
    QCOMPARE(quits_, 0);
    answer_ = [](const PromptRecord&) { return QMessageBox::Yes; };
    // Closing goes through the same question as Escape. This time the answer is Yes, so the dialog
    // ends as accepted and the quit action runs exactly once.
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(quits_, 1);
}

// The rows also fix which condition wins: an error comes before everything else, and a disabled
// service before a newer version. Download is offered in the last two rows, where 1.2.0 is newer
// than the running 1.0.0 and updates are enabled.
void UpgradeDialogTest::dialogCases_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canDownload");
    QTest::addColumn<QString>("closeText");
    QTest::newRow("failed") << "" << true << false << "timeout" << "检查升级失败：timeout" << false << "关闭";
    // An error that already starts with the text about contradictory content is shown as it is,
    // whereas "timeout" above gets the "check failed" prefix.
    QTest::newRow("contradiction") << "" << true << false << "升级接口内容不一致：x" << "升级接口内容不一致：x" << false
                                   << "关闭";
    QTest::newRow("disabled") << "1.2.0" << false << false << "" << "服务端暂未开放更新推送。" << false << "关闭";
    QTest::newRow("not newer") << "1.0.0" << true << false << "" << "当前版本为最新的，无更新内容。" << false << "关闭";
    // A forced update leaves the status line empty and renames the close button, since closing
    // then quits the program.
    QTest::newRow("forced") << "1.2.0" << true << true << "" << "" << true << "退出软件";
    QTest::newRow("newer") << "1.2.0" << true << false << ""
                           << "发现新版本。当前 1.0.0 → 最新 1.2.0。可一键下载并自动升级重启。" << true << "关闭";
}

void UpgradeDialogTest::dialogCases()
{
    QFETCH(QString, version);
    QFETCH(bool, enabled);
    QFETCH(bool, force);
    QFETCH(QString, error);
    QFETCH(QString, status);
    QFETCH(bool, canDownload);
    QFETCH(QString, closeText);
    UpgradeInfo info;
    info.version = version;
    info.enabled = enabled;
    info.force = force;
    info.downloadUrl = QStringLiteral("https://dl.example.com/p.zip");
    // Starts without information and gets it through applyInfo(), so the widgets must be updated
    // after the dialog was built. The download address is the same for all rows and can't explain
    // a difference between them.
    UpgradeDialog dialog(nullptr, {}, false);
    dialog.applyInfo(info, error);
    QCOMPARE(statusText(&dialog), status);
    QCOMPARE(button(&dialog, QStringLiteral("一键下载并升级"))->isEnabled(), canDownload);
    QVERIFY(button(&dialog, closeText));
    // Enter triggers the default button, so the download button may be the default just when a
    // download is possible.
    QCOMPARE(button(&dialog, QStringLiteral("一键下载并升级"))->isDefault(), canDownload);
}

// Follows a whole upgrade: fetch the announcement, confirm, download, compare the hash, unpack,
// switch the current version, start the new program and quit the old one.
void UpgradeDialogTest::downloadsVerifiesInstallsAndRestarts()
{
    const QString root = dir_->filePath(QStringLiteral("install"));
    useInstall(root);
    const QString package = dir_->filePath(QStringLiteral("pkg.zip"));
    // The program is packed as a plain "file" with mode 0644, yet it must be executable in the
    // end, so the install step has to set that permission itself.
    QVERIFY(writePackage(package, {{"versions/v1.2.0/tavrin", markerProgram(), "file"},
                                   {"versions/v1.2.0/assets/a.txt", QByteArray(200000, 'a'), "file"}}));
    QFile f(package);
    QVERIFY(f.open(QIODevice::ReadOnly));
    server_->setReply(QStringLiteral("/dl/Corvello-1.2.0.zip"), TestHttpReply::raw(f.readAll()));
    // The hash is taken from the same file the server sends, so the check passes and no question
    // about an unverified package follows.
    announce({{"latest_version", "1.2.0"}, {"title", "新版本 1.2"}, {"changelog", "修复若干问题"},
              {"download_url", server_->url("/dl/Corvello-1.2.0.zip")}, {"sha256", sha256Of(package)}});

    QString error;
    UpgradeDialog dialog(nullptr, {}, false);
    dialog.show();
    // The changelog is read on the next line without waiting, so recheck() must have the answer by
    // the time it returns.
    dialog.recheck();
    QVERIFY(dialog.findChild<QPlainTextEdit*>()->toPlainText() == QStringLiteral("修复若干问题"));
    QTest::mouseClick(button(&dialog, QStringLiteral("一键下载并升级")), Qt::LeftButton);
    QCOMPARE(prompts_.size(), 1); // the confirmation; a verified package needs no more
    QVERIFY(prompts_.first().text.contains(QFileInfo(root).absoluteFilePath()));
    // The click returns while the download is still running. From here on, the test has to wait
    // for the result.
    QVERIFY(dialog.isDownloading());
    QTRY_COMPARE_WITH_TIMEOUT(quits_, 1, 60000);
    QCOMPARE(dialog.findChild<QProgressBar*>()->value(), 100);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // The package stays in _updates after the install, under the file name from its address.
    QVERIFY(QFileInfo(root + "/_updates/Corvello-1.2.0.zip").isFile());
    QCOMPARE(readCurrentVersionFile(root), QStringLiteral("v1.2.0"));
    QVERIFY(QFileInfo(root + "/versions/v1.2.0/tavrin").isExecutable());
    // The marker is written by the new program itself, in its own folder. It runs as a separate
    // process, so the file may appear some time after the quit.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root + "/versions/v1.2.0/started.marker"), 30000);
}

void UpgradeDialogTest::refusesPackageWithWrongHash()
{
    const QString root = dir_->filePath(QStringLiteral("install"));
    useInstall(root);
    const QString package = dir_->filePath(QStringLiteral("pkg.zip"));
    // A sound package, so that the wrong hash is the sole reason to refuse it.
    QVERIFY(writePackage(package, {{"versions/v1.2.0/tavrin", markerProgram(), "file"}}));
    QFile f(package);
    QVERIFY(f.open(QIODevice::ReadOnly));
    server_->setReply(QStringLiteral("/dl/p.zip"), TestHttpReply::raw(f.readAll()));
    UpgradeInfo info;
    info.version = QStringLiteral("1.2.0");
    info.downloadUrl = server_->url("/dl/p.zip");
    // Has the length of a SHA-256 value in hex, 64 digits, but doesn't match the package.
    info.sha256 = QString(64, QLatin1Char('a'));
    // Taken before the upgrade to show that a refusal changes nothing in the install.
    // treeChecksums() skips _updates, so a downloaded file there doesn't count as a change.
    const QMap<QString, QString> before = treeChecksums(root);

    UpgradeDialog dialog(nullptr, info, false);
    dialog.show();
    dialog.doUpgrade();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDownloading(), 60000);
    QCOMPARE(quits_, 0);
    QCOMPARE(prompts_.last().kind, PromptKind::Warning);
    QCOMPARE(prompts_.last().text, QStringLiteral("升级失败：升级包校验失败"));
    QCOMPARE(treeChecksums(root), before);
    // After a failure the button must work again, so that the user can retry.
    QVERIFY(button(&dialog, QStringLiteral("一键下载并升级"))->isEnabled());
}

void UpgradeDialogTest::unverifiedPackageNeedsConsent()
{
    const QString root = dir_->filePath(QStringLiteral("install"));
    useInstall(root);
    UpgradeInfo info;
    info.version = QStringLiteral("1.2.0");
    // No hash is set, so the package can't be checked. The first prompt is the usual confirmation
    // and goes ahead by default; the second asks about the missing hash and stops by default.
    info.downloadUrl = server_->url("/dl/p.zip");
    UpgradeDialog dialog(nullptr, info, false);
    dialog.doUpgrade();
    QCOMPARE(prompts_.size(), 2);
    QVERIFY(prompts_.at(1).text.contains(QStringLiteral("无法验证")));
    QCOMPARE(prompts_.at(1).defaultButton, QMessageBox::No);
    QVERIFY(!dialog.isDownloading());
    // The question comes before the download: after a No, the server must not have been asked for
    // the package.
    QCOMPARE(server_->requestsFor(QStringLiteral("/dl/p.zip")).size(), 0);
}

void UpgradeDialogTest::escapeDuringDownloadIsRefused()
{
    const QString root = dir_->filePath(QStringLiteral("install"));
    useInstall(root);
    // The late reply keeps the download open for 1500 ms, long enough for the three attempts to
    // close the dialog. The 404 then ends it as a failed download.
    server_->setReply(QStringLiteral("/dl/p.zip"), TestHttpReply::html("missing", 404).late(1500));
    UpgradeInfo info;
    info.version = QStringLiteral("1.2.0");
    info.downloadUrl = server_->url("/dl/p.zip");
    info.sha256 = QString(64, QLatin1Char('a'));
    UpgradeDialog dialog(nullptr, info, false);
    dialog.show();
    dialog.doUpgrade();
    QVERIFY(dialog.isDownloading());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QTest::mouseClick(button(&dialog, QStringLiteral("关闭")), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    int refusals = 0;
    // The list also holds the confirmation from doUpgrade(), so refusals are counted by their
    // text. Each match adds 1, and Escape, close() and the close button make 3.
    for (const PromptRecord& r : prompts_)
        refusals += r.text == QStringLiteral("正在下载升级包，请稍候完成后再退出。");
    QCOMPARE(refusals, 3);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDownloading(), 60000);
    QVERIFY(prompts_.last().text.startsWith(QStringLiteral("下载失败：")));
    // Once the download has ended, the same key must close the dialog again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void UpgradeDialogTest::withoutInstallRootOffersTheLink()
{
    // This path has no versions folder above the program, as in a build tree, so no install root
    // can be found and nothing can be upgraded in place.
    setUpgradeEnvironment({dir_->filePath(QStringLiteral("build/x/tavrin")), deadPid_, [this] { ++quits_; }});
    QList<QUrl> opened;
    setExternalOpenHandler([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    UpgradeInfo info;
    info.version = QStringLiteral("1.2.0");
    info.downloadUrl = QStringLiteral("https://dl.example.com/p.zip");
    UpgradeDialog dialog(nullptr, info, false);
    dialog.doUpgrade();
    QCOMPARE(prompts_.size(), 1);
    QVERIFY(prompts_.first().text.startsWith(QStringLiteral("未检测到便携安装目录")));
    // The prompt's default answer leads to the package address being opened outside the program.
    QCOMPARE(opened, QList<QUrl>{QUrl(info.downloadUrl)});
}

// Sets up a running version, two old ones and a folder that is no version, then checks the scan,
// the question, the deletion and the marker that stops a second question.
void UpgradeDialogTest::oldVersionsCleanup()
{
    const QString root = dir_->filePath(QStringLiteral("install"));
    const QString outside = dir_->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(outside + "/keep.txt", QByteArray(5000, 'k')));
    QVERIFY(writeFile(root + "/versions/v1.0.0/tavrin", "running"));
    QVERIFY(writeFile(root + "/versions/v0.8.0/tavrin", QByteArray(1000, '8')));
    QVERIFY(writeFile(root + "/versions/v0.9.0/tavrin", QByteArray(2000, '9')));
    // A link inside an old version leads out of the install. Deleting that version must remove the
    // link and leave its target alone, which the check of keep.txt proves at the end.
    QVERIFY(QFile::link(outside, root + "/versions/v0.9.0/data"));
    QVERIFY(writeFile(root + "/versions/notes/readme.txt", "not a version")); // no executable
    setUpgradeEnvironment({root + "/versions/v1.0.0/tavrin", deadPid_, {}});

    const std::optional<OldVersionsScan> scan = findOldVersions();
    QVERIFY(scan);
    // Four folders exist, but the running v1.0.0 and notes, which has no program, are left out.
    QCOMPARE(scan->entries.size(), 2);
    QCOMPARE(scan->entries.at(0).name, QStringLiteral("v0.8.0"));
    QCOMPARE(scan->entries.at(0).sizeBytes, qint64(1000));
    // The link counts as itself, not as the 5000 bytes behind it.
    QCOMPARE(scan->entries.at(1).sizeBytes, qint64(2000 + QByteArray(QFile::encodeName(outside)).size()));

    // The cleanup question defaults to No, so it needs an explicit Yes. The closing message is no
    // question and gets its default button.
    answer_ = [](const PromptRecord& r) { return r.kind == PromptKind::Question ? QMessageBox::Yes : r.defaultButton; };
    promptOldVersionsCleanup(nullptr);
    QCOMPARE(prompts_.size(), 2);
    QCOMPARE(prompts_.at(0).title, QStringLiteral("清理历史版本"));
    QCOMPARE(prompts_.at(0).defaultButton, QMessageBox::No);
    QVERIFY2(prompts_.at(0).text.contains(QStringLiteral("  · v0.8.0（约 1000 B）")), qPrintable(prompts_.at(0).text));
    QVERIFY(prompts_.at(0).text.contains(QStringLiteral("当前版本：v1.0.0")));
    QCOMPARE(prompts_.at(1).title, QStringLiteral("清理完成"));
    QVERIFY(!QFileInfo::exists(root + "/versions/v0.8.0"));
    QVERIFY(!QFileInfo::exists(root + "/versions/v0.9.0"));
    QVERIFY(QFileInfo(root + "/versions/v1.0.0/tavrin").isFile());
    QVERIFY(QFileInfo(root + "/versions/notes/readme.txt").isFile());
    QCOMPARE(QFileInfo(outside + "/keep.txt").size(), qint64(5000));
    // The marker belongs to the running version, v1.0.0. It makes the next call stay quiet
    // although v0.7.0 has just been added.
    QVERIFY(QFileInfo::exists(oldVersionsPromptMarkerPath(root, QStringLiteral("v1.0.0"))));

    // Asked once per version.
    QVERIFY(writeFile(root + "/versions/v0.7.0/tavrin", "x"));
    prompts_.clear();
    promptOldVersionsCleanup(nullptr);
    QCOMPARE(prompts_.size(), 0);
    // The running folder is never deleted, even when listed.
    const OldVersionsCleanupResult result = deleteOldVersionDirs(
        {{QStringLiteral("v1.0.0"), root + "/versions/v1.0.0", 7}}, root + "/versions/v1.0.0");
    QCOMPARE(result.deletedCount, 0);
    QCOMPARE(result.messages, QStringList{QStringLiteral("v1.0.0：正在运行，已跳过")});
    QVERIFY(QFileInfo(root + "/versions/v1.0.0/tavrin").isFile());
}

TAVRIN_WIDGET_TEST_MAIN(UpgradeDialogTest)
#include "tst_upgradedialog.moc"
