#pragma once

#include "workorders/WorkOrderItem.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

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

} // namespace tavrin
