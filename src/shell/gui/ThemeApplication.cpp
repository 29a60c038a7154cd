// The widget side of ThemeEngine: the application style sheet exists only on QApplication.
#include "shell/ThemeEngine.h"

#include <QApplication>

namespace tavrin::ThemeEngine {

void applyGlobally(const ThemeTokens& tokens)
{
    // Palette first, sheet second: the sheet's rules refine the palette.
    setCurrentTheme(tokens);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(appStyleSheet(tokens));
}

} // namespace tavrin::ThemeEngine
