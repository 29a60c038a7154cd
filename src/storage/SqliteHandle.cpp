/*
 * Reaches the raw SQLite connection beneath a QSqlDatabase for calls that Qt does not wrap.
 * Functions taking a QSqlDatabase start from sqliteHandle and turn its nullptr into 0 or false.
 */
#include "storage/SqliteHandle.h"

#include "common/DatabaseErrorText.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace tavrin {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Other drivers wrap other handle types, which the cast below would misread.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString sqliteErrorText(sqlite3* handle)
{
    return databaseErrorText(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
}

qint64 sqliteTotalChanges(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    // Rows changed by triggers and foreign key actions count too.
    return handle ? qint64(sqlite3_total_changes64(handle)) : 0;
}

bool distrustDatabaseFile(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return false;
    int defensive = 0;
    // SQLite writes the resulting state into defensive, so success needs both SQLITE_OK and a 1.
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1)
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA trusted_schema=OFF")))
        return false;
    q.finish();
    // Read back: a library without the setting ignores the pragma silently.
    return q.exec(QStringLiteral("PRAGMA trusted_schema")) && q.next() && q.value(0).toInt() == 0;
}

} // namespace tavrin
