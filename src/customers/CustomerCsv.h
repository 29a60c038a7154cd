#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// The fields of one CSV record; quotes may open anywhere in a field and are not kept.
QStringList splitCsvLine(const QString& line);

// A CSV file's bytes as text: a UTF-16/32 byte-order mark decides; otherwise UTF-8 when the
// bytes are valid UTF-8 (with or without its mark), else GB18030, which Chinese spreadsheet
// programs write without a mark.
QString decodeCsvBytes(const QByteArray& bytes);

// The records of a CSV text: one per line, except that a line break inside quotes continues
// the record (as one line feed). A CR right before a line feed is dropped.
QStringList csvRecords(const QString& text);

// Header and data rows of a CSV file's text, as the customer import reads them.
struct CsvTable
{
    QStringList headers;
    QList<QStringList> rows;
};
CsvTable readCsvTable(const QString& text);

// The header line of the customer CSV export.
QString customerCsvHeader();

} // namespace tavrin
