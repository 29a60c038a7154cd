#pragma once

#include <QString>

namespace tavrin::platform {

// Absolute path of the running executable (the module file name), or empty when it
// cannot be found or is longer than maxLength characters.
QString executablePath(int maxLength = 4096);

// On Linux the display platform is the user's choice; only when none is set and an X
// display is there do we ask for "xcb", which the frameless corner windows need.
void chooseDisplayPlatform();

} // namespace tavrin::platform
