/*
 * Encodes a row's values as tagged bytes, so that two rows can be compared with one byte
 * comparison. The addBindValue overloads build the image of the row to be written, ofRow that of
 * the stored row. Both must use the same tags, column order and number forms, or the sync would
 * rewrite unchanged rows.
 */
#include "orders/AnnualRowImage.h"

#include <sqlite3.h>

#include <cstring>

namespace tavrin {

namespace {

void appendTagged(QByteArray& out, char tag, const void* data, qsizetype size)
{
    // The length keeps neighbouring values apart: "ab","c" and "a","bc" give different bytes.
    out.append(tag);
    const qint64 length = size;
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(static_cast<const char*>(data), size);
}

} // namespace

void AnnualRowImage::addBindValue(const QString& text)
{
    // UTF-8 because sqlite3_column_text returns the stored text in that encoding.
    const QByteArray utf8 = text.toUtf8();
    appendTagged(bytes_, 't', utf8.constData(), utf8.size());
}

void AnnualRowImage::addBindValue(double value)
{
    if (value == 0)
        value = 0; // -0.0 is stored as 0
    appendTagged(bytes_, 'r', &value, sizeof value);
}

void AnnualRowImage::addBindValue(qint64 value)
{
    appendTagged(bytes_, 'i', &value, sizeof value);
}

void AnnualRowImage::addBindValue(const QVariant& value)
{
    // A missing id must become 'n', as a stored NULL does in ofRow, and not the integer 0.
    if (value.isNull())
        appendTagged(bytes_, 'n', nullptr, 0);
    else
        addBindValue(value.toLongLong());
}

QByteArray AnnualRowImage::ofRow(sqlite3_stmt* stmt, int first, int count)
{
    QByteArray out;
    for (int c = first; c < first + count; ++c) {
        // The type is that of the stored value, so an integer 5 and a real 5.0 give different
        // images.
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(stmt, c);
            appendTagged(out, 'i', &v, sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            double v = sqlite3_column_double(stmt, c);
            // Folds -0.0 into 0 as addBindValue(double) does, since the two differ in their bytes.
            if (v == 0)
                v = 0;
            appendTagged(out, 'r', &v, sizeof v);
            break;
        }
        case SQLITE_NULL:
            appendTagged(out, 'n', nullptr, 0);
            break;
        case SQLITE_TEXT:
            appendTagged(out, 't', sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c));
            break;
        default:
            // A blob never equals what a sync binds.
            appendTagged(out, 'b', sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c));
            break;
        }
    }
    return out;
}

} // namespace tavrin
