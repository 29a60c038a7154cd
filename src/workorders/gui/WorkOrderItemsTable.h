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
    // Once the table is filled and sits in its styled dialog: every column as wide as its header
    // or its text asks, and 机型名称 what they leave.
    static void sizeColumns(QTableWidget* table);
    // 机型名称 takes the width the other columns leave, never less than its header needs (the
    // table then scrolls sideways). Run again whenever the table's width or another column's
    // width changes.
    static void stretchModelColumn(QTableWidget* table);
    static void fill(QTableWidget* table, const QString& itemsJson);
    static QString toJson(QTableWidget* table);
    // Appends a row numbered by the new row count; existing numbers stay as typed.
    static void addRow(QTableWidget* table);
    // The selected rows, or the last row when nothing is selected.
    static void removeSelectedRows(QTableWidget* table);
};

} // namespace tavrin
