#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

// One row of work_orders as the editors and documents see it (no customer, no file paths).
struct WorkOrder
{
    qint64 id = 0;
    qint64 order_id = 0;
    QString sales_contract_no;
    QString customer_contract_no;
    QString sheet_no;
    QString task_date;
    QString plan_ship_date;
    QString actual_ship_date;
    QString contact_person;
    QString doc_date;
    QString tablet_shape;
    QString diameter;
    QString thickness;
    QString feed_mode;
    QString turret_speed;
    QString punch_upper;
    QString punch_lower;
    QString die_middle;
    QString material_name;
    QString has_prepress;
    QString auxiliary_equip;
    QString keyslot_cut;
    QString main_config;
    QString items_json;
    QString notes_text;
};

} // namespace tavrin
