/*
 * Registers a named SQLite connection, opens it and creates the schema; the first step that fails
 * leaves the error text that ok() goes by.
 */
#include "support/TemporaryBook.h"

#include "storage/Schema.h"

#include <QSqlError>

namespace tavrin::test {

TemporaryBook::TemporaryBook(const QString& connectionName)
    : connectionName_(connectionName)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(dir_.filePath(QStringLiteral("corvello.sqlite3")));
    if (!dir_.isValid())
        error_ = QStringLiteral("no temporary folder");
    else if (!db_.open())
        error_ = db_.lastError().text();
    else if (!ensureSchema(db_, &error_) && error_.isEmpty())
        error_ = QStringLiteral("schema failed");
    settings_ = std::make_unique<SettingsService>(db_);
}

TemporaryBook::~TemporaryBook()
{
    // Users of the connection go first, then this handle, because removeDatabase() expects no
    // QSqlDatabase to refer to the name any more.
    settings_.reset();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

} // namespace tavrin::test
