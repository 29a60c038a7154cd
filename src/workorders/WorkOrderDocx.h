#pragma once

#include "workorders/WorkOrder.h"
#include "workorders/WorkOrderDocOptions.h"
#include "workorders/WorkOrderItem.h"

#include <QList>
#include <QString>

namespace tavrin {

// The formal production work order as a minimal Word package of four stored parts, A4 in
// SimSun. Empty fields print as ideographic spaces so the sheet keeps blanks to fill by hand.
// Overwrites the file; the result and the error are those of ZipArchive::writeStored.
bool writeWorkOrderDocx(const WorkOrder& order, const QString& path, const WorkOrderDocOptions& options,
                        QString* error = nullptr);

// "yyyy年MM月dd日" of a date written with . - / or 年月 separators; otherwise the trimmed text.
QString chineseDateText(const QString& text);

// WordprocessingML fragments of the document; sizes in half-points, spacing in twips.
QString docxRun(const QString& text, bool bold, bool underline, int size);
QString docxParagraph(const QString& runs, bool centred, int spacingAfter);
QString docxTableCell(const QString& text, bool bold, bool centred);
QString docxLabeledField(const QString& label, const QString& value, int width);
QString docxItemsTable(const QList<WorkOrderItem>& items);

} // namespace tavrin
