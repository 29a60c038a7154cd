#pragma once

#include <QString>

namespace tavrin::platform {

// Starting the program at logon: an XDG autostart entry in the user's autostart folder
// (XDG config home), named after the value name.
QString autostartValueName(); // "Corvello_Autostart"
QString autostartEntryPath(); // <config home>/autostart/Corvello_Autostart.desktop
// The settings page's hint, naming where the switch writes.
QString autostartHintText();

// True when the entry exists and its Exec line is not blank.
bool isAutostartEnabled();
// On: writes the entry running programPath (the running executable when empty); fails with
// "找不到当前程序路径" when there is no such file. Off: removes the entry; no entry is no error.
bool setAutostartEnabled(bool on, QString* error = nullptr, const QString& programPath = QString());

} // namespace tavrin::platform
