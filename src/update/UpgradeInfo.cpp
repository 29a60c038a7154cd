/*
 * Accepts an announcement as newer only when enabled, with a version and download address.
 */
#include "update/UpgradeInfo.h"

#include "update/VersionRules.h"

namespace tavrin {

bool UpgradeInfo::isNewerThan(const QString& current) const
{
    return enabled && !version.isEmpty() && !downloadUrl.isEmpty() && compareVersions(version, current) == 1;
}

} // namespace tavrin
