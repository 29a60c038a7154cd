#pragma once

#include <QString>

namespace tavrin {

// Options of the formal work-order document; only the brand is printed (in the title).
struct WorkOrderDocOptions
{
    QString brandShortName = QStringLiteral("恒岳");
};

} // namespace tavrin
