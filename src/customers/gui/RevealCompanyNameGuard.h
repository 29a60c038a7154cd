#pragma once

#include <functional>

class QWidget;

namespace tavrin {

class SettingsService;

// The banner guard every editor installs: asks the access password for "查看完整公司名称"
// with the editor as parent.
std::function<bool()> revealCompanyNameGuard(SettingsService& settings, QWidget* parent);

} // namespace tavrin
