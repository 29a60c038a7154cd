#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

struct sqlite3_stmt;

namespace tavrin {

// Rows of a bare SQLite statement copied out as SQLite gave them, so that they can be turned
// into records on other threads while the connection goes on stepping. Values read back the
// way Qt's SQLite driver and QVariant convert them, so the record readers (RecordReader.h)
// read them alike.
class SqliteRows
{
public:
    struct Cell
    {
        int type = 0;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;
        int size = 0;
    };

    class Value
    {
    public:
        Value(const Cell& cell, const char* bytes) : cell_(cell), bytes_(bytes) {}
        QString toString() const;
        int toInt() const;
        qint64 toLongLong() const;
        double toDouble() const;

    private:
        const Cell& cell_;
        const char* bytes_;
    };

    // One copied row, offering value(int) like QSqlQuery.
    class Row
    {
    public:
        Row(const Cell* cells, const char* bytes) : cells_(cells), bytes_(bytes) {}
        Value value(int column) const { return Value(cells_[column], bytes_); }

    private:
        const Cell* cells_;
        const char* bytes_;
    };

    explicit SqliteRows(int columns) : columns_(columns) {}

    void append(sqlite3_stmt* stmt); // the statement's current row
    void clear();
    qsizetype size() const { return qsizetype(cells_.size()) / qMax(1, columns_); }
    Row row(qsizetype i) const { return Row(cells_.data() + i * columns_, bytes_.constData()); }
    const Cell& cell(qsizetype row, int column) const { return cells_[std::size_t(row * columns_ + column)]; }
    const char* bytes() const { return bytes_.constData(); }

private:
    int columns_;
    std::vector<Cell> cells_;
    QByteArray bytes_;
};

} // namespace tavrin
