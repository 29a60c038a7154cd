/*
 * Flushes a whole file system through syncfs(), which needs only some open descriptor on it;
 * O_DIRECTORY makes a path that is not a folder fail.
 */
#include "platform/DiskFlush.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace tavrin::platform {

bool flushFileSystemOf(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace tavrin::platform
