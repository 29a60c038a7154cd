#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

class AppContext;

// 备份 / 恢复: the whole-file operations on the open book, as on the backup page.
class BackupRestoreGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit BackupRestoreGroup(AppContext& context, QWidget* parent = nullptr);

    void backupNow();
    void restoreBackup();
    void alignDeals();
    void switchDatabase();
    void changeLocation();

private:
    AppContext& context_;
};

} // namespace tavrin
