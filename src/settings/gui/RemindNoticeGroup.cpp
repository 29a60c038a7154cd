/*
 * Fills the reminder tab with a single word-wrapped hint and no controls, so the inherited empty
 * refresh() is enough for it.
 */
#include "settings/gui/RemindNoticeGroup.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

RemindNoticeGroup::RemindNoticeGroup(QWidget* parent)
    : SettingsGroup(QStringLiteral("回访提醒"), parent)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral("启动提醒、右下角弹窗、提示音乐与提醒时段请在「外观与导航 → 常用偏好」中设置。\n"
                                              "邮件自动提醒已下线（SMTP 发信未稳定可用）。")));
}

} // namespace tavrin
