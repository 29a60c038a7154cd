/*
 * Offers a button that opens a modal check list dialog for the shortcuts of the top and the bottom
 * bar. The items loaded before the dialog opens serve three times: as its starting state, as the
 * base of the new lists, and as the measure of whether a bar changed. Each bar is compared and
 * stored on its own.
 */
#include "settings/gui/GlobalToolbarGroup.h"

#include "app/AppContext.h"
#include "settings/gui/ToolbarItemsDialog.h"
#include "shell/gui/MainWindow.h" // barItemsFromCheckList
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QLabel>
#include <QListWidget>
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
    // The settings are dereferenced right below, so without them the button does nothing.
    if (!context_.settings)
        return;
    SettingsService& settings = *context_.settings;
    const QString top = QStringLiteral("top");
    const QString bottom = QStringLiteral("bottom");
    const QList<BarItem> shownTop = loadToolbarItems(settings, top);
    const QList<BarItem> shownBottom = loadToolbarItems(settings, bottom);
    ToolbarItemsDialog dialog(shownTop, shownBottom, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Built over the lists as loaded, so a caption the user gave a button stays; a bar whose
    // ticks did not change is not written at all (a missing row stays missing).
    const auto store = [&settings](const QString& bar, const QListWidget* list, const QList<BarItem>& shown) {
        const QList<BarItem> chosen = barItemsFromCheckList(list, shown);
        // Sizes are compared first, so at(i) stays within both lists; the loop ends at the first
        // difference. Ids are compared by position, so a changed order counts as a change as well.
        bool same = chosen.size() == shown.size();
        for (int i = 0; same && i < chosen.size(); ++i)
            same = chosen.at(i).id == shown.at(i).id && chosen.at(i).label == shown.at(i).label
                   && chosen.at(i).enabled == shown.at(i).enabled;
        if (!same)
            saveToolbarItems(settings, bar, chosen);
    };
    store(top, dialog.topList(), shownTop);
    store(bottom, dialog.bottomList(), shownBottom);
    // Sent after both bars were dealt with, so a listener that reloads them finds both up to date.
    // It is also sent when neither bar needed writing.
    emit toolbarChanged();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("全局工具条已更新。"));
}

} // namespace tavrin
