#pragma once

#include <QString>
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

private:
    QString name_;
    bool open_ = false;
};

} // namespace tavrin::test
