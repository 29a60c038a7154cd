/*
 * Turns the cloud upload on or off in the settings, passes the choice to the sync service and
 * reports its status. A change of the check box runs through onCloudSyncToggled(), while
 * programmatic changes go through setSwitchQuietly() and skip it. The service can be absent or
 * replaced, so it is fetched from the context at each use and the status connection is moved
 * along. Uploading runs an event loop, after which the group itself and the settings must be
 * tested again.
 */
#include "settings/gui/CloudSyncGroup.h"

#include "app/AppContext.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The upload waits in a local event loop; the cursor says the page is busy meanwhile.
class WaitCursor
{
public:
    // Override cursors form a stack, so each one set needs exactly one restore; a copied object
    // would restore twice, hence no copying. Callers keep the object in an inner block, which
    // brings the normal cursor back before a message box opens.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Compared with the message syncNow() hands back, so it must match that text exactly; otherwise
// having nothing to upload would be announced as a failed first upload.
const QString kNothingNew = QStringLiteral("无新变更");

} // namespace

CloudSyncGroup::CloudSyncGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("云数据库同步"), parent)
    , context_(context)
{
    QVBoxLayout* column = columnLayout();
    column->addWidget(makeHint(QStringLiteral("默认关闭。开启后，本机数据有更新时会上传到官方服务器（按设备码+帐套）。\n"
                                              "仅供方便备份，不提供数据永久保存服务；请仍自行本地备份。")));
    switch_ = new QCheckBox(QStringLiteral("开启云数据库同步上传"), this);
    column->addWidget(switch_);
    status_ = makeHint(QString());
    column->addWidget(status_);
    QPushButton* syncNow = makeNamedButton(QStringLiteral("立即同步上传"), QStringLiteral("secondary"), this);
    column->addWidget(syncNow);

    connect(switch_, &QCheckBox::toggled, this, &CloudSyncGroup::onCloudSyncToggled);
    connect(syncNow, &QPushButton::clicked, this, &CloudSyncGroup::syncCloudNow);
    followService();
}

// Cheap to call often: it returns at once while the service is unchanged. followed_ turns null
// when the old service is destroyed, so a new one is noticed even if it gets the same address.
// Dropping the old connection first keeps a service from reporting twice.
void CloudSyncGroup::followService()
{
    CloudDbSyncService* service = context_.cloudSync.get();
    if (service == followed_)
        return;
    disconnect(following_);
    followed_ = service;
    if (service)
        following_ = connect(service, &CloudDbSyncService::statusChanged, this, &CloudSyncGroup::refreshCloudSyncStatus);
}

void CloudSyncGroup::refresh()
{
    if (!context_.settings)
        return;
    followService();
    setSwitchQuietly(isCloudDbSyncEnabled(*context_.settings));
    refreshCloudSyncStatus();
}

// Blocks toggled(), so showing a stored state does not open the disclaimer or write the setting
// back.
void CloudSyncGroup::setSwitchQuietly(bool on)
{
    const QSignalBlocker blocker(switch_);
    switch_->setChecked(on);
}

void CloudSyncGroup::refreshCloudSyncStatus()
{
    if (!status_ || !context_.settings)
        return;
    followService();
    if (isCloudDbSyncEnabled(*context_.settings)) {
        const QString text = context_.cloudSync ? context_.cloudSync->statusText() : QStringLiteral("尚未同步");
        status_->setText(QStringLiteral("状态：已开启 · %1").arg(text));
    } else {
        status_->setText(QStringLiteral("状态：未开启（默认）"));
    }
}

// No is the default button, so pressing Return does not give consent.
bool CloudSyncGroup::confirmDisclaimer()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("开启云数据库同步"), cloudDbSyncDisclaimer(),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CloudSyncGroup::onCloudSyncToggled(bool on)
{
    if (!context_.settings)
        return;
    // The stored setting decides: if it already agrees with the box there is nothing to confirm or
    // store.
    if (on == isCloudDbSyncEnabled(*context_.settings)) {
        refreshCloudSyncStatus();
        return;
    }
    if (!on) {
        setCloudDbSyncEnabled(*context_.settings, false);
        if (context_.cloudSync)
            context_.cloudSync->setActive(false);
        refreshCloudSyncStatus();
        return;
    }
    if (!confirmDisclaimer()) {
        // Puts the tick back without a second toggled(); nothing has been stored yet at this
        // point.
        setSwitchQuietly(false);
        return;
    }
    // Stored before the first upload and left on if that fails, so the user can retry without
    // consenting again.
    setCloudDbSyncEnabled(*context_.settings, true);
    QString message;
    const QPointer<CloudSyncGroup> self(this);
    if (context_.cloudSync) {
        context_.cloudSync->setActive(true);
        const WaitCursor wait;
        context_.cloudSync->syncNow(&message);
    }
    // The upload waited in an event loop: the book may have been closed or replaced meanwhile.
    if (!self || !context_.settings)
        return;
    refreshCloudSyncStatus();
    if (!message.isEmpty() && message != kNothingNew)
        showInformation(this, QStringLiteral("已开启"),
                        QStringLiteral("已开启云同步，但首次上传未成功：\n%1\n稍后可点「立即同步上传」重试。").arg(message));
    else
        showInformation(this, QStringLiteral("已开启"),
                        QStringLiteral("已开启云同步。之后数据有更新将自动上传。\n提醒：不提供永久保存服务。"));
}

void CloudSyncGroup::syncCloudNow()
{
    if (!context_.settings)
        return;
    if (!isCloudDbSyncEnabled(*context_.settings)) {
        showInformation(this, QStringLiteral("未开启"), QStringLiteral("请先勾选「开启云数据库同步上传」。"));
        return;
    }
    QString message;
    bool ok = false;
    const QPointer<CloudSyncGroup> self(this);
    if (context_.cloudSync) {
        const WaitCursor wait;
        ok = context_.cloudSync->syncNow(&message);
    }
    // The upload waited in an event loop: the book may have been closed or replaced meanwhile.
    if (!self || !context_.settings)
        return;
    refreshCloudSyncStatus();
    // The service is tested again because the wait may have removed it, and its status text is
    // needed here. With no service at all, ok stays false and the general failure text appears.
    if (ok && context_.cloudSync)
        showInformation(this, QStringLiteral("同步完成"),
                        QStringLiteral("已上传到服务器。\n%1").arg(context_.cloudSync->statusText()));
    else
        showWarning(this, QStringLiteral("同步失败"), message.isEmpty() ? QStringLiteral("上传失败，请稍后重试。") : message);
}

} // namespace tavrin
