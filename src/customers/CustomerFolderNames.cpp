/*
 * Turns a customer's company name into a folder name the file system accepts, and a folder path
 * into display text. Both functions work on text alone and touch no disk.
 */
#include "customers/CustomerFolderNames.h"

#include <QDir>

namespace tavrin {

QString customerEditorFolderName(const QString& baseName, const QString& suffix, bool includeDate,
                                 const QDate& today)
{
    QString name = baseName.trimmed();
    static const QString kReplaced = QStringLiteral("\\/:*?\"<>|");
    for (QChar& ch : name) {
        if (kReplaced.contains(ch))
            ch = QLatin1Char('_');
    }
    // "." or ".." alone would name the chosen parent folder itself, or the one above it.
    const bool onlyDots = !name.isEmpty() && name.count(QLatin1Char('.')) == name.size();
    // Checked before the date goes on, so a blank name still gives "20240305customer" with a date.
    if (name.isEmpty() || onlyDots)
        name = QStringLiteral("customer");
    if (includeDate)
        name.prepend(today.toString(QStringLiteral("yyyyMMdd")));
    // Only the base name is cleaned; the suffix goes on as given.
    return name + suffix;
}

QString folderPathText(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("（未绑定）");
    return QDir::toNativeSeparators(path);
}

} // namespace tavrin
