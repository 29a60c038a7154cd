#pragma once

#include <QString>

namespace tavrin::platform {

// A freedesktop menu entry: the Linux counterpart of a Start-menu shortcut.
struct DesktopEntry
{
    QString name;
    QString comment;
    QString executable; // absolute path, quoted and escaped when written
    QString workingFolder;
    QString icon; // absolute path of a PNG, or empty for none
    QString wmClass; // ties the running windows to this entry
};

// The program path as one Exec argument: always quoted, with the characters the
// format reserves inside quotes escaped, and "%" doubled.
QString quoteExecArgument(const QString& path);

// The Exec value that runs one program path: the quoted argument with the string-value
// escapes applied on top.
QString desktopExecValue(const QString& programPath);

// The text of the entry file (UTF-8 when written).
QString desktopEntryText(const DesktopEntry& entry);

// Writes folder/fileName through a temporary file renamed over the old one; the folder
// is created when missing. False on any failure; the old file then stays as it was.
bool writeDesktopEntry(const QString& folder, const QString& fileName, const DesktopEntry& entry);

} // namespace tavrin::platform
