/*
 * Opens one database file in a temporary folder, letting go of the old Database before making the
 * next.
 */
#include "support/TempBook.h"

#include "storage/AppPaths.h"

namespace tavrin::test {

TempBook::TempBook()
{
    reopen();
}

bool TempBook::reopen()
{
    AppPaths paths;
    paths.databasePath = dir_.filePath(QStringLiteral("corvello.sqlite3"));
    db_.reset();
    db_ = std::make_unique<Database>(paths);
    open_ = db_->open(nullptr);
    return open_;
}

} // namespace tavrin::test
