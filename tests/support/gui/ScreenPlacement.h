#pragma once

#include <QString>

class QWidget;

namespace tavrin::test {

// Moves the main window onto the offscreen screen `screen` the way the program fits it there
// when it opens (only when it is on another screen), then makes it `width` pixels wide and as
// high as the program makes it on that screen. False, with `error` filled, when the screen is
// missing or the window did not take the place or size.
bool placeMainWindow(QWidget* window, const QString& screen, int width, QString* error);

} // namespace tavrin::test
