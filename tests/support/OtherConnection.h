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

} // namespace tavrin::test
