#include "orders/gui/AnnualPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

AnnualPage::AnnualPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("全年回款表"));
}

void AnnualPage::reload()
{
}

} // namespace tavrin
