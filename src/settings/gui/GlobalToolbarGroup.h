#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

class AppContext;

// 全局工具条（底栏快捷）: the shortcut buttons of the top and the bottom bar.
class GlobalToolbarGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit GlobalToolbarGroup(AppContext& context, QWidget* parent = nullptr);

    void configureToolbars();

signals:
    void toolbarChanged();

private:
    AppContext& context_;
};

} // namespace tavrin
