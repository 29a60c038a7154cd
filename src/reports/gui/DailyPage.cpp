#include "reports/gui/DailyPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

DailyPage::DailyPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("编辑日报"));
}

void DailyPage::refresh()
{
}

} // namespace tavrin
