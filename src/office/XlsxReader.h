#pragma once

#include "office/SheetTable.h"
#include "office/ZipEntry.h"

#include <QList>
#include <QString>

namespace tavrin {

// Reads the first worksheet of a workbook written by any spreadsheet program as text, for
// the customer import: shared strings resolved, cells placed by their column letters, empty
// rows dropped, and the header row guessed among the first rows.
class XlsxReader
{
public:
    static bool readRows(const QString& path, SheetTable* out, QString* error = nullptr);
    // The same on the bytes of a package in memory; its parts are inflated piece by piece.
    static bool readRowsFromPackage(const QByteArray& package, SheetTable* out, QString* error = nullptr);
    // The same on the entries of a package already unpacked.
    static bool readRowsFromEntries(const QList<ZipEntry>& entries, SheetTable* out, QString* error = nullptr);

    // The format's last column (XFD) and row; cells beyond them are ignored.
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 1048576;
    // Cells kept over all rows, gaps included; a sheet that would need more is read up to
    // there and marked cutShort, so that padding never exhausts memory. An empty
    // cell after the last text of its row takes no room.
    static constexpr qint64 kMaxCells = 4LL * 1024 * 1024;
    // The memory the texts of one workbook may hold (shared strings, rows, cells), counted
    // as they are kept: with the package itself, any package up to 16 MiB is read or
    // refused within 300 MiB. A sheet past it is read up to there and marked cutShort;
    // shared strings past it refuse the workbook.
    static constexpr qint64 kMaxHeldBytes = 240LL * 1024 * 1024;
    // One cell's text (or shared string) is cut after this many characters.
    static constexpr qsizetype kMaxCellText = 1024 * 1024;
};

} // namespace tavrin
