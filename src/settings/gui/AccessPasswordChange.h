#pragma once

class QWidget;

namespace tavrin {

class SettingsService;

// 修改访问密码 of the user centre and of the settings page. With a password set, the
// current one is asked every time, even on a day the other checks are skipped: whoever sits
// at an unlocked program must not be able to replace it. True when a new one was stored.
bool changeAccessPasswordAskingCurrent(SettingsService& settings, QWidget* parent);

} // namespace tavrin
