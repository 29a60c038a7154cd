#pragma once

#include "settings/gui/SettingsGroup.h"

class QCheckBox;
class QLabel;

namespace tavrin {

// 开机自动启动: the desktop-login autostart entry, written when the user applies the box.
class AutostartGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit AutostartGroup(QWidget* parent = nullptr);

    void refresh() override;

    void applyAutostart();

private:
    QCheckBox* enabled_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace tavrin
