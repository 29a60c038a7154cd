#pragma once

#include "settings/gui/SettingsGroup.h"

class QLabel;

namespace tavrin {

class AppContext;

// 关于与路径: the product, where its files are, and the update check.
class AboutPathsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit AboutPathsGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void openDataFolder();
    void openRuntimeFolder();

private:
    AppContext& context_;
    QLabel* paths_ = nullptr;
};

} // namespace tavrin
