#include "reports/gui/StatsPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

StatsPage::StatsPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("统计分析"));
}

void StatsPage::reload()
{
}

} // namespace tavrin
