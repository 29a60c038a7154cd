#include "platform/UserFolders.h"

#include <QStandardPaths>

namespace tavrin::platform {

namespace {
QString fromEnvOr(const char* name, QStandardPaths::StandardLocation fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    if (!value.isEmpty())
        return value;
    return QStandardPaths::writableLocation(fallback);
}
} // namespace

QString localAppDataDir()
{
    return fromEnvOr("LOCALAPPDATA", QStandardPaths::GenericDataLocation);
}

QString roamingAppDataDir()
{
    return fromEnvOr("APPDATA", QStandardPaths::GenericConfigLocation);
}

QString systemDrive()
{
    const QString value = qEnvironmentVariable("SystemDrive").trimmed();
    return value.isEmpty() ? QStringLiteral("/") : value;
}

} // namespace tavrin::platform
