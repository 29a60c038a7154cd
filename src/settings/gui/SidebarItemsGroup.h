#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

class AppContext;

// 侧栏项目: one button per sidebar section, each opening that section's customise dialog.
class SidebarItemsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit SidebarItemsGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;
    void rebuildSidebarButtons();

signals:
    void sidebarNavChanged();

private:
    void customizeSection(const QString& sectionId, const QString& sectionTitle);

    AppContext& context_;
    QWidget* buttons_ = nullptr;
};

} // namespace tavrin
