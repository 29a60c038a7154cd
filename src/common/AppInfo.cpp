/*
 * Supplies the program's fixed texts, some of them from macros set by the build.
 */
#include "common/AppInfo.h"

namespace tavrin {

QString appName()
{
    return QStringLiteral("沐衡AI");
}

QString appOrganisation()
{
    return QStringLiteral("林泉居");
}

QString appVersion()
{
    return QStringLiteral(TAVRIN_VERSION_TEXT);
}

QString appTitle()
{
    return QStringLiteral("%1 v%2").arg(appName(), appVersion());
}

QString appWebsite()
{
    return QStringLiteral(TAVRIN_WEBSITE_URL);
}

QString appSupportGroup()
{
    // A value of spaces alone counts as none and yields the dash.
    const QString group = QStringLiteral(TAVRIN_SUPPORT_GROUP).trimmed();
    return group.isEmpty() ? QStringLiteral("—") : group;
}

} // namespace tavrin
