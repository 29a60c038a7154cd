#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

// 设备库: a shortcut to the equipment catalogue page.
class EquipmentLibraryGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit EquipmentLibraryGroup(QWidget* parent = nullptr);

signals:
    void openEquipmentRequested();
};

} // namespace tavrin
