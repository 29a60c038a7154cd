#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace tavrin {

class AppContext;

// Qt's own texts in Chinese, the widget style and the two application-wide filters (dialog
// button texts, dialogs fitted to the screen). Also used by the developer tools that show the
// program's windows, so they look as the program does.
void prepareApplicationLook(QApplication& app);

// Everything main does once the application object exists: names, TLS, style, filters,
// the driver check, the context and the main loop. Returns the process exit code.
int runStartedApplication(QApplication& app, QString programFolder, const QString& missingFiles);

// One main window at a time; a book switch (flag 42) reopens the context and builds a new one.
int runMainLoop(AppContext& context, const QIcon& icon);

} // namespace tavrin
