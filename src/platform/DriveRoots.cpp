/*
 * Probes drive letters on Windows and reads the drive prefix of a path by its text alone, without
 * touching the disk.
 */
#include "platform/DriveRoots.h"

#include <QDir>

namespace tavrin::platform {

QStringList driveLetterRoots()
{
    QStringList roots;
#ifdef Q_OS_WIN
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const QString root = QStringLiteral("%1:/").arg(QLatin1Char(letter));
        if (QDir(root).exists())
            roots << root;
    }
#endif
    return roots;
}

QString driveOfPath(const QString& path)
{
    const QString head = path.left(2).toUpper();
    // "d:/x" gives "D:", while "/home" has the head "/H" and gives an empty string.
    if (head.size() == 2 && head.at(1) == QLatin1Char(':') && head.at(0).isLetter())
        return head;
    return QString();
}

} // namespace tavrin::platform
