/*
 * Settles the plugin folder and the scale rounding before QApplication exists, then runs the
 * start-up sequence; missing files are only passed on, as no message box can be shown earlier.
 */
#include "app/Startup.h"
#include "app/gui/StartupSequence.h"
#include "platform/ProgramFolder.h"
#include "shell/AppIdentity.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tavrin::platform::chooseDisplayPlatform();
    QString programFolder;
    const QString missingFiles = tavrin::prepareRuntime(&programFolder);
    tavrin::AppIdentity::setProcessAppId();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    return tavrin::runStartedApplication(app, programFolder, missingFiles);
}
