/*
 * Hands over from the running program to a newly installed version. launchUpgradeAndExit checks
 * the new executable, has writeUpgradeScript save the fixed shell text, starts it detached and
 * only then asks the program to quit. The script polls the old process id, so it must be running
 * before the old process ends and launches nothing until that has happened.
 */
#include "platform/UpgradeRestart.h"

#include "common/ErrorText.h"
#include "update/InstallLayout.h"
#include "update/UpgradeEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace tavrin {

// "kill -0" sends no signal, it only tests whether the process can still be signalled. Each pass
// sleeps one second and the 121st gives up, so the old process has about 120 seconds to end.
QString upgradeRestartScriptText()
{
    // $1 old process id, $2 new executable, $3 log file, $4 install root.
    return QStringLiteral(
        "#!/bin/sh\n"
        "pid=\"$1\"\n"
        "exe=\"$2\"\n"
        "log=\"$3\"\n"
        "dir=\"$4\"\n"
        "echo \"start upgrade\" > \"$log\"\n"
        "n=0\n"
        "while kill -0 \"$pid\" 2>/dev/null; do\n"
        "  n=$((n + 1))\n"
        "  if [ \"$n\" -gt 120 ]; then\n"
        "    echo \"old process still running, exit 1\" >> \"$log\"\n"
        "    exit 1\n"
        "  fi\n"
        "  sleep 1\n"
        "done\n"
        "if [ -f \"$exe\" ] && [ -x \"$exe\" ]; then\n"
        "  echo \"launching $exe\" >> \"$log\"\n"
        "  cd \"$dir\" || exit 1\n"
        "  \"$exe\" </dev/null >/dev/null 2>&1 &\n"
        "  echo \"launch exit $?\" >> \"$log\"\n"
        "else\n"
        "  echo \"new exe missing: $exe\" >> \"$log\"\n"
        "  exit 1\n"
        "fi\n");
}

QString writeUpgradeScript(const QString& installDir, QString* error)
{
    const QString dir = upgradeDownloadDir(QFileInfo(installDir).absoluteFilePath());
    const QString path = QStringLiteral("%1/upgrade_run_%2.sh").arg(dir).arg(QDateTime::currentSecsSinceEpoch());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorText(error, QStringLiteral("无法写入升级脚本"));
        return {};
    }
    // A failed write needs no check of its own: QSaveFile remembers it and commit() then returns
    // false, leaving no half-written script at path.
    file.write(upgradeRestartScriptText().toUtf8());
    if (!file.commit()) {
        setErrorText(error, QStringLiteral("无法写入升级脚本"));
        return {};
    }
    return path;
}

bool launchUpgradeAndExit(const QString& installDir, const QString& version, const std::function<void()>& quit,
                          QString* error)
{
    const QString root = QDir::cleanPath(QFileInfo(installDir).absoluteFilePath());
    const QString folder = versionFolderName(version);
    const QString exe = QStringLiteral("%1/versions/%2/%3").arg(root, folder, QString::fromLatin1(kProgramExecutableName));
    const QFileInfo exeInfo(exe);
    if (folder.isEmpty() || !exeInfo.isFile() || !exeInfo.isExecutable()) {
        setErrorText(error, QStringLiteral("新版本程序不存在"));
        return false;
    }
    const QString script = writeUpgradeScript(root, error);
    if (script.isEmpty())
        return false;
    // Cuts the three characters of ".sh", so "upgrade_run_1700000000.sh" logs to
    // "upgrade_run_1700000000.log".
    const QString log = script.left(script.size() - 3) + QStringLiteral(".log");

    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    // The order must match $1 to $4 in the script. Passed as separate arguments, paths with spaces
    // need no quoting here.
    process.setArguments({script, QString::number(upgradeProcessId()), exe, log, root});
    process.setWorkingDirectory(root);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        setErrorText(error, QStringLiteral("无法启动升级脚本"));
        return false;
    }
    if (quit)
        quit();
    else
        quitForUpgrade();
    return true;
}

} // namespace tavrin
