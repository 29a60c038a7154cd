#pragma once

#include <QString>

#include <functional>

class QDialog;

namespace tavrin::test {

// Runs step from the event loop every 20 ms until it reports that it did its work: for
// modal dialogs and menus that a test answers while the code under test waits in them.
// A step still unanswered after `limitMs` fails the running test with `expected` (what the
// step waits for) and closes the modal windows, so the code under test returns instead of
// hanging the test until its time-out.
void whenShown(std::function<bool()> step, const QString& expected = QStringLiteral("the dialog the test answers"),
               int limitMs = 20000);

// The shown dialog whose window title starts with `titleStart`, or null.
QDialog* shownDialog(const QString& titleStart);

} // namespace tavrin::test
