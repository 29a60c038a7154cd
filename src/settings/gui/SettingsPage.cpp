#include "settings/gui/SettingsPage.h"

#include "shell/gui/HeaderOnlyPage.h"

#include <QLabel>

namespace tavrin {

SettingsPage::SettingsPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("设置中心"), &title_, &subtitle_);
}

void SettingsPage::refresh()
{
}

void SettingsPage::selectTab(const QString& tabKey)
{
    // Only the user-centre tab has a key of its own; anything else is the first tab.
    tab_ = tabKey.trimmed().toLower() == QStringLiteral("user_center") ? QStringLiteral("user_center")
                                                                     : QStringLiteral("settings");
    title_->setText(tab_ == QStringLiteral("user_center") ? QStringLiteral("用户中心") : QStringLiteral("设置中心"));
}

} // namespace tavrin
