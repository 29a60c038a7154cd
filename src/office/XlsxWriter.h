#pragma once

#include "office/SheetTable.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QIODevice;

namespace tavrin {

// Writes workbooks of plain inline-string cells: the smallest package spreadsheet programs
// open (content types, two relationship parts, the workbook and one part per sheet).
class XlsxWriter
{
public:
    static bool writeWorkbook(const QString& path, const QList<SheetTable>& sheets, QString* error = nullptr);
    static bool writeWorkbook(QIODevice& device, const QList<SheetTable>& sheets, QString* error = nullptr);
    // A workbook of sheet parts built with XlsxSheetXml: the sheets' names and parts, in order,
    // deflated (a large export shrinks about tenfold and is written in a fraction of the time).
    static bool writeWorkbook(const QString& path, const QStringList& names, const QList<QByteArray>& parts,
                              QString* error = nullptr);
    static bool writeWorkbook(QIODevice& device, const QStringList& names, const QList<QByteArray>& parts,
                              QString* error = nullptr);
    // One sheet with the header row 字段 / 内容 and one row per label/value pair.
    static bool writeFieldSheet(const QString& path, const QString& sheetName,
                                const QList<QPair<QString, QString>>& fields, QString* error = nullptr);
    static QString writeSheetXml(const SheetTable& sheet);

    // The name shown on the tab of the sheet at 1-based position, before escaping.
    static QString shownSheetName(const QString& name, int position);

private:
    static QByteArray sheetXmlUtf8(const SheetTable& sheet);
    static bool writeParts(QIODevice& device, const QStringList& names, const QList<QByteArray>& parts, bool deflated,
                           QString* error);
};

} // namespace tavrin
