#include "update/gui/UpgradeCheck.h"

namespace tavrin {

void checkForUpgrade(QWidget* /*parent*/, bool /*silent*/)
{
}

void promptOldVersionsCleanup(QWidget* /*parent*/)
{
}

} // namespace tavrin
