#pragma once

#include <QString>

namespace tavrin::ThemeEngine {

enum class ArrowDirection { Up, Down, Left, Right };

// The style sheet draws the arrows of drop-downs, spin boxes and menu buttons only from a
// picture. This gives the sheet value "url(themearrows:down-667386.png)" for a small chevron in
// that colour: the picture (and its @2x twin) is drawn when missing into a folder in the user's
// cache, reached through the "themearrows" search path. "none" when nothing can be written, so
// the sheet stays valid and the box simply shows no arrow.
QString arrowImage(ArrowDirection direction, const QString& color);

// The folder the pictures are drawn into; empty when none could be made.
QString arrowImageFolder();

} // namespace tavrin::ThemeEngine
