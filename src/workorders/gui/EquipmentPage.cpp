#include "workorders/gui/EquipmentPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

EquipmentPage::EquipmentPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("设备库"));
}

void EquipmentPage::reload()
{
}

} // namespace tavrin
