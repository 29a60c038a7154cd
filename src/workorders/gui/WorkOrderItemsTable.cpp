/*
 * Moves the equipment list of a work order between its stored JSON text and an editable table.
 * fill puts each stored row into the cells and hides the stored element and the texts first shown
 * on the row's first item; toJson reads the cells back and pairs them with that hidden data, so
 * workOrderItemsJson can compare the two. Rows added by hand carry no hidden data, which is how
 * toJson tells them apart.
 */
#include "workorders/gui/WorkOrderItemsTable.h"

#include "shell/gui/CellEditorDelegate.h"
#include "shell/gui/ColumnFitter.h"
#include "workorders/WorkOrderItems.h"

#include <QHeaderView>
#include <QJsonValue>
#include <QTableWidget>

#include <algorithm>

namespace tavrin {

namespace {

// A row read from the stored text carries, on its 序号 item, the stored element and the texts
// it was shown with, so saving can tell what the user changed. The data moves with the row.
constexpr int kStoredElementRole = Qt::UserRole + 1;
constexpr int kShownTextsRole = Qt::UserRole + 2;

// A cell may have no item at all: addRow creates only the first one, so the other six stay null
// until they are edited. Such cells read as empty text.
QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// The order here is the column order of the table and must match the headers in create and the
// positions in itemOf.
QStringList texts(const WorkOrderItem& item)
{
    return {item.seq, item.model_name, item.quantity, item.voltage, item.serial_no, item.packing, item.remark};
}

// Inverse of texts. value() yields an empty string past the end, so a short list gives blank
// fields instead of an out-of-range access.
WorkOrderItem itemOf(const QStringList& t)
{
    return WorkOrderItem{t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5), t.value(6)};
}

} // namespace

QTableWidget* WorkOrderItemsTable::create(QWidget* parent)
{
    auto* table = new QTableWidget(0, 7, parent);
    table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("机型名称"), QStringLiteral("数量"),
                                      QStringLiteral("电压/相位"), QStringLiteral("编号"), QStringLiteral("包装"),
                                      QStringLiteral("备注")});
    // 机型名称 is the column the user reads: its rows show whole, and it takes what the others
    // leave; a long remark gives way and is elided.
    fitColumnsToContents(table, {kModelColumn});
    table->setMinimumHeight(140);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    // setItemDelegate does not take ownership; the table as parent is what deletes the delegate.
    table->setItemDelegate(new CellEditorDelegate(table));
    return table;
}

void WorkOrderItemsTable::fill(QTableWidget* table, const QString& itemsJson)
{
    // Dropping all rows also deletes their items and the hidden data on them, so nothing of an
    // earlier list remains.
    table->setRowCount(0);
    for (const WorkOrderItemRow& stored : readEditorRows(itemsJson)) {
        const int row = table->rowCount();
        table->insertRow(row);
        const QStringList cells = texts(stored.cells);
        for (int column = 0; column < 7; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        QTableWidgetItem* first = table->item(row, 0);
        // A row without a stored element gets a null JSON value here.
        first->setData(kStoredElementRole, QVariant::fromValue(stored.stored.value_or(QJsonValue())));
        first->setData(kShownTextsRole, texts(stored.shown));
    }
}

QString WorkOrderItemsTable::toJson(QTableWidget* table)
{
    QList<WorkOrderItemRow> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 7; ++column)
            cells << cellText(table, row, column);
        WorkOrderItemRow r{itemOf(cells), std::nullopt, WorkOrderItem{}};
        const QTableWidgetItem* first = table->item(row, 0);
        // The shown texts mark a row that came from fill. With two filled rows and one from
        // addRow, the first two get stored and shown, while the third keeps nullopt and blank
        // shown texts.
        if (first && first->data(kShownTextsRole).isValid()) {
            r.stored = first->data(kStoredElementRole).value<QJsonValue>();
            r.shown = itemOf(first->data(kShownTextsRole).toStringList());
        }
        rows.append(r);
    }
    return workOrderItemsJson(rows);
}

void WorkOrderItemsTable::addRow(QTableWidget* table)
{
    // Taken before the insert, so it is the index of the new row: with 2 rows present, the new one
    // has index 2 and number 3.
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
}

void WorkOrderItemsTable::removeSelectedRows(QTableWidget* table)
{
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty()) {
        if (table->rowCount() > 0)
            table->removeRow(table->rowCount() - 1);
        return;
    }
    QList<int> rows;
    for (const QTableWidgetSelectionRange& range : ranges)
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.append(row);
    // Ranges can cover the same row twice: 1–2 and 2–3 collect 1, 2, 2, 3, which becomes 3, 2, 1.
    // Sorting comes first because unique only drops neighbours, and it is descending because
    // removing a row shifts the ones below it.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        table->removeRow(row);
}

} // namespace tavrin
