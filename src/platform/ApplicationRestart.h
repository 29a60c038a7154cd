#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin::platform {

// Starts `program` again, detached, with `arguments`; true when the new process started.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts the running program again with the same arguments (or `programPath` when given)
// and, when that worked, quits the event loop. False, and nothing quits, when the new
// process could not be started. The new process waits for the old one to let the book go.
bool restartApplication(const QString& programPath = QString());

// Replaces the real start (tests record it instead); an empty starter restores it.
ProcessStarter setProcessStarter(ProcessStarter starter);

} // namespace tavrin::platform
