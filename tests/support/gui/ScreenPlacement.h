#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace tavrin {
class AppContext;
class MainWindow;
}

namespace tavrin::test {

// The main window over the open book of `ctx`, as a user first sees it on the program's
// screens: the application look, no knowledge tip, no timers, shown. False when it was not
// shown, or the test lays out no 1366x768 and 1600x1000 screens.
bool showMainWindow(AppContext& ctx, std::unique_ptr<MainWindow>& window);

// Moves the main window onto the offscreen screen `screen` the way the program fits it there
// when it opens (only when it is on another screen), then makes it `width` pixels wide and as
// high as the program makes it on that screen. False, with `error` filled, when the screen is
// missing or the window did not take the place or size.
bool placeMainWindow(QWidget* window, const QString& screen, int width, QString* error);

} // namespace tavrin::test
