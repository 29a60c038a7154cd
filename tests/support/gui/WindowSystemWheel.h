#pragma once

class QWidget;

namespace tavrin::test {

// Turns the mouse wheel over the middle of `widget` by `notches` (negative: towards the user)
// as the window system delivers it: a spontaneous event to the window, which Qt hands to the
// widget under the pointer after its own focus step. A sendEvent skips that step.
void turnWheelOver(QWidget* widget, int notches = -1);

} // namespace tavrin::test
