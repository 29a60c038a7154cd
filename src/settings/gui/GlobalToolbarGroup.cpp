#include "settings/gui/GlobalToolbarGroup.h"

#include "app/AppContext.h"
#include "settings/gui/ToolbarItemsDialog.h"
#include "shell/gui/MainWindow.h" // barItemsFromCheckList
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

GlobalToolbarGroup::GlobalToolbarGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("全局工具条（底栏快捷）"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral(
        "状态名称、字段、列设置、主题等已统一放在本页其它分区。此处仅配置顶栏/底栏「快捷导航」按钮（默认顶栏为空，底栏保留待回访等）。")));
    QPushButton* configure = makeNamedButton(QStringLiteral("配置全局工具条…"), QString(), this);
    layout->addWidget(configure, 0, Qt::AlignLeft);
    connect(configure, &QPushButton::clicked, this, &GlobalToolbarGroup::configureToolbars);
}

void GlobalToolbarGroup::configureToolbars()
{
    if (!context_.settings)
        return;
    SettingsService& settings = *context_.settings;
    const QString top = QStringLiteral("top");
    const QString bottom = QStringLiteral("bottom");
    ToolbarItemsDialog dialog(loadToolbarItems(settings, top), loadToolbarItems(settings, bottom), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    saveToolbarItems(settings, top, barItemsFromCheckList(dialog.topList(), defaultToolbarItems(top)));
    saveToolbarItems(settings, bottom, barItemsFromCheckList(dialog.bottomList(), defaultToolbarItems(bottom)));
    emit toolbarChanged();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("全局工具条已更新。"));
}

} // namespace tavrin
