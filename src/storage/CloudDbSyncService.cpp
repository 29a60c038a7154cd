#include "storage/CloudDbSyncService.h"

namespace tavrin {

CloudDbSyncService::CloudDbSyncService(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
}

void CloudDbSyncService::setActive(bool on)
{
    Q_UNUSED(on);
}

} // namespace tavrin
