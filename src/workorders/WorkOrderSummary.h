#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

// A work order as the work orders page lists it, with its customer's name.
struct WorkOrderSummary
{
    qint64 id = 0;
    qint64 order_id = 0;
    qint64 customer_id = 0;
    QString company_name;
    QString sales_contract_no;
    QString sheet_no;
    QString task_date;
    QString plan_ship_date;
    QString contact_person;
    QString notes_text;
    QString updated_at;
    bool has_mold_order = false;
};

} // namespace tavrin
