/*
 * Shows whether the program starts at desktop login and changes that on request. refresh() reads
 * the state from the platform functions, so it also discards a tick that was not applied. Toggling
 * the box alone changes nothing; applyAutostart() hands its state to the platform when the button
 * is clicked.
 */
#include "settings/gui/AutostartGroup.h"

#include "platform/Autostart.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

AutostartGroup::AutostartGroup(QWidget* parent)
    : SettingsGroup(QStringLiteral("开机自动启动"), parent)
{
    QVBoxLayout* layout = columnLayout();
    enabled_ = new QCheckBox(QStringLiteral("登录桌面后自动启动本程序"), this);
    layout->addWidget(enabled_);
    hint_ = makeHint(QString());
    layout->addWidget(hint_);
    QHBoxLayout* row = addRow(layout);
    QPushButton* apply = makeNamedButton(QStringLiteral("应用开机启动设置"), QString(), this);
    row->addWidget(apply);
    row->addStretch(1);
    connect(apply, &QPushButton::clicked, this, &AutostartGroup::applyAutostart);
}

void AutostartGroup::refresh()
{
    enabled_->setChecked(platform::isAutostartEnabled());
    hint_->setText(platform::autostartHintText());
}

void AutostartGroup::applyAutostart()
{
    const bool on = enabled_->isChecked();
    QString error;
    if (platform::setAutostartEnabled(on, &error)) {
        showInformation(this, QStringLiteral("完成"), on ? QStringLiteral("已开启开机启动。") : QStringLiteral("已关闭开机启动。"));
        return;
    }
    showWarning(this, QStringLiteral("失败"), error);
    // The change failed, so the box goes back to the state the platform reports instead of showing
    // the user's wish.
    enabled_->setChecked(platform::isAutostartEnabled());
}

} // namespace tavrin
