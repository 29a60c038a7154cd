/*
 * Tests whether a folder accepts new files by really creating one, unless a replacement check has
 * been installed, which then answers alone without touching the disk.
 */
#include "platform/WritableFolder.h"

#include <QDir>
#include <QFile>

namespace tavrin::platform {

namespace {
std::function<bool(const QString&)>& checkOverride()
{
    // Created on first use and shared by both functions below; empty means the real probe runs.
    static std::function<bool(const QString&)> check;
    return check;
}
} // namespace

bool canWriteInFolder(const QString& folder)
{
    if (checkOverride())
        return checkOverride()(folder);
    QFile probe(QDir(folder).filePath(QStringLiteral(".write_test")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    probe.write("ok");
    probe.close();
    probe.remove();
    return true;
}

void setFolderWriteCheckForTesting(std::function<bool(const QString& folder)> check)
{
    checkOverride() = std::move(check);
}

} // namespace tavrin::platform
