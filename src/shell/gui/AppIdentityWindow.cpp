// The window side of AppIdentity: it needs QWidget, so it lives in the widget library.
#include "shell/AppIdentity.h"

#include "platform/WindowClass.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace tavrin {

namespace {
bool isIco(const QString& path)
{
    return path.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
}
} // namespace

void AppIdentity::applyNativeWindowIcon(QWidget* window)
{
    applyNativeWindowIcon(window, QCoreApplication::applicationDirPath());
}

void AppIdentity::applyWindowClass(QWidget* window)
{
    if (!window || !window->winId())
        return;
    platform::setWindowClass(window->windowHandle(), appUserModelId());
}

void AppIdentity::applyNativeWindowIcon(QWidget* window, const QString& programFolder)
{
    if (!window || !window->winId())
        return;
    const QString path = iconPath(programFolder);
    if (!path.isEmpty() && isIco(path)) {
        // The small and the large window icon, as the window manager asks for them.
        const QIcon file(path);
        QIcon sized;
        for (int size : {16, 32}) {
            const QPixmap pixmap = file.pixmap(QSize(size, size));
            if (!pixmap.isNull())
                sized.addPixmap(pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        if (!sized.isNull())
            window->setWindowIcon(sized);
        return;
    }
    const QIcon icon = appIcon(programFolder);
    if (!icon.isNull())
        window->setWindowIcon(icon);
}

} // namespace tavrin
