#pragma once

#include "update/UpgradeInfo.h"

class QWidget;

namespace tavrin {

// Asks the update service for a newer version. Interactive: says what it found, or why
// the check failed. Silent: speaks once per run, only of an available update.
void checkForUpgrade(QWidget* parent, bool silent);

// The 检查升级… buttons: an interactive check.
void onCheckUpgradeClicked(QWidget* page);

// The upgrade dialog, run modally.
void showUpgradeDialog(QWidget* parent, const UpgradeInfo& info, bool exitMode);

// Once per program version offers to delete the folders of older versions.
void promptOldVersionsCleanup(QWidget* parent);

} // namespace tavrin
