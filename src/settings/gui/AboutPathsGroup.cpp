/*
 * Lists fixed facts about the program, shows where its data lives and offers buttons for the
 * folders and the update check. The constructor builds each row once and leaves the path label
 * empty. refresh() then fills that label from context_.paths. The folder buttons read the same
 * context_.paths when clicked, so they do not depend on refresh() having run.
 */
#include "settings/gui/AboutPathsGroup.h"

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "platform/ExternalOpener.h"
#include "shell/gui/NamedButton.h"
#include "update/gui/UpgradeCheck.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

AboutPathsGroup::AboutPathsGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("关于与路径"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();
    form->addRow(QStringLiteral("产品"), new QLabel(QStringLiteral("沐衡AI · 销售客户档案跟进系统"), this));
    form->addRow(QStringLiteral("版本"), new QLabel(appVersion(), this));
    form->addRow(QStringLiteral("开发者"), new QLabel(appOrganisation(), this));
    auto* website = new QLabel(appWebsite(), this);
    // Stops QLabel from detecting markup in the text and rendering it as rich text.
    website->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("官网"), website);
    paths_ = makeHint(QString());
    paths_->setTextFormat(Qt::PlainText);
    // Lets the user mark a path with the mouse and copy it.
    paths_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("路径"), paths_);

    QHBoxLayout* buttons = addFormRow(form, QString());
    QPushButton* dataFolder = makeNamedButton(QStringLiteral("打开数据目录"), QStringLiteral("ghost"), this);
    QPushButton* runtimeFolder = makeNamedButton(QStringLiteral("打开运行数据"), QStringLiteral("ghost"), this);
    QPushButton* upgrade = makeNamedButton(QStringLiteral("检查升级…"), QString(), this);
    buttons->addWidget(dataFolder);
    buttons->addWidget(runtimeFolder);
    buttons->addWidget(upgrade);
    buttons->addStretch(1);
    connect(dataFolder, &QPushButton::clicked, this, &AboutPathsGroup::openDataFolder);
    connect(runtimeFolder, &QPushButton::clicked, this, &AboutPathsGroup::openRuntimeFolder);
    connect(upgrade, &QPushButton::clicked, this, [this] { onCheckUpgradeClicked(this); });
}

void AboutPathsGroup::refresh()
{
    const AppPaths& paths = context_.paths;
    // One arg() call with three strings fills the markers in a single pass. Chained calls would
    // replace a "%2" that happens to stand inside a folder name.
    paths_->setText(QStringLiteral("数据：%1\n数据库：%2\n运行数据：%3")
                        .arg(QDir::toNativeSeparators(paths.dataDir), QDir::toNativeSeparators(paths.databasePath),
                             QDir::toNativeSeparators(paths.runtimeDir)));
}

void AboutPathsGroup::openDataFolder()
{
    openLocalFolder(context_.paths.dataDir);
}

void AboutPathsGroup::openRuntimeFolder()
{
    openLocalFolder(context_.paths.runtimeDir);
}

} // namespace tavrin
