#pragma once

#include <QString>

class QWidget;

namespace tavrin::test {

// Clicks the sidebar entry with this page key in the window, as a user does; false when the
// window has no such entry.
bool clickNavEntry(QWidget* window, const QString& key);

} // namespace tavrin::test
