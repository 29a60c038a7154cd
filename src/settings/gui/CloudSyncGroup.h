#pragma once

#include "settings/gui/SettingsGroup.h"

#include <QMetaObject>
#include <QPointer>

class QCheckBox;
class QLabel;

namespace tavrin {

class AppContext;
class CloudDbSyncService;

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
    // The status line follows the service of the book open now (a restore replaces it).
    void followService();

    AppContext& context_;
    QPointer<CloudDbSyncService> followed_;
    QMetaObject::Connection following_;
    QCheckBox* switch_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace tavrin
