#pragma once

#include <QString>

class QTableWidget;
class QWidget;

namespace tavrin {

// The equipment table of the work-order editor: seven columns 序号 … 备注, edited in place.
class WorkOrderItemsTable
{
public:
    static QTableWidget* create(QWidget* parent);
    // Once the table sits in its styled dialog: 机型名称 never narrower than its header text.
    static void keepHeaderWhole(QTableWidget* table);
    static void fill(QTableWidget* table, const QString& itemsJson);
    static QString toJson(QTableWidget* table);
    // Appends a row numbered by the new row count; existing numbers stay as typed.
    static void addRow(QTableWidget* table);
    // The selected rows, or the last row when nothing is selected.
    static void removeSelectedRows(QTableWidget* table);
};

} // namespace tavrin
