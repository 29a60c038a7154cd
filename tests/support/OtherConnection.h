#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace tavrin::test {

// A connection of its own to a book file, as another program on the same book has: what it
// writes is committed behind the program's connection, what it reads is what the file holds.
class OtherConnection
{
public:
    explicit OtherConnection(const QString& path);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool isOpen() const { return open_; }
    // One statement with positional values; a failure is logged and returned.
    bool exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // Every row of `table` in rowid order, one text per row naming each column with its
    // SQLite type and exact value (reals to 17 digits), so two snapshots compare byte for
    // byte. Columns in `skip` (an update time a save may stamp) are left out.
    QStringList rows(const QString& table, const QStringList& skip = {}) const;

private:
    QString name_;
    bool open_ = false;
};

// Every row of a rows() snapshot except the one with this id.
QStringList rowsBut(const QStringList& rows, qint64 id);

// The columns whose type or value differ between two rows() snapshots of one table (rows
// matched by position; the test data holds no "|"), sorted. A different number of rows is
// "<rows>", a different number of columns "<columns>".
QStringList changedColumns(const QStringList& before, const QStringList& after);

} // namespace tavrin::test
