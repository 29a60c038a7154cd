#include "storage/SqliteRow.h"

#include <QVariant>

#include <sqlite3.h>

namespace tavrin {

namespace {

// The value as Qt's SQLite driver hands it out: integer, double, text, bytes or null.
QVariant driverValue(const SqliteRows::Cell& cell, const char* bytes)
{
    switch (cell.type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(cell.integer));
    case SQLITE_FLOAT:
        return QVariant(cell.real);
    case SQLITE_BLOB:
        return QVariant(QByteArray(bytes + cell.offset, cell.size));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(bytes + cell.offset, cell.size));
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace

void SqliteRows::append(sqlite3_stmt* stmt)
{
    // The value objects are read on this thread only, while the statement stays on its row:
    // one call per cell instead of three, each taking the connection's lock.
    for (int c = 0; c < columns_; ++c) {
        sqlite3_value* value = sqlite3_column_value(stmt, c);
        Cell cell;
        cell.type = sqlite3_value_type(value);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_value_double(value);
            break;
        case SQLITE_NULL:
            break;
        default: {
            const void* data = cell.type == SQLITE_BLOB ? sqlite3_value_blob(value)
                                                        : static_cast<const void*>(sqlite3_value_text(value));
            cell.size = sqlite3_value_bytes(value);
            cell.offset = bytes_.size();
            bytes_.append(static_cast<const char*>(data), cell.size);
            break;
        }
        }
        cells_.push_back(cell);
    }
}

void SqliteRows::clear()
{
    // Both keep their room for the next block.
    cells_.clear();
    bytes_.resize(0);
}

QString SqliteRows::Value::toString() const
{
    // Text is by far the common case: no QVariant for it.
    if (cell_.type == SQLITE_TEXT)
        return cell_.size == 0 ? QStringLiteral("") : QString::fromUtf8(bytes_ + cell_.offset, cell_.size);
    if (cell_.type == SQLITE_NULL)
        return QString();
    return driverValue(cell_, bytes_).toString();
}

int SqliteRows::Value::toInt() const
{
    return driverValue(cell_, bytes_).toInt();
}

qint64 SqliteRows::Value::toLongLong() const
{
    if (cell_.type == SQLITE_INTEGER)
        return cell_.integer;
    return driverValue(cell_, bytes_).toLongLong();
}

double SqliteRows::Value::toDouble() const
{
    return driverValue(cell_, bytes_).toDouble();
}

} // namespace tavrin
