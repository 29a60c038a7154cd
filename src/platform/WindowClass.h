#pragma once

#include <QString>

class QWindow;

namespace tavrin::platform {

// Writes the X11 WM_CLASS of a native window as "name", "name": docks and task bars tie a
// window to the menu entry whose StartupWMClass says the same. Qt itself would write the
// executable's name and the application name. False when the window is not on X11 (or
// has no native window yet); nothing happens then.
bool setWindowClass(QWindow* window, const QString& name);

} // namespace tavrin::platform
