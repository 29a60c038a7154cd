/*
 * Switches start at login on and off through a .desktop file in the autostart folder of the user's
 * configuration. The file is the only state: isAutostartEnabled() reads it anew on each call, and
 * autostartEntryPath() gives reader and writer the same path.
 */
#include "platform/Autostart.h"

#include "common/ErrorText.h"
#include "common/AppInfo.h"
#include "platform/DesktopEntry.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrin::platform {

// Names the file, so after a change an entry under the old name would be neither detected nor
// removed.
QString autostartValueName()
{
    return QStringLiteral("Corvello_Autostart");
}

QString autostartEntryPath()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("autostart/%1.desktop").arg(autostartValueName()));
}

QString autostartHintText()
{
    return QStringLiteral("写入登录自启动项「%1.desktop」。部分杀软可能提示，可按需允许。").arg(autostartValueName());
}

bool isAutostartEnabled()
{
    QFile file(autostartEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Other groups, such as desktop actions, may have an Exec key of their own, which must not
    // count.
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        // Splits at the first "=", so later ones stay in the value. The first Exec key decides; an
        // empty one means off.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Exec"))
            return !line.mid(eq + 1).trimmed().isEmpty();
    }
    return false;
}

bool setAutostartEnabled(bool on, QString* error, const QString& programPath)
{
    const QString entryPath = autostartEntryPath();
    if (!on) {
        // remove() also fails when there is no file, but then autostart is already off and that
        // counts as success.
        if (!QFile::remove(entryPath) && QFileInfo::exists(entryPath)) {
            setErrorText(error, QStringLiteral("无法删除自启动项"));
            return false;
        }
        return true;
    }
    const QString program = QDir::toNativeSeparators(programPath.isEmpty() ? executablePath() : programPath);
    // Checked before writing, so no entry is made for a program that doesn't exist.
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        setErrorText(error, QStringLiteral("找不到当前程序路径"));
        return false;
    }
    DesktopEntry entry;
    entry.name = appName();
    entry.executable = program;
    const QFileInfo where(entryPath);
    if (!writeDesktopEntry(where.absolutePath(), where.fileName(), entry)) {
        setErrorText(error, QStringLiteral("无法写入自启动项"));
        return false;
    }
    return true;
}

} // namespace tavrin::platform
