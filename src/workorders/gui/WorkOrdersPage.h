#pragma once

#include "workorders/WorkOrderDocOptions.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QTableWidget;

namespace tavrin {

class AppContext;
class OverflowBar;

// 工作单 / 模具单: the work orders of all sales orders, generating them from a sales order,
// their two editors and the document exports of the selected row.
class WorkOrdersPage : public QWidget
{
    Q_OBJECT
public:
    explicit WorkOrdersPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void generateFromOrder();
    void onEditWorkOrder();
    void onEditMoldOrder();

    // The ids of the row of the first selected cell; 0 when nothing is selected.
    qint64 selectedWorkOrderId() const;
    qint64 selectedOrderId() const;

    // The nine exports of the selected row.
    void previewWorkOrder();
    void exportWorkOrderCsv();
    void exportMoldOrderCsv();
    void exportWorkOrderXlsx();
    void exportMoldOrderXlsx();
    void exportWorkOrderDocx();
    void exportWorkOrderPdf();
    void exportMoldOrderDocx();
    void exportMoldOrderPdf();

    // The editors: true only when the user confirmed and the store took the change.
    static bool editWorkOrder(QWidget* parent, AppContext& ctx, qint64 workOrderId);
    static bool editMoldOrder(QWidget* parent, AppContext& ctx, qint64 orderId);

    // The equipment table of the work-order editor and its items_json text.
    static void fillItemsTable(QTableWidget* table, const QString& itemsJson);
    static QString itemsTableToJson(QTableWidget* table);
    static void removeSelectedItemRows(QTableWidget* table);

private:
    qint64 selectedId(int role) const;

    AppContext& context_;
    QComboBox* orderCombo_ = nullptr;
    OverflowBar* bar_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace tavrin
