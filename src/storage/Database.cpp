#include "storage/Database.h"

#include "common/DatabaseErrorText.h"
#include "storage/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace tavrin {

Database::Database(const AppPaths& paths)
    : paths_(paths)
    , connectionName_(QStringLiteral("tavrin_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
}

Database::~Database()
{
    close();
}

bool Database::open(QString* error)
{
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        if (error)
            *error = QStringLiteral("QSQLITE 驱动未加载。可用驱动：%1\n请确认程序目录或 Qt 插件目录的 sqldrivers 下有 libqsqlite.so。")
                         .arg(QSqlDatabase::drivers().join(QStringLiteral(", ")));
        return false;
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(paths_.databasePath);
        if (!db.open()) {
            if (error)
                *error = databaseErrorText(db.lastError());
            return false;
        }
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    if (!ensureSchema(handle(), error))
        return false;

    // WAL only once the schema is in place: switching the journal mode rewrites the file
    // header, and a file that failed to open must stay byte for byte as it was.
    QSqlQuery wal(handle());
    wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // The due count and the list pages walk large indexes every minute; SQLite's default
    // 2 MB page cache makes them reread pages from disk each time.
    wal.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    return true;
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void Database::close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

} // namespace tavrin
