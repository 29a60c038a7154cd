/*
 * Plain record carrying a mould order between storage and the printed sheet; dates and quantities
 * stay as text, and nothing here parses or checks them.
 */
#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

// One row of mold_orders. The flag defaults match the table's.
struct MoldOrder
{
    qint64 id = 0;
    qint64 order_id = 0;
    qint64 customer_id = 0;
    QString mold_order_no;
    QString customer_unit;
    QString sales_manager;
    QString machine_model;
    QString brand_name;
    QString factory_date;
    QString spec_qty;
    bool has_sample_tablet = false;
    // This flag alone starts true, so a fresh order prints its drawing box as yes.
    bool has_tablet_drawing = true;
    bool has_sample_punch = false;
    bool round_punch_keyed = false;
    bool chrome_plated = false;
    bool round_punch_ul_keyed = false;
    QString material;
    QString speed_mode;
    QString delivery_date;
    QString cap_mode;
    QString remarks;
};

} // namespace tavrin
