/*
 * Starts the program anew through a replaceable, process-wide starter and ends this instance only
 * if that worked.
 */
#include "platform/ApplicationRestart.h"

#include <QCoreApplication>
#include <QProcess>

namespace tavrin::platform {

namespace {

ProcessStarter& starterSlot()
{
    static ProcessStarter starter;
    return starter;
}

} // namespace

bool restartApplication(const QString& programPath)
{
    const QString program = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    // The first argument is the program itself, which is passed separately.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool started = false;
    if (const ProcessStarter& starter = starterSlot())
        started = starter(program, arguments);
    else
        started = !program.isEmpty() && QProcess::startDetached(program, arguments);
    // quit() only tells the event loop to end, so the caller still gets the result.
    if (started)
        QCoreApplication::quit();
    return started;
}

ProcessStarter setProcessStarter(ProcessStarter starter)
{
    ProcessStarter previous = std::move(starterSlot());
    starterSlot() = std::move(starter);
    return previous;
}

} // namespace tavrin::platform
