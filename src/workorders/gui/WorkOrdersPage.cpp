#include "workorders/gui/WorkOrdersPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

WorkOrdersPage::WorkOrdersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("工作单 / 模具单"));
}

void WorkOrdersPage::reload()
{
}

} // namespace tavrin
