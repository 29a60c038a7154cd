/*
 * Starts the running test program again under `unshare --mount` with one test function as its
 * argument, and reads the outcome from the child's output and exit code. An environment variable
 * marks the child, so the test goes on there instead of starting yet another copy.
 */
#include "support/PrivateMounts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace tavrin::test {

namespace {

// Set in the copy of the test program that runs in a mount namespace of its own.
const char kPrivateMountsVariable[] = "TAVRIN_TEST_PRIVATE_MOUNTS";

} // namespace

bool inPrivateMounts()
{
    return qEnvironmentVariableIsSet(kPrivateMountsVariable);
}

bool runCommand(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

PrivateMountsRun rerunInPrivateMounts(const char* testFunction)
{
    PrivateMountsRun result;
    // A trial run of `true` tells a system that refuses namespaces, or has no `unshare`, from a
    // test that fails.
    if (!runCommand(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")})) {
        result.skipped = "no private mount namespace may be made here";
        return result;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPrivateMountsVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Private propagation keeps mounts made by the child out of the parent's namespace.
    child.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                                            QString::fromLatin1(testFunction)});
    const bool finished = child.waitForFinished(240000);
    result.output = child.readAll();
    // A skipped test still exits with 0, so its SKIP line must be looked for before the exit code
    // is judged, or it would count as passed.
    const QByteArray skippedThere = QByteArray("::") + testFunction + "()";
    for (const QByteArray& line : result.output.split('\n')) {
        if (line.startsWith("SKIP   : ") && line.contains(skippedThere)) {
            result.skipped = "mounting is not permitted here";
            return result;
        }
    }
    result.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return result;
}

} // namespace tavrin::test
