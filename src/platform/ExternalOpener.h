#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tavrin {

// The one way the program hands a link, a folder or a written file to the desktop
// (xdg-open through QDesktopServices). Tests install a recorder instead.
using ExternalOpenHandler = std::function<bool(const QUrl&)>;

// A web link: only http or https with a host; anything else opens nothing.
bool isOpenableWebLink(const QString& text);
bool openWebLink(const QString& text);
// A folder the user owns: only an existing directory, always as a local-file URL.
bool openLocalFolder(const QString& path);
// A file the program just wrote (an export): only an existing regular file.
bool openLocalFile(const QString& path);

// Replaces the desktop hand-off; an empty handler restores it. Returns the previous one.
ExternalOpenHandler setExternalOpenHandler(ExternalOpenHandler handler);

} // namespace tavrin
