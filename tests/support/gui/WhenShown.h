#pragma once

#include <functional>

class QDialog;
class QString;

namespace tavrin::test {

// Runs step from the event loop every 20 ms until it reports that it did its work: for
// modal dialogs and menus that a test answers while the code under test waits in them.
void whenShown(std::function<bool()> step);

// The shown dialog whose window title starts with `titleStart`, or null.
QDialog* shownDialog(const QString& titleStart);

} // namespace tavrin::test
