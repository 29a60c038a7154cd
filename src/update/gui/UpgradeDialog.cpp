#include "update/gui/UpgradeDialog.h"

#include "common/AppInfo.h"
#include "platform/ExternalOpener.h"
#include "platform/UpgradeInstall.h"
#include "platform/UpgradeRestart.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/UserPrompts.h"
#include "update/InstallLayout.h"
#include "update/PackageDownload.h"
#include "update/UpgradeEnvironment.h"
#include "update/UpgradeQuery.h"
#include "update/VersionRules.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kQueryTimeoutMs = 12000;
constexpr int kDownloadTimeoutMs = 600000;

const QString kTitle = QStringLiteral("软件升级");

// Runs fn on the GUI thread if the dialog still exists by then; a late post for a closed
// dialog is dropped.
template <typename Fn>
void postToDialog(const QPointer<UpgradeDialog>& guard, Fn fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, fn] {
            if (guard)
                fn(guard.data());
        },
        Qt::QueuedConnection);
}

} // namespace

UpgradeDialog::UpgradeDialog(QWidget* parent, const UpgradeInfo& info, bool exitMode)
    : QDialog(parent)
    , info_(info)
    , exitMode_(exitMode)
{
    const QString current = appVersion();
    setWindowTitle(QStringLiteral("软件升级（当前 %1）").arg(current));
    setModal(true);
    setMinimumSize(560, 520);
    resize(640, 580);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    auto* currentRow = new QHBoxLayout;
    currentRow->addWidget(new QLabel(QStringLiteral("当前版本"), card));
    auto* currentLabel = new QLabel(current, card);
    currentLabel->setObjectName(QStringLiteral("pageTitle"));
    currentRow->addWidget(currentLabel, 1);
    cardLayout->addLayout(currentRow);
    auto* latestRow = new QHBoxLayout;
    latestRow->addWidget(new QLabel(QStringLiteral("最新版本"), card));
    latestLabel_ = new QLabel(card);
    latestLabel_->setObjectName(QStringLiteral("pageTitle"));
    latestRow->addWidget(latestLabel_, 1);
    cardLayout->addLayout(latestRow);
    layout->addWidget(card);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("pageSub"));
    statusLabel_->setWordWrap(true);
    layout->addWidget(statusLabel_);

    auto* notesCaption = new QLabel(QStringLiteral("升级内容"), this);
    notesCaption->setStyleSheet(QStringLiteral("font-weight:700;"));
    layout->addWidget(notesCaption);
    notesView_ = new QPlainTextEdit(this);
    notesView_->setReadOnly(true);
    notesView_->setTabChangesFocus(true);
    layout->addWidget(notesView_, 1);

    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    layout->addWidget(progressBar_);
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("pageSub"));
    layout->addWidget(progressLabel_);

    auto* buttons = new QHBoxLayout;
    recheckButton_ = new QPushButton(QStringLiteral("重新检查"), this);
    recheckButton_->setObjectName(QStringLiteral("ghost"));
    downloadButton_ = new QPushButton(QStringLiteral("一键下载并升级"), this);
    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("secondary"));
    buttons->addWidget(recheckButton_);
    buttons->addWidget(downloadButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    setTabOrder(notesView_, recheckButton_);
    setTabOrder(recheckButton_, downloadButton_);
    setTabOrder(downloadButton_, closeButton_);

    connect(recheckButton_, &QPushButton::clicked, this, [this] { recheck(); });
    connect(downloadButton_, &QPushButton::clicked, this, [this] { doUpgrade(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { onCloseClicked(); });

    if (info_.isNewerThan(current) && info_.force)
        exitMode_ = true;
    applyInfo(info_, QString());
}

UpgradeDialog::~UpgradeDialog() = default;

void UpgradeDialog::applyInfo(const UpgradeInfo& info, const QString& error)
{
    info_ = info;
    const QString current = appVersion();
    QString latest = info.version.isEmpty() ? QStringLiteral("—") : info.version;
    if (!info.publishedAt.isEmpty())
        latest += QStringLiteral("（更新时间：%1）").arg(info.publishedAt);

    const bool newer = info.isNewerThan(current);
    exitMode_ = false;
    if (!error.isEmpty() && info.version.isEmpty()) {
        latestLabel_->setText(current);
        latestLabel_->setStyleSheet(QString());
        statusLabel_->setText(error.contains(QStringLiteral("不一致")) ? error
                                                                        : QStringLiteral("检查升级失败：%1").arg(error));
        notesView_->clear();
    } else if (!info.enabled || !newer) {
        latestLabel_->setText(latest);
        latestLabel_->setStyleSheet(QString());
        statusLabel_->setText(!info.enabled ? QStringLiteral("服务端暂未开放更新推送。")
                                            : QStringLiteral("当前版本为最新的，无更新内容。"));
        notesView_->clear();
    } else {
        exitMode_ = info.force;
        const ThemeTokens tokens = ThemeEngine::currentTokens();
        const QString colour = ThemeEngine::readableTone(tokens, info.force ? QStringLiteral("#C2413B") : tokens.success);
        latestLabel_->setText(latest);
        latestLabel_->setStyleSheet(QStringLiteral("color:%1;font-size:18px;font-weight:700;").arg(colour));
        const QString title = info.title.isEmpty() ? QStringLiteral("发现新版本") : info.title;
        statusLabel_->setText(info.force ? QString()
                                         : QStringLiteral("%1。当前 %2 → 最新 %3。可一键下载并自动升级重启。")
                                               .arg(title, current, info.version));
        notesView_->setPlainText(info.changelog.isEmpty() ? QStringLiteral("暂无更新说明。") : info.changelog);
    }
    const bool canDownload = newer && !info.downloadUrl.isEmpty();
    downloadButton_->setEnabled(canDownload);
    closeButton_->setText(exitMode_ ? QStringLiteral("退出软件") : QStringLiteral("关闭"));
    // Return starts the download when there is one, else closes.
    downloadButton_->setDefault(canDownload);
    closeButton_->setDefault(!canDownload);
}

void UpgradeDialog::recheck()
{
    if (downloading_)
        return;
    QString error;
    const UpgradeInfo info = queryUpgradeInfo(&error, kQueryTimeoutMs);
    applyInfo(info, error);
}

void UpgradeDialog::doUpgrade()
{
    if (downloading_)
        return;
    if (!info_.isNewerThan(appVersion()) || info_.downloadUrl.isEmpty()) {
        showInformation(this, kTitle, QStringLiteral("当前没有可升级的版本。"));
        return;
    }
    const std::optional<QString> root = portableInstallRoot();
    if (!root) {
        const QMessageBox::StandardButton answer = askQuestion(
            this, kTitle, QStringLiteral("未检测到便携安装目录，无法自动安装重启。\n是否改为打开下载链接，由您手动安装？"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes && !openWebLink(info_.downloadUrl))
            showWarning(this, kTitle, QStringLiteral("无法打开下载链接"));
        return;
    }
    const QString text = QStringLiteral("即将下载并安装 %1。\n\n安装目录：%2\n下载完成后将自动完成升级并重启程序。")
                             .arg(info_.version, *root);
    if (info_.force) {
        if (askQuestion(this, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
            return;
    } else if (askQuestion(this, kTitle, text + QStringLiteral("\n\n是否继续？"), QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Yes)
               != QMessageBox::Yes) {
        return;
    }
    if (info_.sha256.isEmpty()
        && askQuestion(this, kTitle,
                       QStringLiteral("升级服务没有提供升级包的校验值，无法验证下载的升级包是否完整、未被篡改。\n\n"
                                      "仅当您确认下载地址可信时才继续。是否仍要下载并安装？"),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    startDownload(*root);
}

void UpgradeDialog::startDownload(const QString& root)
{
    const QString target = upgradePackageTargetPath(upgradeDownloadDir(root), info_.downloadUrl, info_.version);
    if (target.isEmpty()) {
        showWarning(this, kTitle, QStringLiteral("无法确定升级包的保存位置"));
        return;
    }
    downloading_ = true;
    downloadButton_->setEnabled(false);
    recheckButton_->setEnabled(false);
    statusLabel_->setText(QStringLiteral("正在下载安装包…"));
    progressBar_->setValue(0);
    progressLabel_->setText(QStringLiteral("0%"));

    const QPointer<UpgradeDialog> guard(this);
    const QString url = info_.downloadUrl;
    const QString version = info_.version;
    const QString sha256 = info_.sha256;
    QThread* worker = QThread::create([guard, url, target, version, root, sha256] {
        QString error;
        const DownloadProgressFn progress = [guard](qint64 received, qint64 total) {
            postToDialog(guard, [received, total](UpgradeDialog* d) { d->showProgress(received, total); });
        };
        QString path = downloadUpgradePackage(url, target, &error, progress, kDownloadTimeoutMs);
        const bool downloaded = !path.isEmpty();
        if (downloaded) {
            postToDialog(guard, [](UpgradeDialog* d) { d->showInstalling(); });
            if (installUpgradePackage(path, root, version, sha256, &error).isEmpty())
                path.clear();
        }
        postToDialog(guard, [path, error, version, root, downloaded](UpgradeDialog* d) {
            d->onDownloadFinished(path, error, version, root, downloaded);
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void UpgradeDialog::showProgress(qint64 received, qint64 total)
{
    if (total < 1) {
        progressLabel_->setText(QStringLiteral("已下载 %1").arg(formatByteSize(received)));
        return;
    }
    const int percent = int(qBound(0.0, double(received) * 100.0 / double(total), 100.0));
    progressBar_->setValue(percent);
    progressLabel_->setText(
        QStringLiteral("%1%  （%2 / %3）").arg(percent).arg(formatByteSize(received), formatByteSize(total)));
}

void UpgradeDialog::showInstalling()
{
    statusLabel_->setText(QStringLiteral("正在校验并安装新版本…"));
}

void UpgradeDialog::onDownloadFinished(const QString& path, const QString& error, const QString& version,
                                       const QString& root, bool downloaded)
{
    downloading_ = false;
    recheckButton_->setEnabled(true);
    if (path.isEmpty()) {
        downloadButton_->setEnabled(true);
        const QString reason = error.isEmpty() ? QStringLiteral("未知错误") : error;
        statusLabel_->setText(downloaded ? QStringLiteral("升级失败：%1").arg(reason)
                                         : QStringLiteral("下载失败：%1").arg(reason));
        showWarning(this, kTitle, statusLabel_->text());
        return;
    }
    progressBar_->setValue(100);
    progressLabel_->setText(QStringLiteral("100%  下载完成，正在启动升级安装…"));
    statusLabel_->setText(QStringLiteral("下载完成，即将退出并自动安装新版本…"));
    QString launchError;
    const QPointer<UpgradeDialog> self(this);
    const bool launched = launchUpgradeAndExit(
        root, version,
        [self] {
            if (self)
                self->accept();
            quitForUpgrade();
        },
        &launchError);
    if (!launched && self) {
        downloadButton_->setEnabled(true);
        showWarning(this, kTitle, QStringLiteral("无法启动升级安装：%1").arg(launchError));
    }
}

bool UpgradeDialog::confirmExit()
{
    if (!exitMode_ || !info_.isNewerThan(appVersion()))
        return true;
    if (askQuestion(this, QStringLiteral("温馨提醒"), QStringLiteral("选择「是」将退出软件；选择「否」返回升级窗口继续升级。"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    quitConfirmed_ = true;
    return true;
}

bool UpgradeDialog::tryClose()
{
    if (downloading_) {
        showWarning(this, kTitle, QStringLiteral("正在下载升级包，请稍候完成后再退出。"));
        return false;
    }
    if (!confirmExit())
        return false;
    if (quitConfirmed_) {
        accept();
        quitForUpgrade();
    } else {
        QDialog::reject();
    }
    return true;
}

void UpgradeDialog::onCloseClicked()
{
    tryClose();
}

void UpgradeDialog::reject()
{
    // Escape lands here too: a download in progress keeps the dialog open.
    tryClose();
}

void UpgradeDialog::closeEvent(QCloseEvent* event)
{
    if (tryClose())
        event->accept();
    else
        event->ignore();
}

} // namespace tavrin
