#pragma once

#include "workorders/WorkOrderItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

// The documents' reader of items_json: only the seven keys, only JSON strings. Rows without
// seq are numbered 1, 2, ... among themselves. Text that is not a JSON array gives no rows.
QList<WorkOrderItem> parseWorkOrderItems(const QString& itemsJson);

// The value of the first key the object holds as a string, number or boolean; "" otherwise.
QString itemFieldText(const QJsonObject& object, const QStringList& keys);

// The editor's reader: also the keys model, qty and serial, and numbers and booleans.
QList<WorkOrderItem> readEditorItems(const QString& itemsJson);

// The compact items_json of table rows: cells trimmed, rows without any text left out,
// an empty seq replaced by the row's 1-based position in the array.
QString workOrderItemsJson(const QList<WorkOrderItem>& rows);

// One row of the editor's table: the texts of its seven cells and, for a row read from the
// stored text, that stored element and the texts the row was shown with.
struct WorkOrderItemRow
{
    WorkOrderItem cells;
    std::optional<QJsonValue> stored;
    WorkOrderItem shown;
};

// readEditorItems with each row's stored element kept beside its texts.
QList<WorkOrderItemRow> readEditorRows(const QString& itemsJson);

// items_json of table rows as workOrderItemsJson writes it, except that what the user did not
// change stays as stored: a row whose cells still read as shown keeps its stored element as it
// is, and in a changed row each cell left as shown keeps its stored value at full precision
// (not the six digits it is shown with), and members the editor does not know stay.
QString workOrderItemsJson(const QList<WorkOrderItemRow>& rows);

} // namespace tavrin
