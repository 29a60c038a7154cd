#pragma once

#include <QString>

namespace tavrin::platform {

// Stand-ins for the Windows per-user folders. Each reads its variable when it is set
// (tests set them), else the nearest XDG location.
QString localAppDataDir(); // LOCALAPPDATA, else the XDG data home
QString roamingAppDataDir(); // APPDATA, else the XDG config home
QString systemDrive(); // SystemDrive, else "/"

// The variables alone, trimmed; empty when unset. For the places where a set variable
// takes precedence over a fallback of another kind.
QString localAppDataVariable();
QString roamingAppDataVariable();

} // namespace tavrin::platform
