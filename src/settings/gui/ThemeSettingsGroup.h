#pragma once

#include "settings/gui/SettingsGroup.h"

class QLabel;

namespace tavrin {

class AppContext;

// 主题设置: the applied theme in one line and the theme dialog.
class ThemeSettingsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit ThemeSettingsGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;
    void openThemeSettings();

signals:
    void themeApplied();

private:
    AppContext& context_;
    QLabel* themeLabel_ = nullptr;
};

} // namespace tavrin
