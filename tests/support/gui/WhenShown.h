#pragma once

#include <functional>

namespace tavrin::test {

// Runs step from the event loop every 20 ms until it reports that it did its work: for
// modal dialogs and menus that a test answers while the code under test waits in them.
void whenShown(std::function<bool()> step);

} // namespace tavrin::test
