#include "settings/AvatarFiles.h"

#include "storage/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>

namespace tavrin {

QString avatarFolder(const AppPaths& paths)
{
    const QString runtime = paths.runtimeDir.isEmpty() ? paths.dataDir : paths.runtimeDir;
    return QDir(runtime).filePath(QStringLiteral("avatars"));
}

QString avatarFileName(const QString& bookId)
{
    const QString id = bookId.trimmed();
    if (id.isEmpty() || id == QLatin1String("main"))
        return QStringLiteral("user_avatar.png");
    // The id comes from books_meta.json: only plain characters may reach the file name.
    QString safe;
    safe.reserve(id.size());
    for (const QChar c : id) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                           || c == QLatin1Char('_');
        safe.append(plain ? c : QLatin1Char('_'));
    }
    // Two ids that differ only in replaced characters still get files of their own.
    if (safe != id)
        safe += QLatin1Char('_')
                + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return QStringLiteral("user_avatar_%1.png").arg(safe);
}

} // namespace tavrin
