/*
 * Holds one process-wide environment whose fields override facts about the running program. The
 * readers look at it on each call and fall back to the real process when a field is unset, so a
 * replacement takes effect at once.
 */
#include "update/UpgradeEnvironment.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace tavrin {

namespace {

UpgradeEnvironment& current()
{
    static UpgradeEnvironment environment;
    return environment;
}

} // namespace

UpgradeEnvironment setUpgradeEnvironment(const UpgradeEnvironment& environment)
{
    // Copied before the overwrite, so the caller can hand it back later to restore it.
    UpgradeEnvironment old = current();
    current() = environment;
    return old;
}

QString upgradeExecutablePath()
{
    if (!current().executablePath.isEmpty())
        return current().executablePath;
    const QString path = platform::executablePath();
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

qint64 upgradeProcessId()
{
    return current().processId > 0 ? current().processId : QCoreApplication::applicationPid();
}

void quitForUpgrade()
{
    if (current().quit)
        current().quit();
    else
        QCoreApplication::exit(0);
}

} // namespace tavrin
