#include "storage/SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace tavrin {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

qint64 sqliteTotalChanges(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    return handle ? qint64(sqlite3_total_changes64(handle)) : 0;
}

} // namespace tavrin
