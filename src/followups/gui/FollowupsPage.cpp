#include "followups/gui/FollowupsPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

FollowupsPage::FollowupsPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("跟进记录"));
}

void FollowupsPage::reload()
{
}

void FollowupsPage::addFollowup()
{
}

} // namespace tavrin
