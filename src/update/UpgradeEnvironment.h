#pragma once

#include <QString>

#include <functional>

namespace tavrin {

// What the self-update needs to know about the running program. Tests point these at a
// temporary install and keep the test process alive instead of quitting it.
struct UpgradeEnvironment
{
    QString executablePath; // empty: the running executable
    qint64 processId = 0; // 0: this process
    std::function<void()> quit; // empty: end the application's event loop with code 0
};

// Replaces the environment; returns the previous one.
UpgradeEnvironment setUpgradeEnvironment(const UpgradeEnvironment& environment);

QString upgradeExecutablePath();
qint64 upgradeProcessId();
void quitForUpgrade();

} // namespace tavrin
