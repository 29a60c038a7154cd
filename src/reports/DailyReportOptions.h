#pragma once

#include "reports/DealOverride.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

// What the daily report page's controls hand the report texts.
struct DailyReportOptions
{
    QString reporter;
    double targetYuan = 5000000;
    QString unit = QStringLiteral("元");
    bool includeName = false;
    bool includeRegion = true;
    bool includeIndustry = false;
    bool includeNewCustomers = false;
    bool includeTomorrow = true;
    QStringList customToday;
    QStringList customPlan;
    std::optional<DealOverride> monthOverride;
    std::optional<DealOverride> totalOverride;
};

} // namespace tavrin
