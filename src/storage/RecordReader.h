#pragma once

#include "storage/NullToEmpty.h"

#include <QString>
#include <QVariant>

namespace tavrin::record_reader {

// Reading one result row by column position, from a QSqlRecord or straight from a QSqlQuery
// (both offer value(int)). A position below 0 is a column the row does not have.
// SQL NULL reads as an empty text, 0 or false; a text that is no number reads as 0.

template <typename Row>
QString textAt(const Row& row, int index)
{
    return index < 0 ? QStringLiteral("") : nullToEmpty(row.value(index).toString());
}

template <typename Row>
int intAt(const Row& row, int index)
{
    return index < 0 ? 0 : row.value(index).toInt();
}

template <typename Row>
qint64 int64At(const Row& row, int index)
{
    return index < 0 ? 0 : row.value(index).toLongLong();
}

template <typename Row>
double doubleAt(const Row& row, int index)
{
    return index < 0 ? 0.0 : row.value(index).toDouble();
}

template <typename Row>
bool boolAt(const Row& row, int index)
{
    return intAt(row, index) != 0;
}

// The ...IfPresent forms leave the field at its initial value when the column is missing.
template <typename Row>
void readTextIfPresent(const Row& row, int index, QString& field)
{
    if (index >= 0)
        field = textAt(row, index);
}

template <typename Row>
void readIntIfPresent(const Row& row, int index, int& field)
{
    if (index >= 0)
        field = intAt(row, index);
}

template <typename Row>
void readDoubleIfPresent(const Row& row, int index, double& field)
{
    if (index >= 0)
        field = doubleAt(row, index);
}

template <typename Row>
void readBoolIfPresent(const Row& row, int index, bool& field)
{
    if (index >= 0)
        field = boolAt(row, index);
}

} // namespace tavrin::record_reader
