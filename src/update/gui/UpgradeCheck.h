#pragma once

class QWidget;

namespace tavrin {

// Asks the update service for a newer version; silent mode reports only an available
// update. Does nothing until the update client lands.
void checkForUpgrade(QWidget* parent, bool silent);

// Once per program version offers to delete the folders of older versions. Does nothing
// until the update client lands.
void promptOldVersionsCleanup(QWidget* parent);

} // namespace tavrin
