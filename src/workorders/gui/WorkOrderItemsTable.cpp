#include "workorders/gui/WorkOrderItemsTable.h"

#include "workorders/WorkOrderItems.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace tavrin {

namespace {

QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

QTableWidget* WorkOrderItemsTable::create(QWidget* parent)
{
    auto* table = new QTableWidget(0, 7, parent);
    table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("机型名称"), QStringLiteral("数量"),
                                      QStringLiteral("电压/相位"), QStringLiteral("编号"), QStringLiteral("包装"),
                                      QStringLiteral("备注")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setMinimumHeight(140);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    return table;
}

void WorkOrderItemsTable::fill(QTableWidget* table, const QString& itemsJson)
{
    table->setRowCount(0);
    for (const WorkOrderItem& item : readEditorItems(itemsJson)) {
        const int row = table->rowCount();
        table->insertRow(row);
        const QString texts[] = {item.seq,       item.model_name, item.quantity, item.voltage,
                                 item.serial_no, item.packing,    item.remark};
        for (int column = 0; column < 7; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

QString WorkOrderItemsTable::toJson(QTableWidget* table)
{
    QList<WorkOrderItem> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append(WorkOrderItem{cellText(table, row, 0), cellText(table, row, 1), cellText(table, row, 2),
                                  cellText(table, row, 3), cellText(table, row, 4), cellText(table, row, 5),
                                  cellText(table, row, 6)});
    return workOrderItemsJson(rows);
}

void WorkOrderItemsTable::addRow(QTableWidget* table)
{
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
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        table->removeRow(row);
}

} // namespace tavrin
