#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

// 回访提醒: the reminder settings live under 常用偏好; this tab only says where.
class RemindNoticeGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit RemindNoticeGroup(QWidget* parent = nullptr);
};

} // namespace tavrin
