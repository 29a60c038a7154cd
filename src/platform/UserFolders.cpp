/*
 * Resolves per-user folders from environment variables, with Qt's standard locations or "/" as
 * fallback. The folder functions read through the variable functions, whose trimming makes a value
 * of blanks count as unset.
 */
#include "platform/UserFolders.h"

#include <QStandardPaths>

namespace tavrin::platform {

QString localAppDataVariable()
{
    return qEnvironmentVariable("LOCALAPPDATA").trimmed();
}

QString roamingAppDataVariable()
{
    return qEnvironmentVariable("APPDATA").trimmed();
}

QString localAppDataDir()
{
    const QString value = localAppDataVariable();
    return value.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : value;
}

QString roamingAppDataDir()
{
    const QString value = roamingAppDataVariable();
    return value.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : value;
}

QString systemDrive()
{
    // Trimmed before the test, so a blank value also gives "/".
    const QString value = qEnvironmentVariable("SystemDrive").trimmed();
    return value.isEmpty() ? QStringLiteral("/") : value;
}

} // namespace tavrin::platform
