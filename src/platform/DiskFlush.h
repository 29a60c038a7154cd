#pragma once

#include <QString>

namespace tavrin::platform {

// Writes everything still cached for the file system that holds `folder` to the disk, in
// one go (cheaper than a flush per file when many files were written). False when the
// folder cannot be opened or the disk reports a failure.
bool flushFileSystemOf(const QString& folder);

} // namespace tavrin::platform
