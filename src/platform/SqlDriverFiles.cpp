/*
 * Looks for the SQLite driver in the program's folder before Qt's plugin path, so a copy shipped
 * beside the program wins.
 */
#include "platform/SqlDriverFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace tavrin::platform {

QString sqliteDriverFileName()
{
    return QStringLiteral("libqsqlite.so");
}

QString findSqliteDriverPlugin(const QString& programFolder)
{
    const QString relative = QStringLiteral("sqldrivers/") + sqliteDriverFileName();
    const QStringList roots = {programFolder, QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    for (const QString& root : roots) {
        // QDir treats an empty path as the current folder, which must not be searched by accident.
        if (root.isEmpty())
            continue;
        const QString candidate = QDir(root).filePath(relative);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace tavrin::platform
