#pragma once

#include <QString>

namespace tavrin {

// One equipment row of a work order, as typed: nothing is parsed or validated.
struct WorkOrderItem
{
    QString seq;
    QString model_name;
    QString quantity;
    QString voltage;
    QString serial_no;
    QString packing;
    QString remark;
};

} // namespace tavrin
