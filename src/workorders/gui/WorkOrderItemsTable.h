#pragma once

#include <QString>

class QTableWidget;
class QWidget;

namespace tavrin {

// The equipment table of the work-order editor: seven columns 序号 … 备注, edited in place.
class WorkOrderItemsTable
{
public:
    static constexpr int kModelColumn = 1; // 机型名称

    static QTableWidget* create(QWidget* parent);
    static void fill(QTableWidget* table, const QString& itemsJson);
    static QString toJson(QTableWidget* table);
    // Appends a row numbered by the new row count; existing numbers stay as typed.
    static void addRow(QTableWidget* table);
    // The selected rows, or the last row when nothing is selected.
    static void removeSelectedRows(QTableWidget* table);
};

} // namespace tavrin
