/*
 * Compares paths as text after cleaning; the disk is not consulted, so symbolic links are not
 * resolved and two routes to one folder count as different.
 */
#include "platform/PathCompare.h"

#include <QDir>

namespace tavrin::platform {

Qt::CaseSensitivity pathCaseSensitivity()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

QString pathKey(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    return pathCaseSensitivity() == Qt::CaseInsensitive ? cleaned.toLower() : cleaned;
}

bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), pathCaseSensitivity()) == 0;
}

bool pathIsInside(const QString& inner, const QString& outer)
{
    QString in = QDir::cleanPath(inner);
    QString out = QDir::cleanPath(outer);
    if (in.isEmpty() || out.isEmpty())
        return false;
    // A root such as "/" already ends with the separator; adding another would give "//", which no
    // cleaned path starts with. Equal paths end up the same size and so are not inside each other.
    if (!in.endsWith(QLatin1Char('/')))
        in += QLatin1Char('/');
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return in.size() > out.size() && in.startsWith(out, pathCaseSensitivity());
}

} // namespace tavrin::platform
