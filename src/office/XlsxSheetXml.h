#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tavrin {

// The part of one worksheet as the workbook writer stores it (inline-string cells placed by
// their column letters), built row by row straight into one buffer: a large export keeps no
// text per cell on the way.
class XlsxSheetXml
{
public:
    // A whole part (declaration and worksheet element) or only rows, numbered from firstRow.
    enum Form { WholePart, RowsOnly };
    explicit XlsxSheetXml(Form form = WholePart, qint64 firstRow = 1);

    void reserve(qsizetype bytes) { xml_.reserve(bytes); }
    void addRow(const QStringList& cells);
    void beginRow();
    void addCell(QStringView text);
    // Text in UTF-8, as SQLite gives it.
    void addCellUtf8(QByteArrayView text);
    void endRow();
    // The rows of a RowsOnly builder whose numbers follow on; it is empty afterwards.
    void append(XlsxSheetXml& rows);

    // The finished part (or the rows); the builder is empty afterwards.
    QByteArray take();
    qsizetype size() const { return xml_.size(); }
    // The number the next row gets.
    qint64 nextRow() const { return row_; }

private:
    void beginCell();

    Form form_;
    QByteArray xml_;
    qint64 row_;
    int column_ = 0;
    QByteArray number_;
    std::vector<QByteArray> letters_;
};

} // namespace tavrin
