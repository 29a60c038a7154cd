#include "followups/gui/DuePage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

DuePage::DuePage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("待回访"));
}

void DuePage::reload()
{
}

} // namespace tavrin
