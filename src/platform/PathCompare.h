#pragma once

#include <QString>

namespace tavrin::platform {

// Paths are compared after QDir::cleanPath. Windows file systems ignore letter case,
// Linux ones do not, so the comparison follows the platform.
Qt::CaseSensitivity pathCaseSensitivity();

// The form of a path to keep in "already seen" sets and to compare: cleaned, and
// case-folded where the file system ignores case.
QString pathKey(const QString& path);

bool samePath(const QString& a, const QString& b);

// True when `inner` lies strictly inside `outer` (both cleaned, compared with a trailing
// "/" so that "/a/bc" is not inside "/a/b").
bool pathIsInside(const QString& inner, const QString& outer);

} // namespace tavrin::platform
