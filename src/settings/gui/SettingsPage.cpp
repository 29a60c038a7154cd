/*
 * Assembles the configuration page: four scrolling tabs of setting groups followed by the embedded
 * user centre. The constructor creates each group, places it on its tab through addGroup() and
 * passes the groups' change signals on as the page's own. refresh() walks the registered groups,
 * and a group can trigger it by signal. selectTab() and currentTabKey() translate between text
 * keys and tab positions, so both depend on the order in which the tabs are added.
 */
#include "settings/gui/SettingsPage.h"

#include "settings/gui/AboutPathsGroup.h"
#include "settings/gui/AccountSecurityGroup.h"
#include "settings/gui/AdDisplayGroup.h"
#include "settings/gui/AiCreditsGroup.h"
#include "settings/gui/AutostartGroup.h"
#include "settings/gui/BackupRestoreGroup.h"
#include "settings/gui/CloudSyncGroup.h"
#include "settings/gui/ContractNumberGroup.h"
#include "settings/gui/CustomFieldsGroup.h"
#include "settings/gui/CustomerDataToolsGroup.h"
#include "settings/gui/CustomerStatusNamesGroup.h"
#include "settings/gui/EquipmentLibraryGroup.h"
#include "settings/gui/GlobalToolbarGroup.h"
#include "settings/gui/PreferencesGroup.h"
#include "settings/gui/RemindNoticeGroup.h"
#include "settings/gui/SidebarItemsGroup.h"
#include "settings/gui/ThemeSettingsGroup.h"
#include "settings/gui/UserCenterPage.h"
#include "settings/gui/WorkOrderBrandGroup.h"
#include "shell/gui/BodyScrollArea.h"
#include "shell/gui/PageHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kSettingsSubtitle = QStringLiteral("上方选项卡切换全部配置，含设置与用户中心。");

} // namespace

SettingsPage::SettingsPage(AppContext& context, QWidget* parent, PageFirstLoad firstLoad)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 24);
    layout->setSpacing(15);
    layout->addLayout(makePageHeader(this, QStringLiteral("配置中心"), kSettingsSubtitle, &title_, &subtitle_));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_, 1);

    // These four calls fix positions 0 to 3, which selectTab() and currentTabKey() use as plain
    // numbers; moving or inserting a tab means changing both methods as well.
    QVBoxLayout* appearance = addScrollTab(tabs_, QStringLiteral("外观与导航"));
    QVBoxLayout* business = addScrollTab(tabs_, QStringLiteral("业务规则"));
    QVBoxLayout* remind = addScrollTab(tabs_, QStringLiteral("回访提醒"));
    QVBoxLayout* data = addScrollTab(tabs_, QStringLiteral("数据与账户"));

    userCenter_ = new UserCenterPage(context_, tabs_);
    userCenter_->setEmbedded(true);
    // The position is remembered rather than assumed; added after the four tabs above, it is 4.
    userCenterIndex_ = tabs_->addTab(userCenter_, QStringLiteral("用户中心"));
    connect(userCenter_, &UserCenterPage::profileChanged, this, &SettingsPage::profileChanged);

    auto* theme = new ThemeSettingsGroup(context_, this);
    connect(theme, &ThemeSettingsGroup::themeApplied, this, &SettingsPage::themeApplied);
    addGroup(appearance, theme);
    addGroup(appearance, new PreferencesGroup(context_, this));
    auto* toolbars = new GlobalToolbarGroup(context_, this);
    connect(toolbars, &GlobalToolbarGroup::toolbarChanged, this, &SettingsPage::toolbarChanged);
    addGroup(appearance, toolbars);
    auto* adverts = new AdDisplayGroup(context_, this);
    connect(adverts, &AdDisplayGroup::adsVisibilityChanged, this, &SettingsPage::adsVisibilityChanged);
    addGroup(appearance, adverts);
    auto* sidebarItems = new SidebarItemsGroup(context_, this);
    connect(sidebarItems, &SidebarItemsGroup::sidebarNavChanged, this, &SettingsPage::sidebarNavChanged);
    addGroup(appearance, sidebarItems);
    addGroup(appearance, new AutostartGroup(this));

    addGroup(business, new AiCreditsGroup(this));
    auto* equipment = new EquipmentLibraryGroup(this);
    connect(equipment, &EquipmentLibraryGroup::openEquipmentRequested, this, &SettingsPage::openEquipmentRequested);
    addGroup(business, equipment);
    addGroup(business, new WorkOrderBrandGroup(context_, this));
    addGroup(business, new CustomFieldsGroup(context_, this));
    addGroup(business, new CustomerDataToolsGroup(context_, this));
    addGroup(business, new ContractNumberGroup(context_, this));
    addGroup(business, new CustomerStatusNamesGroup(context_, this));

    addGroup(remind, new RemindNoticeGroup(this));

    addGroup(data, new AccountSecurityGroup(context_, this));
    addGroup(data, new BackupRestoreGroup(context_, this));
    addGroup(data, new CloudSyncGroup(context_, this));
    addGroup(data, new AboutPathsGroup(context_, this));

    // The stretch has to come after the last group of a tab: it takes up the spare height and
    // keeps the groups together at the top.
    for (QVBoxLayout* tab : {appearance, business, remind, data})
        tab->addStretch(1);

    // Connected only after the tabs exist. Adding the first tab already moves the current index
    // from -1 to 0, and that would otherwise be announced as a tab change during construction.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { emit configTabChanged(currentTabKey()); });
    // With another value the controls stay unfilled until the caller runs refresh().
    if (firstLoad == PageFirstLoad::InConstructor)
        refresh();
}

