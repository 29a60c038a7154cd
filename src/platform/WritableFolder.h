#pragma once

#include <QString>

#include <functional>

namespace tavrin::platform {

// True when a file can be written in the existing folder: the probe ".write_test" with
// "ok" is written and deleted again.
bool canWriteInFolder(const QString& folder);

// Tests stand in for the file system here (a read-only mount cannot be made everywhere);
// an empty function restores the real check.
void setFolderWriteCheckForTesting(std::function<bool(const QString& folder)> check);

} // namespace tavrin::platform
