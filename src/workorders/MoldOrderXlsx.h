#pragma once

#include "workorders/MoldOrder.h"

#include <QString>
#include <QStringList>

namespace tavrin {

// The formal mould business sheet: one sheet "模具单" of twelve rows by five columns with a
// tall paste area for the tablet drawing on the right. A minimal workbook of five stored
// parts without styles. Overwrites the file; result and error are ZipArchive::writeStored's.
bool writeMoldOrderXlsx(const MoldOrder& order, const QString& path, const QString& companyTitle,
                        QString* error = nullptr);

// One sheet row of at most five inline-string cells; boldColumn -1 for none (A1 is always bold).
QString xlsxRow(int row, const QStringList& cells, int boldColumn);
QString xlsxMergeCell(const QString& range);
// The yes/no box: þ marks the chosen answer, ¨ the other.
QString checkMark(bool value);

} // namespace tavrin
