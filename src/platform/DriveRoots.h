#pragma once

#include <QString>
#include <QStringList>

namespace tavrin::platform {

// The roots of the drive letters D to Z that exist, in letter order ("D:/", "E:/", ...).
// Linux has no drive letters: the list is empty, and every search that walks the drives
// (data-folder choice, older installations) simply finds nothing there.
QStringList driveLetterRoots();

// The drive of a path ("D:"), upper-cased, or empty when the path does not start with a
// drive letter (always the case on Linux).
QString driveOfPath(const QString& path);

} // namespace tavrin::platform
