/*
 * Lays out a page that shows the current database path and offers buttons for operations on that
 * file. A small table in the constructor ties each button to a method of the page. Those methods
 * only pass the context, and the page as parent widget, to the shared functions from
 * DatabaseFileActions. The path label is a copy of context_.paths.databasePath, so it stays as it
 * is until refreshPathLabel() runs again.
 */
#include "settings/gui/BackupPage.h"

#include "app/AppContext.h"
#include "settings/gui/DatabaseFileActions.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

QLabel* makeLabel(const QString& text, const QString& objectName, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(wrap);
    return label;
}

} // namespace

BackupPage::BackupPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);
    layout->addWidget(makeLabel(QStringLiteral("数据库备份、恢复与位置"), QStringLiteral("pageTitle"), this, false));
    layout->addWidget(makeLabel(
        QStringLiteral("单条概况有成交、汇总偏少：先点「对齐/找回成交数据」。仍不对再用「切换已有数据库」或「恢复数据库」。"),
        QStringLiteral("pageSub"), this, true));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(makeLabel(QStringLiteral("当前数据库："), QStringLiteral("pageTitle"), card, false));
    pathLabel_ = makeLabel(QString(), QStringLiteral("pageSub"), card, true);
    // Lets the user copy the path out of the label.
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardLayout->addWidget(pathLabel_);
    auto* line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("pageSub"));
    cardLayout->addWidget(line);

    // Each row holds the caption, an optional object name and the method to call. A new button
    // needs only a new row; rows appear on the card from top to bottom.
    struct PageButton { const char* text; const char* objectName; void (BackupPage::*slot)(); };
    const PageButton buttons[] = {
        {"备份数据库…", "", &BackupPage::backupNow},
        {"恢复数据库…", "secondary", &BackupPage::restoreBackup},
        {"对齐/找回成交数据…", "", &BackupPage::alignDeals},
        {"切换已有数据库…", "", &BackupPage::switchDatabase},
        {"更改数据库位置…", "secondary", &BackupPage::changeLocation},
    };
    for (const PageButton& entry : buttons) {
        // The captions hold Chinese text and must be decoded as UTF-8. The object names are plain
        // ASCII, for which Latin-1 is enough.
        auto* button = new QPushButton(QString::fromUtf8(entry.text), card);
        // An empty name in the table leaves the button without an object name.
        if (*entry.objectName)
            button->setObjectName(QString::fromLatin1(entry.objectName));
        connect(button, &QPushButton::clicked, this, entry.slot);
        cardLayout->addWidget(button);
    }
    cardLayout->addWidget(makeLabel(
        QStringLiteral("更改位置：选择空文件夹，重启后迁移数据库及同目录的附件、工作单和配置。\n原位置的数据保留不删除；后续启动使用新位置。"),
        QStringLiteral("pageSub"), card, true));
    cardLayout->addWidget(makeLabel(QStringLiteral("提示：恢复会覆盖当前数据库文件。恢复后软件会自动重启以重新加载连接。"),
                                    QStringLiteral("pageSub"), card, true));
    layout->addWidget(card);
    // Takes the spare height, so the card keeps to the top of a tall window.
    layout->addStretch(1);
    // Fills the label that was created empty above, so the page shows a path without waiting for
    // an outside call.
    refreshPathLabel();
}

BackupPage::~BackupPage() = default;

void BackupPage::refreshPathLabel()
{
    if (pathLabel_)
        pathLabel_->setText(QDir::toNativeSeparators(context_.paths.databasePath));
}

void BackupPage::backupNow()
{
    backupOpenBook(context_, this);
}

void BackupPage::restoreBackup()
{
    restoreOpenBook(context_, this);
    // Reads the path again once the restore call returns, whatever its outcome.
    refreshPathLabel();
}

void BackupPage::alignDeals()
{
    // The text set is the page's own; BackupRestoreGroup passes settingsPageTexts() to the same
    // function.
    alignDealData(context_, this, backupPageTexts());
}

void BackupPage::switchDatabase()
{
    switchOpenDatabase(context_, this);
}

void BackupPage::changeLocation()
{
    changeDataLocation(context_, this, backupPageTexts());
}

} // namespace tavrin
