#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace tavrin {

class AppContext;

// Everything main does once the application object exists: names, TLS, style, filters,
// the driver check, the context and the main loop. Returns the process exit code.
int runStartedApplication(QApplication& app, QString programFolder, const QString& missingFiles);

// One main window at a time; a book switch (flag 42) reopens the context and builds a new one.
int runMainLoop(AppContext& context, const QIcon& icon);

} // namespace tavrin
