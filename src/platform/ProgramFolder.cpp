/*
 * Finds the running binary through /proc and picks Qt's display platform, which must happen before
 * the QGuiApplication is created, as Qt reads the variable then.
 */
#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace tavrin::platform {

QString executablePath(int maxLength)
{
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // A path of exactly maxLength characters is refused too, so the default allows at most 4095.
    if (path.isEmpty() || path.size() >= maxLength)
        return QString();
    return path;
}

void chooseDisplayPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace tavrin::platform
