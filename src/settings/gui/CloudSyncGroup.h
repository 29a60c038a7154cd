#pragma once

#include "settings/gui/SettingsGroup.h"

class QCheckBox;
class QLabel;

namespace tavrin {

class AppContext;

// 云数据库同步: switches the upload of the book to the maker's service on and off, uploads
// at once on request, and shows how the last upload went.
class CloudSyncGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit CloudSyncGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void onCloudSyncToggled(bool on);
    void syncCloudNow();
    void refreshCloudSyncStatus();

private:
    bool confirmDisclaimer();
    void setSwitchQuietly(bool on);

    AppContext& context_;
    QCheckBox* switch_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace tavrin
