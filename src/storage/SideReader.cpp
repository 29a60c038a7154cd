/*
 * Opens a second, read-only connection to the main file of an open book; when a check or the open
 * fails, handle_ stays null.
 */
#include "storage/SideReader.h"

#include "storage/SqliteHandle.h"

#include <sqlite3.h>

namespace tavrin {

SideReader::SideReader(const QSqlDatabase& db)
{
    sqlite3* main = sqliteHandle(db);
    if (!main || !sqlite3_get_autocommit(main))
        return;
    const char* file = sqlite3_db_filename(main, "main");
    if (!file || !*file)
        return;
    if (sqlite3_open_v2(file, &handle_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails.
        sqlite3_close(handle_);
        handle_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(handle_, 5000);
}

SideReader::~SideReader()
{
    sqlite3_close(handle_);
}

} // namespace tavrin
