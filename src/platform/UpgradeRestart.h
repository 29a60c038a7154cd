#pragma once

#include <QString>

#include <functional>

namespace tavrin {

// The restart after an installed update: a POSIX shell script of the program's own,
// written to "_updates/upgrade_run_<seconds>.sh" with its log beside it (".log"). Its text
// is fixed; the old process id, the new executable, the log and the install root reach it
// only as positional arguments. It waits until the old process has ended, then starts the
// new executable. The log holds paths and exit codes only.
QString upgradeRestartScriptText();

// Writes the script for the installation at installDir; returns its path, or "".
QString writeUpgradeScript(const QString& installDir, QString* error = nullptr);

// Starts the script detached with /bin/sh for the installed version's executable and, on
// success, calls quit (empty: ends the application's event loop). False with error set
// when the new executable is missing or the script cannot be written or started; the
// program then keeps running.
bool launchUpgradeAndExit(const QString& installDir, const QString& version, const std::function<void()>& quit,
                          QString* error = nullptr);

} // namespace tavrin
