#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavrin {

// How the program presents itself to the desktop: its id, its menu entry and its icons.
// Nothing is remembered between calls: every call looks for the icon files again.
class AppIdentity
{
public:
    static QString appUserModelId(); // "LinQuanJu.TavrinAI"

    static void setProcessAppId();
    // Rewrites the menu entry at every start, so it points at the executable that ran.
    static void installShortcutWithAppId();
    static void ensureStartMenuShortcut(const QString& appUserModelId);

    // Icon files beside the running executable.
    static QStringList iconCandidates();
    static QString iconPath(); // an existing ".ico" wins over every other file
    static QIcon appIcon(); // null when no usable file exists
    // Lives with the widget code (shell/gui), as it needs a widget.
    static void applyNativeWindowIcon(QWidget* window);
    // The window class the menu entry names (its StartupWMClass); shell/gui as well.
    static void applyWindowClass(QWidget* window);

    // The same beside a given program folder.
    static QStringList iconCandidates(const QString& programFolder);
    static QString iconPath(const QString& programFolder);
    static QIcon appIcon(const QString& programFolder);
    static void applyNativeWindowIcon(QWidget* window, const QString& programFolder);
    // The menu entry for that executable in that folder; false when nothing was written.
    static bool writeStartMenuShortcut(const QString& appUserModelId, const QString& applicationsFolder,
                                       const QString& executable);
};

} // namespace tavrin
