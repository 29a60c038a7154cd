#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin {

// A statement prepared once on the SQLite handle behind a QSQLITE connection and run many
// times. For bulk writes only: Qt's per-value binding costs more than SQLite's own insert.
// It joins whatever transaction the connection has open.
class SqliteStatement
{
public:
    SqliteStatement(QSqlDatabase db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    QString errorText() const { return error_; }

    // Positional values, in placeholder order; exec runs them and starts the next row.
    void addBindValue(const QString& text);
    void addBindValue(double value);
    void addBindValue(qint64 value);
    void addBindValue(const QVariant& value); // null, integer, real or text
    bool exec();
    qint64 lastInsertId() const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 1;
    QString error_;
};

} // namespace tavrin
