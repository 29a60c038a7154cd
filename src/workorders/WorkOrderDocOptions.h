#pragma once

#include "workorders/WorkOrderBrand.h"

#include <QString>

namespace tavrin {

// Options of the formal work-order document; only the brand is printed (in the title).
struct WorkOrderDocOptions
{
    QString brandShortName = defaultWorkOrderBrandShort();
};

} // namespace tavrin
