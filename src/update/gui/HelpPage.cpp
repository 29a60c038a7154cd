#include "update/gui/HelpPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

HelpPage::HelpPage(QWidget* parent)
    : QWidget(parent)
{
    buildHeaderOnlyPage(this, QStringLiteral("使用说明"));
}

} // namespace tavrin
