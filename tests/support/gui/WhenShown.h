#pragma once

#include <QString>

#include <functional>
#include <source_location>

class QDialog;

namespace tavrin::test {

// How long a wait lasts unless its caller says otherwise.
inline constexpr int kWaitLimitMs = 20000;

// Runs step from the event loop every 20 ms until it reports that it did its work: for
// modal dialogs and menus that a test answers while the code under test waits in them.
// A step still unanswered after `limitMs` fails the running test with `expected` (what the
// step waits for) at `where`, the line that started the wait, and closes the modal windows,
// so the code under test returns instead of hanging the test until its time-out.
// A wait belongs to the test function that started it: one still pending when that function
// returns fails it there and ends (see failPendingWaits), so its step never runs in a later
// test on what the first one left behind.
void whenShown(std::function<bool()> step, const QString& expected = QStringLiteral("the dialog the test answers"),
               int limitMs = kWaitLimitMs, std::source_location where = std::source_location::current());

// Fails the running test function once for each wait still pending, at the line that started
// it, and ends those waits. The widget test main calls it after every test function.
void failPendingWaits();

// The shown dialog whose window title starts with `titleStart`, or null.
QDialog* shownDialog(const QString& titleStart);

} // namespace tavrin::test
