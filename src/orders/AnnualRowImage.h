#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace tavrin {

// The stored values of one ledger row as bytes (type and value of each column), so the row a
// sync would write can be compared with the row the ledger holds. It takes the values through
// the same addBindValue calls the statements get (bindPerformanceFields, bindReceiptFields).
class AnnualRowImage
{
public:
    void addBindValue(const QString& text);
    void addBindValue(double value);
    void addBindValue(qint64 value);
    void addBindValue(const QVariant& value); // null or an integer id

    // Columns first..first+count-1 of the statement's current row.
    static QByteArray ofRow(sqlite3_stmt* stmt, int first, int count);

    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace tavrin