QVBoxLayout* SettingsPage::addScrollTab(QTabWidget* tabs, const QString& title)
{
    QWidget* body = nullptr;
    // The scroll area becomes the tab's page, while body is the widget inside it; the returned
    // layout belongs to body, so whatever the caller adds scrolls.
    QScrollArea* scroll = makeBodyScrollArea(tabs, &body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 12, 4, 16);
    layout->setSpacing(12);
    tabs->addTab(scroll, title);
    return layout;
}

void SettingsPage::addGroup(QVBoxLayout* tab, SettingsGroup* group)
{
    tab->addWidget(group);
    // The list holds plain pointers for refresh() and owns nothing; the groups are deleted by
    // their Qt parents.
    groups_ << group;
    // A request reloads the whole page, the sender included, so a group's refresh() must not emit
    // refreshRequested() itself or the two would call each other without end.
    connect(group, &SettingsGroup::refreshRequested, this, &SettingsPage::refresh);
}

// The user centre is not in groups_ and is reloaded separately, before them. Edits not yet saved
// in a group such as PreferencesGroup are replaced by the stored values.
void SettingsPage::refresh()
{
    if (userCenter_)
        userCenter_->refresh();
    for (SettingsGroup* group : std::as_const(groups_))
        group->refresh();
}

void SettingsPage::selectTab(const QString& key)
{
    if (!tabs_)
        return;
    // Case and outer spaces do not matter: " Mail " becomes "mail" and selects tab 2.
    const QString k = key.trimmed().toLower();
    // Stays 0 for "appearance" as well as for unknown or empty keys, since neither has a branch
    // below.
    int target = 0;
    if (k == QLatin1String("user_center") || k == QLatin1String("user") || k == QLatin1String("personal"))
        target = userCenterIndex_ >= 0 ? userCenterIndex_ : tabs_->count() - 1;
    else if (k == QLatin1String("business") || k == QLatin1String("contract"))
        target = 1;
    else if (k == QLatin1String("remind") || k == QLatin1String("mail"))
        target = 2;
    else if (k == QLatin1String("data") || k == QLatin1String("account"))
        target = 3;
    // Choosing the tab that is already current emits no configTabChanged(), because QTabWidget
    // signals only a real change; the header is set in either case.
    if (target >= 0 && target < tabs_->count())
        tabs_->setCurrentIndex(target);
    const bool user = target == userCenterIndex_;
    title_->setText(user ? QStringLiteral("配置中心 · 用户中心") : QStringLiteral("配置中心"));
    subtitle_->setText(user ? QStringLiteral("头像、署名、访问密码。") : kSettingsSubtitle);
}

QString SettingsPage::currentTabKey() const
{
    if (!tabs_)
        return QStringLiteral("settings");
    const int index = tabs_->currentIndex();
    if (index == userCenterIndex_)
        return QStringLiteral("user_center");
    // Ordered like the tabs in the constructor; each key is also accepted by selectTab(), so a key
    // read here leads back to the same tab.
    static const char* const keys[] = {"appearance", "business", "remind", "data"};
    if (index >= 0 && index < 4)
        return QString::fromLatin1(keys[index]);
    return QStringLiteral("settings");
}

} // namespace tavrin
