#include "reports/gui/DashboardPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

DashboardPage::DashboardPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("今日概览"));
}

void DashboardPage::refresh()
{
}

} // namespace tavrin
