/*
 * Prepares one statement on the raw SQLite connection and runs it repeatedly with fresh values.
 * Each bind fills the placeholder at next_ and advances it; exec steps once, resets the statement
 * and returns next_ to 1. When preparing fails, stmt_ stays null and exec returns false.
 */
#include "storage/SqliteStatement.h"

#include "storage/SqliteHandle.h"

#include <sqlite3.h>

namespace tavrin {

SqliteStatement::SqliteStatement(QSqlDatabase db, const QString& sql)
    : db_(sqliteHandle(db))
{
    if (!db_) {
        error_ = QStringLiteral("数据库未打开");
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = sqliteErrorText(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::addBindValue(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone before exec runs.
    sqlite3_bind_text(stmt_, next_++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::addBindValue(double value)
{
    sqlite3_bind_double(stmt_, next_++, value);
}

void SqliteStatement::addBindValue(qint64 value)
{
    sqlite3_bind_int64(stmt_, next_++, value);
}

void SqliteStatement::addBindValue(const QVariant& value)
{
    if (value.isNull()) {
        sqlite3_bind_null(stmt_, next_++);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        addBindValue(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        addBindValue(value.toDouble());
        break;
    default:
        addBindValue(value.toString());
        break;
    }
}

bool SqliteStatement::exec()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        error_ = sqliteErrorText(db_);
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings; clearing them makes a value left out of the next row
    // NULL instead of carried over.
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return ok;
}

qint64 SqliteStatement::lastInsertId() const
{
    // The id belongs to the connection, so an insert by another statement on it changes the
    // result.
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

} // namespace tavrin
