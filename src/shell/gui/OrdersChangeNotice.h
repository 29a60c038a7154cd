#pragma once

class QWidget;

namespace tavrin {

// Tells the main window that orders changed: calls its invokable notifyOrdersChanged by name
// on the top-level window of a dialog's parent, or of the widget itself when it is a page.
// No such window, no call.
void notifyOrdersChanged(QWidget* from);

} // namespace tavrin
