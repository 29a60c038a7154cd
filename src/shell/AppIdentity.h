#pragma once

#include <QIcon>

class QWidget;

namespace tavrin {

// How the program presents itself to the desktop: its id, its menu entry and its icons.
class AppIdentity
{
public:
    static void setProcessAppId();
    static void installShortcutWithAppId();
    static QIcon appIcon();
    static void applyNativeWindowIcon(QWidget* widget);
};

} // namespace tavrin
