#pragma once

#include "storage/DataService.h"
#include "workorders/MoldOrder.h"
#include "workorders/WorkOrder.h"
#include "workorders/WorkOrderSummary.h"
#include "workorders/WorkOrderText.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

// Work orders and mould orders of the open book: at most one of each per sales order,
// created from the order once and then edited on their own.
class WorkOrdersService : public DataService
{
public:
    using DataService::DataService;

    // Id of the order's work order, existing or new (the mould order comes with it); 0 on failure.
    qint64 createWorkOrder(qint64 orderId, QString* error = nullptr);
    qint64 createMoldOrder(qint64 orderId, QString* error = nullptr);

    std::optional<WorkOrder> getWorkOrder(qint64 workOrderId) const;
    // Keyed by the sales order, not by the mould order's own id.
    std::optional<MoldOrder> getMoldOrder(qint64 orderId) const;
    std::optional<WorkOrderSummary> workOrderSummary(qint64 workOrderId) const;
    // Highest id first, at most limit entries.
    QList<WorkOrderSummary> listSummaries(int limit) const;

    // False with "工作单不存在" / "模具单不存在" when no row was changed.
    bool updateWorkOrder(const WorkOrder& order, QString* error = nullptr);
    bool updateMoldOrder(const MoldOrder& order, QString* error = nullptr);
    // What the editors save: only the columns in which `edited` differs from `stored` (the
    // record as read), with a fresh update time; no write at all when nothing differs.
    bool updateWorkOrderChanges(const WorkOrder& stored, const WorkOrder& edited, QString* error = nullptr);
    bool updateMoldOrderChanges(const MoldOrder& stored, const MoldOrder& edited, QString* error = nullptr);

    // Plain forms for the exports; an empty result means the record is missing.
    FieldList workOrderFields(qint64 workOrderId) const;
    FieldList moldOrderFields(qint64 orderId) const;
    QString exportWorkOrderCsv(qint64 workOrderId) const;
    QString exportMoldOrderCsv(qint64 orderId) const;
    QString workOrderHtml(qint64 workOrderId) const;
};

} // namespace tavrin
