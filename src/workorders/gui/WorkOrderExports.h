#pragma once

#include "workorders/WorkOrderBrand.h"

#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

class AppContext;

// The document exports of the work orders page: each checks the id, reads the record, asks
// for a file, writes it and opens it. Work-order exports take the work order id, mould-order
// exports the sales order id; 0 means no row is selected.
class WorkOrderExports
{
public:
    WorkOrderExports(QWidget* page, AppContext& ctx);

    void previewWorkOrder(qint64 workOrderId);
    void exportWorkOrderCsv(qint64 workOrderId);
    void exportMoldOrderCsv(qint64 orderId);
    void exportWorkOrderXlsx(qint64 workOrderId);
    void exportMoldOrderXlsx(qint64 orderId);
    void exportWorkOrderDocx(qint64 workOrderId);
    void exportWorkOrderPdf(qint64 workOrderId);
    void exportMoldOrderDocx(qint64 orderId);
    void exportMoldOrderPdf(qint64 orderId);

private:
    bool hasSelection(qint64 id) const;
    bool prepareMoldOrder(qint64 orderId) const;
    QString askTarget(const QString& caption, const QString& defaultName, const QString& filter) const;
    // A generated text (empty when it could not be made: emptyText says so), saved as UTF-8.
    void saveText(const QString& text, const QString& emptyText, const QString& caption, const QString& defaultName,
                  const QString& filter) const;
    // Asks for the file, writes it and opens it; a failure names the writer's error or fallback.
    void saveAs(const QString& caption, const QString& defaultName, const QString& filter, const QString& fallback,
                const std::function<bool(const QString& path, QString* error)>& write) const;
    WorkOrderBrand brand() const;
    void failed(const QString& text) const;

    QWidget* page_;
    AppContext& ctx_;
};

} // namespace tavrin
