/*
 * Offers a button for each sidebar section and opens the matching customise dialog. The
 * constructor only prepares an empty container; refresh() fills it from the current section list,
 * so buttons appear with the first refresh. A saved dialog is announced by signal, and the
 * listener has to update the sidebar itself.
 */
#include "settings/gui/SidebarItemsGroup.h"

#include "app/AppContext.h"
#include "shell/SidebarLayout.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/SidebarCustomizeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

SidebarItemsGroup::SidebarItemsGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("侧栏项目"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral(
        "左侧仅显示前四栏，每栏最多 2 项。请用侧栏栏目标题旁的「≡」，或下方按钮打开对应栏的「本栏显示 / 可加入」配置。\n"
        "今日概览、客户信息管理为固定项。广告显隐请用上方「广告显示」。")));
    buttons_ = new QWidget(this);
    auto* buttonsLayout = new QVBoxLayout(buttons_);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(6);
    layout->addWidget(buttons_);
}

void SidebarItemsGroup::refresh()
{
    rebuildSidebarButtons();
}

void SidebarItemsGroup::rebuildSidebarButtons()
{
    if (!buttons_ || !buttons_->layout())
        return;
    QLayout* layout = buttons_->layout();
    // The old buttons may be the sender of the click that led here: deleted after it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() leaves the widget alive until control returns to the event loop, so it
            // is hidden now to keep it from showing beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    for (const SidebarSection& section : sidebarSections()) {
        QPushButton* button =
            makeNamedButton(QStringLiteral("自定义「%1」栏…").arg(section.title), QStringLiteral("secondary"), buttons_);
        layout->addWidget(button);
        // Copied because the click comes long after this loop, when the section reference is no
        // longer valid.
        const QString id = section.id;
        const QString title = section.title;
        connect(button, &QPushButton::clicked, this, [this, id, title] { customizeSection(id, title); });
    }
}

void SidebarItemsGroup::customizeSection(const QString& sectionId, const QString& sectionTitle)
{
    SidebarCustomizeDialog dialog(context_.settings.get(), sectionId, sectionTitle, this);
    // Accepting is not enough: without wasSaved() there is nothing new for the sidebar to show.
    if (dialog.exec() == QDialog::Accepted && dialog.wasSaved())
        emit sidebarNavChanged();
}

} // namespace tavrin
