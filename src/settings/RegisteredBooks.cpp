/*
 * Lists the database paths of the configured books and tells whether a path is among them.
 */
#include "settings/RegisteredBooks.h"

#include "platform/PathCompare.h"
#include "storage/BooksStore.h"

namespace tavrin {

QStringList registeredBookDatabasePaths(const QString& dataDir)
{
    QStringList out;
    if (dataDir.isEmpty())
        return out;
    const BooksConfig config = readBooksMeta(dataDir);
    for (const BookInfo& book : config.books)
        out << bookDatabasePath(dataDir, book);
    // With no books configured, a single "main" entry with the default file name stands in, so
    // that file still counts as registered.
    if (config.books.isEmpty()) {
        BookInfo main;
        main.id = QStringLiteral("main");
        main.dbPath = QStringLiteral("corvello.sqlite3");
        out << bookDatabasePath(dataDir, main);
    }
    return out;
}

bool pathListed(const QStringList& paths, const QString& path)
{
    for (const QString& p : paths)
        if (platform::samePath(p, path))
            return true;
    return false;
}

} // namespace tavrin
