/*
 * Offers the database file operations as a column of buttons inside a settings group. The
 * constructor builds the buttons from a table that pairs each caption with a method. Each method
 * forwards to a function from DatabaseFileActions with the stored context and this group as parent
 * widget. The group keeps no state of its own about the database.
 */
#include "settings/gui/BackupRestoreGroup.h"

#include "settings/gui/DatabaseFileActions.h"
#include "shell/gui/NamedButton.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

BackupRestoreGroup::BackupRestoreGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("备份 / 恢复"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(
        QStringLiteral("单条有成交、汇总偏少：先「对齐/找回成交数据」。\n仍不对再「切换已有数据库」；恢复会覆盖当前库。")));
    struct Entry { const char* text; const char* objectName; void (BackupRestoreGroup::*slot)(); };
    const Entry entries[] = {
        {"备份数据库…", "", &BackupRestoreGroup::backupNow},
        {"恢复数据库…", "secondary", &BackupRestoreGroup::restoreBackup},
        {"对齐/找回成交数据…", "", &BackupRestoreGroup::alignDeals},
        {"切换已有数据库…", "", &BackupRestoreGroup::switchDatabase},
        {"更改数据库位置…", "secondary", &BackupRestoreGroup::changeLocation},
    };
    // Table order is display order. Captions are decoded as UTF-8 for their Chinese text, while
    // the object names are ASCII.
    for (const Entry& entry : entries) {
        QPushButton* button = makeNamedButton(QString::fromUtf8(entry.text), QString::fromLatin1(entry.objectName), this);
        connect(button, &QPushButton::clicked, this, entry.slot);
        layout->addWidget(button);
    }
}

void BackupRestoreGroup::backupNow()
{
    backupOpenBook(context_, this);
}

void BackupRestoreGroup::restoreBackup()
{
    restoreOpenBook(context_, this);
}

void BackupRestoreGroup::alignDeals()
{
    // Alignment and the location change take a text set, here the one for the settings page; the
    // other operations need none.
    alignDealData(context_, this, settingsPageTexts());
}

void BackupRestoreGroup::switchDatabase()
{
    switchOpenDatabase(context_, this);
}

void BackupRestoreGroup::changeLocation()
{
    changeDataLocation(context_, this, settingsPageTexts());
}

} // namespace tavrin
