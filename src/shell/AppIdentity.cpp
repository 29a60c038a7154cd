/*
 * Gives the program one identity on the desktop: an application id, a start menu entry and an
 * icon. The id names the desktop file, is written into it as the window class and is set on the
 * running process, which lets the desktop match windows to the entry. Icons come from one ordered
 * candidate list, from which the menu entry and the window icon choose by different rules.
 * Overloads without a folder use the program's own.
 */
#include "shell/AppIdentity.h"

#include "common/AppInfo.h"
#include "platform/DesktopEntry.h"
#include "shell/ThemeEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QStandardPaths>

namespace tavrin {

namespace {

bool isIco(const QString& path)
{
    return path.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
}

bool isPng(const QString& path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

bool existsAsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The menu shows a PNG; an ".ico" is no icon there.
QString menuIconPath(const QString& programFolder)
{
    // The first existing PNG in candidate order wins. Without one the result is empty, and the
    // entry is written with an empty icon.
    for (const QString& path : AppIdentity::iconCandidates(programFolder)) {
        if (isPng(path) && existsAsFile(path))
            return QFileInfo(path).absoluteFilePath();
    }
    return QString();
}

} // namespace

// Returned without ".desktop", as setDesktopFileName() expects; writeStartMenuShortcut() adds the
// ending for the file name.
QString AppIdentity::appUserModelId()
{
    return QStringLiteral("LinQuanJu.TavrinAI");
}

void AppIdentity::setProcessAppId()
{
    QGuiApplication::setDesktopFileName(appUserModelId());
}

void AppIdentity::installShortcutWithAppId()
{
    ensureStartMenuShortcut(appUserModelId());
}

void AppIdentity::ensureStartMenuShortcut(const QString& appUserModelId)
{
    // Failures stay silent: a missing menu entry must never stop the program.
    writeStartMenuShortcut(appUserModelId, QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                           QCoreApplication::applicationFilePath());
}

// Takes the folder and the program as parameters and so does not depend on the running process. An
// empty argument gives false before anything is written.
bool AppIdentity::writeStartMenuShortcut(const QString& appUserModelId, const QString& applicationsFolder,
                                         const QString& executable)
{
    if (applicationsFolder.isEmpty() || executable.isEmpty() || appUserModelId.isEmpty())
        return false;
    const QFileInfo program(executable);
    platform::DesktopEntry entry;
    entry.name = appName();
    entry.comment = QStringLiteral("沐衡AI · 销售客户档案跟进系统");
    // Made absolute, because the entry is started from the menu and not from the current folder.
    entry.executable = program.absoluteFilePath();
    entry.workingFolder = program.absolutePath();
    entry.icon = menuIconPath(program.absolutePath());
    entry.wmClass = appUserModelId;
    return platform::writeDesktopEntry(applicationsFolder, appUserModelId + QLatin1String(".desktop"), entry);
}

QStringList AppIdentity::iconCandidates()
{
    return iconCandidates(QCoreApplication::applicationDirPath());
}

// The order is the priority: the program's own assets, then the theme's logos, then assets one and
// two folders up. The paths are not checked for existence here.
QStringList AppIdentity::iconCandidates(const QString& programFolder)
{
    // Joined as they stand: ".." segments are kept.
    const auto join = [&programFolder](const char* relative) {
        return programFolder + QLatin1Char('/') + QLatin1String(relative);
    };
    QStringList list{join("assets/app_icon.ico"), join("assets/app_icon.png"), join("assets/app_icon-512.png")};
    for (const QString& logo : ThemeEngine::logoAssetPaths(programFolder)) {
        if (!list.contains(logo))
            list << logo;
    }
    list << join("../assets/app_icon.ico") << join("../../assets/app_icon.ico");
    return list;
}

QString AppIdentity::iconPath()
{
    return iconPath(QCoreApplication::applicationDirPath());
}

// Looks for an ".ico" through the whole list before accepting another format. If
// assets/app_icon.png and ../assets/app_icon.ico both exist, the ".ico" wins although it stands
// later. An empty result means no candidate exists.
QString AppIdentity::iconPath(const QString& programFolder)
{
    for (const QString& path : iconCandidates(programFolder)) {
        if (isIco(path) && existsAsFile(path))
            return QDir::toNativeSeparators(path);
    }
    for (const QString& path : iconCandidates(programFolder)) {
        if (existsAsFile(path))
            return QDir::toNativeSeparators(path);
    }
    return QString();
}

QIcon AppIdentity::appIcon()
{
    return appIcon(QCoreApplication::applicationDirPath());
}

QIcon AppIdentity::appIcon(const QString& programFolder)
{
    const QString path = iconPath(programFolder);
    if (path.isEmpty())
        return QIcon();
    QIcon icon(path);
    if (icon.isNull())
        return QIcon();
    // An ".ico" can carry several sizes itself; another picture gets scaled copies here, so that
    // small icons are smoothly reduced.
    if (!isIco(path)) {
        const QPixmap pixmap(path);
        if (!pixmap.isNull()) {
            for (int size : {16, 24, 32, 48, 64, 128, 256}) {
                // The aspect ratio is kept, so a 512x256 picture becomes 16x8 at size 16.
                icon.addPixmap(pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                               QIcon::Normal, QIcon::Off);
            }
        }
    }
    return icon;
}

} // namespace tavrin
