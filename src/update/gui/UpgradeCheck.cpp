#include "update/gui/UpgradeCheck.h"

#include "common/AppInfo.h"
#include "shell/gui/UserPrompts.h"
#include "update/OldVersions.h"
#include "update/UpgradeQuery.h"
#include "update/VersionRules.h"
#include "update/gui/UpgradeDialog.h"
#include "update/InstallLayout.h"
#include "update/UpgradeEnvironment.h"

#include <QFileInfo>

namespace tavrin {

namespace {

constexpr int kQueryTimeoutMs = 12000;
constexpr int kListedOldVersions = 12;
constexpr int kListedMessages = 8;

// A silent check speaks at most once per run.
bool silentShown = false;

} // namespace

void checkForUpgrade(QWidget* parent, bool silent)
{
    const QString title = QStringLiteral("软件升级");
    const QString current = appVersion();
    QString error;
    const UpgradeInfo info = queryUpgradeInfo(&error, kQueryTimeoutMs);
    if (!error.isEmpty() && info.version.isEmpty()) {
        if (silent)
            return;
        // A failed check must not read as "up to date".
        showWarning(parent, title,
                    error.contains(QStringLiteral("不一致")) ? error : QStringLiteral("检查升级失败：%1").arg(error));
        return;
    }
    if (!info.isNewerThan(current)) {
        if (!silent)
            showInformation(parent, QStringLiteral("已是最新"), QStringLiteral("当前版本 %1，未发现可用更新。").arg(current));
        return;
    }
    if (info.force) {
        if (silent) {
            if (silentShown)
                return;
            silentShown = true;
        }
        showUpgradeDialog(parent, info, true);
        return;
    }
    if (!silent) {
        showUpgradeDialog(parent, info, false);
        return;
    }
    if (silentShown)
        return;
    silentShown = true;
    const QString text = QStringLiteral("%1\n\n当前版本：%2\n最新版本：%3\n\n是否现在打开升级窗口？")
                             .arg(info.title.isEmpty() ? QStringLiteral("发现新版本") : info.title, current, info.version);
    if (askQuestion(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        showUpgradeDialog(parent, info, false);
}

void onCheckUpgradeClicked(QWidget* page)
{
    checkForUpgrade(page, false);
}

void showUpgradeDialog(QWidget* parent, const UpgradeInfo& info, bool exitMode)
{
    UpgradeDialog dialog(parent, info, exitMode);
    dialog.exec();
}

void promptOldVersionsCleanup(QWidget* parent)
{
    const std::optional<VersionsLocation> location = locateVersionsRoot();
    if (!location)
        return;
    QString current = readCurrentVersionFile(location->root);
    if (current.isEmpty())
        current = location->runningFolder;
    if (!readPendingOldVersionsCleanup(location->root)
        && QFileInfo::exists(oldVersionsPromptMarkerPath(location->root, current))) {
        removePendingOldVersionsCleanup(location->root);
        return;
    }
    const std::optional<OldVersionsScan> scan = findOldVersions();
    if (!scan) {
        removePendingOldVersionsCleanup(location->root);
        return;
    }

    qint64 total = 0;
    for (const OldVersionEntry& e : scan->entries)
        total += e.sizeBytes;
    QStringList lines;
    lines << QStringLiteral("检测到 %1 个历史版本程序包，共占用约 %2。").arg(scan->entries.size()).arg(formatByteSize(total))
          << QString() << QStringLiteral("当前版本：%1").arg(scan->currentVersion) << QStringLiteral("历史版本：");
    for (qsizetype i = 0; i < scan->entries.size() && i < kListedOldVersions; ++i) {
        const OldVersionEntry& e = scan->entries.at(i);
        lines << QStringLiteral("  · %1（约 %2）").arg(e.name, formatByteSize(e.sizeBytes));
    }
    if (scan->entries.size() > kListedOldVersions)
        lines << QStringLiteral("  … 另有 %1 个").arg(scan->entries.size() - kListedOldVersions);
    lines << QString() << QStringLiteral("删除后仅清理旧程序文件，不影响客户资料、跟进记录、订单与附件。") << QString()
          << QStringLiteral("是否删除这些历史版本以释放空间？");

    const QMessageBox::StandardButton answer = askQuestion(parent, QStringLiteral("清理历史版本"), lines.join(QLatin1Char('\n')),
                                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    writeOldVersionsPromptMarker(scan->root, scan->currentVersion);
    removePendingOldVersionsCleanup(scan->root);
    if (answer != QMessageBox::Yes)
        return;

    const QString runningDir = QFileInfo(upgradeExecutablePath()).absolutePath();
    const OldVersionsCleanupResult result = deleteOldVersionDirs(scan->entries, runningDir);
    if (!result.messages.isEmpty()) {
        showWarning(parent, QStringLiteral("清理完成（部分失败）"),
                    QStringLiteral("已删除 %1/%2 个历史版本，约释放 %3。\n\n%4")
                        .arg(result.deletedCount)
                        .arg(scan->entries.size())
                        .arg(formatByteSize(result.freedBytes), result.messages.mid(0, kListedMessages).join(QLatin1Char('\n'))));
    } else {
        showInformation(parent, QStringLiteral("清理完成"),
                        QStringLiteral("已删除 %1 个历史版本程序包，约释放 %2。").arg(result.deletedCount).arg(formatByteSize(result.freedBytes)));
    }
}

} // namespace tavrin
