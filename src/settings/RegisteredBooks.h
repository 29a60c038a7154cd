#pragma once

#include <QString>
#include <QStringList>

namespace tavrin {

// The database files of every book listed in the data folder's "books_meta.json", cleaned.
// Read as stored: a missing file gives the company book's default database only.
QStringList registeredBookDatabasePaths(const QString& dataDir);

// True when `path` names one of `paths` (compared as the file system compares).
bool pathListed(const QStringList& paths, const QString& path);

} // namespace tavrin
