#include "settings/gui/BackupPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

BackupPage::BackupPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("备份 / 恢复"));
}

void BackupPage::refreshPathLabel()
{
}

} // namespace tavrin
