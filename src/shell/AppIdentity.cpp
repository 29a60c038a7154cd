#include "shell/AppIdentity.h"

#include <QGuiApplication>

namespace tavrin {

void AppIdentity::setProcessAppId()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("LinQuanJu.TavrinAI"));
}

void AppIdentity::installShortcutWithAppId()
{
}

QIcon AppIdentity::appIcon()
{
    return QIcon();
}

void AppIdentity::applyNativeWindowIcon(QWidget* widget)
{
    Q_UNUSED(widget);
}

} // namespace tavrin
