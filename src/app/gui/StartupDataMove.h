#pragma once

namespace tavrin {

// Carries out a registered data-folder move before anything else is shown, with a progress
// dialog while the files are copied on a worker thread. When the move fails the user is told
// what failed and that the data stays at the old place, and chooses whether the next start
// tries again. False when a move was registered and did not complete.
bool runPendingDataMove();

} // namespace tavrin
